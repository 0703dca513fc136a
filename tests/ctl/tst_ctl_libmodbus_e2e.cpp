// tq7420ctl against an independent Modbus slave: libmodbus's modbus_receive /
// modbus_reply on a pseudo-terminal, bridged to the tool's own
// pseudo-terminal, in real time.
#include <modbus.h>
#include <poll.h>

#include <QtTest>
#include <atomic>
#include <thread>

#include "ctlrig.h"
#include "sim/pseudoterminal.h"

using namespace tq::ctl::test;

namespace {

// Two pseudo-terminals joined master to master: what the tool writes on one
// reaches the slave on the other, and back.
class Bridge {
public:
    // Both pseudo-terminals must be open before the thread starts, because run() polls their
    // descriptors from its first round. Only the tool's side is asked to hold its slave end: each
    // RunCtl is a program of its own that comes and goes, while the Slave keeps the other end open
    // for a whole test.
    bool start() {
        if (!tool_.open() || !slave_.open() || !tool_.holdSlaveOpen()) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    // The thread uses the members, so it is joined before they are destroyed; joinable() covers a
    // start() that failed before making it.
    ~Bridge() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    QString toolPath() const { return tool_.slavePath(); }
    QString slavePath() const { return slave_.slavePath(); }

private:
    void run() {
        char buffer[256];
        while (!stop_) {
            pollfd fds[2] = {{tool_.masterFd(), POLLIN, 0}, {slave_.masterFd(), POLLIN, 0}};
            // The 20 ms limit bounds how long the destructor waits for stop_ to be seen. A
            // time-out (0) and an error (-1) both just begin another round.
            if (::poll(fds, 2, 20) <= 0) continue;
            // What is read is passed on as it comes, without regard to frames; anything beyond 256
            // bytes stays for the next round.
            if (fds[0].revents & POLLIN)
                if (const int n = tool_.read(buffer, sizeof buffer); n > 0) slave_.write(buffer, n);
            if (fds[1].revents & POLLIN)
                if (const int n = slave_.read(buffer, sizeof buffer); n > 0) tool_.write(buffer, n);
        }
    }
    tq::PseudoTerminal tool_;
    tq::PseudoTerminal slave_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A libmodbus slave at station 1 with holding registers 0..999, or fewer:
// it answers a read beyond them with exception 02.
class Slave {
public:
    // Either allocation may give null, which start() checks. The mapping has no coils, discrete
    // inputs or input registers, and its holding registers begin as zeros, so a register a test
    // leaves alone reads as 0.
    explicit Slave(const QString& path, int registers = 1000)
        : ctx_(modbus_new_rtu(path.toLocal8Bit().constData(), 9600, 'N', 8, 1)),
          map_(modbus_mapping_new_start_address(0, 0, 0, 0, 0, registers, 0, 0)) {}
    // The thread works on ctx_ and map_, so it has to end before they are freed.
    ~Slave() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        if (map_) modbus_mapping_free(map_);
    }
    bool start() {
        if (!ctx_ || !map_ || modbus_set_slave(ctx_, 1) != 0 || modbus_connect(ctx_) != 0)
            return false;
        // In microseconds: modbus_receive gives up after 0.1 s without a query, so the loop looks
        // at stop_ again. With libmodbus's default it would wait without limit and the join in the
        // destructor could hang.
        modbus_set_indication_timeout(ctx_, 0, 100000);
        thread_ = std::thread([this] {
            uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop_) {
                const int rc = modbus_receive(ctx_, query);
                // -1 is a time-out or a bad frame and 0 a query for another station; neither gets
                // a reply. modbus_reply itself makes exception 02 for addresses outside the map.
                if (rc > 0) modbus_reply(ctx_, query, rc, map_);
            }
        });
        return true;
    }
    // Points into the map the slave answers from, so a value stored here is what the next program
    // reads. The tests call it after start() has succeeded, which rules out a null map_, and touch
    // the registers between runs.
    uint16_t* registers() { return map_->tab_registers; }

private:
    modbus_t* ctx_;
    modbus_mapping_t* map_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

class CtlLibmodbusTest : public QObject {
    Q_OBJECT

private slots:
    void reads_writes_and_exceptions_agree_with_libmodbus() {
        Bridge bridge;
        QVERIFY(bridge.start());
        // Declared after the bridge, so it is destroyed first, while its pseudo-terminal still
        // exists.
        Slave slave(bridge.slavePath());
        QVERIFY(slave.start());
        uint16_t* r = slave.registers();
        r[0x1E] = 1;
        r[0x1F] = 5;
        r[0x21] = 4660;
        // Tenths of a degree: 230 is temp1 = 23.0 and 237 is temp8 = 23.7.
        for (int c = 0; c < 8; ++c) r[0x28 + c] = static_cast<uint16_t>(230 + c);
        // Replaces temp3's 232 with the value the tool prints as 错误 instead of a temperature.
        r[0x2A] = static_cast<uint16_t>(-2048);
        // One value over two registers, high word first, in hundredths: 0 and 2301 give 23.01.
        r[0x02A8] = 0;
        r[0x02A9] = 2301;
        r[0x03AC] = 300;
        r[0x02F9] = static_cast<uint16_t>(-15);
        const QStringList port{"--port", bridge.toolPath()};

        const CtlRun get = RunCtl(QStringList{"get", "id", "baud", "temp1", "temp3", "temps",
                                              "temp1.hires", "offset2", "relay1.upper"} +
                                  port);
        QVERIFY2(get.exitCode == 0, qPrintable(get.describe()));
        // temp1 and temp3 were asked for by name before temps, so the group adds only the other
        // six.
        QCOMPARE(get.out, QStringLiteral("id = 4660\nbaud = 9600 (5)\ntemp1 = 23.0\ntemp3 = 错误\n"
                                         "temp2 = 23.1\ntemp4 = 23.3\ntemp5 = 23.4\ntemp6 = "
                                         "23.5\ntemp7 = 23.6\ntemp8 = 23.7\ntemp1.hires = "
                                         "23.01\noffset2 = -1.5\nrelay1.upper = 30.0\n"));

        const CtlRun set = RunCtl(QStringList{"set", "relay1.upper", "45.5", "offset1", "-1",
                                              "type3", "#12", "enable2", "关闭"} +
                                  port);
        QVERIFY2(set.exitCode == 0, qPrintable(set.describe()));
        // Tenths again: 45.5 is stored as 455, and below it offset1's -1 as -10, which is 0xFFF6
        // in two's complement.
        QCOMPARE(r[0x03AC], uint16_t(455));
        QCOMPARE(r[0x02F8], uint16_t(0xFFF6));
        QCOMPARE(r[0xDC + 2], uint16_t(12));
        QCOMPARE(r[0x0259], uint16_t(0));

        // Register 0x07D0 is 2000, beyond the slave's 1000. The bytes are given without a CRC,
        // which the tool adds; the reply is printed with its own, and its 83 is function 03 with
        // the top bit set.
        const CtlRun exception = RunCtl(QStringList{"raw", "01 03 07 D0 00 01"} + port);
        QCOMPARE(exception.exitCode, 3);
        QVERIFY(exception.err.contains(QLatin1String("exception 02 (illegal data address)")));
        QCOMPARE(exception.out, QStringLiteral("01 83 02 C0 F1\n"));

        const CtlRun dump = RunCtl(QStringList{"dump"} + port);
        QCOMPARE(dump.exitCode, 0);
        // The value written by the set above, not the 300 first stored.
        QVERIFY(dump.out.contains(QLatin1String("\"relay1.upper\": 45.5")));
        QVERIFY(dump.out.contains(QLatin1String("\"hardware_id\": 4660")));
    }

