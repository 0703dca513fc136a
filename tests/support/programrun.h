#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tq::test {

// A built program run as a process to its end: its exit code (-1 when it
// crashed or was killed), what it printed, how long it took.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    QString describe() const {
        return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(exitCode).arg(out, err);
    }
};

// Runs `program` with `args`, its standard input from `inputFile` when one
// is given; killed after `timeoutMs` ("(timed out)" heads its stderr then).
inline ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 30000,
                             const QString& inputFile = QString()) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!inputFile.isEmpty()) process.setStandardInputFile(inputFile);
    QElapsedTimer timer;
    timer.start();
    process.start();
    ProgramRun run;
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

}  // namespace tq::test
