#pragma once

// The built tq7420ctl and tq7420-sim as processes over a pseudo-terminal,
// each simulator on a link path in a temporary folder of its own.
#include <QtTest>

#ifndef TQ7420_SIM_PATH
#error "TQ7420_SIM_PATH must name the built simulator"
#endif
#ifndef TQ7420CTL_PATH
#error "TQ7420CTL_PATH must name the built tool"
#endif

namespace tq::ctl::test {

class SimProcess {
public:
    explicit SimProcess(QString link = {}) {
        link_ = link.isEmpty() ? dir_.filePath(QStringLiteral("line")) : link;
    }
    ~SimProcess() { stop(); }

    bool start(const QStringList& extra = {}) {
        process_.setProgram(QStringLiteral(TQ7420_SIM_PATH));
        process_.setArguments(QStringList{QStringLiteral("--link"), link_} + extra);
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("sim.log")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("sim.err")));
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        QDeadlineTimer deadline(5000);
        while (!log().contains(QLatin1String("line at")) && !deadline.hasExpired() &&
               process_.state() == QProcess::Running)
            QTest::qWait(10);
        return QFileInfo::exists(link_);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();  // this child only, by its own id
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QString log() const {
        QFile file(dir_.filePath(QStringLiteral("sim.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Requests the module has heard or refused as not understood.
    int requestsHeard() const {
        return static_cast<int>(log().count(QLatin1String(" RX ")) +
                                log().count(QLatin1String("not understood")));
    }
    const QString& link() const { return link_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
};

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    QString describe() const {
        return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(exitCode).arg(out, err);
    }
};

inline CtlRun RunCtl(const QStringList& args, int timeoutMs = 30000) {
    QProcess process;
    process.setProgram(QStringLiteral(TQ7420CTL_PATH));
    process.setArguments(args);
    QElapsedTimer timer;
    timer.start();
    process.start();
    CtlRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        run.err = QStringLiteral("(timed out)");
    }
    run.ms = timer.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace tq::ctl::test
