// The QSerialPort backend when a device cannot be opened, under a flood and
// under chatter that nobody waits for, over pseudo-terminals, in real time.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QtTest>

#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/pseudoterminal.h"
#include "support/teststeps.h"

using tq::PortMap;
using tq::PseudoTerminal;
using tq::QtSerialLibrary;
using Error = tq::SerialLibrary::Error;

namespace {

constexpr int Port = 4;

PortMap mapOf(const QString& device) {
    PortMap map;
    map.setDevice(Port, device);
    return map;
}

// Writes all of `data` to the master, however often the pseudo-terminal is
// full (a write then moves nothing, or only part): the event loop runs
// meanwhile, so that the reading side makes room. The bytes written.
qint64 writeAll(PseudoTerminal& pty, const QByteArray& data, const QDeadlineTimer& deadline) {
    qint64 sent = 0;
    while (sent < data.size() && !deadline.hasExpired()) {
        const int n = pty.write(data.constData() + sent, static_cast<int>(data.size() - sent));
        if (n > 0)
            sent += n;
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return sent;
}

}  // namespace

class tst_PtyFaultsE2e : public QObject {
    Q_OBJECT
private slots:
    void a_missing_device_is_reported_as_absent() {
        QTemporaryDir dir;
        QtSerialLibrary library(mapOf(dir.filePath(QStringLiteral("ttyGone"))));
        QVERIFY(library.open(Port) != 0);
        library.close(Port);
        QCOMPARE(library.lastError(Port), Error::NoDevice);
        QCOMPARE(library.deviceName(Port), dir.filePath(QStringLiteral("ttyGone")));
        // A number outside the map has no device either.
        QVERIFY(library.open(Port + 1) != 0);
        QCOMPARE(library.lastError(Port + 1), Error::NoDevice);
        QCOMPARE(library.deviceName(Port + 1), QString());
    }

    void a_device_held_by_another_program_is_reported_as_busy() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary holder(mapOf(pty.slavePath()));
        QtSerialLibrary second(mapOf(pty.slavePath()));
        QCOMPARE(holder.open(Port), 0);
        QVERIFY(second.open(Port) != 0);
        second.close(Port);
        QCOMPARE(second.lastError(Port), Error::Busy);
        // Once the holder lets go, it opens and the reason is cleared.
        holder.close(Port);
        QCOMPARE(second.open(Port), 0);
        QCOMPARE(second.lastError(Port), Error::None);
    }

    void a_device_the_user_may_not_open_is_reported_as_refused() {
        if (::geteuid() == 0) QSKIP("root may open any device");
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QVERIFY(QFile::setPermissions(pty.slavePath(), QFile::Permissions()));
        QtSerialLibrary library(mapOf(pty.slavePath()));
        QVERIFY(library.open(Port) != 0);
        QCOMPARE(library.lastError(Port), Error::PermissionDenied);
    }

    void a_device_that_finds_no_descriptor_left_says_too_many_open_files() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary library(mapOf(pty.slavePath()));
        // Every descriptor the process may hold taken, as a flood of
        // connections once did to the gateway.
        struct rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        struct rlimit lowered = before;
        lowered.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        std::vector<int> taken;
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
            taken.push_back(fd);
        const bool opened = library.open(Port) == 0;
        const QString reason = library.openFailureReason(Port);
        const QString failure = library.openFailure(Port);
        for (const int fd : taken) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
        QVERIFY(!opened);
        QCOMPARE(reason,
                 QStringLiteral("too many open files (the limit of 256 descriptors is reached)"));
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        // With descriptors free again it opens.
        library.close(Port);
        QCOMPARE(library.open(Port), 0);
    }

    void a_flood_leaves_at_most_4_kib_held_and_the_newest_bytes_last() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary library(mapOf(pty.slavePath()));
        QCOMPARE(library.open(Port), 0);
        QCOMPARE(library.ioctl(Port, 12, 0x03), 0);
        // Someone is told of arrivals: the bytes are taken in as they come.
        int told = 0;
        QCOMPARE(library.setArrivalNotifier(Port, [&told] { ++told; }), 0);

        // 1 MiB as fast as the line takes it, nothing read meanwhile. The
        // pseudo-terminal is full most of the time: that is the flood's normal
        // state, and the event loop runs whenever it is.
        const QByteArray flood(1 << 20, '\x55');
        const QDeadlineTimer deadline(20000);
        QCOMPARE(writeAll(pty, flood, deadline), qint64(flood.size()));
        // The last frame goes in behind the flood, as soon as there is room.
        const QByteArray last = QByteArray::fromHex("01030200011c44");
        QCOMPARE(writeAll(pty, last, deadline), qint64(last.size()));
        QTest::qWait(200);

        // Until the line has drained, a read may still end inside the flood;
        // every read holds at most 4 KiB, and one ends with the last frame.
        QByteArray held(1 << 20, '\0');
        int n = 0;
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            n = library.read(Port, held.data(), static_cast<int>(held.size()));
            QVERIFY2(n >= 0 && n <= QtSerialLibrary::ReadHoldBytes, qPrintable(QString::number(n)));
        } while (!held.left(n).endsWith(last) && !deadline.hasExpired());
        QVERIFY(held.left(n).endsWith(last));
        QCOMPARE(library.read(Port, held.data(), static_cast<int>(held.size())), 0);
        QVERIFY(told > 0);
    }

    void bytes_of_a_port_nobody_is_told_of_wait_in_the_driver_for_one_read() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary library(mapOf(pty.slavePath()));
        QCOMPARE(library.open(Port), 0);
        // Chatter a byte at a time, the event loop turning between bytes.
        QByteArray sent;
        for (int i = 0; i < 300; ++i) {
            const char byte = static_cast<char>(i);
            QCOMPARE(pty.write(&byte, 1), 1);
            sent += byte;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QTest::qWait(50);
        QByteArray held(4096, '\0');
        const int n = library.read(Port, held.data(), static_cast<int>(held.size()));
        QCOMPARE(held.left(n), sent);
        QCOMPARE(library.read(Port, held.data(), static_cast<int>(held.size())), 0);
    }

    void a_rate_without_code_is_reported_as_unsupported() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary library(mapOf(pty.slavePath()));
        QCOMPARE(library.open(Port), 0);
        QVERIFY(library.ioctl(Port, 99, 0x03) != 0);
        QCOMPARE(library.lastError(Port), Error::UnsupportedRate);
    }
};

QTEST_GUILESS_MAIN(tst_PtyFaultsE2e)
#include "tst_pty_faults_e2e.moc"
