// tq7420ctl's text for English readers and its output for scripts, against
// the simulator process over a pseudo-terminal: the language of the text
// lines, the CSV and JSON lines of log on standard output, get --json on a
// silent station, scan on colliding replies and refused codes.
#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {

// The tool under a locale of its own: every variable of the language rule
// set, so that the machine's own locale decides nothing.
CtlRun RunCtlUnder(const QStringList& args, const QMap<QString, QString>& variables) {
    // The four variables are removed from the child's environment first, because a row sets only
    // some of them. Otherwise an LC_ALL on the machine running the test could outrank the LANG
    // that a row is about.
    tq::test::ChildProcess::Launch how;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "TQ7420_LANG"})
        how.environment.remove(QLatin1String(name));
    // Inserted after the removal above: the other way round, the row's own settings would be
    // deleted again.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        how.environment.insert(it.key(), it.value());
    return tq::test::RunProgram(QStringLiteral(TQ7420CTL_PATH), args, 30000, how);
}

// Gives back false when the file cannot be opened or written. An empty text still succeeds, as
// write() then returns 0 and only a failure is negative. The file is closed when the function
// returns, so a script started afterwards reads all of it.
bool WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

using Variables = QMap<QString, QString>;

}  // namespace

// The macro needs the alias: the comma in QMap<QString, QString> would split the type into two
// macro arguments. It has to stand at global scope, outside the unnamed namespace, and before the
// first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(Variables)

