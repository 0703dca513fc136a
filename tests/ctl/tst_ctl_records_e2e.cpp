// tq7420ctl's records and inputs against a hostile probe, with the simulator
// process over a pseudo-terminal: provisioning records that are no record,
// that end without a line end or hold a line that does not read, a record
// that stops taking rows, dumps that arrive in pieces or name a key twice,
// and values typed finer than the module holds.
#include <signal.h>

#include <QtTest>

#include "ctlrig.h"
#include "support/childprocess.h"
#include "support/simprocess.h"
#include "support/smalltmpfs.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;
using tq::test::SmallTmpfs;

namespace {

// Carries its own line end, so rows are simply added after it. The refusal messages quote the same
// text without the line end.
const QByteArray kHeader = "time,hardware_id,station,result\n";

// provision of the simulator's module from its own dump, as a process
// ended with Ctrl+C unless it ends by itself.
class ProvisionRun : public tq::test::ChildProcess {
public:
    // The process starts inside the constructor, so the template and the record file must be
    // written before an object is made.
    ProvisionRun(const SimProcess& sim, const QString& templ, const QString& record) {
        launch(QStringLiteral(TQ7420CTL_PATH),
               {"provision", templ, "--csv", record, "--port", sim.link()});
    }
    // Only a -2 from waitForExit counts as a failure here; whatever exit code the tool ends with
    // gives true, so the caller has to check exitCode() itself.
    bool interrupt() {
        signal(SIGINT);
        return waitForExit(10000) != -2;
    }
};

}  // namespace

