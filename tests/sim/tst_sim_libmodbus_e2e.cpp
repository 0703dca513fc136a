// The simulator against an independent Modbus master: libmodbus over a
// pseudo-terminal, in real time. The stand-alone simulator runs as its own
// process (the built tq7420-sim); the demo module runs inside this test.
// Every wait is bounded: libmodbus gives up after a short response time-out,
// and only the protocol's own times (the restart silence, the reset window)
// are waited out.
#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QtTest>
#include <cerrno>
#include <future>

#include "platform/systemclock.h"
#include "protocol/registermap.h"
#include "sim/demomodule.h"
#include "sim/peerline.h"
#include "sim/pseudoterminal.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::SimProcess;

namespace {

// Every test that expects silence waits this long for it. Passed on as microseconds, 300 becomes
// 300000; libmodbus refuses a microsecond part above 999999, so a value of 1000 or more would need
// the seconds argument.
constexpr int kResponseTimeoutMs = 300;

// One libmodbus RTU master on the line.
class Master {
public:
    // The defaults, 9600 8N1 and station 1, are what a simulator without stored settings listens
    // to. A failed step leaves ok() false instead of stopping the test here, so callers check ok()
    // before they use the line.
    Master(const QString& path, int baud = 9600, char parity = 'N', int stopBits = 1, int slave = 1)
        : ctx_(modbus_new_rtu(path.toLocal8Bit().constData(), baud, parity, 8, stopBits)) {
        if (!ctx_) return;
        modbus_set_response_timeout(ctx_, 0, kResponseTimeoutMs * 1000);
        // This bounds the gap between the parts of one reply, apart from the wait for its first
        // byte.
        modbus_set_byte_timeout(ctx_, 0, 100 * 1000);
        modbus_set_slave(ctx_, slave);
        connected_ = modbus_connect(ctx_) == 0;
    }
    // modbus_free does not close the port, so modbus_close has to come first.
    ~Master() {
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    // A copy would close and free the same context a second time.
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    bool ok() const { return ctx_ && connected_; }
    modbus_t* ctx() const { return ctx_; }

    // The registers, or nothing with errno kept in `error`.
    std::optional<QList<quint16>> read(int address, int count) {
        QList<quint16> values(count);
        const int rc = modbus_read_registers(ctx_, address, count, values.data());
        // errno is taken straight after the call, before anything else can overwrite it; a
        // successful read clears an earlier error.
        error = rc < 0 ? errno : 0;
        return rc == count ? std::optional(values) : std::nullopt;
    }
    bool write(int address, quint16 value) {
        // libmodbus returns the number of registers written, which is 1 for a single write.
        const int rc = modbus_write_register(ctx_, address, value);
        error = rc < 0 ? errno : 0;
        return rc == 1;
    }
    bool writeBlock(int address, const QList<quint16>& values) {
        const int rc = modbus_write_registers(ctx_, address, static_cast<int>(values.size()),
                                              values.constData());
        error = rc < 0 ? errno : 0;
        // Success means that the whole block was written: eight values must give 8, and a failure
        // gives -1.
        return rc == values.size();
    }

    int error = 0;

private:
    modbus_t* ctx_ = nullptr;
    bool connected_ = false;
};

// modbus_strerror knows libmodbus's own codes, such as EMBXILVAL, as well as system ones such as
// ETIMEDOUT.
QString Describe(int error) {
    return QString::fromLocal8Bit(modbus_strerror(error));
}

// Polls until the module answers again after a restart; false after `ms`.
bool WaitUntilAnswering(Master& master, int ms) {
    // The deadline is checked between reads, so the wait can overrun `ms` by the one read still in
    // progress, about the response time-out.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        if (master.read(0x001E, 1)) return true;
    return false;
}

// A program that opens the line at 9600 8N1, sends a request, and closes the
// port again `closeAfterMs` later without reading anything.
bool AskAndLeave(const QString& path, const QByteArray& request, int closeAfterMs) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    // Raw mode keeps the terminal layer from altering request bytes. Without it, a byte that
    // happens to be a control character could be translated or acted on.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &tio);
    // A short write counts as failure, but the wait and the close still happen, so the descriptor
    // is released either way.
    const bool written = ::write(fd, request.constData(), request.size()) == request.size();
    QTest::qWait(closeAfterMs);
    ::close(fd);
    return written;
}

}  // namespace

