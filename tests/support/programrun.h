#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "support/childprocess.h"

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

// Runs `program` with `args` as `how` says (its standard input, its
// environment, its folder); killed after `timeoutMs` ("(timed out)" heads
// its stderr then).
inline ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs,
                             const ChildProcess::Launch& how) {
    QElapsedTimer timer;
    timer.start();
    ProgramRun run;
    ChildProcess child;
    if (!child.launch(program, args, &run.err, how)) return run;
    run.exitCode = child.waitForExit(timeoutMs);
    if (run.exitCode == -2) {
        child.kill();
        run.exitCode = -1;
        run.err = QStringLiteral("(timed out)");
    }
    run.ms = timer.elapsed();
    run.out = child.out();
    run.err += child.err();
    return run;
}

// The same with its standard input from `inputFile` when one is given.
inline ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 30000,
                             const QString& inputFile = QString()) {
    ChildProcess::Launch how;
    how.input = inputFile;
    return RunProgram(program, args, timeoutMs, how);
}

}  // namespace tq::test
