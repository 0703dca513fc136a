// One owner of each adapter, in real time over the simulator's
// pseudo-terminal: while the tool's log or the gateway holds a line, a
// second program of ours is refused whatever path it names the line by (the
// simulator's symbolic link, the device's real path, a link of its own); a
// foreign program run as another user than root is kept off a line held
// here, and one that holds the device's lock is named.
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>
#include <cerrno>

#include "console/portmessages.h"
#include "ctlrig.h"
#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/qtseriallibrary.h"
#include "support/gatewayprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::GatewayProcess;
using tq::test::SimProcess;

namespace {

// "%link" is the simulator's link, "%real" the device it points to, "%own"
// a second link made by the test.
QString PathOf(const QString& kind, const SimProcess& sim) {
    if (kind == QLatin1String("%link")) return sim.link();
    if (kind == QLatin1String("%real")) return QFileInfo(sim.link()).canonicalFilePath();
    return sim.path(QStringLiteral("own-link"));
}

// A program of ours holding the line for as long as it lives.
class Holder {
public:
    ~Holder() { stop(); }
    bool startLog(const QString& port, QString* why) {
        process_.setProgram(QStringLiteral(TQ7420CTL_PATH));
        process_.setArguments({QStringLiteral("log"), QStringLiteral("--port"), port,
                               QStringLiteral("--interval"), QStringLiteral("0.2")});
        process_.start();
        if (!process_.waitForStarted(5000)) {
            *why = process_.errorString();
            return false;
        }
        // Its first row: the line is open and answers.
        QDeadlineTimer deadline(5000);
        while (!out_.contains(QLatin1String(" ch8=")) && !deadline.hasExpired()) {
            process_.waitForReadyRead(100);
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        *why = QStringLiteral("no row from the log: ") + out_ +
               QString::fromUtf8(process_.readAllStandardError());
        return out_.contains(QLatin1String(" ch8="));
    }
    bool startGateway(const QString& port, QString* why) {
        gateway_ = std::make_unique<GatewayProcess>();
        const QString config =
            QStringLiteral(
                "id = \"owner\"\ninterval = \"200ms\"\nstate_directory = \"%1\"\n"
                "[[line]]\nname = \"bus1\"\nport = \"%2\"\n[[line.module]]\nstation = 1\n"
                "name = \"m1\"\n")
                .arg(gateway_->path(QStringLiteral("state")), port);
        if (!gateway_->start(config, why)) return false;
        QDeadlineTimer deadline(5000);
        while (!gateway_->log().contains(QLatin1String("bus1: port")) && !deadline.hasExpired())
            QTest::qWait(20);
        *why = gateway_->log();
        return gateway_->log().contains(QLatin1String(" open at "));
    }
    qint64 pid() const { return gateway_ ? gateway_->pid() : process_.processId(); }
    void stop() {
        if (gateway_) gateway_->stop();
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(3000);
    }

private:
    QProcess process_;
    QString out_;
    std::unique_ptr<GatewayProcess> gateway_;
};

// Runs `script` with Python as the user nobody (so that TIOCEXCL applies to
// it), its first argument the device; the process is left running until
// finish().
class ForeignProgram {
public:
    ~ForeignProgram() { finish(); }
    bool start(const QString& script, const QString& device, QString* why) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // The system's own: one under a root-only home (pyenv's) is out of
        // the other user's reach.
        const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (::geteuid() != 0 || setpriv.isEmpty() || python.isEmpty()) {
            *why = QStringLiteral("needs root, setpriv and python3 to run a program as nobody");
            return false;
        }
        // Only its owner, the simulator, may open the device so far.
        if (::chmod(QFile::encodeName(device).constData(), 0666) != 0) {
            *why = QStringLiteral("cannot open %1 to others").arg(device);
            return false;
        }
        process_.start(
            setpriv,
            {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
             QStringLiteral("--clear-groups"), python, QStringLiteral("-c"), script, device});
        if (!process_.waitForStarted(5000)) {
            *why = process_.errorString();
            return false;
        }
        return true;
    }
    // Waits until it has printed `text`.
    bool said(const QString& text) {
        QDeadlineTimer deadline(5000);
        while (!out_.contains(text) && !deadline.hasExpired() &&
               process_.state() == QProcess::Running) {
            process_.waitForReadyRead(50);
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_.contains(text);
    }
    QString out() { return out_ + QString::fromUtf8(process_.readAllStandardError()); }
    qint64 pid() const { return process_.processId(); }
    void finish() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();  // it holds until its input ends
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }

private:
    QProcess process_;
    QString out_;
};

}  // namespace