// Each test starts a simulator process or demo module of its own, so settings written in one do
// not carry over to another and the tests can run singly.
class TestSimLibmodbus : public QObject {
    Q_OBJECT

private slots:
    void reads_module_settings_and_measurements_e2e();
    void writes_every_writable_group_e2e();
    void answers_its_own_station_and_station_zero_e2e();
    void answers_each_exception_e2e();
    void leaves_a_wrong_crc_unanswered_e2e();
    void leaves_a_mismatched_line_unanswered_e2e();
    void applies_serial_settings_at_restart_and_honours_the_reset_window_e2e();
    void keeps_its_settings_in_the_state_file_and_survives_a_damaged_one_e2e();
    void delayed_and_split_replies_still_reach_the_master_e2e();
    void serves_a_serial_device_at_its_own_settings_e2e();
    void demo_module_answers_whatever_line_the_console_chose_e2e();
    void a_reply_nobody_read_never_reaches_the_next_program_e2e_data();
    void a_reply_nobody_read_never_reaches_the_next_program_e2e();
    void a_bus_of_eight_answers_each_station_with_its_own_module_e2e();
    void a_silent_station_on_a_bus_leaves_its_neighbours_answering_e2e();
};

void TestSimLibmodbus::reads_module_settings_and_measurements_e2e() {
    SimProcess sim;
    // The ID 4660 comes back as one register further down, and the open sensor on channel 3 shows
    // as a fixed reading in both temperature blocks.
    START_SIM(sim, {"--id", "4660", "--open-sensor", "3"});
    Master m(sim.link());
    QVERIFY(m.ok());

    const auto settings = m.read(0x001E, 6);
    QVERIFY2(settings, qPrintable(Describe(m.error) + sim.log()));
    QCOMPARE(settings->at(0), quint16(1));      // station
    QCOMPARE(settings->at(1), quint16(5));      // 9600
    QVERIFY(qAbs(settings->at(2) - 250) <= 3);  // device temperature about 25.0
    QCOMPARE(settings->at(3), quint16(4660));   // hardware ID
    QCOMPARE(settings->at(4), quint16(0));      // stop bits 1
    QCOMPARE(settings->at(5), quint16(0));      // parity none

    const auto temperatures = m.read(0x0028, 8);
    QVERIFY(temperatures);
    // Temperatures are signed tenths of a degree: 225 to 235 is 22.5 to 23.5. Index 2 is channel
    // 3, whose open sensor reads -2048.
    for (int c = 0; c < 8; ++c) {
        const auto t = static_cast<qint16>(temperatures->at(c));
        if (c == 2)
            QCOMPARE(t, qint16(-2048));
        else
            QVERIFY2(t >= 225 && t <= 235, qPrintable(QString::number(t)));
    }
    const auto high = m.read(0x02A8, 8);
    QVERIFY(high);
    // Here a channel takes two registers, high word first, so eight registers cover four channels.
    // The unit is a hundredth: 230 in the first block corresponds to 2300 here, and the open
    // sensor's -2048 to -20480, sent as FFFF B000. The margin of 10 is a tenth of a degree.
    for (int c = 0; c < 4; ++c) {
        const auto h = static_cast<qint32>((quint32(high->at(2 * c)) << 16) | high->at(2 * c + 1));
        if (c == 2)
            QCOMPARE(h, qint32(-20480));
        else
            QVERIFY2(qAbs(h - 10 * static_cast<qint16>(temperatures->at(c))) <= 10,
                     qPrintable(QString::number(h)));
    }
    QCOMPARE(m.read(0x00DC, 8), std::optional(QList<quint16>(8, 0)));
    QCOMPARE(m.read(0x0258, 8), std::optional(QList<quint16>(8, 1)));
    QCOMPARE(m.read(0x02F8, 8), std::optional(QList<quint16>(8, 0)));
    QCOMPARE(m.read(0x0384, 4), std::optional(QList<quint16>(4, 0)));
    QCOMPARE(m.read(0x03AC, 4), std::optional(QList<quint16>(4, 300)));
    // Only the reply itself is required here; the values are not compared.
    QVERIFY(m.read(0x0000, 5));
}

