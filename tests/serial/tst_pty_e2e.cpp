// The serial port object on the real serial library, over pseudo-terminals,
// in real time.
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <QtTest>
#include <cstdio>
#include <memory>

#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/pseudoterminal.h"
#include "support/recordingplatform.h"
#include "support/teststeps.h"

using tq::cComm;
using tq::PortMap;
using tq::PseudoTerminal;
using tq::QtSerialLibrary;

namespace {

constexpr int Port = 7;
constexpr int MissingPort = 9;
constexpr int WaitMs = 3000;

// COM7 is a symlink in a temporary folder that can be pointed at a new
// pseudo-terminal (a pty's own path cannot be reused); COM9 names a device
// that does not exist. The map is read from the environment as the program
// reads it.
class PortFolder {
public:
    bool pointAt(const PseudoTerminal& pty) {
        const QString next = dir_.filePath(QStringLiteral("COM7.next"));
        QFile::remove(next);
        return QFile::link(pty.slavePath(), next) &&
               std::rename(QFile::encodeName(next).constData(),
                           QFile::encodeName(linkPath()).constData()) == 0;
    }
    QString linkPath() const { return dir_.filePath(QStringLiteral("COM7")); }
    PortMap portMap() const {
        const QString text = QStringLiteral("COM%1=%2 ; COM%3=%4;")
                                 .arg(Port)
                                 .arg(linkPath())
                                 .arg(MissingPort)
                                 .arg(dir_.filePath(QStringLiteral("missing")));
        qputenv(PortMap::EnvironmentVariable, text.toLocal8Bit());
        tq::test::MemorySettingsStore settings;
        return PortMap::fromEnvironmentOrSettings(settings);
    }

private:
    QTemporaryDir dir_;
};

QByteArray readAllFrom(PseudoTerminal& pty) {
    QByteArray out;
    char buffer[4096];
    for (int n; (n = pty.read(buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    return out;
}

// Reads from the master until `count` bytes came or the wait ran out.
QByteArray receiveAtMaster(PseudoTerminal& pty, qsizetype count) {
    QByteArray got;
    QDeadlineTimer deadline(WaitMs);
    while (got.size() < count && !deadline.hasExpired()) {
        got += readAllFrom(pty);
        if (got.size() < count) QTest::qWait(5);
    }
    return got;
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The console's serial stack: library, production clock, timer, port object.
struct Console {
    explicit Console(PortMap map) : library(std::move(map)) {
        timer = clock.createTimer();
        comm = std::make_unique<cComm>(library, clock);
        comm->InitObject(timer.get());
    }
    ~Console() { comm.reset(); }

    QtSerialLibrary library;
    tq::SystemClock clock;
    std::unique_ptr<tq::Timer> timer;
    std::unique_ptr<cComm> comm;
};

}  // namespace

class tst_PtyE2e : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv(PortMap::EnvironmentVariable); }
    void frames_travel_both_ways_and_a_reply_arrives_as_one_burst();
    void enumeration_finds_the_mapped_devices_that_open();
    void open_of_a_port_without_working_device_fails();
    void a_device_that_refuses_this_user_opens_as_not_permitted();
    void line_settings_reach_the_device_data();
    void line_settings_reach_the_device();
    void codes_that_select_no_setting_are_refused();
    void flow_control_reaches_the_device_data();
    void flow_control_reaches_the_device();
    void a_write_that_cannot_leave_stops_at_the_write_timeout();
    void a_vanished_device_is_reported_once_costs_nothing_and_open_recovers();
};

void tst_PtyE2e::frames_travel_both_ways_and_a_reply_arrives_as_one_burst() {
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    Console console(folder.portMap());
    cComm& comm = *console.comm;
    QSignalSpy bursts(&comm, &cComm::OnComm);
    QSignalSpy sends(&comm, &cComm::OnSend);

    QCOMPARE(comm.OpenComm(Port, 9600, 0, 0), 0);
    QVERIFY(comm.PortOpen());

    const QByteArray request = QByteArray::fromHex("0103001e0001e40c");
    comm.SendData(request);
    QCOMPARE(sends.count(), 1);
    QCOMPARE(receiveAtMaster(pty, request.size()), request);

    // The reply comes in two pieces close together: one burst.
    const QByteArray reply = QByteArray::fromHex("01030200011c44");
    pty.write(reply.constData(), 3);
    QTest::qWait(20);
    pty.write(reply.constData() + 3, static_cast<int>(reply.size() - 3));
    QTRY_COMPARE_WITH_TIMEOUT(bursts.count(), 1, WaitMs);
    QCOMPARE(comm.GetData(), reply);
    QTest::qWait(300);
    QCOMPARE(bursts.count(), 1);

    // A second exchange on the same open port.
    comm.SendData(QByteArray::fromHex("01060000000189ca"));
    QCOMPARE(receiveAtMaster(pty, 8), QByteArray::fromHex("01060000000189ca"));
    pty.write("\x01\x06", 2);
    QTRY_COMPARE_WITH_TIMEOUT(bursts.count(), 2, WaitMs);
    QCOMPARE(comm.GetData(), QByteArray::fromHex("0106"));
    comm.CloseComm();
    QVERIFY(!comm.PortOpen());
}

void tst_PtyE2e::enumeration_finds_the_mapped_devices_that_open() {
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    Console console(folder.portMap());
    QList<int> ports;
    QCOMPARE(console.comm->GetComPortList(ports), 1);
    QCOMPARE(ports, QList<int>{Port});
    // Enumeration leaves nothing open.
    QCOMPARE(console.comm->OpenComm(Port, 9600, 0, 0), 0);
}

void tst_PtyE2e::open_of_a_port_without_working_device_fails() {
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QtSerialLibrary library(folder.portMap());
    QVERIFY(library.open(MissingPort) != 0);  // mapped, but no such device
    QVERIFY(library.open(3) != 0);            // not in the map
    QVERIFY(library.read(3, nullptr, 0) <= 0);
    QCOMPARE(library.open(Port), 0);
    QVERIFY(library.open(Port) != 0);  // already open
    library.close(Port);
    QCOMPARE(library.open(Port), 0);
}

void tst_PtyE2e::a_device_that_refuses_this_user_opens_as_not_permitted() {
    if (::geteuid() == 0) QSKIP("root may open every device");
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QVERIFY(QFile::setPermissions(pty.slavePath(), QFileDevice::Permissions{}));
    Console console(folder.portMap());
    QCOMPARE(console.library.open(Port), int(QtSerialLibrary::NotPermitted));
    QCOMPARE(console.library.deviceName(Port), folder.linkPath());
    QList<int> ports;
    QCOMPARE(console.comm->GetComPortList(ports), 1);
    QCOMPARE(console.comm->OpenComm(Port, 9600, 0, 0), int(cComm::NotPermitted));
    // Missing and merely failing devices are not a matter of permission.
    QVERIFY(console.library.open(MissingPort) != QtSerialLibrary::NotPermitted);
}

void tst_PtyE2e::line_settings_reach_the_device_data() {
    QTest::addColumn<int>("baudCode");
    QTest::addColumn<int>("lineControl");
    QTest::addColumn<int>("rate");
    QTest::addColumn<uint>("speed");  // 0: a rate without its own speed constant
    QTest::addColumn<bool>("twoStopBits");

    // A pty keeps 8 data bits without parity whatever it is asked for; the
    // settings still count as made, so the port opens with any of them.
    QTest::newRow("9600 8N1") << 12 << 0x03 << 9600 << uint(B9600) << false;
    QTest::newRow("50 7E2") << 0 << (0x02 | 0x18 | 0x04) << 50 << uint(B50) << true;
    QTest::newRow("19200 5O1") << 13 << (0x00 | 0x08) << 19200 << uint(B19200) << false;
    QTest::newRow("4800 8E1") << 10 << (0x03 | 0x18) << 4800 << uint(B4800) << false;
    QTest::newRow("115200 6 mark 1") << 16 << (0x01 | 0x28) << 115200 << uint(B115200) << false;
    QTest::newRow("38400 8 space 2") << 14 << (0x03 | 0x38 | 0x04) << 38400 << uint(B38400) << true;
    QTest::newRow("921600 8N2") << 19 << (0x03 | 0x04) << 921600 << uint(B921600) << true;
    QTest::newRow("7200 8N1") << 11 << 0x03 << 7200 << 0u << false;
}

void tst_PtyE2e::line_settings_reach_the_device() {
    QFETCH(int, baudCode);
    QFETCH(int, lineControl);
    QFETCH(int, rate);
    QFETCH(uint, speed);
    QFETCH(bool, twoStopBits);
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QtSerialLibrary library(folder.portMap());
    QCOMPARE(library.open(Port), 0);
    QCOMPARE(library.ioctl(Port, baudCode, lineControl), 0);
    QCOMPARE(library.baudRate(Port), rate);

    // The master end reports the line settings of the slave end.
    termios tio{};
    QCOMPARE(tcgetattr(pty.masterFd(), &tio), 0);
    if (speed != 0) QCOMPARE(uint(cfgetospeed(&tio)), speed);
    QCOMPARE((tio.c_cflag & CSTOPB) != 0, twoStopBits);
}

void tst_PtyE2e::codes_that_select_no_setting_are_refused() {
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QtSerialLibrary library(folder.portMap());
    QVERIFY(library.ioctl(Port, 12, 3) != 0);  // not open
    QCOMPARE(library.open(Port), 0);
    QVERIFY(library.ioctl(Port, 20, 3) != 0);  // no rate code 20
    QVERIFY(library.ioctl(Port, -1, 3) != 0);
    QVERIFY(library.ioctl(Port, 12, 0x10 | 3) != 0);  // parity bits 16
    QVERIFY(library.ioctl(Port, 12, 0x40 | 3) != 0);  // a bit beyond the word
    QVERIFY(library.flowCtrl(Port, 15) != 0);         // both handshakes at once
    QVERIFY(library.flowCtrl(Port, 1) != 0);
    QCOMPARE(library.ioctl(Port, 12, 3), 0);
}

void tst_PtyE2e::flow_control_reaches_the_device_data() {
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("hardware");
    QTest::addColumn<bool>("software");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("CTS/RTS") << 3 << true << false;
    QTest::newRow("XON/XOFF") << 12 << false << true;
}

void tst_PtyE2e::flow_control_reaches_the_device() {
    QFETCH(int, flow);
    QFETCH(bool, hardware);
    QFETCH(bool, software);
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QtSerialLibrary library(folder.portMap());
    QCOMPARE(library.open(Port), 0);
    QCOMPARE(library.flowCtrl(Port, flow), 0);
    termios tio{};
    QCOMPARE(tcgetattr(pty.masterFd(), &tio), 0);
    QCOMPARE((tio.c_cflag & CRTSCTS) != 0, hardware);
    QCOMPARE((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), software);
    // A pty has no modem lines; DTR and RTS still count as set.
    QCOMPARE(library.setDtr(Port, 1), 0);
    if (!hardware) QCOMPARE(library.setRts(Port, 1), 0);
}

void tst_PtyE2e::a_write_that_cannot_leave_stops_at_the_write_timeout() {
    PseudoTerminal pty;
    OPEN_PTY_OR_SKIP(pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(pty));
    QtSerialLibrary library(folder.portMap());
    QCOMPARE(library.open(Port), 0);
    QCOMPARE(library.setWriteTimeout(Port, 200), 0);
    qint32 timeout = 0;
    QCOMPARE(library.writeTimeout(Port, timeout), 0);
    QCOMPARE(timeout, 200);

    // Nobody reads the master: the pty's buffers fill and the rest waits.
    const QByteArray big(1024 * 1024, 'x');
    QElapsedTimer elapsed;
    elapsed.start();
    const int written = library.write(Port, big.constData(), static_cast<int>(big.size()));
    const qint64 ms = elapsed.elapsed();
    QVERIFY2(ms >= 150 && ms < 2000, qPrintable(QStringLiteral("write took %1 ms").arg(ms)));
    QVERIFY2(written > 0 && written < big.size(), qPrintable(QString::number(written)));

    // The part that missed the time-out does not trail after the next frame.
    const QByteArray drained = readAllFrom(pty);
    QVERIFY(drained.size() <= written);
    QCOMPARE(library.write(Port, "\x01\x02", 2), 2);
    const QByteArray next = receiveAtMaster(pty, 2);
    QVERIFY2(next.endsWith(QByteArray::fromHex("0102")), next.right(16).toHex().constData());
    QVERIFY(drained.size() + next.size() <= written + 2);
}

void tst_PtyE2e::a_vanished_device_is_reported_once_costs_nothing_and_open_recovers() {
    auto pty = std::make_unique<PseudoTerminal>();
    OPEN_PTY_OR_SKIP(*pty);
    PortFolder folder;
    QVERIFY(folder.pointAt(*pty));
    Console console(folder.portMap());
    cComm& comm = *console.comm;
    QSignalSpy bursts(&comm, &cComm::OnComm);
    QSignalSpy losses(&comm, &cComm::OnLost);
    QCOMPARE(comm.OpenComm(Port, 9600, 0, 0), 0);
    pty->write("\x11", 1);
    QTRY_COMPARE_WITH_TIMEOUT(bursts.count(), 1, WaitMs);
    QCOMPARE(comm.GetData(), QByteArray::fromHex("11"));

    // The other end goes away while the port is open: the port object closes
    // the port and says so once.
    pty.reset();
    QTRY_COMPARE_WITH_TIMEOUT(losses.count(), 1, WaitMs);
    QVERIFY(!comm.PortOpen());
    QVERIFY(!console.library.isLost(Port));
    const double cpuBefore = processCpuMs();
    QTest::qWait(300);
    const double cpuUsed = processCpuMs() - cpuBefore;
    QVERIFY2(
        cpuUsed < 100,
        qPrintable(QStringLiteral("%1 ms of CPU in 300 ms with the device gone").arg(cpuUsed)));
    QCOMPARE(losses.count(), 1);
    QCOMPARE(bursts.count(), 1);

    // The device is back at the same path: open again.
    PseudoTerminal again;
    OPEN_PTY_OR_SKIP(again);
    QVERIFY(folder.pointAt(again));
    QCOMPARE(comm.OpenComm(Port, 9600, 0, 0), 0);
    QVERIFY(!console.library.isLost(Port));
    comm.SendData(QByteArray::fromHex("0103001e0001e40c"));
    QCOMPARE(receiveAtMaster(again, 8), QByteArray::fromHex("0103001e0001e40c"));
    again.write("\x22\x33", 2);
    QTRY_COMPARE_WITH_TIMEOUT(bursts.count(), 2, WaitMs);
    QCOMPARE(comm.GetData(), QByteArray::fromHex("2233"));
    QCOMPARE(losses.count(), 1);
}

QTEST_GUILESS_MAIN(tst_PtyE2e)
#include "tst_pty_e2e.moc"
