// tq7420ctl's commissioning commands against the simulator over a
// pseudo-terminal, in real time: a channel calibrated against the error the
// simulator gives it, the calibrations refused before any write, the relay
// test answered by a script and interrupted, and the records they leave.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ctlrig.h"
#include "module/parametertexts.h"
#include "protocol/inputtypes.h"
#include "report/translationfile.h"
#include "support/simprocess.h"
#include "support/smalltmpfs.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;
using tq::test::SmallTmpfs;

namespace {

// A limit in milliseconds, not a wait: waitForFinished returns as soon as the tool ends. Runs that
// take several readings or wait for answers get this much, while runs that are refused at once go
// without it.
constexpr int kRunMs = 60000;

// A file that cannot be opened reads as empty text. A check that some text is absent therefore
// also passes when no record was made, while a check that some text is present fails.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The requests the module heard that write (function 06 or 10).
int WritesHeard(const QString& log) {
    // Counts over the whole log since the simulator started, so a caller compares with an earlier
    // count or uses a fresh simulator. Only frames addressed to station 1 are counted; a write to
    // station 0 has to be looked for separately. The cast gives QCOMPARE the same type on both
    // sides.
    return static_cast<int>(log.count(QLatin1String("RX 01 06")) +
                            log.count(QLatin1String("RX 01 10")));
}

// Relays away from their factory settings, so that a restore shows.
const QStringList kRelaySettings{"relay1.mode",   "temperature", "relay1.source", "ch3",
                                 "relay2.mode",   "#1",          "relay2.source", "ch5",
                                 "relay3.source", "ch1",         "relay4.mode",   "temperature"};
// Asked for before and after a relay test, and the two answers are compared as whole text.
// relay3.mode is in this list but not in kRelaySettings, so relay 3 is tested from its factory
// mode.
const QStringList kRelayNames{"relay1.mode", "relay1.source", "relay2.mode", "relay2.source",
                              "relay3.mode", "relay3.source", "relay4.mode", "relay4.source"};

// The text of a PDF as pdftotext lays it out, in the compatibility form: Qt's
// PDF writer names some ideographs by their radicals (日 as ⽇), which that
// form gives back, as it gives a full-width comma as a comma.
QString PdfText(const QString& path) {
    // The final "-" sends the text to standard output, so no second file is needed.
    QProcess read;
    read.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // False both when the program does not start and when it runs past 20 s. The empty text then
    // fails the caller's first check on the page.
    if (!read.waitForFinished(20000)) return {};
    return QString::fromUtf8(read.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

// For the expected side of a comparison. PdfText has already folded the page, so an expected text
// with a full-width comma would not be found unless it goes through the same form.
QString Compatible(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC);
}

// Holds one answer to a line, in the order the tool asks. The file is closed when this function
// returns, so the tool reads it complete, and it goes away with dir, which must outlive the run.
QString WriteAnswers(const QTemporaryDir& dir, const QByteArray& answers) {
    const QString path = dir.filePath(QStringLiteral("answers.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(answers);
    return path;
}

}  // namespace

// Each test starts its own simulator, so settings, relay states and the log of one test do not
// reach the next. Results are judged from outside the tool: exit code, both output streams, the
// simulator's log and the record files. The codes expected here are 0 for success, 1 for a
// refusal, 4 for a run that ended without the wanted result and 6 for a file that cannot be
// written. Qt Test feeds the rows of a slot ending in _data to the slot of the same name.
class CtlCommissioningTest : public QObject {
    Q_OBJECT

private slots:
    // The simulator's channel 3 reads 1.3 too warm, so 23.00 shows as 24.30 and the offset must
    // become 23.0 - 24.3 = -1.3. It travels in tenths: -13 is FF F3 as a signed 16-bit word.
    // --steady keeps the readings equal, which is why the spread can be expected as exactly 0.00.
    void a_channel_reading_off_gets_the_offset_to_the_reference_and_its_record() {
        SimProcess sim;
        START_SIM(sim, {"--steady", "--id", "4660", "--channel-error", "3=+1.3"});
        QTemporaryDir records;
        const CtlRun run = RunCtl(At(sim, {"calibrate", "-a", "1", "--channel", "3", "--reference",
                                           "23.0", "--records", records.path()}),
                                  kRunMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out, QStringLiteral("CH3: reference 23.00: mean 24.30, spread 0.00 "
                                         "(24.30..24.30) over 10 readings; offset 0.0 -> -1.3; "
                                         "after: mean 23.00, within 0.20 of the reference\n"));
        // The channel offset register of station 1, never the station-00 write.
        QVERIFY(sim.log().contains(QLatin1String("RX 01 06 02 FA FF F3")));
        QVERIFY(!sim.log().contains(QLatin1String("RX 00 06")));
        // A separate run asks the module itself, so the result does not rest on what calibrate
        // said about its own write.
        QCOMPARE(RunCtl(At(sim, {"get", "offset3"})).out, QStringLiteral("offset3 = -1.3\n"));
        // Skipping empty parts drops the piece after the last line feed, which leaves the heading
        // and one row.
        const QStringList rows =
            ReadText(records.filePath("calibrations.csv")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), QStringLiteral("time,hardware_id,station,channel,reference,samples,"
                                            "tolerance,mean_before,spread_before,offset_before,"
                                            "offset_after,mean_after,result"));
        // Cutting off the first cell removes the time, which differs from run to run. The row then
        // starts with the hardware ID given to the simulator.
        QCOMPARE(rows.at(1).section(',', 1),
                 QStringLiteral("4660,1,3,23.00,10,0.20,24.30,0.00,0.0,-1.3,23.00,calibrated"));
    }

    // Two rows need a setting in the module before calibrating, the others a fault from the
    // simulator's own options. The reason is looked for on standard output, where the tool reports
    // on the channel.
    void a_channel_that_cannot_be_calibrated_stops_before_any_write_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("before");  // set first, with its own write
        QTest::addColumn<QString>("reason");
        QTest::newRow("noise") << QStringList{"--noise", "3=0.5"} << QStringList()
                               << "refused: the readings spread";
        QTest::newRow("a sensor error")
            << QStringList{"--open-sensor", "3"} << QStringList() << "refused: a sensor error";
        // The text of an input type is accepted only with --model. The calibrate run that follows
        // gets no --model and must still recognise the range.
        QTest::newRow("a voltage range")
            << QStringList() << QStringList{"type3", "pt100-300mv", "--model", "R"}
            << "is a voltage or current range";
        QTest::newRow("switched off") << QStringList() << QStringList{"enable3", "off"}
                                      << "refused: the channel is switched off";
        // An error of +13.5 would need an offset of -13.5, which is past the -12.8 end of the
        // range.
        QTest::newRow("an offset beyond its range") << QStringList{"--channel-error", "3=+13.5"}
                                                    << QStringList() << "lies outside -12.8..12.7";
    }
    // Whatever the cause, a refusal has to show in four places: exit code 1, a reason on standard
    // output, a closing line on standard error, and no new write in the simulator's log.
    void a_channel_that_cannot_be_calibrated_stops_before_any_write() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, before);
        QFETCH(QString, reason);
        SimProcess module;
        START_SIM(module, QStringList{"--steady"} + sim);
        // Rows with nothing to prepare skip this step, because set without a name and value is
        // itself an error.
        if (!before.isEmpty())
            QCOMPARE(RunCtl(At(module, QStringList{"set"} + before)).exitCode, 0);
        // Taken after the preparation, whose own write is in the log too. Counting from zero would
        // blame calibrate for it.
        const int writesBefore = WritesHeard(module.log());
        QTemporaryDir records;
        const CtlRun run = RunCtl(At(module, {"calibrate", "--channel", "3", "--reference", "23",
                                              "--records", records.path()}),
                                  kRunMs);
        QVERIFY2(run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.out.contains(reason), qPrintable(run.describe()));
        QVERIFY2(run.err.contains(QLatin1String("calibration refused: nothing written")),
                 qPrintable(run.describe()));
        // The log comes from another process and can lag behind. Without the pause, a write still
        // on its way would be missed and the unchanged count would prove nothing.
        QTest::qWait(100);
        QCOMPARE(WritesHeard(module.log()), writesBefore);
        // A row begins with its time, and so with the 2 of the year, while the heading begins with
        // "time". A line feed followed by 2 would therefore be a calibration row.
        QVERIFY(!ReadText(records.filePath("calibrations.csv")).contains(QLatin1String("\n2")));
    }

    // References pair with channels by position, so only channel 8 gets 24.5. Channel 1 reads
    // 23.50 and needs -0.5; channel 8 reads 23.0 - 2.1 = 20.90 and needs 24.5 - 20.9 = 3.6.
    void every_channel_calibrates_in_one_run_each_against_its_own_reference() {
        SimProcess sim;
        START_SIM(sim, {"--steady", "--channel-error", "1=+0.5", "--channel-error", "8=-2.1"});
        QTemporaryDir records;
        const CtlRun run =
            RunCtl(At(sim, {"calibrate", "--channel", "all", "--reference",
                            "23,23,23,23,23,23,23,24.5", "--records", records.path()}),
                   kRunMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // Channels 2 to 7 are right from the start. They must still be measured and reported,
        // although their offset stays at 0.0.
        QCOMPARE(run.out.count(QLatin1String("within 0.20 of the reference")), 8);
        QVERIFY(run.out.contains(QLatin1String("CH1: reference 23.00: mean 23.50")));
        QVERIFY(run.out.contains(QLatin1String("CH8: reference 24.50: mean 20.90")));
        const CtlRun offsets = RunCtl(At(sim, {"get", "offset1", "offset2", "offset8"}));
        QCOMPARE(offsets.out, QStringLiteral("offset1 = -0.5\noffset2 = 0.0\noffset8 = 3.6\n"));
        QCOMPARE(ReadText(records.filePath("calibrations.csv")).count(QLatin1String(",calibrated")),
                 8);
    }

    // writes is the number of write requests the module may hear. A dry run ends with 0 for both
    // code and writes, though it works out the same offset of -0.5.
    void a_dry_run_and_a_reading_outside_the_tolerance_exit_as_the_table_says_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("said");
        QTest::newRow("dry run") << QStringList{"--dry-run"} << 0 << 0
                                 << "offset 0.0 -> -0.5 (dry run: not written)";
        // CH1 in hundredths reads 0.46 warm: a whole tenth leaves 0.04.
        QTest::newRow("outside the tolerance")
            << QStringList{"--tolerance", "0.03"} << 4 << 1 << "after: mean 22.96, outside 0.03";
    }
    // Channel 1 reads 23.46 and the offset moves in steps of 0.1, so -0.46 becomes -0.5 and the
    // channel ends at 22.96. Being 0.04 away shows only after the write, which is why the second
    // row expects exit code 4 together with one write.
    void a_dry_run_and_a_reading_outside_the_tolerance_exit_as_the_table_says() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, writes);
        QFETCH(QString, said);
        SimProcess sim;
        START_SIM(sim, {"--steady", "--channel-error", "1=+0.46"});
        QTemporaryDir records;
        const CtlRun run = RunCtl(At(sim, QStringList{"calibrate", "--channel", "1", "--reference",
                                                      "23", "--records", records.path()} +
                                              args),
                                  kRunMs);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.describe()));
        QVERIFY2(run.out.contains(said), qPrintable(run.describe()));
        QCOMPARE(WritesHeard(sim.log()), writes);
    }

    // Each row is wrong in one point, and message is the part of the error text that names it.
    void wrong_words_are_refused_before_anything_is_sent_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no channel")
            << QStringList{"calibrate", "--reference", "23"} << "needs --channel";
        QTest::newRow("channel 9")
            << QStringList{"calibrate", "--channel", "9", "--reference", "23"}
            << "--channel must be";
        // The range 1-3 stands for three channels, so two references cannot be paired. A single
        // reference for several channels is not what this row tries.
        QTest::newRow("references that do not match the channels")
            << QStringList{"calibrate", "--channel", "1-3", "--reference", "23,24"}
            << "gives 2 temperatures for 3 channels";
        QTest::newRow("a reference that is no number")
            << QStringList{"calibrate", "--channel", "1", "--reference", "warm"} << "--reference";
        QTest::newRow("no samples")
            << QStringList{"calibrate", "--channel", "1", "--reference", "23", "--samples", "0"}
            << "--samples must be 1..100";
        // The --station option itself admits 0, so this refusal has to come from the command.
        QTest::newRow("station 0 calibrates every module on a bus")
            << QStringList{"calibrate", "--channel", "1", "--reference", "23", "-a", "0"}
            << "station 0 would reach every module";
        QTest::newRow("relay 5") << QStringList{"relay-test", "--relays", "5"} << "--relays";
        QTest::newRow("a relay test at station 0")
            << QStringList{"relay-test", "-a", "0"} << "station 0 would reach every module";
    }
    // The records folder is a good one, so the words on the command line are the only thing left
    // to refuse.
    void wrong_words_are_refused_before_anything_is_sent() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        SimProcess sim;
        START_SIM(sim);
        QTemporaryDir records;
        const CtlRun run = RunCtl(At(sim, args << "--records" << records.path()));
        QVERIFY2(run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        QTest::qWait(50);
        // Counts requests of any kind. Not even a read may go out before the words have been
        // checked.
        QCOMPARE(sim.requestsHeard(), 0);
    }

    // Both commands keep a record and must find out that it cannot be kept before they touch the
    // module.
    void a_record_that_cannot_be_written_is_said_before_anything_is_sent_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("calibrate")
            << QStringList{"calibrate", "--channel", "1", "--reference", "23"};
        // Without a witness the tool asks no questions, so this run needs no file of answers.
        QTest::newRow("relay test") << QStringList{"relay-test", "--unwitnessed"};
    }
    void a_record_that_cannot_be_written_is_said_before_anything_is_sent() {
        QFETCH(QStringList, args);
        // A read-only mount turns away root as well, which permission bits on a folder would not
        // do. Mounting needs rights that not every machine gives, hence the skip below.
        SmallTmpfs readOnly(64 * 1024, true);
        if (!readOnly.isMounted()) QSKIP("a read-only tmpfs cannot be mounted here");
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, args << "--records" << readOnly.folder()));
        QVERIFY2(run.exitCode == 6, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(QLatin1String("cannot use the record")),
                 qPrintable(run.describe()));
        QTest::qWait(50);
        // With a folder that takes no record, no offset may change and no relay may move, so the
        // simulator must have heard nothing at all.
        QCOMPARE(sim.requestsHeard(), 0);
    }

    // Two questions for each of four relays, one after switching on and one after switching off,
    // make eight answers. They are spelled y, yes and Y to show that the tool takes all three.
    void a_relay_test_answered_yes_passes_every_relay_and_puts_each_back() {
        SimProcess sim;
        START_SIM(sim, {"--id", "4660"});
        QCOMPARE(RunCtl(At(sim, QStringList{"set"} + kRelaySettings)).exitCode, 0);
        const QString before = RunCtl(At(sim, QStringList{"get"} + kRelayNames)).out;
        QTemporaryDir dir;
        // Called directly and not through RunCtl, because the answers have to be passed in as a
        // file.
        const CtlRun run = tq::test::RunProgram(
            QStringLiteral(TQ7420CTL_PATH), At(sim, {"relay-test", "--records", dir.path()}),
            kRunMs, WriteAnswers(dir, "y\ny\ny\nyes\nY\ny\ny\ny\n"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QCOMPARE(run.out.count(QLatin1String(": passed; put back")), 4);
        QVERIFY(run.err.contains(QStringLiteral("继电器 1 已接通：所接设备是否动作？")));
        QVERIFY(run.err.contains(QStringLiteral("继电器 4 已断开：所接设备是否停止？")));
        QVERIFY(run.err.contains(QLatin1String("their state before the test is unknown")));
        // The test takes relays over by remote control, which changes their mode and source. Equal
        // text before and after shows that both came back.
        QCOMPARE(RunCtl(At(sim, QStringList{"get"} + kRelayNames)).out, before);
        const QString record = ReadText(dir.filePath("relay-tests.csv"));
        QCOMPARE(record.count(QLatin1String(",yes,yes,yes,unknown,off,passed,")), 4);
        // Reads as hardware ID 4660, station 1, relay 2, mode 1, source 5. Mode and source are
        // those relay 2 had before the test, not the remote control used during it.
        QVERIFY(record.contains(QLatin1String(",4660,1,2,1,5,")));
    }

    // An end of input and a Ctrl+C must lead to the same clean-up and the same record, so the rows
    // differ in nothing but the way of stopping.
    void a_relay_test_interrupted_after_relay_2_is_on_leaves_every_relay_as_it_was_data() {
        QTest::addColumn<bool>("byCtrlC");
        QTest::newRow("the answers end") << false;
        QTest::newRow("Ctrl+C") << true;
    }
    // The tool is stopped at its most delicate point, with relay 2 switched on and its question
    // open. Relay 1 must keep its result, relay 2 must be switched off and put back, and relays 3
    // and 4 must stay untouched.
    void a_relay_test_interrupted_after_relay_2_is_on_leaves_every_relay_as_it_was() {
        QFETCH(bool, byCtrlC);
        SimProcess sim;
        START_SIM(sim, {"--id", "4660"});
        QCOMPARE(RunCtl(At(sim, QStringList{"set"} + kRelaySettings)).exitCode, 0);
        const QString before = RunCtl(At(sim, QStringList{"get"} + kRelayNames)).out;
        QTemporaryDir dir;
        // Run by hand, since the test has to read the questions and step in while the tool is
        // still working.
        QProcess tool;
        tool.setProgram(QStringLiteral(TQ7420CTL_PATH));
        tool.setArguments(At(sim, {"relay-test", "--records", dir.path()}));
        tool.start();
        QVERIFY(tool.waitForStarted());
        QString err;
        // Each read takes the bytes out of the process, so they are gathered in err; a text that
        // arrives in two pieces is still found. qWaitFor keeps the event loop running between
        // tries and gives up after 20 s.
        const auto waitFor = [&](const QString& text) {
            return QTest::qWaitFor(
                [&] {
                    err += QString::fromUtf8(tool.readAllStandardError());
                    return err.contains(text);
                },
                20000);
        };
        // Exactly the two answers relay 1 needs. The tool then stands at the first question of
        // relay 2 with nothing left to read, but its input is still open.
        tool.write("y\ny\n");
        QVERIFY2(waitFor(QStringLiteral("继电器 2 已接通")), qPrintable(err));
        // The question can reach the test before the simulator's log does, so the log gets a
        // moment to catch up.
        QTest::qWait(200);
        // The relay is on now: remote control, the switch on.
        QVERIFY(sim.log().contains(QLatin1String("RY2 on (remote control)")));
        // SIGINT is what a terminal sends for Ctrl+C. Closing the write channel lets the tool read
        // the end of its input instead.
        if (byCtrlC)
            ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
        else
            tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(kRunMs));
        err += QString::fromUtf8(tool.readAllStandardError());
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        // Not 0, even though relay 1 passed: the run as a whole did not finish.
        QCOMPARE(tool.exitCode(), 4);
        QVERIFY2(out.contains(QStringLiteral("relay 1: mode 温控模式 (1), source CH3温度 (3); "
                                             "on: yes, off: yes: passed; put back")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("relay 2: mode 温控模式 (1), source CH5温度 (5); on: "
                                             "not asked, off: not asked: interrupted")),
                 qPrintable(out));
        QVERIFY(out.contains(QLatin1String("relay 3: not tested")));
        QVERIFY(sim.log().contains(QLatin1String("RY2 off")));
        QCOMPARE(RunCtl(At(sim, QStringList{"get"} + kRelayNames)).out, before);
        const QString record = ReadText(dir.filePath("relay-tests.csv"));
        QVERIFY2(record.contains(QLatin1String(",4660,1,2,1,5,not asked,not asked,yes,unknown,"
                                               "off,interrupted,")),
                 qPrintable(record));
        // Relay 3 would be recorded with its factory mode 0 and source 1, set to ch1 above. A
        // relay that was never switched must leave no row.
        QVERIFY(!record.contains(QLatin1String(",3,0,1,")));
    }

    // Switching without anyone watching proves nothing about the connected device. The run
    // therefore ends with 4 and the record says "not witnessed" where a passed test has its
    // answers and its result.
    void an_unwitnessed_relay_test_switches_each_relay_and_never_passes_one() {
        SimProcess sim;
        START_SIM(sim);
        QTemporaryDir dir;
        const CtlRun run = RunCtl(
            At(sim, {"relay-test", "--unwitnessed", "--relays", "1,3", "--records", dir.path()}),
            kRunMs);
        QVERIFY2(run.exitCode == 4, qPrintable(run.describe()));
        QCOMPARE(run.out.count(QLatin1String("switched on and off: not witnessed; put back")), 2);
        QVERIFY(sim.log().contains(QLatin1String("RY1 on (remote control)")));
        QVERIFY(sim.log().contains(QLatin1String("RY3 off (remote control)")));
        const QString record = ReadText(dir.filePath("relay-tests.csv"));
        QCOMPARE(record.count(QLatin1String("not witnessed,not witnessed,yes,unknown,off,not "
                                            "witnessed")),
                 2);
        QVERIFY(!record.contains(QLatin1String("passed")));
    }

    // The same commissioning is reported twice, and title and calibrated are the words the page
    // must use in that language.
    void the_report_holds_the_module_each_setting_and_the_calibration_in_pdf_and_json_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("calibrated");
        QTest::newRow("Chinese") << "zh"
                                 << "TQ7420 调试报告"
                                 << "已校准";
        QTest::newRow("English") << "en"
                                 << "TQ7420 commissioning report"
                                 << "calibrated";
    }
    // calibrate and relay-test run first and leave their records in dir, from which the report
    // takes its history. Readings and settings come from the module. The JSON is checked first and
    // then serves as the list of what the page has to show.
    void the_report_holds_the_module_each_setting_and_the_calibration_in_pdf_and_json() {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, calibrated);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        SimProcess sim;
        // The channel 3 error gives the calibration something to correct, and the open sensor 6
        // gives the report an error to name. ID 4660 is 0x1234, the form the page shows beside it.
        START_SIM(sim,
                  {"--steady", "--id", "4660", "--channel-error", "3=+1.3", "--open-sensor", "6"});
        QTemporaryDir dir;
        QCOMPARE(RunCtl(At(sim, {"calibrate", "--channel", "3", "--reference", "23", "--records",
                                 dir.path()}),
                        kRunMs)
                     .exitCode,
                 0);
        QCOMPARE(
            tq::test::RunProgram(QStringLiteral(TQ7420CTL_PATH),
                                 At(sim, {"relay-test", "--relays", "2", "--records", dir.path()}),
                                 kRunMs, WriteAnswers(dir, "y\ny\n"))
                .exitCode,
            0);
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const CtlRun run =
            RunCtl(At(sim, {"report", "-o", pdf, "--technician", "Wang Li", "--site", "Hall 3",
                            "--notes", "CH6 sensor to be replaced", "--model", "R", "--lang", lang,
                            "--records", dir.path()}),
                   kRunMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // Qt warns with this name when the variable is not set. The tool's user should not see
        // that warning.
        QVERIFY2(!run.err.contains(QLatin1String("XDG_RUNTIME_DIR")), qPrintable(run.err));

        const QJsonObject json =
            QJsonDocument::fromJson(ReadText(dir.filePath(QStringLiteral("report.json"))).toUtf8())
                .object();
        QCOMPARE(json.value("format").toString(), QStringLiteral("tq7420-report"));
        QCOMPARE(json.value("language").toString(), lang);
        QCOMPARE(json.value("module").toObject().value("hardware_id").toInt(), 4660);
        QCOMPARE(json.value("errors").toObject().value("temp6").toString(),
                 QStringLiteral("sensor"));
        const QJsonObject calibration = json.value("calibrations").toArray().first().toObject();
        QCOMPARE(calibration.value("channel").toInt(), 3);
        // QCOMPARE compares doubles with a small tolerance, so -1.3 needs no exact binary match.
        QCOMPARE(calibration.value("offset_after").toDouble(), -1.3);
        QCOMPARE(json.value("relay_tests").toArray().first().toObject().value("result").toString(),
                 QStringLiteral("passed"));

        // The page in the language asked for: every setting by the window's
        // name, beside its value, as the JSON beside the page has it.
        tq::ShowTextsIn(lang == QLatin1String("en") ? tq::Language::English
                                                    : tq::Language::Chinese);
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(Compatible(title)), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("4660 (0x1234)")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Wang Li")));
        const QJsonObject parameters = json.value("parameters").toObject();
        // Four line settings, eight input types, eight enables, eight offsets and four values for
        // each of four relays: 4 + 8 + 8 + 8 + 16 = 44.
        QCOMPARE(parameters.size(), 44);
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            const tq::ModuleParameter p = *tq::ParameterNamed(it.key());
            // Turns the JSON number back into the register's raw value, from which the window's
            // text is made. A number that does not fit the parameter fails here under its own
            // name.
            const auto raw = tq::FromJsonNumber(p, it.value().toDouble(), tq::ModelTQ7420R);
            QVERIFY2(raw, qPrintable(it.key()));
            // Names and values hold brackets, dots and plus signs that a regular expression would
            // read as operators, so both are escaped. The gap between them may be any width, as
            // the page layout decides it.
            const QString row = QRegularExpression::escape(Compatible(tq::WindowParameterName(p))) +
                                QStringLiteral("\\s+") +
                                QRegularExpression::escape(
                                    Compatible(tq::WindowValueText(p, *raw, tq::ModelTQ7420R)));
            QVERIFY2(QRegularExpression(row).match(text).hasMatch(), qPrintable(row + "\n" + text));
        }
        // In page order: channel, reference, samples, mean and spread before, offset before and
        // after, mean after, tolerance, result. The CSV has the tolerance earlier, right after the
        // samples.
        const QString calibrationRow = QStringLiteral(
                                           "CH3\\s+23\\.00\\s+10\\s+24\\.30\\s+0\\.00\\s+0\\.0\\s+-"
                                           "1\\.3\\s+23\\.00\\s+0\\.20\\s+") +
                                       Compatible(calibrated);
        QVERIFY2(QRegularExpression(calibrationRow).match(text).hasMatch(), qPrintable(text));
        // The chosen language outlives this test, so Chinese is set again for whatever runs next
        // in the process.
        tq::ShowTextsIn(tq::Language::Chinese);
    }

    // Only the report's disk is full; the records lie in another folder, so the failure can come
    // from nothing else. The PDF and the JSON beside it must both keep their old content.
    void a_report_that_cannot_be_written_leaves_the_old_one_and_exits_6() {
        SmallTmpfs disk(256 * 1024);
        if (!disk.isMounted()) QSKIP("a tmpfs cannot be mounted here");
        SimProcess sim;
        START_SIM(sim);
        QTemporaryDir records;
        const QString pdf = disk.path(QStringLiteral("report.pdf"));
        // Both old files have to be there before the disk is filled. Each is closed at the end of
        // its turn, so its text is stored by then.
        for (const QString& path : {pdf, disk.path(QStringLiteral("report.json"))}) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old report");
        }
        disk.fill();
        const CtlRun run =
            RunCtl(At(sim, {"report", "-o", pdf, "--records", records.path()}), kRunMs);
        QVERIFY2(run.exitCode == 6, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(QLatin1String("the file is as it was")),
                 qPrintable(run.describe()));
        QCOMPARE(ReadText(pdf), QStringLiteral("the old report"));
        QCOMPARE(ReadText(disk.path(QStringLiteral("report.json"))),
                 QStringLiteral("the old report"));

        // A folder that does not exist is not created for the report; the run ends with the same
        // file error code.
        const CtlRun nowhere =
            RunCtl(At(sim, {"report", "-o", records.filePath("missing/report.pdf"), "--records",
                            records.path()}));
        QVERIFY2(nowhere.exitCode == 6, qPrintable(nowhere.describe()));
    }
};

// The class is declared in a source file and not in a header, so moc's output has to be included
// after it.
QTEST_MAIN(CtlCommissioningTest)
#include "tst_ctl_commissioning_e2e.moc"