void TestSimLibmodbus::writes_every_writable_group_e2e() {
    SimProcess sim;
    // The model matters: this one accepts thermocouple codes, while the exception test has one
    // refused by a TQ7420R.
    START_SIM(sim, {"--model", "K"});
    Master m(sim.link());
    QVERIFY(m.ok());

    QVERIFY2(m.write(0x00DC, 0x17), qPrintable(Describe(m.error)));  // N thermocouple
    QCOMPARE(m.read(0x00DC, 1), std::optional(QList<quint16>{0x17}));
    QVERIFY(m.writeBlock(0x00DC, QList<quint16>(8, 0x0C)));
    QCOMPARE(m.read(0x00DC, 8), std::optional(QList<quint16>(8, 0x0C)));

    // The switches start at 0x0258 and the readings at 0x0028, so 0x025A and 0x002A are both two
    // further on and belong to channel 3.
    QVERIFY(m.write(0x025A, 0));
    QCOMPARE(m.read(0x002A, 1), std::optional(QList<quint16>{0}));  // CH3 off reads 0
    QVERIFY(m.writeBlock(0x0258, QList<quint16>(8, 1)));
    QCOMPARE(m.read(0x0258, 8), std::optional(QList<quint16>(8, 1)));

    // The value is a signed number of tenths: 0xFFF6 is -10, that is -1.0.
    QVERIFY(m.write(0x02F9, 0xFFF6));  // CH2 -1.0
    QCOMPARE(m.read(0x02F9, 1), std::optional(QList<quint16>{0xFFF6}));
    // Both blocks reach the same offsets. What is written at 0x01F4 as 0x7F reads back at 0x02F8
    // as 127, replacing the -1.0 just stored for channel 2.
    QVERIFY(m.writeBlock(0x01F4, QList<quint16>(8, 0x007F)));  // all +12.7 as offset bytes
    QCOMPARE(m.read(0x02F8, 8), std::optional(QList<quint16>(8, 127)));

    // Each address is the second register of its group, so an entry other than the first is
    // exercised. 0x8000 and 0x7FFF are the ends of the signed 16-bit range and must come back
    // unchanged.
    QVERIFY(m.write(0x0385, 1));
    QVERIFY(m.write(0x0399, 4));
    QVERIFY(m.write(0x03AD, 0x8000));
    QVERIFY(m.write(0x03C1, 0x7FFF));
    QCOMPARE(m.read(0x0385, 1), std::optional(QList<quint16>{1}));
    QCOMPARE(m.read(0x0399, 1), std::optional(QList<quint16>{4}));
    QCOMPARE(m.read(0x03AD, 1), std::optional(QList<quint16>{0x8000}));
    QCOMPARE(m.read(0x03C1, 1), std::optional(QList<quint16>{0x7FFF}));
    QVERIFY(m.write(0x03D4, 1));
    // The log comes from another process and may arrive later than the Modbus reply, so it is
    // polled for instead of checked once.
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QLatin1String("RY1 on")), 2000);
}

void TestSimLibmodbus::answers_its_own_station_and_station_zero_e2e() {
    SimProcess sim;
    START_SIM(sim, {});
    Master own(sim.link(), 9600, 'N', 1, 1);
    QVERIFY(own.ok());
    QCOMPARE(own.read(0x001E, 1), std::optional(QList<quint16>{1}));
    // The slave address can change on an open connection. In Modbus, address 0 is a broadcast that
    // gets no reply, but this module answers it.
    modbus_set_slave(own.ctx(), 0);
    QCOMPARE(own.read(0x001E, 1), std::optional(QList<quint16>{1}));
    QVERIFY(own.write(0x02F8, 0xFFF6));  // the console's single offset write goes to station 00
    // No module has station 2, so the request must end in a time-out and not in an exception
    // reply.
    modbus_set_slave(own.ctx(), 2);
    QVERIFY(!own.read(0x001E, 1));
    QCOMPARE(own.error, ETIMEDOUT);
}

