// tq7420ctl against several modules on one line (the simulator's bus) and
// provisioning that never gives one station to two modules, as processes
// over pseudo-terminals in real time.
#include <signal.h>

#include <QtTest>

#include "ctlrig.h"
#include "support/childprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;

namespace {

// A template dumped from the simulator's module and the path of a record,
// both in the simulator's folder.
struct ProvisionFiles {
    // Dumps the module as it is at this moment, so build this before a test changes the module's
    // settings. The result is kept in dumped, since a constructor cannot use QVERIFY; tests check
    // it first.
    explicit ProvisionFiles(const SimProcess& sim)
        : templ(sim.path(QStringLiteral("template.json"))),
          record(sim.path(QStringLiteral("record.csv"))),
          dumped(RunCtl(At(sim, {"dump", "-o", templ})).exitCode == 0) {}
    // The template with `from` replaced by `to`.
    bool changeTemplate(const QByteArray& from, const QByteArray& to) const {
        // The text in `from` must match the dump exactly, down to the space after the colon, since
        // a plain byte replacement is done.
        return WriteFile(templ, ReadFile(templ).replace(from, to));
    }
    // provision's arguments for a module on `sim`'s line.
    QStringList args(const SimProcess& sim, const QStringList& extra = {}) const {
        // Template, record and port come first; a test's own options are added behind them.
        return QStringList{templ, "--csv", record, "--port", sim.link()} + extra;
    }
    // The order of these members matters: they are initialised in this order, and dumped is the
    // result of a run that already uses templ.
    QString templ;
    QString record;
    bool dumped;
};

// One run of provision as a process, ended with Ctrl+C once the record holds
// what the test waits for.
class ProvisionRun : public tq::test::ChildProcess {
public:
    explicit ProvisionRun(const QStringList& args) {
        launch(QStringLiteral(TQ7420CTL_PATH), QStringList{"provision"} + args);
    }
    bool started() const { return isRunning(); }
    // Ctrl+C, then the end; false when it does not end in time.
    bool interrupt() {
        // Calls the one-argument member of ChildProcess, not the C library's signal(); the C
        // header gives the SIGINT number.
        signal(SIGINT);
        // A return of -2 stands for a process still running after 10 seconds; any other value
        // means that it ended.
        return waitForExit(10000) != -2;
    }
};

}  // namespace

// Each test starts its own simulator and runs the real tool against it, so the waits take real
// time. The exit codes checked are 0 for success, 2 when a station of the range gave no reply and
// 4 when diff found differences. Results are expected on standard output, notes and errors on
// standard error.
class CtlBusE2eTest : public QObject {
    Q_OBJECT

private slots:
    void get_reads_each_station_of_a_bus_in_turn_and_a_silent_one_costs_only_its_note() {
        SimProcess bus;
        // Hardware IDs count up from --id along the stations, so station 1 has 100 and station 8
        // has 107. Station 5 is on the bus but does not answer.
        START_SIM(bus, {"--stations", "1-8", "--id", "100", "--drop-station", "5"});
        const CtlRun run = RunCtl(
            At(bus, {"get", "id", "--stations", "1-8", "--timeout", "150", "--retries", "0"}));
        // One silent station makes the exit code 2, although the other seven were read and
        // printed.
        QVERIFY2(run.exitCode == 2, qPrintable(run.describe()));
        QCOMPARE(run.out, QStringLiteral("station 1: id = 100\nstation 2: id = 101\n"
                                         "station 3: id = 102\nstation 4: id = 103\n"
                                         "station 6: id = 105\nstation 7: id = 106\n"
                                         "station 8: id = 107\n"));
        QVERIFY2(run.err.contains(QLatin1String("at station 5: no reply")), qPrintable(run.err));
        // The prefix occurs once, so the missing station costs one line and the stations after it
        // add none.
        QCOMPARE(run.err.count(QLatin1String("tq7420ctl: ")), 1);
    }

