// The QSerialPort backend when a device cannot be opened and under a flood,
// over pseudo-terminals, in real time.
#include <unistd.h>

#include <QtTest>

#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/pseudoterminal.h"

using tq::PortMap;
using tq::PseudoTerminal;
using tq::QtSerialLibrary;
using Error = tq::SerialLibrary::Error;

namespace {

constexpr int Port = 4;

#define OPEN_PTY_OR_SKIP(pty)                                                     \
    do {                                                                          \
        QString why;                                                              \
        if (!(pty).open(&why))                                                    \
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: %1").arg(why))); \
    } while (false)

PortMap mapOf(const QString& device) {
    PortMap map;
    map.setDevice(Port, device);
    return map;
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

    void a_flood_leaves_at_most_4_kib_held_and_the_newest_bytes_last() {
        PseudoTerminal pty;
        OPEN_PTY_OR_SKIP(pty);
        QtSerialLibrary library(mapOf(pty.slavePath()));
        QCOMPARE(library.open(Port), 0);
        QCOMPARE(library.ioctl(Port, 12, 0x03), 0);

        // 1 MiB as fast as the line takes it, nothing read meanwhile; the
        // event loop runs whenever the pseudo-terminal is full.
        const QByteArray chunk(4096, '\x55');
        qint64 sent = 0;
        QDeadlineTimer deadline(20000);
        while (sent < (1 << 20) && !deadline.hasExpired()) {
            const int n = pty.write(chunk.constData(), static_cast<int>(chunk.size()));
            if (n > 0)
                sent += n;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QVERIFY(sent >= (1 << 20));
        const QByteArray last = QByteArray::fromHex("01030200011c44");
        // The line may still be full from the flood: it takes the frame once
        // the event loop has drained it, as it took the flood.
        int wrote = -1;
        for (QDeadlineTimer full(5000); wrote < 0 && !full.hasExpired();) {
            wrote = pty.write(last.constData(), static_cast<int>(last.size()));
            if (wrote < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCOMPARE(wrote, int(last.size()));
        QTest::qWait(200);

        QByteArray held(1 << 20, '\0');
        const int n = library.read(Port, held.data(), static_cast<int>(held.size()));
        QVERIFY2(n > 0 && n <= QtSerialLibrary::ReadHoldBytes, qPrintable(QString::number(n)));
        QVERIFY(held.left(n).endsWith(last));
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
