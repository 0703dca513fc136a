#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace tq::test {

// How a child process is started besides its program and arguments.
struct ChildLaunch {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString input;              // a file for its standard input
    QString workingDirectory;   // empty: the test's own
    bool appendOutput = false;  // a restart keeps what the run before printed
    // The open files it may hold, as systemd's LimitNOFILE= sets them; 0:
    // this process's own.
    rlim_t fileLimit = 0;
};

// A program that a test starts as a child process, in a temporary folder of
// its own that also holds its standard output and error as files (a pipe
// left unread could stall it); started and waited for within deadlines, and
// ended by its own process id, never by its name. The rigs of the programs
// (the simulator, the gateway, ser2net, Prometheus, mosquitto, the tool in
// the background) are made of it, and so is a run to the end (programrun.h).
class ChildProcess {
public:
    static constexpr int StartMs = 5000;

    using Launch = ChildLaunch;

    explicit ChildProcess(int stopGraceMs = 3000) : stopGraceMs_(stopGraceMs) {}
    virtual ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program`; false with the reason in `why`.
    bool launch(const QString& program, const QStringList& args, QString* why = nullptr,
                const Launch& how = {}) {
        program_ = program;
        args_ = args;
        how_ = how;
        return relaunch(why);
    }
    // Starts it again as it was started last, after it has ended.
    bool relaunch(QString* why = nullptr) {
        if (!dir_.isValid())
            return fail(why, QStringLiteral("no temporary folder: ") + dir_.errorString());
        const auto mode = how_.appendOutput ? QIODevice::Append : QIODevice::Truncate;
        process_.setProcessEnvironment(how_.environment);
        process_.setWorkingDirectory(how_.workingDirectory);
        if (!how_.input.isEmpty()) process_.setStandardInputFile(how_.input);
        const rlim_t files = how_.fileLimit;
        process_.setChildProcessModifier([files] {
            // In the child between fork and exec: setrlimit only.
            if (files == 0) return;
            struct rlimit limit {
                files, files
            };
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        process_.setStandardOutputFile(path(QStringLiteral("stdout")), mode);
        process_.setStandardErrorFile(path(QStringLiteral("stderr")), mode);
        process_.start(program_, args_);
        if (process_.waitForStarted(StartMs)) return true;
        return fail(why,
                    QStringLiteral("%1 did not start: %2").arg(program_, process_.errorString()));
    }

    // Lets the event loop run while it runs, until `ready` holds, at most `ms`.
    bool waitUntil(const std::function<bool()>& ready, int ms, int pollMs = 20) {
        QDeadlineTimer deadline(ms);
        while (!ready() && !deadline.hasExpired() && isRunning()) QTest::qWait(pollMs);
        return ready();
    }
    // SIGTERM, the clean stop; SIGKILL when it takes longer than the grace.
    void stop() {
        if (!isRunning()) return;
        process_.terminate();
        if (!process_.waitForFinished(stopGraceMs_)) kill();
    }
    // SIGKILL to this child only: no clean point.
    void kill() {
        if (!isRunning()) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    // A signal to this child only: SIGINT as Ctrl+C, SIGHUP as a reload.
    bool signal(int number) {
        return isRunning() && ::kill(static_cast<pid_t>(process_.processId()), number) == 0;
    }
    // Its exit code once it has ended within `ms`: -1 when it crashed or was
    // killed, -2 when it has not ended.
    int waitForExit(int ms) {
        if (isRunning() && !process_.waitForFinished(ms)) return -2;
        return exitCode();
    }
    int exitCode() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 pid() const { return process_.processId(); }
    // Whether its last run ended by itself with exit code 0.
    bool endedCleanly() const { return !isRunning() && exitCode() == 0; }

    // A path in its folder.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // What it has printed so far.
    QString out() const { return read(QStringLiteral("stdout")); }
    QString err() const { return read(QStringLiteral("stderr")); }
    QString describe() const {
        return QStringLiteral("%1 %2\nexit %3\nstdout:\n%4\nstderr:\n%5")
            .arg(program_, args_.join(QLatin1Char(' ')))
            .arg(isRunning() ? QStringLiteral("(running)") : QString::number(exitCode()))
            .arg(out(), err());
    }

private:
    static bool fail(QString* why, const QString& reason) {
        if (why) *why = reason;
        return false;
    }
    QString read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString program_;
    QStringList args_;
    Launch how_;
    int stopGraceMs_;
};

}  // namespace tq::test