// Each test starts a simulator of its own, and the ones that need a template or a dump take it
// from that simulator's module first. No state passes from one test or data row to the next.
class CtlRecordsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void provision_refuses_a_record_it_cannot_read_whole_and_leaves_it_as_it_was_data() {
        // Each row pairs the bytes of a record with the end of the message expected for it, the
        // part after the file's name.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("why");
        QTest::newRow("a JSON dump")
            << QByteArray("{\n  \"format\": \"tq7420-config\",\n  \"version\": 1\n}\n")
            << "it is not a provisioning record: its first line is not "
               "time,hardware_id,station,result";
        // This one also lacks a last line end, so a tool that mended the end before judging the
        // content would be caught by the comparison of the bytes.
        QTest::newRow("a note file") << QByteArray("batch 7, rack B\nmodules from the second box")
                                     << "it is not a provisioning record: its first line is not "
                                        "time,hardware_id,station,result";
        QTest::newRow("a row glued to the one before")
            << kHeader +
                   "2026-12-31T14:03:07.123+08:00,300,5,ok2026-12-31T14:05:01.002+08:00,"
                   "301,6,ok\n"
            << "line 2 does not read as time,hardware_id,station,result "
               "('2026-12-31T14:03:07.123+08:00,300,5,ok2026-12-31T14:05:01.00…'); every row "
               "counts for the numbering, so mend or remove it";
        QTest::newRow("a station that is no number")
            << kHeader +
                   "2026-12-31T14:03:07.123+08:00,300,5,ok\n"
                   "2026-12-31T14:04:07.123+08:00,301,six,ok\n"
            << "line 3 does not read as time,hardware_id,station,result "
               "('2026-12-31T14:04:07.123+08:00,301,six,ok'); every row counts for the "
               "numbering, so mend or remove it";
        QTest::newRow("an open quote")
            << kHeader + "2026-12-31T14:03:07.123+08:00,300,5,\"write of type3\n"
            << "line 2 does not read as time,hardware_id,station,result "
               "('2026-12-31T14:03:07.123+08:00,300,5,\"write of type3'); every row counts for "
               "the numbering, so mend or remove it";
    }
    void provision_refuses_a_record_it_cannot_read_whole_and_leaves_it_as_it_was() {
        QFETCH(QByteArray, record);
        QFETCH(QString, why);
        SimProcess sim;
        START_SIM(sim);
        const QString templ = sim.path(QStringLiteral("template.json"));
        // The template comes from the module itself, so the record is the only thing left for
        // provision to refuse.
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", templ})).exitCode, 0);
        const QString file = sim.path(QStringLiteral("record.csv"));
        QVERIFY(WriteFile(file, record));
        // Taken after the dump, whose own requests have already raised the count.
        const int heard = sim.requestsHeard();
        const CtlRun run = RunCtl(At(sim, {"provision", templ, "--csv", file}));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("tq7420ctl: cannot use the record %1: %2\n").arg(file, why));
        QCOMPARE(ReadFile(file), record);
        // A request sent late would still be on its way when the tool has ended; the pause lets it
        // reach the count.
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), heard);
    }

    void a_record_ending_without_its_line_end_gets_one_and_its_station_still_counts() {
        SimProcess sim;
        START_SIM(sim, {"--id", "101"});
        const QString templ = sim.path(QStringLiteral("template.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", templ})).exitCode, 0);
        const QString record = sim.path(QStringLiteral("record.csv"));
        // Ends right after 'ok'. Station 5 is the highest here, so the next module must get 6 if
        // this unfinished row is counted.
        const QByteArray before = kHeader + "2026-12-31T14:03:07.123+08:00,300,5,ok";
        QVERIFY(WriteFile(record, before));
        ProvisionRun run(sim, templ, record);
        // provision goes on after the first module, so the test watches the file for the row and
        // then interrupts. The row is matched with its line end, so a half-written one does not
        // pass.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(record).contains(",101,6,ok\n"), 15000);
        QVERIFY(run.interrupt());
        QCOMPARE(run.exitCode(), 0);
        // The old bytes must stand unchanged, with the missing line end directly after them.
        QVERIFY(ReadFile(record).startsWith(before + "\n"));
        // A row glued to the old one would show here as a single row with a wrong result, so an
        // independent CSV reader confirms that there are two.
        PYTHON(facts,
               "import csv, sys\n"
               "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
               "print([(r['hardware_id'], r['station'], r['result']) for r in rows])\n",
               record);
        QCOMPARE(facts, QStringLiteral("[('300', '5', 'ok'), ('101', '6', 'ok')]\n"));
    }

    void provision_stops_before_the_next_module_when_the_record_does_not_take_a_row() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        SimProcess sim;
        START_SIM(sim, {"--id", "101"});
        const QString templ = sim.path(QStringLiteral("template.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", templ})).exitCode, 0);
        // A record that fills its page of the tmpfs whole: the next row needs room.
        const QString record = fs.path(QStringLiteral("record.csv"));
        QByteArray full = kHeader + "2026-12-31T14:03:07.123+08:00,300,5,";
        // Header and row start are 32 + 36 = 68 bytes; 4027 times 'x' and the line end bring the
        // file to exactly 4096. The long text sits in the result field, so the row still reads as
        // four fields.
        full += QByteArray(4096 - full.size() - 1, 'x') + '\n';
        QVERIFY(WriteFile(record, full));
        // Must come after the record is written, or the record itself would find no room.
        fs.fill();
        // It ends by itself, without waiting for another module.
        const CtlRun run =
            RunCtl(At(sim, {"provision", templ, "--csv", record, "--first-station", "4"}), 20000);
        QVERIFY2(run.exitCode == 6, qPrintable(run.describe()));
        // The module was set up before its row failed, so it is still reported as ok and counted
        // as provisioned; only the exit code and the error tell of the lost row.
        QVERIFY2(run.out.contains(QLatin1String("hardware ID 101: station 4, 9600 8N1: ok\n")),
                 qPrintable(run.out));
        QVERIFY2(run.err.contains(QLatin1String("tq7420ctl: the record did not take the row of "
                                                "hardware ID 101 (station 4): stopped before the "
                                                "next module\n")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("provisioned 1, failed 0, skipped 0")),
                 qPrintable(run.err));
        // The prompt to change modules would mean that it went on to the next one.
        QVERIFY(!run.err.contains(QLatin1String("take the module away")));
    }

    void a_dump_on_standard_input_is_read_to_its_end_however_it_is_cut() {
        SimProcess sim;
        START_SIM(sim);
        const QString dump = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", dump})).exitCode, 0);
        // The script cuts at bytes 100 and 400; a shorter dump would leave the last piece empty
        // and test less than three pieces.
        QVERIFY(ReadFile(dump).size() > 400);
        // A producer that writes it in three pieces, with pauses between.
        const QString script = QStringLiteral(
            "(head -c 100 \"$2\"; sleep 0.3; head -c 400 \"$2\" | tail -c +101; sleep 0.3; "
            "tail -c +401 \"$2\") | \"$1\" \"$3\" - --port \"$4\"");
        // The module still holds what was dumped, so both commands must end with 0: no difference
        // to show and nothing that fails to restore.
        for (const char* command : {"diff", "restore"}) {
            // After -c and the script, 'sh' becomes $0, so the tool is $1, the dump $2, the
            // command $3 and the port $4. A shell pipeline ends with the status of its last
            // command, so the exit code checked is the tool's.
            const CtlRun run = tq::test::RunProgram(
                QStringLiteral("/bin/sh"),
                {"-c", script, "sh", QStringLiteral(TQ7420CTL_PATH), dump, command, sim.link()},
                30000);
            QVERIFY2(run.exitCode == 0, qPrintable(command + run.describe()));
        }
    }

    void a_dump_that_gives_a_key_twice_is_refused_and_nothing_is_written_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("diff") << "diff";
        QTest::newRow("restore") << "restore";
    }
    void a_dump_that_gives_a_key_twice_is_refused_and_nothing_is_written() {
        QFETCH(QString, command);
        SimProcess sim;
        START_SIM(sim);
        const QString dump = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", dump})).exitCode, 0);
        QByteArray text = ReadFile(dump);
        // Without this text the replacement below would change nothing, and the test would run on
        // an intact dump.
        QVERIFY(text.contains("\"relay1.upper\": 30.0"));
        // The parser would keep one of the two without a word.
        text.replace("\"relay1.upper\": 30.0", "\"relay1.upper\": 41.5, \"relay1.upper\": 30.0");
        // The second value, 30.0, is the module's own, so a parser that keeps the last one would
        // see no difference and hide the 41.5.
        QVERIFY(WriteFile(dump, text));
        const int heard = sim.requestsHeard();
        const CtlRun run = RunCtl(At(sim, {command, dump}));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QLatin1String("\"relay1.upper\" is given twice in "
                                                "\"parameters\"")),
                 qPrintable(run.err));
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), heard);
    }

    void set_says_when_a_value_is_rounded_to_what_the_module_holds_data() {
        // The second column is the whole of standard error and the third the whole of standard
        // output, so an empty text in 'told' demands silence.
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an offset in hundredths")
            << QStringList{"offset1", "0.15"} << "tq7420ctl: offset1: 0.15 rounded to 0.2\n"
            << "offset1 = 0.2\n";
        // 30.25 lies halfway between 30.2 and 30.3; half to even gives 30.2, where half up would
        // give 30.3. The offset above, 0.15, goes to 0.2 under either rule, so this row is the one
        // that tells them apart.
        QTest::newRow("a relay limit, half to even")
            << QStringList{"relay1.upper", "30.25"}
            << "tq7420ctl: relay1.upper: 30.25 rounded to 30.2\n"
            << "relay1.upper = 30.2\n";
        // -1.50 equals -1.5, which one decimal holds exactly, so only the spelling differs and
        // nothing is to be told.
        QTest::newRow("trailing zeros are no rounding") << QStringList{"offset2", "-1.50"} << ""
                                                        << "offset2 = -1.5\n";
    }
    void set_says_when_a_value_is_rounded_to_what_the_module_holds() {
        QFETCH(QStringList, set);
        QFETCH(QString, told);
        QFETCH(QString, shown);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, QStringList{"set"} + set));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.err, told);
        QCOMPARE(run.out, shown);
    }
};

QTEST_GUILESS_MAIN(CtlRecordsE2eTest)
#include "tst_ctl_records_e2e.moc"
