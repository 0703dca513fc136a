// tq7420ctl against replies that come late, over the simulator's
// pseudo-terminal in real time: a module slower than the time-out, whose
// replies come after their request was given up, never has one taken as the
// answer to the next request; with the default time-out a module as slow as
// the window allows is simply answered.
#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {

QStringList At(const SimProcess& sim, QStringList args) {
    return args << QStringLiteral("--port") << sim.link();
}

// The cells of a log's rows ("ch1=23.0 ... ch8=-") that are not "-" and do
// not read as a room's temperature: another request's reply decoded as
// this one's (a hardware ID as tenths, two registers as one hundredths).
QStringList WrongCells(const QString& out) {
    QStringList wrong;
    static const QRegularExpression cell(QStringLiteral("ch\\d=(\\S+)"));
    for (auto it = cell.globalMatch(out); it.hasNext();) {
        const QString value = it.next().captured(1);
        if (value == QLatin1String("-")) continue;
        bool number = false;
        const double degrees = value.toDouble(&number);
        if (!number || degrees < 20 || degrees > 26) wrong << value;
    }
    return wrong;
}

}  // namespace

class CtlLateRepliesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void a_log_of_a_module_slower_than_its_time_out_prints_no_other_reply_as_its_values_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("answered");
        // The module answers 300 ms after each request; the old default of
        // 234 ms for a block read at 9600 gave up before it.
        QTest::newRow("the default time-out, the window's reply time")
            << QStringList{} << 8 << true;
        QTest::newRow("a time-out shorter than the module")
            << QStringList{"--timeout", "200", "--trace"} << 3 << false;
    }
    void a_log_of_a_module_slower_than_its_time_out_prints_no_other_reply_as_its_values() {
        QFETCH(QStringList, options);
        QFETCH(int, rows);
        QFETCH(bool, answered);
        SimProcess sim;
        START_SIM(sim, {"--delay", "300"});
        // Two blocks a row, of the same length: a reply one request late
        // puts one where the other belongs.
        const CtlRun run = RunCtl(At(sim, QStringList{"log", "--hires", "--interval", "0",
                                                      "--count", QString::number(rows)} +
                                              options),
                                  60000);
        QCOMPARE(run.out.count(QLatin1Char('\n')), rows);
        QVERIFY2(WrongCells(run.out).isEmpty(),
                 qPrintable(WrongCells(run.out).join(' ') + '\n' + run.describe()));
        if (answered) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
            QVERIFY2(!run.out.contains(QLatin1String("ch1=-")), qPrintable(run.out));
            QVERIFY2(run.err.contains(QStringLiteral("%1 answered, 0 unanswered").arg(rows)),
                     qPrintable(run.err));
        } else {
            // Each late reply is dropped, and said so.
            QVERIFY2(run.err.contains(QLatin1String("dropped as a late reply: 01 03 10")),
                     qPrintable(run.err));
            QVERIFY2(run.err.contains(QLatin1String("waiting for 200 ms of quiet")),
                     qPrintable(run.err));
        }
    }

    void a_get_of_a_module_as_slow_as_the_window_allows_reads_its_values() {
        SimProcess sim;
        START_SIM(sim, {"--delay", "300", "--id", "4660"});
        const CtlRun run = RunCtl(At(sim, {"get", "temp1", "temp5", "id"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^temp1 = 2\\d\\.\\d\ntemp5 = 2\\d\\.\\d\nid = 4660\n$"))
                     .match(run.out)
                     .hasMatch(),
                 qPrintable(run.describe()));
    }
};

QTEST_GUILESS_MAIN(CtlLateRepliesE2eTest)
#include "tst_ctl_latereplies_e2e.moc"