void TestSimLibmodbus::answers_each_exception_e2e() {
    SimProcess sim;
    START_SIM(sim, {});
    Master m(sim.link());
    QVERIFY(m.ok());
    quint16 value = 0;
    // Master reads with function 03; this direct call sends function 04, which the module refuses
    // as an illegal function.
    QCOMPARE(modbus_read_input_registers(m.ctx(), 0x001E, 1, &value), -1);
    QCOMPARE(errno, EMBXILFUN);
    QVERIFY(!m.read(0x0024, 1));
    QCOMPARE(m.error, EMBXILADD);
    QVERIFY(!m.read(0x02A8, 9));  // runs past the block
    QCOMPARE(m.error, EMBXILADD);
    QVERIFY(!m.write(0x001F, 12));
    QCOMPARE(m.error, EMBXILVAL);
    QVERIFY(!m.write(0x00DC, 0x10));  // a thermocouple on a TQ7420R
    QCOMPARE(m.error, EMBXILVAL);
    // The registers at 0x0258 are on/off switches, so the 2 makes the block invalid although the 1
    // before it is allowed.
    QVERIFY(!m.writeBlock(0x0258, {1, 2}));
    QCOMPARE(m.error, EMBXILVAL);
    // Exception 04 is the communication reset outside its window, tested with the restart.
}

void TestSimLibmodbus::leaves_a_wrong_crc_unanswered_e2e() {
    SimProcess sim;
    START_SIM(sim, {});
    Master m(sim.link());
    QVERIFY(m.ok());
    // The right CRC for this request ends in E4 0C; only the last byte is wrong. It is written
    // straight to the descriptor because libmodbus would append a correct CRC itself.
    const quint8 badCrc[] = {0x01, 0x03, 0x00, 0x1E, 0x00, 0x01, 0xE4, 0x0D};
    QCOMPARE(::write(modbus_get_socket(m.ctx()), badCrc, sizeof badCrc), ssize_t(sizeof badCrc));
    quint8 reply[MODBUS_RTU_MAX_ADU_LENGTH];
    QCOMPARE(modbus_receive_confirmation(m.ctx(), reply), -1);
    QCOMPARE(errno, ETIMEDOUT);
    // A good request answered afterwards shows that the silence came from the bad CRC and not from
    // a simulator that had stopped.
    QCOMPARE(m.read(0x001E, 1), std::optional(QList<quint16>{1}));
}

void TestSimLibmodbus::leaves_a_mismatched_line_unanswered_e2e() {
    SimProcess sim;
    START_SIM(sim, {});
    struct Line {
        int baud;
        char parity;
        int stopBits;
    };
    // Each line differs from 9600 N 1 in exactly one setting, so a failure names the one that was
    // not compared. The Master closes at the end of each pass, before the next opens the same
    // line.
    for (const Line line : {Line{19200, 'N', 1}, Line{9600, 'O', 1}, Line{9600, 'N', 2}}) {
        Master m(sim.link(), line.baud, line.parity, line.stopBits);
        QVERIFY(m.ok());
        QVERIFY2(!m.read(0x001E, 1), qPrintable(QStringLiteral("answered at %1 %2 %3")
                                                    .arg(line.baud)
                                                    .arg(QLatin1Char(line.parity))
                                                    .arg(line.stopBits)));
        QCOMPARE(m.error, ETIMEDOUT);
    }
    Master right(sim.link());
    QCOMPARE(right.read(0x001E, 1), std::optional(QList<quint16>{1}));
    QVERIFY(sim.log().contains(QLatin1String("baud rate differs")));
}