class CtlLineOwnerE2eTest : public QObject {
    Q_OBJECT

private slots:
    void a_second_program_is_refused_by_any_path_naming_the_held_line_data() {
        QTest::addColumn<QString>("holder");  // "log" or "gateway"
        QTest::addColumn<QString>("held");    // the holder's path
        QTest::addColumn<QString>("asked");   // the second program's path
        QTest::newRow("log by the link, get by the real path") << "log"
                                                               << "%link"
                                                               << "%real";
        QTest::newRow("log by the real path, get by the link") << "log"
                                                               << "%real"
                                                               << "%link";
        QTest::newRow("log by the link, get by another link") << "log"
                                                              << "%link"
                                                              << "%own";
        QTest::newRow("log by the link, get by the same link") << "log"
                                                               << "%link"
                                                               << "%link";
        QTest::newRow("the gateway by the link, get by the real path") << "gateway"
                                                                       << "%link"
                                                                       << "%real";
        QTest::newRow("the gateway by the real path, get by the link") << "gateway"
                                                                       << "%real"
                                                                       << "%link";
    }
    void a_second_program_is_refused_by_any_path_naming_the_held_line() {
        QFETCH(QString, holder);
        QFETCH(QString, held);
        QFETCH(QString, asked);
        SimProcess sim;
        START_SIM(sim);
        QVERIFY(QFile::link(sim.link(), PathOf(QStringLiteral("%own"), sim)));
        Holder owner;
        QString why;
        const bool started = holder == QLatin1String("log")
                                 ? owner.startLog(PathOf(held, sim), &why)
                                 : owner.startGateway(PathOf(held, sim), &why);
        QVERIFY2(started, qPrintable(why));
        // Its first requests are on the line (the gateway's after a reply
        // time of quiet from its opening).
        QTRY_VERIFY_WITH_TIMEOUT(sim.requestsHeard() > 0, 5000);
        const int heard = sim.requestsHeard();

        const CtlRun run = RunCtl({"get", "id", "--port", PathOf(asked, sim)});
        QVERIFY2(run.exitCode == 5, qPrintable(run.describe()));
        const QString name = holder == QLatin1String("log") ? "tq7420ctl" : "tq7420-gateway";
        QVERIFY2(run.err.contains(QStringLiteral("%1: busy: held by %2 (pid %3)\n")
                                      .arg(PathOf(asked, sim), name)
                                      .arg(owner.pid())),
                 qPrintable(run.describe()));
        // The holder goes on undisturbed.
        QTRY_VERIFY_WITH_TIMEOUT(sim.requestsHeard() > heard, 5000);
        owner.stop();
        // Once it has let go, the line is anyone's again.
        const CtlRun after = RunCtl({"get", "id", "--port", PathOf(asked, sim)});
        QVERIFY2(after.exitCode == 0, qPrintable(after.describe()));
    }

    void the_window_is_refused_a_held_line_with_its_busy_message() {
        SimProcess sim;
        START_SIM(sim);
        Holder owner;
        QString why;
        QVERIFY2(owner.startLog(QFileInfo(sim.link()).canonicalFilePath(), &why), qPrintable(why));
        tq::PortMap map;
        map.setDevice(3, sim.link());
        tq::QtSerialLibrary library(map);
        tq::SystemClock clock;
        tq::cComm comm(library, clock);
        const int result = comm.OpenComm(3, 9600, 0, 0);
        QCOMPARE(result, int(tq::cComm::OpenFailed));
        QCOMPARE(comm.OpenError(), tq::SerialLibrary::Error::Busy);
        QCOMPARE(tq::OpenFailureText(QStringLiteral("COM3"), comm.DeviceName(3), result,
                                     comm.OpenError()),
                 QStringLiteral("无法打开 COM3 (%1)：设备被占用").arg(sim.link()));
    }

    void a_foreign_program_of_another_user_cannot_open_a_line_held_here() {
        SimProcess sim;
        START_SIM(sim);
        Holder owner;
        QString why;
        QVERIFY2(owner.startLog(sim.link(), &why), qPrintable(why));
        ForeignProgram foreign;
        if (!foreign.start(QStringLiteral("import os, sys\n"
                                          "try:\n"
                                          "    os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                                          "    print('opened', flush=True)\n"
                                          "except OSError as e:\n"
                                          "    print('refused:', e.errno, flush=True)\n"),
                           QFileInfo(sim.link()).canonicalFilePath(), &why))
            QSKIP(qPrintable(why));
        QVERIFY2(foreign.said(QStringLiteral("refused: %1").arg(EBUSY)), qPrintable(foreign.out()));
    }

    void a_foreign_holder_of_the_device_lock_is_named() {
        SimProcess sim;
        START_SIM(sim);
        ForeignProgram foreign;
        QString why;
        if (!foreign.start(QStringLiteral("import fcntl, os, sys\n"
                                          "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                                          "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                                          "print('holding', flush=True)\n"
                                          "sys.stdin.read()\n"),
                           QFileInfo(sim.link()).canonicalFilePath(), &why))
            QSKIP(qPrintable(why));
        QVERIFY2(foreign.said(QStringLiteral("holding")), qPrintable(foreign.out()));
        const CtlRun run = RunCtl({"get", "id", "--port", sim.link()});
        QVERIFY2(run.exitCode == 5, qPrintable(run.describe()));
        QVERIFY2(
            run.err.contains(QStringLiteral("busy: held by python3 (pid %1)\n").arg(foreign.pid())),
            qPrintable(run.describe()));
        QCOMPARE(sim.requestsHeard(), 0);
    }
};

QTEST_GUILESS_MAIN(CtlLineOwnerE2eTest)
#include "tst_ctl_lineowner_e2e.moc"