class CtlTextsE2eTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an environment and extra arguments with the whole text that get must print.
    // The rows from C to the German locale show that any locale not English gives the Chinese
    // text; the later ones show which setting wins when two disagree.
    void text_output_is_english_only_when_asked_or_under_an_english_locale_data() {
        QTest::addColumn<Variables>("variables");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("shown");
        // Both texts hold the same four values with the same codes in parentheses, in the order
        // the names are given to get; only the words differ. For parity the difference is just the
        // case, NONE against none.
        const QString chinese = QStringLiteral(
            "temp3 = 错误\nenable1 = 开启 (1)\nparity = NONE (0)\ntype1 = PT100三线 (0)\n");
        const QString english = QStringLiteral(
            "temp3 = error\nenable1 = on (1)\nparity = none (0)\ntype1 = pt100-3wire (0)\n");
        QTest::newRow("C") << Variables{{"LANG", "C"}} << QStringList{} << chinese;
        QTest::newRow("C.UTF-8") << Variables{{"LC_ALL", "C.UTF-8"}} << QStringList{} << chinese;
        QTest::newRow("POSIX") << Variables{{"LANG", "POSIX"}} << QStringList{} << chinese;
        QTest::newRow("a German locale")
            << Variables{{"LANG", "de_DE.UTF-8"}} << QStringList{} << chinese;
        QTest::newRow("an English LANG")
            << Variables{{"LANG", "en_US.UTF-8"}} << QStringList{} << english;
        // Here the two variables disagree: LC_MESSAGES is English and LANG is C. The English text
        // is expected, so LC_MESSAGES outranks LANG.
        QTest::newRow("an English LC_MESSAGES")
            << Variables{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "C"}} << QStringList{} << english;
        QTest::newRow("TQ7420_LANG=en under C")
            << Variables{{"LANG", "C"}, {"TQ7420_LANG", "en"}} << QStringList{} << english;
        QTest::newRow("--lang en under C")
            << Variables{{"LANG", "C"}} << QStringList{"--lang", "en"} << english;
        // The reverse of the row before: the option also turns an English locale back to Chinese,
        // so --lang outranks the locale in both directions.
        QTest::newRow("--lang zh under an English locale")
            << Variables{{"LANG", "en_US.UTF-8"}} << QStringList{"--lang", "zh"} << chinese;
    }
    void text_output_is_english_only_when_asked_or_under_an_english_locale() {
        QFETCH(Variables, variables);
        QFETCH(QStringList, extra);
        QFETCH(QString, shown);
        SimProcess sim;
        // The open third sensor is what makes temp3 read as an error, so the table also covers the
        // word for a value that could not be measured.
        START_SIM(sim, {"--open-sensor", "3"});
        const CtlRun run = RunCtlUnder(
            At(sim,
               QStringList{"get", "temp3", "enable1", "parity", "type1", "--model", "R"} + extra),
            variables);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out, shown);
        // JSON is the same in either language.
        const QStringList json{"get", "enable1", "temp3", "--json"};
        // The row's run is compared with a plain one under LANG=C, on the same simulator, so no
        // JSON text needs to be written down here. Both the variables and any --lang in extra must
        // leave it unchanged.
        QCOMPARE(RunCtlUnder(At(sim, json + extra), variables).out,
                 RunCtlUnder(At(sim, json), {{"LANG", "C"}}).out);
    }

    void log_csv_dash_writes_the_csv_with_its_header_to_standard_output() {
        SimProcess sim;
        // With sensor 2 open, each row has an empty ch2 cell and a note, which the script below
        // checks along with the good ch1.
        START_SIM(sim, {"--open-sensor", "2"});
        const CtlRun run =
            RunCtl(At(sim, {"log", "--count", "3", "--interval", "0", "--csv", "-"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QString file = sim.path(QStringLiteral("out.csv"));
        QVERIFY(WriteFile(file, run.out));
        // Python's csv module acts as an independent reader. DictReader takes its keys from the
        // first line, so without the header the lookups by name would fail. Printing ch1 through
        // float() checks the number and not how many decimals are written.
        PYTHON(facts,
               "import csv, sys\n"
               "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
               "assert all(r['ch2'] == '' and r['note'] == 'ch2 sensor error' for r in rows)\n"
               "print(len(rows), sorted({r['station'] for r in rows}), float(rows[0]['ch1']))\n",
               file);
        // Three rows for --count 3, one distinct station, still a string because CSV has no types,
        // and the first temperature.
        QCOMPARE(facts, QStringLiteral("3 ['1'] 23.0\n"));
        // The text rows are for a person at a terminal: not on a pipe.
        QVERIFY2(!run.err.contains(QStringLiteral(" ch1=")), qPrintable(run.err));
    }

    void log_json_writes_one_object_a_row() {
        SimProcess sim;
        // Station 2 is among those asked but is dropped by the simulator, so the log has to write
        // a row for a station that stays silent next to one that answers.
        START_SIM(sim, {"--open-sensor", "3", "--stations", "1-2", "--drop-station", "2"});
        // No retries and a short timeout keep the wait for station 2 small. The exit code is still
        // expected to be 0: a silent station is noted in its row and does not fail the log.
        const CtlRun run =
            RunCtl(At(sim, {"log", "--count", "2", "--interval", "0", "--json", "--channels", "1-3",
                            "--stations", "1-2", "--timeout", "100", "--retries", "0"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QString file = sim.path(QStringLiteral("out.jsonl"));
        QVERIFY(WriteFile(file, run.out));
        // Each line is parsed alone, so an object spread over two lines would fail. Comparing
        // list(r) with keys checks the order of the keys as well as their names, since Python
        // keeps the order in which they were read.
        PYTHON(facts,
               "import json, sys\n"
               "rows = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8')]\n"
               "keys = ['time', 'port', 'station', 'ch1', 'ch2', 'ch3', 'errors', 'note']\n"
               "assert all(list(r) == keys for r in rows), rows[0]\n"
               "for r in rows:\n"
               "    print(r['station'], r['ch1'], r['ch3'], json.dumps(r['errors']), r['note'])\n",
               file);
        // Two rounds of two stations make four rows, station 1 before station 2 in each. None is a
        // JSON null: ch3 is null with its reason under errors, while a silent station has null
        // channels, empty errors and the reason in note. The blank before the line end on station
        // 1 comes from its empty note.
        QCOMPARE(facts, QStringLiteral("1 23.0 None {\"ch3\": \"sensor\"} \n"
                                       "2 None None {} no reply\n"
                                       "1 23.0 None {\"ch3\": \"sensor\"} \n"
                                       "2 None None {} no reply\n"));
    }

    void get_json_on_a_silent_station_prints_an_error_object_and_exits_2() {
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(
            sim, {"get", "id", "--json", "--station", "9", "--timeout", "100", "--retries", "0"}));
        // A module that does not answer gives 2, whereas a value refused before anything is sent
        // gives 1, as in a_refused_code_names_the_codes_of_the_model. Scripts can tell the two
        // apart.
        QCOMPARE(run.exitCode, 2);
        const QString file = sim.path(QStringLiteral("error.json"));
        QVERIFY(WriteFile(file, run.out));
        // json.load takes the whole output as one document, so any text before or after the object
        // would raise an error. Printing list(d) shows that "error" is the only key.
        PYTHON(facts,
               "import json, sys\n"
               "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
               "print(list(d), d['error'])\n",
               file);
        QCOMPARE(
            facts,
            QStringLiteral("['error'] read of id on %1 at station 9: no reply\n").arg(sim.link()));
    }

    void scan_on_colliding_replies_to_station_00_suggests_sweeping_the_stations() {
        SimProcess bus;
        // Three modules share the line, and all of them answer station 00 at the same moment,
        // which garbles the reply.
        START_SIM(bus, {"--stations", "1-3"});
        // One baud rate and one parity keep the scan to a single setting, so the message is
        // expected once, for 9600 8N1.
        const CtlRun run = RunCtl(At(bus, {"scan", "--bauds", "9600", "--parities", "none"}));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err,
                 QStringLiteral("tq7420ctl: %1: at 9600 8N1 the replies to station 00 collided: "
                                "several modules on the line answer it at once; sweep their "
                                "stations instead with --stations 1-254\n")
                     .arg(bus.link()));
        QVERIFY(!run.err.contains(QStringLiteral("no module answered")));
    }

    void a_refused_code_names_the_codes_of_the_model() {
        SimProcess sim;
        START_SIM(sim);
        // The code 2 is not among #0, #1, #11 and #12, the ones the message lists for this model,
        // so even the raw form is refused.
        const CtlRun run = RunCtl(At(sim, {"set", "type1", "#2", "--model", "R"}));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(
                     QStringLiteral("(or #N for a raw code; TQ7420R's codes: #0, #1, #11, #12)\n")),
                 qPrintable(run.err));
        // A request that had been sent by mistake gets time to be counted before the check for
        // zero. Without the wait the test could pass merely because it looked too early.
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), 0);
    }
};

QTEST_GUILESS_MAIN(CtlTextsE2eTest)
#include "tst_ctl_texts_e2e.moc"
