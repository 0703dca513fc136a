// tq7420ctl's output as scripts read it, against the simulator process over a
// pseudo-terminal: the JSON and the CSV read by Python's own json and csv
// modules, the ASCII names of list values, scan documents read back, dumps
// on standard input, the forms of raw's hex, mbpoll's short options (and
// mbpoll itself at them), refused repetitions and the help's width.
#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {

// The tool with `input` on its standard input.
CtlRun RunCtlWithInput(const QStringList& args, const QString& inputFile) {
    // The last argument is the path of a file to read from, not the text itself.
    return tq::test::RunProgram(QStringLiteral(TQ7420CTL_PATH), args, 30000, inputFile);
}

// An existing file is emptied first. Writing an empty text gives 0 bytes and still counts as
// success; only a failed open or a write result of -1 gives false. The file is closed on return,
// so a program started next sees all of it.
bool WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

}  // namespace

// Each test but the help's starts its own simulator. Where Python reads the output, the script
// asserts what must hold for every value and prints a few facts, which the test then compares as
// text. Tests of refused input also check that the simulator heard no request.
class CtlScriptsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void get_json_is_read_by_python_with_a_sensor_error_as_null() {
        SimProcess sim;
        START_SIM(sim, {"--id", "4660", "--open-sensor", "3"});
        const QString file = sim.path(QStringLiteral("get.json"));
        // Asks for plain numbers, list values and the open sensor's channel in one call, so one
        // document holds each kind of entry that the script checks.
        const CtlRun run =
            RunCtl(At(sim, {"get", "id", "temps", "temps-hires", "device-temp", "baud", "parity",
                            "enable1", "relay1.mode", "relay1.source", "relay1.upper", "type1",
                            "--model", "R", "--json"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY(WriteFile(file, run.out));
        // Python's json reads 25 as an int and 25.0 as a float, so the float checks hold the tool
        // to writing temperatures with a decimal point even when they are whole. 'device-temp'
        // does not begin with 'temp' and is checked apart, outside the count.
        PYTHON(facts,
               "import json, sys\n"
               "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
               "assert d['temp3'] is None and d['temp3.hires'] is None\n"
               "numbers = [k for k in d if k.startswith('temp') and d[k] is not None]\n"
               "assert all(isinstance(d[k], float) for k in numbers), numbers\n"
               "assert isinstance(d['device-temp'], float) and isinstance(d['id'], int)\n"
               "print(d['id'], d['baud'], d['parity'], d['relay1.upper'], len(numbers))\n"
               "print(json.dumps(d['errors'], sort_keys=True))\n"
               "print(json.dumps(d['name'], sort_keys=True))\n"
               "print(json.dumps(d['text'], sort_keys=True, ensure_ascii=False))\n",
               file);
        // The first line shows that list values stay numbers at the top level (baud is 5, not
        // 9600), then ten temperatures that are not null. 'errors' says why the two nulls are
        // null, 'name' gives the ASCII names and 'text' the module's wording. Sorted keys keep the
        // order of the expected text fixed.
        QCOMPARE(facts,
                 QStringLiteral(
                     "4660 5 0 30.0 10\n"
                     "{\"temp3\": \"sensor\", \"temp3.hires\": \"sensor\"}\n"
                     "{\"baud\": \"9600\", \"enable1\": \"on\", \"parity\": \"none\", "
                     "\"relay1.mode\": \"alarm\", \"relay1.source\": \"remote\", \"type1\": "
                     "\"pt100-3wire\"}\n"
                     "{\"baud\": \"9600\", \"enable1\": \"开启\", \"parity\": \"NONE\", "
                     "\"relay1.mode\": \"报警模式\", \"relay1.source\": \"远程控制\", \"type1\": "
                     "\"PT100三线\"}\n"));
    }

    void log_csv_is_read_by_python_with_a_sensor_error_column_still_numeric() {
        SimProcess sim;
        START_SIM(sim, {"--open-sensor", "2", "--open-sensor", "3", "--drop", "30"});
        const QString csv = sim.path(QStringLiteral("log.csv"));
        // A file appended to may hold older rows above; the header stays the first line.
        QVERIFY(WriteFile(csv, QStringLiteral("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,"
                                              "note\n")));
        // With no retries and a short time-out, a dropped reply becomes a row with a note instead
        // of a second attempt. Rounds are still counted, so ten rows are due, and some lost
        // replies do not spoil the exit code.
        const CtlRun run = RunCtl(At(sim, {"log", "--count", "10", "--interval", "0", "--csv", csv,
                                           "--hires", "--retries", "0", "--timeout", "100"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // Empty cells are accepted and the rest must convert to float, so error words may stand
        // only in the note, where several are joined by '; '. Channels 2 and 3 must be empty in
        // every row, in rounds without a reply as well.
        PYTHON(
            facts,
            "import csv, re, sys\n"
            "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
            "stamp = "
            "re.compile(r'^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$')\n"
            "assert all(stamp.match(r['time']) for r in rows), rows[0]['time']\n"
            "cols = ['ch%d' % c for c in range(1, 9)]\n"
            "for r in rows:\n"
            "    for c in cols:\n"
            "        if r[c] != '': float(r[c])\n"
            "notes = {'ch2 sensor error', 'ch3 sensor error', 'no reply'}\n"
            "assert all(r['ch2'] == '' and r['ch3'] == '' for r in rows)\n"
            "assert all(set(r['note'].split('; ')) <= notes for r in rows)\n"
            "named = [r for r in rows if r['note'].startswith('ch2 sensor error; ch3')]\n"
            "print(len(rows), len(named) > 0)\n",
            csv);
        // Ten rows, and at least one whose note starts with both sensor errors in channel order;
        // without that check a log of nothing but lost replies would pass.
        QCOMPARE(facts, QStringLiteral("10 True\n"));
    }

    void set_takes_the_ascii_names_of_list_values_data() {
        // The answer shows the module's own wording and the number it holds, not the name that was
        // typed, so each row also proves which value the name stands for.
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("shown");
        QTest::newRow("enable") << QStringList{"enable3", "off"} << "enable3 = 关闭 (0)";
        // Names are matched without regard to case.
        QTest::newRow("any case") << QStringList{"enable3", "OFF"} << "enable3 = 关闭 (0)";
        QTest::newRow("relay mode")
            << QStringList{"relay1.mode", "temperature"} << "relay1.mode = 温控模式 (1)";
        QTest::newRow("relay source")
            << QStringList{"relay2.source", "ch3"} << "relay2.source = CH3温度 (3)";
        QTest::newRow("relay source by hand")
            << QStringList{"relay2.source", "remote"} << "relay2.source = 远程控制 (0)";
        // A plain 2 is taken although the list writes this entry as 2.0.
        QTest::newRow("stop bits") << QStringList{"stop-bits", "2"} << "stop-bits = 2.0 (2)";
        QTest::newRow("parity") << QStringList{"parity", "odd"} << "parity = ODD (1)";
        // The options travel in the same list as the name and value, so they follow them on the
        // command line.
        QTest::newRow("an input type")
            << QStringList{"type2", "pt1000-3wire", "--model", "R"} << "type2 = PT1000三线 (1)";
    }
    void set_takes_the_ascii_names_of_list_values() {
        QFETCH(QStringList, set);
        QFETCH(QString, shown);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, QStringList{"set"} + set));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out, shown + QLatin1Char('\n'));
    }

    void a_name_the_list_lacks_is_refused_with_the_names() {
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, {"set", "enable1", "maybe"}));
        QCOMPARE(run.exitCode, 1);
        // The refusal must offer both forms, the module's wording and the ASCII names.
        QVERIFY2(run.err.contains(QStringLiteral("关闭, 开启; by name off, on")),
                 qPrintable(run.err));
        QTest::qWait(50);
        // Nothing was asked of this simulator before, so the count is compared with 0 and not with
        // an earlier reading.
        QCOMPARE(sim.requestsHeard(), 0);
    }

