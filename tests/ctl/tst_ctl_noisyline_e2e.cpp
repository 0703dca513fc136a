// tq7420ctl on a line that is never quiet (a noise source of the test's own
// on a pseudo-terminal, a byte every millisecond), in real time: every
// command ends by itself with the line named busy, nothing is sent into the
// noise, a log ends at once on Ctrl+C or SIGTERM, and the noise costs little
// CPU.
#include <signal.h>

#include <QtTest>

#include "ctlrig.h"
#include "support/noiseline.h"
#include "support/processcpu.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::CpuUseOver;
using tq::test::NoiseLine;

class CtlNoisyLineE2eTest : public QObject {
    Q_OBJECT

private slots:
    void a_command_on_a_line_never_quiet_ends_with_the_line_named_busy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("get id") << QStringList{"get", "id"}
                                << "read of id on %port at station 1: line busy, never quiet";
        QTest::newRow("get id, three retries")
            << QStringList{"get", "id", "--retries", "3"}
            << "read of id on %port at station 1: line busy, never quiet";
        QTest::newRow("dump") << QStringList{"dump"} << "at station 1: line busy, never quiet";
        QTest::newRow("set") << QStringList{"set", "offset1", "1.0"}
                             << "at station 1: line busy, never quiet";
        QTest::newRow("raw") << QStringList{"raw", "01 03 00 21 00 01"} << "line busy, never quiet";
        QTest::newRow("scan") << QStringList{"scan", "--bauds", "9600", "--parities", "none"}
                              << "no module answered";
    }
    void a_command_on_a_line_never_quiet_ends_with_the_line_named_busy() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        NoiseLine noise;
        START_OR_SKIP(noise);
        const CtlRun run = RunCtl(args << "--port" << noise.link(), 20000);
        QVERIFY2(run.exitCode == 2, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message.replace(QStringLiteral("%port"), noise.link())),
                 qPrintable(run.describe()));
        // Each attempt gives up after its reply time-out, not much more.
        QVERIFY2(run.ms < 6000, qPrintable(QStringLiteral("%1 ms").arg(run.ms)));
        // No request went into the noise, where it would only have collided.
        QCOMPARE(noise.heard(), qint64(0));
    }

    void a_log_on_a_line_never_quiet_ends_at_once_on_an_interrupt_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void a_log_on_a_line_never_quiet_ends_at_once_on_an_interrupt() {
        QFETCH(int, signal);
        NoiseLine noise;
        START_OR_SKIP(noise);
        QProcess log;
        log.start(QStringLiteral(TQ7420CTL_PATH),
                  {"log", "--port", noise.link(), "--interval", "0.2"});
        QVERIFY(log.waitForStarted());
        // Its rows come and say why they are empty.
        QString out;
        QDeadlineTimer rows(10000);
        while (out.count(QLatin1String("(line busy, never quiet)")) < 2 && !rows.hasExpired()) {
            log.waitForReadyRead(100);
            out += QString::fromUtf8(log.readAllStandardOutput());
        }
        QVERIFY2(out.count(QLatin1String("(line busy, never quiet)")) >= 2, qPrintable(out));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(static_cast<pid_t>(log.processId()), signal);
        QVERIFY(log.waitForFinished(5000));
        QVERIFY2(sinceSignal.elapsed() < 500, qPrintable(QString::number(sinceSignal.elapsed())));
        QCOMPARE(log.exitStatus(), QProcess::NormalExit);
        QCOMPARE(log.exitCode(), 2);  // nothing was answered
        const QString err = QString::fromUtf8(log.readAllStandardError());
        QVERIFY2(QRegularExpression(QStringLiteral("log: \\d+ rounds; 0 answered, \\d+ unanswered"))
                     .match(err)
                     .hasMatch(),
                 qPrintable(err));
    }

    void a_log_on_a_line_never_quiet_costs_little_cpu() {
        NoiseLine noise;
        START_OR_SKIP(noise);
        QProcess log;
        log.start(QStringLiteral(TQ7420CTL_PATH),
                  {"log", "--port", noise.link(), "--interval", "0"});
        QVERIFY(log.waitForStarted());
        QTest::qWait(500);  // past its start
        const auto use = CpuUseOver(log.processId(), 4000);
        log.terminate();
        QVERIFY(log.waitForFinished(5000));
        qInfo("%s", qPrintable(use.text()));
        // A wake a look at the line, not a wake a byte: a few per cent of
        // a core at most (a thousand bytes a second here).
        QVERIFY2(use.isBelow(5), qPrintable(use.text()));
    }
};

QTEST_GUILESS_MAIN(CtlNoisyLineE2eTest)
#include "tst_ctl_noisyline_e2e.moc"
