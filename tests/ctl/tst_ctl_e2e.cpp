// tq7420ctl against the simulator process over a pseudo-terminal.
#include <signal.h>

#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {}  // namespace

// Each test has its own simulator and talks to it by running the tool as a user would, often
// twice: one run to change something and another to read it back. The exit code is part of what is
// promised: 0 for success, 1 for bad input, 2 for no reply, 3 for an exception from the module, 4
// for a difference found. Later runs of a test depend on the state the earlier ones left in that
// simulator, so their order matters.
class CtlE2eTest : public QObject {
    Q_OBJECT

private slots:
    // The patterns are anchored at both ends, so an extra line or a missing unit of text fails.
    // Temperatures are matched as 2x.x because the simulated values move.
    void get_prints_each_parameter_with_the_windows_texts_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");  // a regular expression over stdout
        QTest::newRow("station") << QStringList{"station"} << "^station = 1\n$";
        QTest::newRow("baud") << QStringList{"baud"} << "^baud = 9600 \\(5\\)\n$";
        QTest::newRow("stop bits") << QStringList{"stop-bits"} << "^stop-bits = 1.0 \\(0\\)\n$";
        QTest::newRow("parity") << QStringList{"parity"} << "^parity = NONE \\(0\\)\n$";
        QTest::newRow("id") << QStringList{"id"} << "^id = 4660\n$";
        QTest::newRow("device temperature")
            << QStringList{"device-temp"} << "^device-temp = 2\\d\\.\\d\n$";
        QTest::newRow("a channel") << QStringList{"temp2"} << "^temp2 = 2\\d\\.\\d\n$";
        QTest::newRow("a sensor error") << QStringList{"temp3"} << "^temp3 = 错误\n$";
        // The group repeated eight times stands for eight lines, each a number or the error text;
        // channel 3 has the open sensor.
        QTest::newRow("all temperatures")
            << QStringList{"temps"} << "^(temp\\d = (2\\d\\.\\d|错误)\n){8}$";
        QTest::newRow("high resolution") << QStringList{"temps-hires"}
                                         << "^temp1.hires = 2\\d\\.\\d\\d\ntemp2.hires = "
                                            "2\\d\\.\\d\\d\ntemp3.hires = 错误\ntemp4.hires = "
                                            "2\\d\\.\\d\\d\n$";
        QTest::newRow("an input type")
            << QStringList{"type5", "--model", "R"} << "^type5 = PT100三线 \\(0\\)\n$";
        // The same code 0 as in the row above. Its text depends on the model, so without --model
        // the bare number is printed.
        QTest::newRow("an input type without a model") << QStringList{"type5"} << "^type5 = 0\n$";
        QTest::newRow("an enable") << QStringList{"enable8"} << "^enable8 = 开启 \\(1\\)\n$";
        QTest::newRow("an offset") << QStringList{"offset4"} << "^offset4 = 0.0\n$";
        QTest::newRow("relay mode")
            << QStringList{"relay4.mode"} << "^relay4.mode = 报警模式 \\(0\\)\n$";
        QTest::newRow("relay source")
            << QStringList{"relay1.source"} << "^relay1.source = 远程控制 \\(0\\)\n$";
        QTest::newRow("relay limits") << QStringList{"relay2.upper", "relay2.lower"}
                                      << "^relay2.upper = 30.0\nrelay2.lower = 20.0\n$";
        // List values appear as their code, with their text kept apart under "text" and "name". A
        // channel in error is null and gets its reason under "errors", so a reader never meets a
        // word where a number belongs.
        QTest::newRow("json") << QStringList{"id", "baud", "relay1.upper", "temp3", "--json"}
                              << "^\\{\"id\": 4660, \"baud\": 5, \"relay1.upper\": 30.0, "
                                 "\"temp3\": null, \"text\": \\{\"baud\": \"9600\"\\}, "
                                 "\"name\": \\{\"baud\": \"9600\"\\}, "
                                 "\"errors\": \\{\"temp3\": \"sensor\"\\}\\}\n$";
        // A dot does not match a line feed, so the middle group counts 56 lines and the whole is
        // 58: the 44 settings, the ID, the device temperature, eight temperatures and four in high
        // resolution.
        QTest::newRow("all") << QStringList{"all"}
                             << "^station = 1\n(.*\n){56}relay4.lower = 20.0\n$";
    }
    void get_prints_each_parameter_with_the_windows_texts() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        SimProcess sim;
        START_SIM(sim, {"--id", "4660", "--open-sensor", "3"});
        const CtlRun run = RunCtl(At(sim, QStringList{"get"} + names));
        // A sensor error is a valid answer from the module, so the rows that read channel 3
        // succeed as well.
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(QRegularExpression(expected).match(run.out).hasMatch(),
                 qPrintable(run.describe()));
    }

    // set holds the arguments as typed, shown the text expected back. Where the two differ, the
    // row shows a conversion: a code for a text, another case, or a rounding.
    void set_writes_each_parameter_and_reads_it_back_data() {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("station") << QStringList{"station", "17"} << "station"
                                 << "17";
        QTest::newRow("baud by text") << QStringList{"baud", "19200"} << "baud"
                                      << "19200 (6)";
        // The # marks a list code and not a text; without it, 11 would be looked up among the baud
        // rates.
        QTest::newRow("baud by code") << QStringList{"baud", "#11"} << "baud"
                                      << "115200 (11)";
        QTest::newRow("stop bits") << QStringList{"stop-bits", "2.0"} << "stop-bits"
                                   << "2.0 (2)";
        QTest::newRow("parity any case") << QStringList{"parity", "even"} << "parity"
                                         << "EVEN (2)";
        QTest::newRow("input type") << QStringList{"type3", "pt1000三线", "--model", "R"} << "type3"
                                    << "PT1000三线 (1)";
        QTest::newRow("enable") << QStringList{"enable2", "关闭"} << "enable2"
                                << "关闭 (0)";
        // -1.25 is -12.5 tenths, halfway between two steps. Rounding to the even one gives -12,
        // and so -1.2 and not -1.3.
        QTest::newRow("offset half to even") << QStringList{"offset6", "-1.25"} << "offset6"
                                             << "-1.2";
        QTest::newRow("offset at its limit") << QStringList{"offset1", "12.7"} << "offset1"
                                             << "12.7";
        QTest::newRow("relay mode") << QStringList{"relay1.mode", "温控模式"} << "relay1.mode"
                                    << "温控模式 (1)";
        QTest::newRow("relay source") << QStringList{"relay3.source", "ch3温度"} << "relay3.source"
                                      << "CH3温度 (3)";
        // Limits are stored in tenths in a signed 16-bit word: -3276.8 is -32768, the lowest value
        // it can hold, and 3276.7 in the next row is 32767, the highest.
        QTest::newRow("relay upper") << QStringList{"relay4.upper", "-3276.8"} << "relay4.upper"
                                     << "-3276.8";
        QTest::newRow("relay lower") << QStringList{"relay2.lower", "3276.7"} << "relay2.lower"
                                     << "3276.7";
    }
    // The value is checked twice, once in the line set prints and once through a second run that
    // knows nothing of the first.
    void set_writes_each_parameter_and_reads_it_back() {
        QFETCH(QStringList, set);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun write = RunCtl(At(sim, QStringList{"set"} + set));
        QVERIFY2(write.exitCode == 0, qPrintable(write.describe()));
        QCOMPARE(write.out, QStringLiteral("%1 = %2\n").arg(name, shown));
        QStringList get{"get", name};
        // The input type was set by its text and is expected back as text, which get can give only
        // when it knows the model too.
        if (set.contains(QStringLiteral("--model")))
            get << "--model"
                << "R";
        // Still reaches the module at its old line settings, even in the rows that changed the
        // station or baud rate. Those values are stored at once but come into force with a
        // restart.
        const CtlRun read = RunCtl(At(sim, get));
        QCOMPARE(read.out, QStringLiteral("%1 = %2\n").arg(name, shown));
    }

    // The input types are written as one block of eight registers. Setting one of them therefore
    // has to carry the present values of the other seven, or they would be overwritten.
    void the_input_type_of_one_channel_leaves_the_others_as_they_were() {
        SimProcess sim;
        START_SIM(sim, {"--model", "K"});
        QCOMPARE(RunCtl(At(sim, {"set", "type2", "J型热电偶", "--model", "K"})).exitCode, 0);
        QCOMPARE(RunCtl(At(sim, {"set", "type7", "+2V", "--model", "K"})).exitCode, 0);
        // Type 1 was never set and must still be 16. Type 2 must have survived the second set,
        // which wrote the whole block again.
        const CtlRun run = RunCtl(At(sim, {"get", "type1", "type2", "type7", "--model", "K"}));
        QCOMPARE(run.out, QStringLiteral("type1 = K型热电偶 (16)\ntype2 = J型热电偶 (17)\n"
                                         "type7 = +2V (12)\n"));
        // Function 10, start 00 DC, 00 08 registers, and 10 hex for the 16 data bytes that eight
        // registers take.
        QVERIFY(sim.log().contains(QLatin1String("RX 01 10 00 DC 00 08 10")));
    }

    // -1.0 is -10 tenths, FF F6 as a 16-bit word. The frame must start with station 01; with
    // station 00 the same write would be meant for more than the named module.
    void the_offset_goes_to_the_named_station_only() {
        SimProcess sim;
        START_SIM(sim);
        QCOMPARE(RunCtl(At(sim, {"set", "offset3", "-1.0"})).exitCode, 0);
        QVERIFY(sim.log().contains(QLatin1String("RX 01 06 02 FA FF F6")));
        QVERIFY(!sim.log().contains(QLatin1String("RX 00 06")));
    }

    // The rows go from the command word to its options, names, values and files. message is the
    // part of the text that tells the user what to correct.
    void bad_input_gets_a_clear_message_and_nothing_on_the_line_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
        QTest::newRow("unknown option") << QStringList{"get", "id", "--colour"} << "unknown option";
        QTest::newRow("station out of range")
            << QStringList{"get", "id", "--station", "256"} << "--station must be 0..255";
        QTest::newRow("bad baud") << QStringList{"get", "id", "--baud", "1234"} << "--baud";
        QTest::newRow("bad parity") << QStringList{"get", "id", "--parity", "mark"} << "--parity";
        QTest::newRow("bad model") << QStringList{"get", "id", "--model", "X"} << "--model";
        QTest::newRow("get of nothing") << QStringList{"get"} << "get needs";
        QTest::newRow("get of an unknown name")
            << QStringList{"get", "temp9"} << "unknown parameter";
        QTest::newRow("set without a value") << QStringList{"set", "baud"} << "NAME VALUE";
        QTest::newRow("set of a read-only value") << QStringList{"set", "id", "5"} << "'id'";
        QTest::newRow("baud 43000")
            << QStringList{"set", "baud", "43000"} << "baud: '43000' is not accepted";
        // One step past the limit that the set test accepts: 12.7 is 127 tenths, the most a signed
        // byte holds, and 12.8 would be 128.
        QTest::newRow("offset beyond 12.7") << QStringList{"set", "offset1", "12.8"}
                                            << "offset1: '12.8' is not accepted; accepted: "
                                               "-12.8..12.7";
        // Would be 32768 tenths, one more than a signed 16-bit word can hold.
        QTest::newRow("relay limit beyond the word")
            << QStringList{"set", "relay1.upper", "3276.8"} << "-3276.8..3276.7";
        // The --station option takes 0 to 255, but a module may only be given a station from 1 to
        // 254.
        QTest::newRow("station 0") << QStringList{"set", "station", "0"} << "1..254";
        QTest::newRow("unknown list text")
            << QStringList{"set", "parity", "mark"} << "NONE, ODD, EVEN";
        QTest::newRow("input type text without a model")
            << QStringList{"set", "type1", "PT100三线"} << "give --model";
        // The text is a real one, but it belongs to model K. It must be refused for R and not be
        // translated into K's code.
        QTest::newRow("input type of another model")
            << QStringList{"set", "type1", "K型热电偶", "--model", "R"} << "type1";
        QTest::newRow("raw not hex") << QStringList{"raw", "01", "zz"} << "hex bytes";
        QTest::newRow("diff without a file") << QStringList{"diff"} << "needs one FILE";
        // The file is read before the port is used, so a wrong path costs no traffic.
        QTest::newRow("restore of a missing file")
            << QStringList{"restore", "/nonexistent.json"} << "cannot read";
        QTest::newRow("scan of a bad rate") << QStringList{"scan", "--bauds", "43000"} << "--bauds";
        QTest::newRow("log of channel 9") << QStringList{"log", "--channels", "9"} << "--channels";
        QTest::newRow("provision without a record")
            << QStringList{"provision", "t.json"} << "--csv";
        // --csv exists for other commands. An option that would have no effect here is refused and
        // not silently ignored.
        QTest::newRow("a line option the command does not take")
            << QStringList{"get", "id", "--csv", "x"} << "takes no --csv";
    }
    // Two things are held for all rows: exit code 1 with a fitting message, and a line that stayed
    // quiet.
    void bad_input_gets_a_clear_message_and_nothing_on_the_line() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, args));
        QVERIFY2(run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        // Gives a request that should not exist time to reach the simulator's log, so that the
        // count of 0 means something.
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), 0);
    }

    // One row for each of the exception codes 01 to 04, each reached by a request that is well
    // formed but that the module turns down.
    void exceptions_are_reported_by_code_and_name_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("reset outside its window gives 04")
            << QStringList{"reset-comm"} << "exception 04 (server device failure)";
        // Given as a code and without --model, the value passes the tool's own check. That leaves
        // the refusal to the module, which is what this row needs.
        QTest::newRow("an input type the model lacks gives 03")
            << QStringList{"set", "type1", "#16"} << "exception 03 (illegal data value)";
        QTest::newRow("a register outside the map gives 02")
            << QStringList{"raw", "01 03 00 05 00 01"} << "exception 02 (illegal data address)";
        QTest::newRow("an unknown function gives 01")
            << QStringList{"raw", "01 04 00 00 00 01"} << "exception 01 (illegal function)";
    }
    // Exit code 3 sets a module that answers with a refusal apart from one that does not answer,
    // which gives 2.
    void exceptions_are_reported_by_code_and_name() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        SimProcess sim;
        START_SIM(sim);
        // reset-comm is accepted for 2 s after power-on. A run started sooner would succeed and
        // the first row would fail; the other rows do not need the wait.
        QTest::qWait(2100);  // past the reset window
        const CtlRun run = RunCtl(At(sim, args));
        QVERIFY2(run.exitCode == 3, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
    }

    // The counterpart of the reset row above. The command has to follow the start directly, since
    // any pause eats into the 2 s the module allows.
    void the_reset_within_two_seconds_of_power_on_is_accepted() {
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, {"reset-comm"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY(run.out.contains(QLatin1String("within 2 s after power-on")));
    }

    // requests is the number of tries the module should hear: the first one plus the retries, so 2
    // by default and 1 with --retries 0.
    void a_module_that_never_answers_times_out_with_exit_2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("requests");
        QTest::newRow("one retry by default") << QStringList{"get", "id"} << 2;
        QTest::newRow("no retries") << QStringList{"get", "id", "--retries", "0"} << 1;
        // A missing reply does not show that the module did nothing. Sending again could restart
        // it a second time, so the 3 retries asked for are not used.
        QTest::newRow("restart is never retried") << QStringList{"restart", "--retries", "3"} << 1;
    }
    void a_module_that_never_answers_times_out_with_exit_2() {
        QFETCH(QStringList, args);
        QFETCH(int, requests);
        SimProcess sim;
        // The simulator hears each request and throws its reply away, so the tries can be counted
        // although the tool gets nothing.
        START_SIM(sim, {"--drop", "100"});
        // A short timeout keeps the rows quick, as each try has to run out in full.
        const CtlRun run = RunCtl(At(sim, args << "--timeout"
                                               << "150"));
        QVERIFY2(run.exitCode == 2, qPrintable(run.describe()));
        QVERIFY(run.err.contains(QLatin1String("no reply")));
        QTest::qWait(50);
        QCOMPARE(static_cast<int>(sim.log().count(QLatin1String("dropped"))), requests);
    }

    // The faults a serial line can add: replies in pieces, late, preceded by the tool's own
    // request, doubled or lost. The tool has to find the one whole reply in each case.
    void poor_lines_still_give_whole_replies_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("split by 30 ms") << QStringList{"--split", "30"};
        QTest::newRow("delayed by 150 ms") << QStringList{"--delay", "150"};
        QTest::newRow("echoing adapter") << QStringList{"--echo"};
        QTest::newRow("replies sent twice") << QStringList{"--twice"};
        QTest::newRow("a third dropped") << QStringList{"--drop", "30"};
    }
    // Reads several values and then writes one, so that both directions are tried under the same
    // fault.
    void poor_lines_still_give_whole_replies() {
        QFETCH(QStringList, faults);
        SimProcess sim;
        START_SIM(sim, faults << "--id"
                              << "321");
        // Five retries allow six tries for a request. With 30 of 100 replies lost, six losses in a
        // row come to about 0.3^6, or 7 in 10000.
        const CtlRun run =
            RunCtl(At(sim, {"get", "id", "temps", "relay1.upper", "--retries", "5"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe() + sim.log()));
        // The start and the end are checked, not the temperatures between them, which move. A
        // reply taken for the wrong request would show up at one of these ends.
        QVERIFY(run.out.startsWith(QLatin1String("id = 321\ntemp1 = ")));
        QVERIFY(run.out.endsWith(QLatin1String("relay1.upper = 30.0\n")));
        const CtlRun set = RunCtl(At(sim, {"set", "relay1.upper", "31.5", "--retries", "5"}));
        QVERIFY2(set.exitCode == 0, qPrintable(set.describe() + sim.log()));
    }

    // The six bytes typed carry no checksum; the tool adds D4 00, as its trace on standard error
    // shows. The reply holds two data bytes, 12 34, which is 4660. Only the reply goes to standard
    // output, so it can be piped on.
    void raw_prints_the_reply_as_hex() {
        SimProcess sim;
        START_SIM(sim, {"--id", "4660"});
        const CtlRun run = RunCtl(At(sim, {"raw", "01", "03", "00", "21", "00", "01"}));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("01 03 02 12 34 B5 33\n"));
        QVERIFY(run.err.contains(QLatin1String("TX 01 03 00 21 00 01 D4 00")));
    }

    // The dump is what diff, restore and provision read, so its format, version and key names are
    // fixed here.
    void dump_writes_the_configuration_file() {
        SimProcess sim;
        START_SIM(sim, {"--id", "4660"});
        const CtlRun run = RunCtl(At(sim, {"dump", "--model", "R"}));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(root.value("format").toString(), QStringLiteral("tq7420-config"));
        QCOMPARE(root.value("version").toInt(), 1);
        QVERIFY(QDateTime::fromString(root.value("time").toString(), Qt::ISODate).isValid());
        QCOMPARE(root.value("model").toString(), QStringLiteral("R"));
        QCOMPARE(root.value("hardware_id").toInt(), 4660);
        const QJsonObject p = root.value("parameters").toObject();
        // Line settings, input types, enables, offsets, and four values for each of four relays:
        // 44 in all.
        QCOMPARE(p.size(), 4 + 8 + 8 + 8 + 16);
        QCOMPARE(p.value("baud").toInt(), 5);
        // Looked for in the text, because a JSON parser turns 30.0 and 30 into the same number and
        // would hide a lost decimal.
        QVERIFY(run.out.contains(QLatin1String("\"relay1.upper\": 30.0")));
        QVERIFY(run.out.contains(QLatin1String("\"offset1\": 0.0")));
        // Measured values and the ID belong to one module and cannot be restored onto another. The
        // ID is kept apart under hardware_id.
        QVERIFY(!p.contains("temp1") && !p.contains("id"));
        // Without --model the tool does not guess one; the key stays, with null as its value.
        const CtlRun none = RunCtl(At(sim, {"dump"}));
        QVERIFY(none.out.contains(QLatin1String("\"model\": null")));
    }

    // An empty change stands for a module that still matches its dump. In the other rows, line
    // shows the module's value first and the file's second.
    void diff_finds_each_kind_of_difference_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << QStringList{} << "same";
        QTest::newRow("a list value")
            << QStringList{"enable3", "关闭"} << "enable3: module 关闭 (0), file 开启 (1)";
        QTest::newRow("a number") << QStringList{"relay2.lower", "-5.5"}
                                  << "relay2.lower: module -5.5, file 20.0";
        QTest::newRow("an offset")
            << QStringList{"offset8", "0.3"} << "offset8: module 0.3, file 0.0";
        QTest::newRow("a serial setting")
            << QStringList{"baud", "38400"} << "baud: module 38400 (7), file 9600 (5)";
        QTest::newRow("an input type") << QStringList{"type4", "PT1000+2V(20MA)", "--model", "R"}
                                       << "type4: module PT1000+2V(20MA) (12), file PT100三线 (0)";
    }
    // The dump is taken before the change, so the file holds the factory value and the module the
    // new one.
    void diff_finds_each_kind_of_difference() {
        QFETCH(QStringList, change);
        QFETCH(QString, line);
        SimProcess sim;
        START_SIM(sim);
        const QString file = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", file, "--model", "R"})).exitCode, 0);
        if (!change.isEmpty()) QCOMPARE(RunCtl(At(sim, QStringList{"set"} + change)).exitCode, 0);
        // Run without --model, yet the input type row expects texts: the model recorded in the
        // dump has to supply them.
        const CtlRun run = RunCtl(At(sim, {"diff", file}));
        // Code 4 lets a script tell a module that differs from a run that failed.
        QCOMPARE(run.exitCode, change.isEmpty() ? 0 : 4);
        QCOMPARE(run.out, line + QLatin1Char('\n'));
    }

    // Three stages: settings are made and dumped, the module is brought back to factory values,
    // and the dump is restored. Station and baud rate must be written last, because they decide
    // how the module is reached.
    void restore_writes_what_differs_serial_settings_last_and_confirms_the_new_line() {
        SimProcess sim;
        START_SIM(sim);
        const QString file = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"set", "baud", "19200", "relay1.mode", "温控模式", "offset2",
                                 "1.5", "station", "9"}))
                     .exitCode,
                 0);
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", file})).exitCode, 0);
        // Sent at the old settings, which hold until this restart. From then on the module answers
        // at 19200 as station 9.
        QCOMPARE(RunCtl(At(sim, {"restart"})).exitCode, 0);
        // The module needs a moment to come up again; a request sent sooner could go unanswered.
        QTest::qWait(1300);
        // From here on the module has to be spoken to with these options, until the second restart
        // takes it back to 9600 and station 1.
        const QStringList there{"--baud", "19200", "--station", "9"};
        // A module at the factory settings, then the dump back onto it.
        QCOMPARE(RunCtl(At(sim, QStringList{"set", "baud", "9600", "station", "1", "relay1.mode",
                                            "报警模式", "offset2", "0"} +
                                    there))
                     .exitCode,
                 0);
        QCOMPARE(RunCtl(At(sim, QStringList{"restart"} + there)).exitCode, 0);
        QTest::qWait(1300);
        // The dry run shows the order without writing: the offset and the relay first, then the
        // station, then the baud rate. As nothing was written, the restore after it still finds
        // all four differences.
        const CtlRun dry = RunCtl(At(sim, {"restore", file, "--dry-run"}));
        QCOMPARE(dry.out, QStringLiteral("would write offset2 = 1.5\nwould write relay1.mode = "
                                         "温控模式 (1)\nwould write station = 9\nwould write baud "
                                         "= 19200 (6)\n"));
        // With this option the tool brings the new line settings into force and looks for the
        // module there. The test sends no restart of its own, and diff then reaches the module at
        // the new settings.
        const CtlRun run = RunCtl(At(sim, {"restore", file, "--apply-line-settings"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY(run.out.endsWith(QLatin1String("answers at 19200 8N1 station 9\n")));
        QCOMPARE(RunCtl(At(sim, QStringList{"diff", file} + there)).out, QStringLiteral("same\n"));
    }

    // Nothing was changed after the dump, so the forced restore has no differences to write. What
    // it shows is that --force lifts the check of the model.
    void restore_refuses_a_dump_of_another_model_unless_forced() {
        SimProcess sim;
        START_SIM(sim);
        const QString file = sim.path(QStringLiteral("dump.json"));
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", file, "--model", "R"})).exitCode, 0);
        const CtlRun refused = RunCtl(At(sim, {"restore", file, "--model", "K"}));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.err.contains(QLatin1String("--force")));
        QCOMPARE(RunCtl(At(sim, {"restore", file, "--model", "K", "--force"})).exitCode, 0);
    }

    // The module is moved to settings that no option tells the scan in full, and the scan has to
    // work out parity and station by itself.
    void scan_finds_the_module_at_its_line_settings() {
        SimProcess sim;
        START_SIM(sim, {"--id", "777"});
        // Stored now but in force only after the restart below, with a pause for the module to
        // come up again.
        QCOMPARE(
            RunCtl(At(sim, {"set", "baud", "38400", "parity", "odd", "station", "12"})).exitCode,
            0);
        QCOMPARE(RunCtl(At(sim, {"restart"})).exitCode, 0);
        QTest::qWait(1300);
        const CtlRun run = RunCtl(At(sim, {"scan", "--bauds", "9600,19200,38400"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out, QStringLiteral("%1  38400 8O1  station 12  id 777\n").arg(sim.link()));
        // Narrows the search to one rate, one parity and stations 10 to 13. The module at 12 must
        // come out in the same line as before.
        const CtlRun sweep = RunCtl(
            At(sim, {"scan", "--bauds", "38400", "--parities", "odd", "--stations", "10-13"}));
        QCOMPARE(sweep.out, QStringLiteral("%1  38400 8O1  station 12  id 777\n").arg(sim.link()));
        // Looks at a rate and parity the module no longer uses. Finding nothing counts as no
        // reply, exit code 2.
        const CtlRun none = RunCtl(At(sim, {"scan", "--bauds", "9600", "--parities", "none"}));
        QCOMPARE(none.exitCode, 2);
    }

    // With no retries, a lost reply becomes a gap in the log. A round without an answer must still
    // leave a full row, and the log must go on to its 12th round.
    void log_survives_dropped_replies_and_leaves_a_complete_csv() {
        SimProcess sim;
        START_SIM(sim, {"--drop", "40", "--open-sensor", "2"});
        const QString csv = sim.path(QStringLiteral("log.csv"));
        const CtlRun run = RunCtl(At(sim, {"log", "--count", "12", "--interval", "0", "--csv", csv,
                                           "--retries", "0", "--timeout", "100"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(),
                 QStringLiteral("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note"));
        // The heading and one row for each of the 12 rounds, answered or not.
        QCOMPARE(lines.size(), 13);
        int gaps = 0;
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(',');
            // Time, port and station, eight channels and the note: 3 + 8 + 1 = 12, also in a row
            // with no values.
            QCOMPARE(cells.size(), 12);
            if (cells.last() == QLatin1String("no reply")) {
                ++gaps;
                // Cells 3 to 10 are the channels. Joined, they give empty text only if none of
                // them holds a value, such as one left over from the round before.
                QCOMPARE(cells.mid(3, 8).join(QString()), QString());
            } else {
                QCOMPARE(cells.at(4),
                         QString());  // a sensor error: the cell empty, named in the note
                QCOMPARE(cells.last(), QStringLiteral("ch2 sensor error"));
            }
        }
        // The loss is random, so the number of gaps is not fixed. The limits make sure that both
        // kinds of row were seen and checked.
        QVERIFY2(gaps > 0 && gaps < 12, qPrintable(QString::number(gaps)));
    }

    // Ctrl+C is the normal way to end a log without --count, so the exit code is 0 and the file
    // must end with a whole row.
    void log_ends_cleanly_at_ctrl_c() {
        SimProcess sim;
        START_SIM(sim);
        const QString csv = sim.path(QStringLiteral("log.csv"));
        tq::test::ChildProcess log;
        QVERIFY(log.launch(QStringLiteral(TQ7420CTL_PATH),
                           {"log", "--port", sim.link(), "--interval", "0.2", "--csv", csv,
                            "--channels", "1,3-4", "--hires"}));
        // At 0.2 s a round, 900 ms give the log time for several rows before it is stopped.
        QTest::qWait(900);
        log.signal(SIGINT);
        QCOMPARE(log.waitForExit(5000), 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Empty parts are kept here on purpose: the piece after the last line feed is empty only
        // if the file ends with one.
        QCOMPARE(lines.last(), QString());  // the last record is whole
        // The heading, at least two rows and the empty last piece make four.
        QVERIFY(lines.size() >= 4);
        // Channels 1, 3 and 4 were asked for, so the cell of channel 2 stays empty between them.
        // Five commas follow channel 4, for channels 5 to 8 and the note. Two decimals come from
        // --hires.
        QVERIFY(
            QRegularExpression("^[^,]+,[^,]+,1,2\\d\\.\\d\\d,,2\\d\\.\\d\\d,2\\d\\.\\d\\d,,,,,$")
                .match(lines.at(1))
                .hasMatch());
    }

    // One provision process stays running while the module on its port is exchanged. Each new
    // module must get the template's settings and the next station, starting from 5, and leave a
    // row in the record.
    void provision_commissions_two_modules_one_after_the_other() {
        SimProcess first;
        START_SIM(first, {"--id", "101"});
        const QString templ = first.path(QStringLiteral("template.json"));
        const QString record = first.path(QStringLiteral("record.csv"));
        QCOMPARE(RunCtl(At(first, {"dump", "-o", templ})).exitCode, 0);
        QFile t(templ);
        QVERIFY(t.open(QIODevice::ReadWrite));
        QByteArray text = t.readAll();
        // Works on the text the dump command writes, so it depends on that exact spacing. Code 6
        // is 19200 baud, and 41.5 is a value the factory settings do not have, so finding it later
        // proves the template was used.
        text.replace("\"baud\": 5", "\"baud\": 6")
            .replace("\"relay1.upper\": 30.0", "\"relay1.upper\": 41.5");
        // Reading left the position at the end. Emptying the file moves it back to the start, so
        // the new text replaces the old one and does not follow it.
        t.resize(0);
        t.write(text);
        // The other process reads this file, so the text has to be out of the buffer before it
        // starts.
        t.close();

        tq::test::ChildProcess provision;
        QVERIFY(provision.launch(
            QStringLiteral(TQ7420CTL_PATH),
            {"provision", templ, "--csv", record, "--first-station", "5", "--port", first.link()}));
        // Opened afresh at each call, because the provision process adds to the file in the
        // meantime. A record that does not exist yet counts as not having the line.
        const auto recordHas = [&](const char* line) {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(recordHas(",101,5,ok"), 15000);
        // Takes the first module off the line. The second simulator is then given the same link,
        // so provision finds another module on the port it was started with.
        first.stop();
        SimProcess second(first.link());
        START_SIM(second, {"--id", "102"});
        QTRY_VERIFY_WITH_TIMEOUT(recordHas(",102,6,ok"), 15000);
        provision.signal(SIGINT);
        QCOMPARE(provision.waitForExit(5000), 0);
        // Asked for at the rate from the template and at the station provision assigned. An answer
        // shows that the new line settings are in force, and 41.5 that the other settings went in
        // too.
        const CtlRun check = RunCtl(
            {"get", "relay1.upper", "--port", second.link(), "--baud", "19200", "--station", "6"});
        QCOMPARE(check.out, QStringLiteral("relay1.upper = 41.5\n"));
        QVERIFY(provision.out().contains("hardware ID 102: station 6, 19200 8N1: ok"));
    }

    void help_names_every_command_and_the_exit_codes() {
        const CtlRun run = RunCtl({"--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char* command : {"get", "set", "restart", "reset-comm", "raw", "dump", "diff",
                                    "restore", "scan", "log", "provision"})
            QVERIFY2(run.out.contains(QStringLiteral("  %1 ").arg(command)), command);
        QVERIFY(run.out.contains(QLatin1String("5  port error")));
        QVERIFY(run.out.contains(QLatin1String("6  file error")));
        // After a command, --help describes that command, with its own usage line first.
        const CtlRun get = RunCtl({"set", "--help"});
        QVERIFY(get.out.startsWith(QLatin1String("Usage: tq7420ctl set NAME VALUE...")));
        QCOMPARE(RunCtl({"--version"}).exitCode, 0);
    }
};

// Starts without a GUI application object, so this program needs no display.
QTEST_GUILESS_MAIN(CtlE2eTest)
#include "tst_ctl_e2e.moc"