void TestSimLibmodbus::applies_serial_settings_at_restart_and_honours_the_reset_window_e2e() {
    SimProcess sim;
    START_SIM(sim, {});
    {
        // The scope closes this master before the next one opens the line with other settings.
        Master m(sim.link());
        QVERIFY(m.ok());
        QVERIFY(m.write(0x001E, 9));                                       // station 9
        QVERIFY(m.write(0x001F, 6));                                       // 19200
        QVERIFY(m.write(0x0023, 1));                                       // odd
        QCOMPARE(m.read(0x001E, 2), std::optional(QList<quint16>{9, 6}));  // stored, not in force
        // The key's write is still acknowledged; the silence begins after that reply.
        QVERIFY(m.write(0x0025, tq::RestartKey));
        QVERIFY(!m.read(0x001E, 1));  // silent while restarting
    }
    QElapsedTimer sincePowerOn;
    {
        // Baud rate, parity and station must all have changed, since one old value among them
        // would leave this master without an answer.
        Master fast(sim.link(), 19200, 'O', 1, 9);
        QVERIFY(fast.ok());
        QVERIFY2(WaitUntilAnswering(fast, 3000), qPrintable(sim.log()));
        // The clock starts at the first answer, which comes after power-on. Waiting 2100 ms from
        // here therefore surely ends outside the 2 s window.
        sincePowerOn.start();
        // Within 2 s of power-on the reset is honoured, and it takes effect at once.
        QVERIFY2(fast.write(0x0109, tq::CommResetKey), qPrintable(Describe(fast.error)));
        QVERIFY(sincePowerOn.elapsed() < 2000);
        // The reset has put the module back to 9600, no parity and station 1, so this master is no
        // longer heard.
        QVERIFY(!fast.read(0x001E, 1));
    }
    Master plain(sim.link());
    QVERIFY(plain.ok());
    // Station 1 and baud code 5, which is 9600, are the defaults again, in place of the stored 9
    // and 6.
    QCOMPARE(plain.read(0x001E, 2), std::optional(QList<quint16>{1, 5}));
    QCOMPARE(plain.read(0x0023, 1), std::optional(QList<quint16>{0}));

    // Outside the window it is refused with exception 04.
    QTest::qWait(std::max<int>(0, 2100 - static_cast<int>(sincePowerOn.elapsed())));
    QVERIFY(!plain.write(0x0109, tq::CommResetKey));
    QCOMPARE(plain.error, EMBXSFAIL);
}

void TestSimLibmodbus::keeps_its_settings_in_the_state_file_and_survives_a_damaged_one_e2e() {
    SimProcess first;
    const QString state = first.path(QStringLiteral("module.json"));
    {
        // The scope closes the file, and so flushes it, before the simulator reads it. The JSON
        // breaks off after "serial", so it cannot be parsed.
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\": \"tq7420-sim state\", \"version\": 1, \"serial\": ");
    }
    START_SIM(first, {"--state", state, "--id", "77"});
    {
        Master m(first.link());
        QVERIFY(m.ok());
        QCOMPARE(m.read(0x001E, 1), std::optional(QList<quint16>{1}));
        // The new station is stored but takes effect only at the next start, so this master can go
        // on writing as station 1.
        QVERIFY(m.write(0x001E, 7));
        QVERIFY(m.write(0x02FB, 5));  // CH4 +0.5
    }
    QVERIFY(first.log().contains(QLatin1String("damaged")));
    // The first simulator has to end before the second uses the same state file; exit code 0 shows
    // an orderly stop.
    first.stop();
    QCOMPARE(first.exitCode(), 0);

    SimProcess second;
    // No ID is given this time, so the 77 read below can only come from the state file.
    START_SIM(second, {"--state", state});
    Master m(second.link(), 9600, 'N', 1, 7);  // the stored station is in force after power-on
    QVERIFY(m.ok());
    QVERIFY2(m.read(0x001E, 1) == std::optional(QList<quint16>{7}), qPrintable(second.log()));
    QCOMPARE(m.read(0x0021, 1), std::optional(QList<quint16>{77}));
    QCOMPARE(m.read(0x02FB, 1), std::optional(QList<quint16>{5}));
}

void TestSimLibmodbus::delayed_and_split_replies_still_reach_the_master_e2e() {
    SimProcess sim;
    // The reply comes late and in pieces; the master's response and byte time-outs must outlast
    // both for libmodbus to join it into one answer.
    START_SIM(sim, {"--delay", "30", "--split", "20"});
    Master m(sim.link());
    QVERIFY(m.ok());
    QCOMPARE(m.read(0x001E, 2), std::optional(QList<quint16>{1, 5}));
    QVERIFY(m.write(0x0258, 1));
}