    void a_value_outside_its_writable_range_is_shown_with_the_range_and_refused_by_dump() {
        Bridge bridge;
        QVERIFY(bridge.start());
        Slave slave(bridge.slavePath());
        QVERIFY(slave.start());
        uint16_t* r = slave.registers();
        r[0x1E] = 1;
        r[0x1F] = 5;
        r[0x21] = 4660;
        // The window's single offset write is not bounded: a module holds 50.0.
        r[0x02F8] = 500;
        const QStringList port{"--port", bridge.toolPath()};

        // Showing an out-of-range value is no failure for get; the dump below ends with exit 2 on
        // the same register.
        const CtlRun get = RunCtl(QStringList{"get", "offset1", "offset2"} + port);
        QVERIFY2(get.exitCode == 0, qPrintable(get.describe()));
        QCOMPARE(get.out,
                 QStringLiteral("offset1 = 50.0 (outside \u221212.8..12.7)\noffset2 = 0.0\n"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dump.json"));
        const CtlRun dump = RunCtl(QStringList{"dump", "-o", file} + port);
        QVERIFY2(dump.exitCode == 2, qPrintable(dump.describe()));
        QVERIFY2(dump.err.contains(QStringLiteral("station 1: offset1 = 50.0 is outside "
                                                  "\u221212.8..12.7; a restore would refuse it, "
                                                  "so no dump is made\n")),
                 qPrintable(dump.describe()));
        QVERIFY(!dump.err.contains(QLatin1String("wrote")));
        QVERIFY(!QFileInfo::exists(file));
        // Once the module holds a value it can take back, the dump is made.
        r[0x02F8] = 127;
        // 127 is 12.7, the upper limit itself, which still counts as inside the range.
        QCOMPARE(RunCtl(QStringList{"dump", "-o", file} + port).exitCode, 0);
        QVERIFY(QFileInfo::exists(file));
    }

    void a_log_whose_hundredths_libmodbus_refuses_keeps_the_tenths_and_ends_with_exit_3() {
        Bridge bridge;
        QVERIFY(bridge.start());
        // Up to 0x02A7: the block read of the hundredths at 0x02A8 is refused.
        Slave slave(bridge.slavePath(), 0x02A8);
        QVERIFY(slave.start());
        // All eight channels have tenths, yet the row shows only ch5 to ch8: ch1 to ch4 are to
        // come from the refused hundredths, and their tenths are not put in instead.
        for (int c = 0; c < 8; ++c) slave.registers()[0x28 + c] = static_cast<uint16_t>(230 + c);
        const CtlRun log = RunCtl(
            {"log", "--port", bridge.toolPath(), "--count", "1", "--hires", "--retries", "0"});
        QCOMPARE(log.exitCode, 3);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\S+ \\S+ 1 ch1=- ch2=- ch3=- ch4=- ch5=23.4 "
                                                   "ch6=23.5 ch7=23.6 ch8=23.7 \\(exception 02 "
                                                   "\\(illegal data address\\)\\)\n$"))
                     .match(log.out)
                     .hasMatch(),
                 qPrintable(log.describe()));
        // A row with one refused block counts as unanswered, although half its cells have values.
        QVERIFY2(log.err.contains(QLatin1String("log: 1 round; 0 answered, 1 unanswered")),
                 qPrintable(log.describe()));
    }
};

QTEST_GUILESS_MAIN(CtlLibmodbusTest)
#include "tst_ctl_libmodbus_e2e.moc"
