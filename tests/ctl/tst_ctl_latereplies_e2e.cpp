// tq7420ctl against replies that come late, over the simulator's
// pseudo-terminal in real time: a module slower than the time-out, whose
// replies come after their request was given up, never has one taken as the
// answer to the next request, in the same run or in the next program's;
// with the default time-out a module as slow as the window allows is simply
// answered.
#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {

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

// A dump's text without its time, for comparing two dumps of one module.
QString WithoutTime(QString dump) {
    static const QRegularExpression time(QStringLiteral("\"time\": \"[^\"]*\""));
    return dump.remove(time);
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

    void a_reply_to_a_program_that_gave_up_is_dropped_when_the_next_opens_the_port_data() {
        QTest::addColumn<QStringList>("first");   // given up before the module answers
        QTest::addColumn<QStringList>("second");  // run at once after it
        QTest::newRow("get offset1 after a get id")
            << QStringList{"get", "id"} << QStringList{"get", "offset1", "--trace"};
        QTest::newRow("a dump after a dump") << QStringList{"dump"} << QStringList{"dump"};
    }
    void a_reply_to_a_program_that_gave_up_is_dropped_when_the_next_opens_the_port() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        SimProcess sim;
        START_SIM(sim, {"--delay", "300", "--id", "4660"});
        const CtlRun gaveUp =
            RunCtl(At(sim, first << QStringList{"--timeout", "50", "--retries", "0"}));
        QVERIFY2(gaveUp.exitCode == 2, qPrintable(gaveUp.describe()));
        // The module answers it 300 ms after its request, while this one waits.
        const CtlRun next = RunCtl(At(sim, second));
        QVERIFY2(next.exitCode == 0, qPrintable(next.describe()));
        if (second.contains("offset1")) {
            QCOMPARE(next.out, QStringLiteral("offset1 = 0.0\n"));  // not the ID, 466.0
            QVERIFY2(
                next.err.contains(QLatin1String("dropped as a reply from before: 01 03 02 12 34")),
                qPrintable(next.err));
            return;
        }
        // Every parameter in its place: as a dump taken at leisure has it.
        QTest::qWait(400);
        const CtlRun reference = RunCtl(At(sim, {"dump"}));
        QVERIFY2(reference.exitCode == 0, qPrintable(reference.describe()));
        QCOMPARE(WithoutTime(next.out), WithoutTime(reference.out));
        QVERIFY2(next.out.contains(QLatin1String("\"hardware_id\": 4660")), qPrintable(next.out));
    }
};

QTEST_GUILESS_MAIN(CtlLateRepliesE2eTest)
#include "tst_ctl_latereplies_e2e.moc"