    void scan_json_is_read_back_by_port_file() {
        SimProcess sim;
        START_SIM(sim, {"--id", "777"});
        // Odd parity: a pseudo-terminal shows it, even parity it does not.
        QCOMPARE(
            RunCtl(At(sim, {"set", "baud", "19200", "parity", "odd", "station", "12"})).exitCode,
            0);
        // Sent without the new settings: the module answers at the old baud, parity and station
        // until it restarts. The wait after it gives the module time to come back at 19200, odd,
        // station 12.
        QCOMPARE(RunCtl(At(sim, {"restart"})).exitCode, 0);
        QTest::qWait(1300);
        const QString file = sim.path(QStringLiteral("scan.json"));
        // Two bauds and two parities make four combinations, of which only 19200 with odd parity
        // fits; the document must list the module once.
        const CtlRun scan =
            RunCtl(At(sim, {"scan", "--bauds", "9600,19200", "--parities", "none,odd", "--json"}));
        QVERIFY2(scan.exitCode == 0, qPrintable(scan.describe()));
        QVERIFY(WriteFile(file, scan.out));
        PYTHON(facts,
               "import json, sys\n"
               "d = json.load(open(sys.argv[1]))\n"
               "print(d['format'], d['version'], len(d['modules']))\n"
               "m = d['modules'][0]\n"
               "print(m['baud'], m['parity'], m['stop-bits'], m['station'], m['id'])\n",
               file);
        // Unlike in get's JSON, baud is the rate itself and parity its ASCII name here.
        QCOMPARE(facts, QStringLiteral("tq7420-scan 1 1\n19200 odd 1 12 777\n"));
        // The module is found at the document's line settings and station.
        const CtlRun get = RunCtl({"get", "id", "parity", "--port-file", file});
        // No port, baud, parity or station is given on the command line, so an answer proves that
        // all of them came from the document. With a port file each line is prefixed with its
        // station.
        QVERIFY2(get.exitCode == 0, qPrintable(get.describe()));
        QCOMPARE(get.out, QStringLiteral("station 12: id = 777\nstation 12: parity = ODD (1)\n"));
        const CtlRun none =
            RunCtl(At(sim, {"scan", "--bauds", "9600", "--parities", "none", "--json"}));
        // Finding nothing gives exit code 2, yet the output is still a document with an empty
        // list, so a script can parse it either way.
        QCOMPARE(none.exitCode, 2);
        QVERIFY(none.out.contains(QLatin1String("\"modules\": []")));
    }