    void get_json_of_a_bus_is_one_object_keyed_by_station_read_by_python() {
        SimProcess bus;
        START_SIM(
            bus, {"--stations", "1-8", "--id", "100", "--drop-station", "5", "--open-sensor", "2"});
        const QString file = bus.path(QStringLiteral("bus.json"));
        const CtlRun run = RunCtl(At(bus, {"get", "id", "temp2", "enable2", "--stations", "1-8",
                                           "--json", "--timeout", "150", "--retries", "0"}));
        QCOMPARE(run.exitCode, 2);
        // Saved to a file so that Python's own JSON parser can judge the output.
        QVERIFY(WriteFile(file, run.out.toUtf8()));
        // The silent station must be there as null, which Python prints as None. The last line
        // prints sets, which merge equal values: a set of one member shows that all seven
        // answering stations agree. With sensor 2 open, temp2 is null and its reason, "sensor",
        // stands under errors.
        PYTHON(facts,
               "import json, sys\n"
               "d = json.load(open(sys.argv[1]))\n"
               "print(sorted(d, key=int))\n"
               "print(d['5'])\n"
               "print([d[k]['id'] for k in sorted(d, key=int) if d[k]])\n"
               "print({d[k]['temp2'] for k in d if d[k]}, {d[k]['errors']['temp2'] for k in d if "
               "d[k]}, {d[k]['name']['enable2'] for k in d if d[k]})\n",
               file);
        QCOMPARE(facts, QStringLiteral("['1', '2', '3', '4', '5', '6', '7', '8']\nNone\n"
                                       "[100, 101, 102, 103, 105, 106, 107]\n"
                                       "{None} {'sensor'} {'on'}\n"));
    }

    void dump_writes_a_file_per_station_into_the_folder() {
        SimProcess bus;
        START_SIM(bus, {"--stations", "1-4", "--id", "100", "--drop-station", "3"});
        // The closing slash marks the path as a folder, which is why each station gets a file of
        // its own in it.
        const QString folder = bus.path(QStringLiteral("dumps/"));
        const CtlRun run = RunCtl(At(bus, {"dump", "-o", folder, "--stations", "1-4", "--timeout",
                                           "150", "--retries", "0"}));
        QVERIFY2(run.exitCode == 2, qPrintable(run.describe()));
        // No file for the silent station 3, not even an empty one.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"station-1.json", "station-2.json", "station-4.json"}));
        for (int s : {1, 2, 4}) {
            const QJsonObject dump =
                QJsonDocument::fromJson(ReadFile(folder + QStringLiteral("station-%1.json").arg(s)))
                    .object();
            QCOMPARE(dump.value("version").toInt(), 1);
            // IDs start at 100 for station 1, so station 4 must have 99 + 4 = 103. This ties each
            // file to its module and not just to its name.
            QCOMPARE(dump.value("hardware_id").toInt(), 99 + s);
            QCOMPARE(dump.value("parameters").toObject().value("station").toInt(), s);
        }
        QVERIFY(run.err.contains(QLatin1String("at station 3: no reply")));
        // One station into a folder as well.
        const CtlRun one = RunCtl(At(bus, {"dump", "-o", folder, "--station", "2"}));
        // The silent station is not asked this time, so the exit code is 0.
        QVERIFY2(one.exitCode == 0, qPrintable(one.describe()));
        QVERIFY(one.err.contains(QStringLiteral("wrote %1station-2.json").arg(folder)));
    }

