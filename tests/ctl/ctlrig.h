#pragma once

// The built tq7420ctl as a process, run to its end.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef TQ7420CTL_PATH
#error "TQ7420CTL_PATH must name the built tool"
#endif

namespace tq::ctl::test {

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