    void a_port_file_that_is_a_damaged_scan_document_is_refused() {
        SimProcess sim;
        START_SIM(sim);
        const QString file = sim.path(QStringLiteral("scan.json"));
        // Format and version are right and the port is real, so only the missing fields of the
        // entry can cause the refusal.
        QVERIFY(WriteFile(file, QStringLiteral("{\"format\": \"tq7420-scan\", \"version\": 1, "
                                               "\"modules\": [{\"port\": \"%1\"}]}")
                                    .arg(sim.link())));
        const CtlRun run = RunCtl({"get", "id", "--port-file", file});
        QCOMPARE(run.exitCode, 1);
        // Entries are counted from 1 in the message.
        QVERIFY2(run.err.contains(QLatin1String("module 1: \"baud\" does not read")),
                 qPrintable(run.err));
    }

    void diff_and_restore_read_the_dump_from_standard_input() {
        SimProcess sim;
        START_SIM(sim);
        const QString file = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", file})).exitCode, 0);
        // Changed after the dump, so module and file differ in exactly this one key.
        QCOMPARE(RunCtl(At(sim, {"set", "relay2.lower", "-5.5"})).exitCode, 0);
        const CtlRun diff = RunCtlWithInput(At(sim, {"diff", "-"}), file);
        // Exit code 4 tells a difference apart from an error; once the two agree, the output is
        // 'same'.
        QCOMPARE(diff.exitCode, 4);
        QCOMPARE(diff.out, QStringLiteral("relay2.lower: module -5.5, file 20.0\n"));
        const CtlRun restore = RunCtlWithInput(At(sim, {"restore", "-"}), file);
        QVERIFY2(restore.exitCode == 0, qPrintable(restore.describe()));
        // Only the key that differs is written, so a single line is due. The diff after it reads
        // the module again to show that the value arrived.
        QCOMPARE(restore.out, QStringLiteral("relay2.lower = 20.0\n"));
        QCOMPARE(RunCtlWithInput(At(sim, {"diff", "-"}), file).out, QStringLiteral("same\n"));
        const QString damaged = sim.path(QStringLiteral("damaged.json"));
        QVERIFY(WriteFile(damaged, QStringLiteral("{\"format\": ")));
        const CtlRun refused = RunCtlWithInput(At(sim, {"restore", "-"}), damaged);
        QCOMPARE(refused.exitCode, 1);
        // With no file name to give, the message names standard input as the source.
        QVERIFY2(refused.err.contains(QLatin1String("standard input: ")), qPrintable(refused.err));
    }