    void diff_compares_each_station_with_the_one_file() {
        SimProcess bus;
        START_SIM(bus, {"--stations", "1-3", "--id", "100"});
        const QString file = bus.path(QStringLiteral("station1.json"));
        // Without --station the tool talks to station 1, so the file holds that module's settings.
        QCOMPARE(RunCtl(At(bus, {"dump", "-o", file})).exitCode, 0);
        QCOMPARE(RunCtl(At(bus, {"set", "relay1.upper", "41.5", "--station", "3"})).exitCode, 0);
        const CtlRun run = RunCtl(At(bus, {"diff", file, "--stations", "1-3"}));
        // One station that differs is enough for exit code 4, although station 1 is the same.
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.out, QStringLiteral("station 1: same\n"
                                         "station 2: station: module 2, file 1\n"
                                         "station 3: station: module 3, file 1\n"
                                         "station 3: relay1.upper: module 41.5, file 30.0\n"));
        // A different hardware ID is told as a note on standard error and is not listed among the
        // differences.
        QVERIFY(run.err.contains(
            QLatin1String("note: station 2: the file is of hardware ID 100, the module 101")));
        const CtlRun same = RunCtl(At(bus, {"diff", file, "--stations", "1"}));
        QCOMPARE(same.exitCode, 0);
        QCOMPARE(same.out, QStringLiteral("station 1: same\n"));
    }

    void a_scan_document_of_a_bus_gives_get_each_station_at_its_own_line_settings() {
        SimProcess bus;
        START_SIM(bus, {"--stations", "1-4", "--id", "100"});
        // The restart below still reaches station 3 at the old rate: the new one is stored by set
        // and used once the module has restarted.
        QCOMPARE(RunCtl(At(bus, {"set", "baud", "19200", "--station", "3"})).exitCode, 0);
        QCOMPARE(RunCtl(At(bus, {"restart", "--station", "3"})).exitCode, 0);
        // Real time for the module to come back before the scan asks for it.
        QTest::qWait(1300);
        const QString file = bus.path(QStringLiteral("scan.json"));
        const CtlRun scan = RunCtl(At(bus, {"scan", "--bauds", "9600,19200", "--parities", "none",
                                            "--stations", "1-4", "--json"}));
        QVERIFY2(scan.exitCode == 0, qPrintable(scan.describe()));
        QVERIFY(WriteFile(file, scan.out.toUtf8()));
        // No port, station or rate is given here; they come from the scan's document.
        const CtlRun get = RunCtl({"get", "id", "baud", "--port-file", file});
        QVERIFY2(get.exitCode == 0, qPrintable(get.describe()));
        // Station 4 comes before station 3 because get follows the document, and the scan went
        // through 9600 before it came to 19200.
        QCOMPARE(get.out, QStringLiteral("station 1: id = 100\nstation 1: baud = 9600 (5)\n"
                                         "station 2: id = 101\nstation 2: baud = 9600 (5)\n"
                                         "station 4: id = 103\nstation 4: baud = 9600 (5)\n"
                                         "station 3: id = 102\nstation 3: baud = 19200 (6)\n"));
    }

    void provisioning_twice_on_one_record_gives_no_station_twice() {
        SimProcess first;
        START_SIM(first, {"--id", "101"});
        const ProvisionFiles files(first);
        QVERIFY(files.dumped);
        const QString& record = files.record;
        // Reads the file anew at each call, since the tool adds to it while the test waits.
        const auto recordHas = [&](const char* line) { return ReadFile(record).contains(line); };

        // The first run from station 5; the second without --first-station
        // goes on after the record's highest; the third, told 5 again, skips
        // the numbers the record gives to others.
        const QList<QPair<QStringList, QByteArray>> runs{
            {{"--first-station", "5"}, ",101,5,ok"},
            {{}, ",102,6,ok"},
            {{"--first-station", "5"}, ",103,7,ok"},
        };
        // Holds the second and third module, each on the line of the first, so the port path is
        // the same for the three runs. The template and the record stay in the folder of `first`,
        // which therefore has to live to the end.
        std::unique_ptr<SimProcess> module;
        for (int i = 0; i < runs.size(); ++i) {
            if (i > 0) {
                module = std::make_unique<SimProcess>(first.link());
                START_SIM(*module, {"--id", QString::number(101 + i)});
            }
            const SimProcess& sim = i == 0 ? first : *module;
            ProvisionRun run(files.args(sim, runs[i].first));
            QVERIFY(run.started());
            // Each expected text starts with the comma after the time, which is not known
            // beforehand. It then gives ID, station and result, as in ",101,5,ok".
            QTRY_VERIFY_WITH_TIMEOUT(recordHas(runs[i].second.constData()), 15000);
            QVERIFY(run.interrupt());
            // Ctrl+C is the normal way to end provisioning: the exit code is 0 and the summary is
            // still printed. It counts this run alone, so it says 1 each time although the record
            // grows.
            QCOMPARE(run.exitCode(), 0);
            QVERIFY2(
                run.err().contains(
                    QStringLiteral("provisioned 1, failed 0, skipped 0; record: %1").arg(record)),
                qPrintable(run.err()));
            // The process must end before the next module starts on the same line. The folder with
            // the record remains.
            if (i == 0) first.stop();
            if (module) module->stop();
        }
        // Reads the record as a CSV reader would, by column name. The assertion wants a time with
        // milliseconds and an offset from UTC in every row; the printed rows show that the three
        // runs added to one file and used 5, 6 and 7 once each.
        PYTHON(
            facts,
            "import csv, re, sys\n"
            "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
            "stamp = "
            "re.compile(r'^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$')\n"
            "assert all(stamp.match(r['time']) for r in rows), rows\n"
            "print([(r['hardware_id'], r['station'], r['result']) for r in rows])\n",
            record);
        QCOMPARE(facts, QStringLiteral("[('101', '5', 'ok'), ('102', '6', 'ok'), ('103', '7', "
                                       "'ok')]\n"));
    }

    void provisioning_on_a_bus_skips_a_number_where_another_module_answers() {
        // Station 1 is the new module at its factory settings; station 6
        // already sits on the line with another hardware ID.
        SimProcess bus;
        START_SIM(bus, {"--stations", "1,6", "--id", "200"});
        const ProvisionFiles files(bus);
        QVERIFY(files.dumped);
        // A value unlike the factory's 30.0 shows later which module the template was written to.
        QVERIFY(files.changeTemplate("\"relay1.upper\": 30.0", "\"relay1.upper\": 41.5"));
        // An earlier run gave station 5; numbering goes on at 6.
        QVERIFY(WriteFile(files.record,
                          "time,hardware_id,station,result\n"
                          "2026-12-31T14:03:07.123+08:00,300,5,ok\n"));
        ProvisionRun run(files.args(bus));
        QVERIFY(run.started());
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(files.record).contains(",200,7,ok"), 15000);
        // The module stays on the bus: the run waits for the next one until Ctrl+C.
        QVERIFY(run.interrupt());
        QCOMPARE(run.exitCode(), 0);
        // Both lines are matched as one text, so they must follow each other directly. Numbering
        // would go on at 6, but module 201 answers there, so module 200 gets 7.
        QVERIFY2(run.out().contains(QLatin1String("station 6 answers with hardware ID 201 at 9600 "
                                                  "8N1: taking the next free number\n"
                                                  "hardware ID 200: station 7, 9600 8N1: ok\n")),
                 qPrintable(run.out()));
        QVERIFY(run.err().contains(QLatin1String("provisioned 1, failed 0, skipped 0")));
        // Station 6 must still have 30.0: the module that was already there was asked but not
        // written to. Station 7 has the template's 41.5.
        const CtlRun check = RunCtl(At(bus, {"get", "id", "relay1.upper", "--stations", "6-7"}));
        QCOMPARE(check.out,
                 QStringLiteral("station 6: id = 201\nstation 6: relay1.upper = 30.0\n"
                                "station 7: id = 200\nstation 7: relay1.upper = 41.5\n"));
    }

    void provision_find_takes_a_module_at_other_line_settings() {
        SimProcess sim;
        START_SIM(sim, {"--id", "321"});
        const ProvisionFiles files(sim);
        QVERIFY(files.dumped);
        // A module that was set up before, at 19200 8O1 and station 9.
        QCOMPARE(
            RunCtl(At(sim, {"set", "baud", "19200", "parity", "odd", "station", "9"})).exitCode, 0);
        // Goes to station 1 at the default settings, since the three new values take effect with
        // this restart.
        QCOMPARE(RunCtl(At(sim, {"restart"})).exitCode, 0);
        QTest::qWait(1300);
        // Two rates and two parities make four line settings to search. The template was dumped
        // before the change, so it still says 9600 8N1, and that is where the module must end.
        ProvisionRun run(files.args(sim, {"--find", "--bauds", "9600,19200", "--parities",
                                          "none,odd", "--first-station", "3"}));
        QVERIFY(run.started());
        // Allows more time than the other tests, because the search comes before the first write.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(files.record).contains(",321,3,ok"), 20000);
        QVERIFY(run.interrupt());
        QVERIFY2(run.out().contains(QLatin1String("hardware ID 321: station 3, 9600 8N1: ok")),
                 qPrintable(run.out()));
        QCOMPARE(RunCtl(At(sim, {"get", "id", "--station", "3"})).out,
                 QStringLiteral("id = 321\n"));
    }

    void a_module_that_refuses_a_write_is_recorded_as_failed_with_its_reason() {
        // A TQ7420P answers an input type of the R with exception 03.
        SimProcess sim;
        START_SIM(sim, {"--id", "77", "--model", "P"});
        const ProvisionFiles files(sim);
        QVERIFY(files.dumped);
        // The template comes from this very module, so without the change nothing in it would be
        // refused.
        QVERIFY(files.changeTemplate("\"type3\": 0", "\"type3\": 9"));
        ProvisionRun run(files.args(sim, {"--first-station", "4"}));
        QVERIFY(run.started());
        // Waits for ID and station only, since the result in this row is the reason and not "ok".
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(files.record).contains(",77,4,"), 15000);
        QVERIFY(run.interrupt());
        // A module that failed does not change the exit code of the run; it shows in the summary
        // and in the record.
        QCOMPARE(run.exitCode(), 0);
        // The reason names station 1, where the module was when it refused, while the row and the
        // output line carry 4, the number meant for it.
        const QString why =
            QStringLiteral("write of type3 on %1 at station 1: exception 03 (illegal data value)")
                .arg(sim.link());
        QVERIFY2(run.out().contains(
                     QStringLiteral("hardware ID 77: station 4, 9600 8N1: %1\n").arg(why)),
                 qPrintable(run.out()));
        QVERIFY2(run.err().contains(QLatin1String("provisioned 0, failed 1, skipped 0")),
                 qPrintable(run.err()));
        // The line break after the reason shows that it ends the row, with the same wording as on
        // standard output.
        QVERIFY(ReadFile(files.record).contains(QStringLiteral(",77,4,%1\n").arg(why).toUtf8()));
        // Left where it was found, at station 1.
        QCOMPARE(RunCtl(At(sim, {"get", "id"})).out, QStringLiteral("id = 77\n"));
    }
};

// Processes and timed waits need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(CtlBusE2eTest)
#include "tst_ctl_bus_e2e.moc"
