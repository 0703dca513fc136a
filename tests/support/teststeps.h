#pragma once

// Steps of the end-to-end tests that end the test function early: a failed
// step fails it, a rig this machine cannot start skips it.
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include "support/programrun.h"

// A QVERIFY inside a called function returns from that function only: this
// stops the test function too when the call inside has failed.
#define STEP(call)                              \
    do {                                        \
        call;                                   \
        if (QTest::currentTestFailed()) return; \
    } while (false)

// Starts a rig whose start() takes, last, where to say why it did not start,
// and skips the test when it does not (a program, a pseudo-terminal or a
// port that this machine lacks).
#define START_OR_SKIP(rig, ...)                                                       \
    do {                                                                              \
        QString why_;                                                                 \
        if (!(rig).start(__VA_ARGS__ __VA_OPT__(, ) & why_)) QSKIP(qPrintable(why_)); \
    } while (false)

// As START_OR_SKIP, but skips only while `missing` holds: otherwise a rig
// that does not start fails the test.
#define START_OR_SKIP_IF(missing, rig, ...)                                      \
    do {                                                                         \
        QString why_;                                                            \
        if (!(rig).start(__VA_ARGS__, &why_)) {                                  \
            if (missing) QSKIP(qPrintable(why_));                                \
            QFAIL(qPrintable(QStringLiteral("the rig did not start: ") + why_)); \
        }                                                                        \
    } while (false)

// Starts a simulator process (support/simprocess.h), or fails the test with
// what it printed.
#define START_SIM(sim, ...)            \
    QVERIFY2((sim).start(__VA_ARGS__), \
             qPrintable(QStringLiteral("the simulator did not start: ") + (sim).log()))

// Opens a pseudo-terminal, or skips the test where the system gives none.
#define OPEN_PTY_OR_SKIP(pty)                                                     \
    do {                                                                          \
        QString why;                                                              \
        if (!(pty).open(&why))                                                    \
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: %1").arg(why))); \
    } while (false)

// Runs a Python program with `args` and gives what it printed; the test is
// skipped without Python (scripts/setup.sh installs it).
#define PYTHON(result, script, ...)                                                              \
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));            \
    if (python.isEmpty()) QSKIP("python3 is not installed (scripts/setup.sh installs it)");      \
    const tq::test::ProgramRun pythonRun =                                                       \
        tq::test::RunProgram(python, QStringList{QStringLiteral("-c"), QStringLiteral(script)} + \
                                         QStringList(__VA_ARGS__));                              \
    const QString result = pythonRun.out;                                                        \
    QVERIFY2(pythonRun.exitCode == 0, qPrintable(result + pythonRun.err))