    void a_repeated_single_value_option_is_refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("station twice")
            << QStringList{"get", "id", "--station", "1", "--station", "2"}
            << "--station is given twice; it takes one value";
        // -a and --station are one option, so mixing the two spellings counts as a repetition,
        // reported here under the long name.
        QTest::newRow("short and long")
            << QStringList{"get", "id", "-a", "1", "--station", "2"} << "--station is given twice";
        // Two equal values are refused as well: it is the repetition that counts, not a conflict.
        QTest::newRow("baud twice, the same")
            << QStringList{"get", "id", "-b", "9600", "-b", "9600"} << "-b is given twice";
        // The form with an equals sign counts like the one with a space.
        QTest::newRow("a log's interval")
            << QStringList{"log", "--interval", "1", "--interval=2"} << "--interval is given twice";
        QTest::newRow("a record") << QStringList{"provision", "t.json", "--csv",
                                                 "a.csv",     "--csv",  "b.csv"}
                                  << "--csv is given twice";
        // Not a repetition but two ways of naming the stations, which exclude each other.
        QTest::newRow("--station with --stations")
            << QStringList{"get", "id", "--station", "1", "--stations", "1-2"}
            << "give --station N or --stations LIST, not both";
        // The range 1-8 already holds 5, so naming it again is a duplicate.
        QTest::newRow("a station list that does not read")
            << QStringList{"get", "id", "--stations", "1-8,5"} << "station 5 is named twice";
        // Two dumps cannot share one file; the message points to the folder form.
        QTest::newRow("a dump of several stations to one file")
            << QStringList{"dump", "--stations", "1-2", "-o", "one.json"} << "give -o FOLDER/";
    }
    void a_repeated_single_value_option_is_refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, args));
        QVERIFY2(run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        QTest::qWait(50);
        // The arguments must be judged before the port is used, so not even the valid part of a
        // command may reach the module.
        QCOMPARE(sim.requestsHeard(), 0);
    }

    void raw_takes_the_request_in_any_hex_form_data() {
        // All rows spell the same six bytes: station 1, function 03, register 0x0021, one
        // register. One request and one reply therefore serve for all of them.
        QTest::addColumn<QStringList>("words");
        QTest::newRow("spaced") << QStringList{"01", "03", "00", "21", "00", "01"};
        QTest::newRow("prefixed") << QStringList{"0x01", "0x03", "0x00", "0x21", "0x00", "0x01"};
        QTest::newRow("run together") << QStringList{"010300210001"};
        QTest::newRow("in pieces") << QStringList{"0103", "0x0021", "0001"};
        QTest::newRow("one quoted word") << QStringList{"01 03 00 21 00 01"};
    }
    void raw_takes_the_request_in_any_hex_form() {
        QFETCH(QStringList, words);
        SimProcess sim;
        START_SIM(sim, {"--id", "4660"});
        const CtlRun run = RunCtl(At(sim, QStringList{"raw"} + words));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // Two data bytes follow: 12 34 is 0x1234, or 4660, the ID given to the simulator; B5 33 is
        // the CRC. Only the reply goes to standard output, so a script can take it as it is.
        QCOMPARE(run.out, QStringLiteral("01 03 02 12 34 B5 33\n"));
        // The words hold no CRC; the tool adds D4 00 and shows the frame as sent on standard
        // error.
        QVERIFY(run.err.contains(QLatin1String("TX 01 03 00 21 00 01 D4 00")));
    }

    void mbpolls_short_options_reach_the_module_where_mbpoll_does() {
        SimProcess sim;
        START_SIM(sim, {"--id", "777"});
        QCOMPARE(RunCtl(At(sim, {"set", "baud", "19200", "parity", "odd", "stop-bits", "2",
                                 "station", "7"}))
                     .exitCode,
                 0);
        QCOMPARE(RunCtl(At(sim, {"restart"})).exitCode, 0);
        // The settings above take effect with the restart, and the module needs this time before
        // it answers again.
        QTest::qWait(1300);
        const CtlRun run =
            RunCtl(At(sim, {"get", "id", "-b", "19200", "-P", "odd", "-s", "2", "-a", "7"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out, QStringLiteral("id = 777\n"));
        // mbpoll at the same options reads the same register (0x0021, its reference 34).
        const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
        // Comes after the tool's own check, so a machine without mbpoll still tests the short
        // options and skips only the comparison.
        if (mbpoll.isEmpty()) QSKIP("mbpoll is not installed (scripts/setup.sh installs it)");
        // Type 4 is the holding registers, and mbpoll counts references from 1, so 34 is 33 + 1
        // with 33 = 0x0021. The -1 makes it poll once and end.
        const tq::test::ProgramRun peer =
            tq::test::RunProgram(mbpoll,
                                 {"-m", "rtu", "-b", "19200", "-P", "odd", "-s", "2", "-a", "7",
                                  "-t", "4", "-r", "34", "-c", "1", "-1", sim.link()},
                                 10000);
        QVERIFY2(peer.out.contains("[34]: \t777"), "mbpoll read another value");
    }

    void help_fits_80_columns_and_gives_each_command_a_whole_sentence() {
        const CtlRun top = RunCtl({"--help"});
        QCOMPARE(top.exitCode, 0);
        QStringList pages{top.out};
        // These must stand in the order of the top page's command list: the script pairs summaries
        // with pages by position.
        for (const char* command :
             {"get", "set", "restart", "reset-comm", "raw", "dump", "diff", "restore", "scan",
              "log", "provision", "calibrate", "relay-test", "report"})
            pages << RunCtl({command, "--help"}).out;
        // This test has no simulator to lend it a folder, so the process ID keeps runs side by
        // side from sharing a file.
        const QString file = QDir::temp().filePath(
            QStringLiteral("tq7420ctl-help-%1.txt").arg(QCoreApplication::applicationPid()));
        // A form feed parts the pages, so the script can split them again.
        QVERIFY(WriteFile(file, pages.join(QStringLiteral("\f"))));
        // Python's own table of East Asian widths measures the lines.
        PYTHON(facts,
               "import sys, unicodedata\n"
               "pages = open(sys.argv[1], encoding='utf-8').read().split('\\f')\n"
               "def width(s): return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1"
               " for c in s)\n"
               "wide = [l for p in pages for l in p.split('\\n') if width(l) > 80]\n"
               "print('too wide:', wide)\n"
               "lines = pages[0].split('Commands:\\n')[1].split('\\n\\n')[0].split('\\n')\n"
               "summary = {}\n"
               "for l in lines:\n"
               "    if l[2] != ' ': name = l.split()[0]; summary[name] = l[14:]\n"
               "    else: summary[name] += ' ' + l.strip()\n"
               "cut = [n for n, s in summary.items() if not s.endswith('.')]\n"
               "print('cut:', cut, len(summary))\n"
               "for n, page in zip(summary, pages[1:]):\n"
               "    text = ' '.join(page.split('\\n\\n', 1)[1].split())\n"
               "    assert text.startswith(summary[n]), (n, summary[n])\n",
               file);
        // Done before the comparison, which leaves the test at once when it fails.
        QFile::remove(file);
        // The 14 guards the pairing: zip stops at the shorter list, so a command missing from one
        // side would otherwise go unnoticed. A new command needs its name in the list above and
        // this number raised.
        QCOMPARE(facts, QStringLiteral("too wide: []\ncut: [] 14\n"));
    }
};

QTEST_GUILESS_MAIN(CtlScriptsE2eTest)
#include "tst_ctl_scripts_e2e.moc"
