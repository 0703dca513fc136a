// Which mapped paths a port listing may open: terminal devices only, told
// without opening anything.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "serial/seriallinecheck.h"
#include "support/virtualclock.h"

using namespace tq;

namespace {

// A pseudo-terminal's slave path while it lives.
class Pty {
public:
    // The slave path is set only when opening, granting and unlocking all succeed, so an empty
    // slave() tells a test that there is no pseudo-terminal. O_NOCTTY keeps it from becoming the
    // test's controlling terminal.
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    // Closing the master ends the pseudo-terminal and its slave path with it, so a Pty must
    // outlive every use of slave().
    ~Pty() {
        if (master_ >= 0) ::close(master_);
    }
    const QString& slave() const { return slave_; }

private:
    int master_ = -1;
    QString slave_;
};

}  // namespace

// The first test asks NotASerialLineReason directly, one path for each row; the second goes
// through cComm::GetComPortList and watches that a refused path is never opened.
class SerialLineCheckTest : public QObject {
    Q_OBJECT

private slots:
    void only_terminal_devices_count_as_serial_lines_data() {
        QTest::addColumn<QString>("path");  // "%1" is a temporary folder
        QTest::addColumn<QString>("reason");
        // The device is named by major and minor number, here 1:3, so the text does not depend on
        // which path led to it.
        QTest::newRow("/dev/null") << "/dev/null"
                                   << "not a serial line (device 1:3 is not listed under "
                                      "/sys/class/tty)";
        QTest::newRow("a link to /dev/zero") << "%1/zero"
                                             << "not a serial line (device 1:5 is not listed "
                                                "under /sys/class/tty)";
        QTest::newRow("a FIFO") << "%1/fifo"
                                << "not a serial line (a FIFO)";
        QTest::newRow("a regular file") << "%1/file"
                                        << "not a serial line (a regular file)";
        QTest::newRow("a folder") << "%1"
                                  << "not a serial line (a directory)";
        // An empty reason means no objection. A missing path gets one too, so absence alone does
        // not count as being the wrong kind of file.
        QTest::newRow("nothing there") << "%1/missing"
                                       << "";
        QTest::newRow("a pseudo-terminal") << "pty"
                                           << "";
        QTest::newRow("a link to a pseudo-terminal") << "%1/line"
                                                     << "";
        QTest::newRow("the terminal /dev/tty") << "/dev/tty"
                                               << "";
    }
    void only_terminal_devices_count_as_serial_lines() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Only the two rows whose reason names /sys/class/tty are skipped without sysfs; the
        // others still run.
        if (!QFileInfo(QStringLiteral("/sys/class/tty")).isDir() && reason.contains("sys"))
            QSKIP("no sysfs here to tell terminal devices by");
        QTemporaryDir dir;
        Pty pty;
        QVERIFY(!pty.slave().isEmpty());
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero")));
        QVERIFY(QFile::link(pty.slave(), dir.filePath("line")));
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The slave path is known only at run time, so "pty" stands for it in the table. In the
        // other rows "%1/fifo" becomes the FIFO in the temporary folder, and "/dev/null", without
        // a "%1", stays as it is.
        const QString device = path == "pty" ? pty.slave() : path.arg(dir.path());
        QCOMPARE(NotASerialLineReason(device), reason);
    }

    void the_port_list_leaves_out_unopened_what_is_not_a_serial_line_with_a_warning() {
        QTemporaryDir dir;
        Pty pty;
        const QString fifo = dir.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Any open of the FIFO shows as an event here.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watch must be in place before the ports are listed, because inotify reports only
        // what happens after it was added.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(fifo).constData(), IN_OPEN) >= 0);
        const PortMap map = PortMap::fromText(
            QStringLiteral("COM1=/dev/null;COM2=%1;COM3=%2").arg(fifo, pty.slave()));
        QtSerialLibrary library(map);
        tq::test::VirtualClock clock;
        cComm comm(library, clock);
        // An announced message that never comes fails the test, so these calls also prove that
        // both warnings are given. They must precede the listing.
        QTest::ignoreMessage(QtWarningMsg,
                             "COM1=/dev/null is left out: not a serial line (device "
                             "1:3 is not listed under /sys/class/tty)");
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("COM2=%1 is left out: not a serial line "
                                                       "(a FIFO)")
                                            .arg(fifo)));
        QList<int> ports;
        // Three ports are mapped and two are refused, so the count is 1 and COM3, the
        // pseudo-terminal, is the one left.
        QCOMPARE(comm.GetComPortList(ports), 1);
        QCOMPARE(ports, QList<int>{3});
        char events[256];
        // With no event queued, a non-blocking read gives -1 and EAGAIN; one open of the FIFO
        // would have given a positive byte count.
        QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);  // nothing opened the FIFO
        ::close(watch);
    }
};

QTEST_GUILESS_MAIN(SerialLineCheckTest)
#include "tst_seriallinecheck.moc"
