#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#ifndef TQ7420_SIM_PATH
#error "TQ7420_SIM_PATH must name the built simulator"
#endif

namespace tq::test {

// tq7420-sim as a child process, its line linked in a temporary folder of its
// own and its output in files there (a pipe left unread could stall it).
class SimProcess {
public:
    static constexpr int StartMs = 5000;  // the process comes up and links its line

    SimProcess() : link_(dir_.filePath(QStringLiteral("line"))) {}
    // On a link path of its own choosing: a second simulator taking over the
    // line of one that has stopped.
    explicit SimProcess(const QString& link) : link_(link) {}
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts it with `--link` to its link path (unless `extra` names a
    // `--device` or `--listen`) and waits until it has said where its line is.
    bool start(const QStringList& extra = {}, QString* why = nullptr) {
        QString ignored;
        if (!why) why = &ignored;
        if (!dir_.isValid()) {
            *why = QStringLiteral("no temporary folder: ") + dir_.errorString();
            return false;
        }
        const bool device = extra.contains(QStringLiteral("--device")) ||
                            extra.contains(QStringLiteral("--listen"));
        process_.setProgram(QStringLiteral(TQ7420_SIM_PATH));
        process_.setArguments(device ? extra
                                     : QStringList{QStringLiteral("--link"), link_} + extra);
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("sim.log")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("sim.err")));
        process_.start();
        if (!process_.waitForStarted(StartMs)) {
            *why = QStringLiteral("the simulator did not start: ") + process_.errorString();
            return false;
        }
        const QString printed =
            device ? QStringLiteral("line at") : QStringLiteral("line at ") + link_;
        QDeadlineTimer deadline(StartMs);
        while (!log().contains(printed) && !deadline.hasExpired() &&
               process_.state() == QProcess::Running)
            QTest::qWait(10);
        if (log().contains(printed)) return true;
        *why = QStringLiteral("the simulator did not link its line:\n") + log();
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();  // this child only, by its own id
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // What it has printed so far, standard output then standard error.
    QString log() const {
        return read(QStringLiteral("sim.log")) + read(QStringLiteral("sim.err"));
    }
    // Requests the module has heard, or refused as not understood.
    int requestsHeard() const {
        const QString printed = log();
        return static_cast<int>(printed.count(QLatin1String(" RX ")) +
                                printed.count(QLatin1String("not understood")));
    }
    const QString& link() const { return link_; }
    // Where the line is, as the simulator printed it: the link, the device,
    // or "tcp://HOST:PORT" under --listen.
    QString lineAddress() const {
        static const QRegularExpression at(QStringLiteral("line at (\\S+)"));
        return at.match(log()).captured(1);
    }
    // A path in the process's temporary folder.
    QString path(const QString& name) const { return dir_.filePath(name); }
    int exitCode() const { return process_.exitCode(); }
    qint64 pid() const { return process_.processId(); }

private:
    QString read(const QString& name) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
};

}  // namespace tq::test