void TestSimLibmodbus::serves_a_serial_device_at_its_own_settings_e2e() {
    // A pty's slave end stands in for the serial port; this test is the PC
    // at the master end.
    tq::PseudoTerminal pty;
    // The pseudo-terminal must be open first, because its slave path is an argument of the
    // simulator.
    QVERIFY(pty.open());
    SimProcess sim;
    START_SIM(sim, {"--device", pty.slavePath()});

    const QByteArray request = QByteArray::fromHex("0103001e0001e40c");
    QCOMPARE(pty.write(request.constData(), static_cast<int>(request.size())), int(request.size()));
    QByteArray reply;
    QDeadlineTimer deadline(2000);
    // The reply is 7 bytes: station, function, byte count, two data bytes and two of CRC. It may
    // arrive in pieces, so reading goes on until it is complete or the shared 2 s deadline passes.
    while (reply.size() < 7 && !deadline.hasExpired()) {
        pollfd fd{pty.masterFd(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
        char buffer[64];
        const int n = pty.read(buffer, sizeof buffer);
        if (n > 0) reply.append(buffer, n);
    }
    QCOMPARE(reply.toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
    // Both ends share the line settings, so the master end shows the speed that the simulator set
    // on its device.
    const auto line = tq::sim::ReadPeerLine(pty.masterFd());
    QVERIFY(line);
    QCOMPARE(line->baudRate, 9600);
}

void TestSimLibmodbus::demo_module_answers_whatever_line_the_console_chose_e2e() {
    tq::SystemClock clock;
    tq::DemoModule demo(clock);
    QStringList log;
    demo.setLogSink([&](const QString& line) { log << line; });
    QString why;
    QVERIFY2(demo.start(&why), qPrintable(why));
    QVERIFY(demo.isRunning());
    QVERIFY(QFileInfo::exists(demo.portPath()));

    // libmodbus blocks, so it runs on a thread while this one runs the demo's event loop.
    auto answer = std::async(std::launch::async, [path = demo.portPath()] {
        // These settings are far from the 9600 N 1 that a strict module would demand, yet the demo
        // has to answer.
        Master m(path, 19200, 'E', 2);
        return m.ok() ? m.read(0x001E, 1) : std::nullopt;
    });
    // Calling get() at once would block the event loop that the demo needs to answer, so the
    // future is polled while events run. If the check fails, the future's destructor still waits
    // for the thread, which libmodbus's time-outs keep short.
    QTRY_VERIFY_WITH_TIMEOUT(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             5000);
    QCOMPARE(answer.get(), std::optional(QList<quint16>{1}));
    QVERIFY(log.contains(QStringLiteral("RX 01 03 00 1E 00 01 E4 0C")));
    demo.stop();
    QVERIFY(!demo.isRunning());
}

void TestSimLibmodbus::a_reply_nobody_read_never_reaches_the_next_program_e2e_data() {
    QTest::addColumn<int>("closeAfterMs");
    // Closed once the reply is queued unread, or before the module has
    // answered, so that the reply goes out while no program has the line open.
    QTest::newRow("reply left unread") << 300;
    // With no wait the port closes right after the request is written, so the reply meets a line
    // that nobody has open.
    QTest::newRow("reply sent after the close") << 0;
}

void TestSimLibmodbus::a_reply_nobody_read_never_reaches_the_next_program_e2e() {
    QFETCH(int, closeAfterMs);
    SimProcess sim;
    START_SIM(sim, {});
    // Six registers from 0x001E: a 17-byte reply that a one-register read
    // taking it as its own would refuse ("Invalid data").
    QVERIFY(AskAndLeave(sim.link(), QByteArray::fromHex("0103001E0006A5CE"), closeAfterMs));
    // This pause lets the simulator answer and deal with the unread reply before the next program
    // opens the line.
    QTest::qWait(300);

    {
        Master m(sim.link());
        QVERIFY(m.ok());
        // A leftover reply would be the first thing read here and would not fit a request for one
        // register.
        const auto station = m.read(0x001E, 1);
        QVERIFY2(station, qPrintable(Describe(m.error) + sim.log()));
        QCOMPARE(station->at(0), quint16(1));
    }

    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    // Without mbpoll the test ends here, passed on the libmodbus half alone.
    if (mbpoll.isEmpty()) return;
    // The unread reply is made afresh, because the read above has already used the line.
    QVERIFY(AskAndLeave(sim.link(), QByteArray::fromHex("0103001E0006A5CE"), closeAfterMs));
    QTest::qWait(300);
    const tq::test::ProgramRun poll =
        tq::test::RunProgram(mbpoll,
                             {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t", "4", "-r",
                              "31", "-c", "1", "-1", QFileInfo(sim.link()).canonicalFilePath()},
                             10000);
    const QString output = poll.out + poll.err;
    QVERIFY2(poll.exitCode == 0 && output.contains(QStringLiteral("[31]:")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Invalid data")), qPrintable(output));
}

void TestSimLibmodbus::a_bus_of_eight_answers_each_station_with_its_own_module_e2e() {
    SimProcess sim;
    // The IDs count up from the given one: station 1 has 100 and station 8 has 107.
    START_SIM(sim, {"--stations", "1-8", "--id", "100"});
    Master m(sim.link());
    QVERIFY(m.ok());
    // Station, baud code, device temperature and hardware ID at either end of the bus.
    const auto first = m.read(0x001E, 4);
    QVERIFY2(first, qPrintable(Describe(m.error) + sim.log()));
    QCOMPARE(first->at(0), quint16(1));
    QCOMPARE(first->at(3), quint16(100));
    const auto firstCh1 = m.read(0x0028, 1);
    modbus_set_slave(m.ctx(), 8);
    const auto last = m.read(0x001E, 4);
    QVERIFY2(last, qPrintable(Describe(m.error) + sim.log()));
    QCOMPARE(last->at(0), quint16(8));
    QCOMPARE(last->at(3), quint16(107));
    const auto lastCh1 = m.read(0x0028, 1);
    QVERIFY(firstCh1 && lastCh1);
    // Seven modules further on the room is 0.7 degrees warmer.
    const int warmer = static_cast<qint16>(lastCh1->at(0)) - static_cast<qint16>(firstCh1->at(0));
    // Readings are in tenths, so 0.7 degrees is a difference of 7, give or take one.
    QVERIFY2(warmer >= 6 && warmer <= 8, qPrintable(QString::number(warmer)));

    // Station 9 lies just past the end of the bus, so nothing answers.
    modbus_set_slave(m.ctx(), 9);
    QVERIFY(!m.read(0x001E, 1));
    QCOMPARE(m.error, ETIMEDOUT);
    // Station 00: all eight answer at once, and what arrives fails its CRC.
    modbus_set_slave(m.ctx(), 0);
    QVERIFY(!m.read(0x001E, 1));
    QVERIFY2(m.error == EMBBADCRC, qPrintable(Describe(m.error)));
    QVERIFY(sim.log().contains(QLatin1String("8 modules answer at once")));

    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty()) return;
    // Reference 34 is address 33, or 0x0021, the hardware ID, so the value printed tells which
    // module answered.
    for (const auto& [station, id] : {std::pair{"1", "100"}, std::pair{"8", "107"}}) {
        QTest::qWait(50);  // libmodbus's late bytes are long gone; a pause all the same
        const tq::test::ProgramRun poll = tq::test::RunProgram(
            mbpoll,
            {"-m", "rtu", "-a", station, "-b", "9600", "-P", "none", "-t", "4", "-r", "34", "-c",
             "1", "-1", QFileInfo(sim.link()).canonicalFilePath()},
            10000);
        QVERIFY2(poll.exitCode == 0 && poll.out.contains(QStringLiteral("[34]: \t%1").arg(id)),
                 qPrintable(poll.describe()));
    }
}

void TestSimLibmodbus::a_silent_station_on_a_bus_leaves_its_neighbours_answering_e2e() {
    SimProcess sim;
    START_SIM(sim, {"--stations", "1-8", "--id", "100", "--drop-station", "5"});
    Master m(sim.link());
    QVERIFY(m.ok());
    // The silent station is asked between its neighbours, so station 6 also shows that the line
    // still works after a time-out.
    for (const int station : {4, 5, 6}) {
        modbus_set_slave(m.ctx(), station);
        const auto id = m.read(0x0021, 1);
        if (station == 5) {
            QVERIFY(!id);
            QCOMPARE(m.error, ETIMEDOUT);
        } else {
            QVERIFY2(id, qPrintable(Describe(m.error) + sim.log()));
            // Station 4 must give 103 and station 6 must give 105: the dropped station keeps its
            // place in the numbering.
            QCOMPARE(id->at(0), quint16(100 + station - 1));
        }
    }
}

// This main creates a QCoreApplication, whose event loop the timed waits rely on, and needs no
// display.
QTEST_GUILESS_MAIN(TestSimLibmodbus)
#include "tst_sim_libmodbus_e2e.moc"
