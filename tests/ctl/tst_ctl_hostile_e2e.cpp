// tq7420ctl and tq7420-sim against a hostile and unlucky environment, as
// processes over pseudo-terminals in real time: input that must be refused
// before a byte goes out, files that are FIFOs, devices or folders, a disk
// that fills up, and interrupts in the middle of a restore.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QtTest>

#include "ctlrig.h"
#include "support/simprocess.h"
#include "support/smalltmpfs.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::SimProcess;
using tq::test::SmallTmpfs;

namespace {

// An unreadable file gives a marker text, not an empty array, so a comparison against expected
// bytes fails visibly and an empty file stays distinguishable from one that could not be opened.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Hidden names are included so that a leftover temporary file starting with a dot would show up
// too. QDir leaves out FIFOs and device files unless QDir::System is asked for, so those never
// appear here. Sorting by name lets a caller compare the whole list at once.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// "%dir" in an argument is the simulator's own temporary folder.
QStringList InFolder(QStringList args, const SimProcess& sim) {
    // The replacement works inside a word as well, so "%dir/record.csv" becomes a path in that
    // folder, and a word without the mark stays as it is.
    for (QString& a : args) a.replace(QStringLiteral("%dir"), sim.path(QString()));
    return args;
}

// The tool with a process of its own, for a signal while it works.
struct RunningCtl {
    // The child is started by the constructor itself, so an object of this type is already running
    // when a test begins to poll it. A caller passing its own environment should start from the
    // system one, because the given set is handed over whole.
    explicit RunningCtl(const QStringList& args,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        tq::test::ChildProcess::Launch how;
        how.environment = env;
        process.launch(QStringLiteral(TQ7420CTL_PATH), args, nullptr, how);
    }
    void signal(int number) { process.signal(number); }
    // Made for polling inside QTRY_VERIFY_WITH_TIMEOUT: it fetches the output anew at each call
    // and leaves it in the field, so the last text looked at is still there for a failure message.
    bool outHas(const QString& text) {
        out = process.out();
        return out.contains(text);
    }
    bool errHas(const QString& text) {
        err = process.err();
        return err.contains(text);
    }
    // The exit code: -1 when it crashed, -2 when it did not end.
    int finish() {
        // The texts are fetched after the wait, not before, so they include what the tool printed
        // while it was ending, such as the report after an interrupt.
        const int code = process.waitForExit(20000);
        out = process.out();
        err = process.err();
        return code;
    }
    tq::test::ChildProcess process;
    QString out;
    QString err;
};

// A dump of the simulator with every offset and relay upper limit changed:
// twelve writes for a restore.
QString ChangedDump(const SimProcess& sim) {
    // The tool writes a genuine dump first and the values are then edited as text, which leaves
    // the rest of the file as the tool wrote it. An empty result means that the dump failed or the
    // file could not be opened again, so callers must check for it.
    const QString file = sim.path(QStringLiteral("changed.json"));
    const CtlRun dump = RunCtl(At(sim, {"dump", "-o", file}));
    if (dump.exitCode != 0) return {};
    QByteArray text = ReadAll(file);
    // Eight offsets go from 0.0 to 1.0 here and four upper limits from 30.0 to 35.0 below, 8 + 4 =
    // 12 changes. A replacement that finds nothing is silent: if the dump's spacing or the
    // simulator's starting values change, fewer writes result and the tests that expect twelve
    // fail.
    for (int c = 1; c <= 8; ++c)
        text.replace(QStringLiteral("\"offset%1\": 0.0").arg(c).toUtf8(),
                     QStringLiteral("\"offset%1\": 1.0").arg(c).toUtf8());
    for (int r = 1; r <= 4; ++r)
        text.replace(QStringLiteral("\"relay%1.upper\": 30.0").arg(r).toUtf8(),
                     QStringLiteral("\"relay%1.upper\": 35.0").arg(r).toUtf8());
    // Opening with WriteOnly truncates the old dump. The local QFile flushes and closes on return,
    // before the caller can hand the path to a restore.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(text);
    return file;
}

int Count(const QString& text, const QString& what) {
    return static_cast<int>(text.count(what));
}

}  // namespace

// QtTest runs the private slots in the order they are declared and takes the rows for a slot from
// the one with the same name plus "_data". The order matters for the memory check, which looks
// back at the processes started before it.
class CtlHostileE2eTest : public QObject {
    Q_OBJECT

private slots:
    // Rows with exit code 1 are faults in the words or values given, and those with 6 are output
    // targets that cannot be written. The message column holds only a part of the expected error
    // text, since the test looks for it with contains().
    void refused_input_sends_nothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // 01 and 10 plus 99998 zero bytes make exactly 100000 bytes, the number the error message
        // has to name.
        QStringList longFrame{"raw", "01", "10"};
        for (int i = 0; i < 99998; ++i) longFrame << "00";
        // 255 is one byte over the limit: 254 bytes and the two of the CRC fill the 256 of the
        // largest RTU frame.
        QStringList frame255{"raw"};
        for (int i = 0; i < 255; ++i) frame255 << "01";
        QTest::newRow("restart with an extra word")
            << QStringList{"restart", "extra"} << 1 << "restart takes no arguments ('extra' given)";
        QTest::newRow("reset-comm with an extra word")
            << QStringList{"reset-comm", "extra"} << 1
            << "reset-comm takes no arguments ('extra' given)";
        QTest::newRow("scan with an extra word") << QStringList{"scan", "x"} << 1 << "takes no";
        QTest::newRow("diff of two files") << QStringList{"diff", "a", "b"} << 1 << "one FILE";
        QTest::newRow("dump -o ''") << QStringList{"dump", "-o", ""} << 1 << "-o needs a file name";
        QTest::newRow("dump into a folder that is not there")
            << QStringList{"dump", "-o", "/nonexistent/dir/x.json"} << 6
            << "cannot write /nonexistent/dir/x.json: the folder does not exist";
        // Writes to /dev/full fail with "no space left", but here the refusal must come earlier,
        // from the kind of file, so the expected text names the character device.
        QTest::newRow("dump -o /dev/full")
            << QStringList{"dump", "-o", "/dev/full"} << 6
            << "cannot write /dev/full: not a regular file (a character device)";
        // The trailing slash asks for a folder to be made, unlike the path under /nonexistent
        // above. Since /dev/null is not a folder, nothing can be created below it, whoever runs
        // the test.
        QTest::newRow("dump into a folder that cannot be made")
            << QStringList{"dump", "-o", "/dev/null/dumps/"} << 6
            << "cannot make the folder /dev/null/dumps/";
        // NaN compares false with both ends of a range, so a check written as "below 0 or above
        // 86400" would let it through.
        QTest::newRow("log --interval NaN")
            << QStringList{"log", "--interval", "NaN"} << 1 << "--interval must be 0..86400";
        QTest::newRow("log --interval inf")
            << QStringList{"log", "--interval", "inf"} << 1 << "--interval must be 0..86400";
        QTest::newRow("log --interval -1")
            << QStringList{"log", "--interval", "-1"} << 1 << "--interval must be 0..86400";
        // 1e3 would be 1000 and lie within the range; it is the notation that is refused, as with
        // 1e1 for the station further down.
        QTest::newRow("log --interval 1e3")
            << QStringList{"log", "--interval", "1e3"} << 1 << "--interval must be 0..86400";
        QTest::newRow("log --interval overflowing")
            << QStringList{"log", "--interval", "99999999999999999999999"} << 1
            << "--interval must be 0..86400";
        QTest::newRow("log --count 0") << QStringList{"log", "--count", "0"} << 1 << "--count";
        // This value does not fit into 64 bits, so it must be caught as a failed conversion and
        // not wrap to some count that looks valid.
        QTest::newRow("log --count overflowing")
            << QStringList{"log", "--count", "-99999999999999999999"} << 1 << "--count";
        QTest::newRow("log --csv ''") << QStringList{"log", "--csv", ""} << 1 << "--csv needs";
        QTest::newRow("log --csv into a folder that is not there")
            << QStringList{"log", "--csv", "/nonexistent/dir/x.csv"} << 6
            << "cannot write /nonexistent/dir/x.csv: the folder does not exist";
        QTest::newRow("log --csv onto a folder")
            << QStringList{"log", "--csv", "%dir"} << 6 << "not a regular file (a directory)";
        QTest::newRow("--timeout NaN")
            << QStringList{"get", "id", "--timeout", "NaN"} << 1 << "--timeout must be";
        QTest::newRow("--timeout negative")
            << QStringList{"get", "id", "--timeout", "-5"} << 1 << "--timeout must be";
        QTest::newRow("--timeout overflowing")
            << QStringList{"get", "id", "--timeout", "99999999999999999999"} << 1
            << "--timeout must be";
        QTest::newRow("--retries infinite")
            << QStringList{"get", "id", "--retries", "inf"} << 1 << "--retries must be";
        QTest::newRow("--station with an exponent")
            << QStringList{"get", "id", "--station", "1e1"} << 1 << "--station must be";
        QTest::newRow("--first-station negative")
            << QStringList{"provision", "t.json", "--csv", "r.csv", "--first-station", "-1"} << 1
            << "t.json";
        QTest::newRow("raw of 255 bytes") << frame255 << 1
                                          << "a request is at most 254 bytes before its CRC "
                                             "(an RTU frame is at most 256); 255 given";
        QTest::newRow("raw of 100000 bytes") << longFrame << 1 << "100000 given";
        QTest::newRow("provision --csv ''")
            << QStringList{"provision", "t.json", "--csv", ""} << 1 << "--csv needs";
    }
    // Starts a fresh simulator for each row, so the request counter begins at zero and any request
    // heard must come from the refused command.
    void refused_input_sends_nothing() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run = RunCtl(At(sim, InFolder(args, sim)));
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        // Leaves time for a stray byte to cross the pseudo-terminal and be counted; without the
        // wait a zero could merely mean that the check came too early.
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), 0);
        // A refusal must not leave a half-made temporary file behind either; any name containing
        // ".tmp" counts.
        QCOMPARE(Entries(sim.path(QString())).filter(".tmp").size(), 0);
    }

    // Six uses times five kinds give 30 rows, and the simulator's own state file adds four. The
    // part of the row name after ": " is read back by the test to choose the file to make, so the
    // names of the uses must not contain ": " themselves.
    void every_file_argument_is_refused_at_once_when_it_is_not_a_regular_file_data() {
        QTest::addColumn<QStringList>("args");  // "%f" is the hostile file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("program");
        const QStringList kinds{"fifo", "zero", "folder", "/dev/zero", "large"};
        const QList<std::pair<const char*, QStringList>> uses{
            {"restore", {"restore", "%f"}},
            {"diff", {"diff", "%f"}},
            {"a provisioning template", {"provision", "%f", "--csv", "%dir/record.csv"}},
            {"a provisioning record", {"provision", "%dir/template.json", "--csv", "%f"}},
            {"log --port-file", {"log", "--port-file", "%f"}},
            {"scan --port-file", {"scan", "--port-file", "%f"}},
        };
        for (const auto& [use, args] : uses)
            for (const QString& kind : kinds)
                QTest::addRow("%s: %s", use, qPrintable(kind)) << args << 1 << "ctl";
        // mid(0, 4) drops "large": the size limit is not tested for the simulator's state file.
        for (const QString& kind : kinds.mid(0, 4))
            QTest::addRow("the simulator's --state: %s", qPrintable(kind))
                << QStringList{"--state", "%f"} << 1 << "sim";
    }
    void every_file_argument_is_refused_at_once_when_it_is_not_a_regular_file() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, program);
        // Takes all that follows the first ": ", so "scan --port-file: /dev/zero" gives
        // "/dev/zero".
        const QString kind = QString::fromUtf8(QTest::currentDataTag()).section(": ", 1);
        SimProcess sim;
        START_SIM(sim, {"--id", "77"});
        // A valid template has to exist for the row in which only the provisioning record is
        // hostile; otherwise that command could fail over the missing template instead.
        QCOMPARE(RunCtl(At(sim, {"dump", "-o", sim.path("template.json")})).exitCode, 0);
        // The dump above has already sent requests, so the check at the end compares with this
        // count and not with zero.
        const int heardBefore = sim.requestsHeard();
        QString file = sim.path(QStringLiteral("hostile"));
        QString reason;
        // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A
        // tool that opens first and checks afterwards would hang.
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
            reason = "not a regular file (a FIFO)";
        } else if (kind == "zero") {
            // A symbolic link to the device: the message must name the path the user gave, but
            // report the kind of file the link leads to.
            QVERIFY(QFile::link("/dev/zero", file));
            reason = "not a regular file (a character device)";
        } else if (kind == "folder") {
            QVERIFY(QDir(sim.path(QString())).mkdir("hostile"));
            reason = "not a regular file (a directory)";
        } else if (kind == "/dev/zero") {
            file = kind;
            reason = "not a regular file (a character device)";
        } else {
            QFile big(file);  // sparse: 100 MB on paper
            // resize() only sets the length and no data is written, so the file passes as a
            // regular one and has to be refused for its size.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(100 * 1000 * 1000));
            reason = "larger than the limit of";
        }
        QStringList words;
        for (QString a : args) words << a.replace("%f", file).replace("%dir", sim.path(QString()));
        CtlRun run;
        if (program == "ctl") {
            run = RunCtl(At(sim, words));
        } else {
            // The program under test is a second simulator, so it gets a link name of its own and
            // does not collide with the one already running.
            run = tq::test::RunProgram(QStringLiteral(TQ7420_SIM_PATH),
                                       QStringList{"--link", sim.path("other")} + words, 5000);
        }
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(file + ": " + reason), qPrintable(run.describe()));
        // The time limit is part of the result: waiting on the FIFO or reading on through an
        // endless device would give no answer within a second.
        QVERIFY2(run.ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(run.ms)));
        QTest::qWait(50);
        QCOMPARE(sim.requestsHeard(), heardBefore);
    }

    // This has to stay behind the tests with hostile files, because it measures only children that
    // have already ended and been waited for. Run alone, it has next to nothing to measure.
    void memory_stays_bounded_through_every_hostile_file() {
        // Every child so far, the refused ones above included, stayed small.
        struct rusage usage {};
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        // For RUSAGE_CHILDREN, ru_maxrss is the size of the largest single child and not a sum.
        // Linux counts it in kilobytes, so 300 * 1024 stands for 300 MB.
        QVERIFY2(usage.ru_maxrss < 300 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
    }

    void a_dump_over_a_file_on_a_full_disk_keeps_the_old_file_and_exits_6() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        SimProcess sim;
        START_SIM(sim);
        const QString old = fs.path(QStringLiteral("old.json"));
        {
            // The inner block closes the file, which flushes the 1037 bytes to the disk before
            // fill() takes the remaining room.
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1037, 'o'));
        }
        fs.fill();
        const CtlRun run = RunCtl(At(sim, {"dump", "-o", old}));
        QVERIFY2(run.exitCode == 6, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(old + ": No space left on device (the file is as it was)"),
                 qPrintable(run.describe()));
        QVERIFY(!run.err.contains("wrote"));
        QCOMPARE(ReadAll(old), QByteArray(1037, 'o'));
        // Only the filler and the old file may remain; a temporary file left by the failed dump
        // would make the list longer.
        QCOMPARE(Entries(fs.folder()), QStringList({SmallTmpfs::kFiller, "old.json"}));
    }

    void log_csv_on_a_full_disk_holds_the_rows_says_so_once_and_writes_them_when_room_comes() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        SimProcess sim;
        START_SIM(sim);
        const QString csv = fs.path(QStringLiteral("log.csv"));
        fs.fill();
        // The disk is full before the tool starts, so not even the header fits. Thirty rounds 0.1
        // s apart last about three seconds, which leaves time to free the disk while the tool
        // still runs.
        RunningCtl log(At(sim, {"log", "--interval", "0.1", "--count", "30", "--csv", csv}));
        QTRY_VERIFY_WITH_TIMEOUT(log.errHas(csv + ": No space left on device; rows are held"),
                                 5000);
        // A round shown on the output while the disk is still full proves that there is a row to
        // hold. Only then is the room given back.
        QTRY_VERIFY_WITH_TIMEOUT(log.outHas(" ch8="), 5000);
        fs.empty();
        QCOMPARE(log.finish(), 0);
        QCOMPARE(Count(log.err, "cannot write to"), 1);
        QVERIFY2(log.err.contains("held rows written"), qPrintable(log.err));
        const QStringList lines = QString::fromUtf8(ReadAll(csv)).split('\n');
        // One header, thirty rows and the empty piece that split() yields after the last line
        // break: 32 in all.
        QCOMPARE(lines.size(), 1 + 30 + 1);
        QCOMPARE(lines.first(),
                 QStringLiteral("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note"));
        QCOMPARE(lines.last(), QString());
        QString previous;
        for (const QString& line : lines.mid(1, 30)) {
            QCOMPARE(line.split(',').size(), 12);
            // Text order is enough because the time is the first column. The comparison is strict,
            // so a row written twice would fail as well.
            QVERIFY(line > previous);  // in the order of their times
            previous = line;
        }
    }

    void log_csv_that_never_takes_rows_exits_6_with_no_cut_line_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("/dev/full") << "/dev/full";
        QTest::newRow("a tmpfs that stays full") << "tmpfs";
    }
    // Unlike the test before, room never comes back, so the tool must read on to the end, say how
    // many rows were lost and exit with 6.
    void log_csv_that_never_takes_rows_exits_6_with_no_cut_line() {
        QFETCH(QString, target);
        SmallTmpfs fs;
        if (target == "tmpfs") {
            SKIP_UNLESS_MOUNTED(fs);
            target = fs.path(QStringLiteral("log.csv"));
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The header is written before the disk is filled. tmpfs hands out whole pages, so
            // this file's page still has room behind the header: some rows may fit, and a later
            // one could be cut in the middle.
            file.write("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n");
            file.close();
            fs.fill();
        }
        SimProcess sim;
        START_SIM(sim);
        const CtlRun run =
            RunCtl(At(sim, {"log", "--interval", "0", "--count", "200", "--csv", target}));
        QVERIFY2(run.exitCode == 6, qPrintable(run.describe()));
        QCOMPARE(Count(run.err, "cannot write to"), 1);
        // The path is escaped because a dot in it would otherwise match any character.
        QVERIFY2(QRegularExpression("\\d+ rows were not written to " +
                                    QRegularExpression::escape(target))
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.err));
        QCOMPARE(Count(run.out, "\n"), 200);  // every round was still read and shown
        // Reading /dev/full yields zero bytes without end, so ReadAll would never return.
        if (target.startsWith("/dev/")) return;
        const QByteArray written = ReadAll(target);
        QVERIFY(written.endsWith('\n'));
        // Twelve columns have eleven commas, so a cut row shows up by a lower count. The empty
        // piece after the last line break is let through.
        for (const QByteArray& line : written.split('\n'))
            QVERIFY(line.isEmpty() || line.count(',') == 11);
    }

    void an_interrupt_finishes_the_write_in_flight_and_reports_what_was_written_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("signal");
        QTest::newRow("restore, SIGINT") << "restore" << SIGINT;
        QTest::newRow("restore, SIGTERM") << "restore" << SIGTERM;
        QTest::newRow("set of several names, SIGINT") << "set" << SIGINT;
        QTest::newRow("restore, SIGHUP") << "restore" << SIGHUP;
        QTest::newRow("set of several names, SIGHUP") << "set" << SIGHUP;
    }
    void an_interrupt_finishes_the_write_in_flight_and_reports_what_was_written() {
        QFETCH(QString, command);
        QFETCH(int, signal);
        SimProcess sim;
        // Delayed answers stretch the twelve writes, so that the signal arrives while some of them
        // are still to come.
        START_SIM(sim, {"--delay", "120"});
        QStringList args{command};
        if (command == "restore") {
            const QString dump = ChangedDump(sim);
            QVERIFY(!dump.isEmpty());
            args << dump;
        } else {
            // The same twelve values as in the changed dump, so both commands share the checks
            // below.
            for (int c = 1; c <= 8; ++c) args << QStringLiteral("offset%1").arg(c) << "1.0";
            for (int r = 1; r <= 4; ++r) args << QStringLiteral("relay%1.upper").arg(r) << "35.0";
        }
        // 01 06 is station 1 and the Modbus function that writes a single register. Counting from
        // here leaves out whatever was logged while the dump was made.
        const int heardBefore = Count(sim.log(), " RX 01 06 ");
        RunningCtl run(At(sim, args));
        // The first value must be reported before the signal goes out; this is what guarantees at
        // least one written value below.
        QTRY_VERIFY_WITH_TIMEOUT(run.outHas("offset1 = 1.0\n"), 15000);
        run.signal(signal);
        QCOMPARE(run.finish(), 4);
        QVERIFY2(run.err.contains("interrupted: the write in flight was finished, nothing after "
                                  "it was sent"),
                 qPrintable(run.err));
        const QRegularExpressionMatch counts =
            QRegularExpression("written and read back \\((\\d+)\\).*\n  not written \\((\\d+)\\)")
                .match(run.err);
        QVERIFY2(counts.hasMatch(), qPrintable(run.err));
        const int written = counts.captured(1).toInt();
        QCOMPARE(written + counts.captured(2).toInt(), 12);
        QVERIFY(written >= 1 && written < 12);
        // What was printed, what the module heard and what it holds agree.
        QCOMPARE(Count(run.out, " = "), written);
        // Gives a write sent after the interrupt the time to show up in the simulator's log.
        QTest::qWait(200);
        QCOMPARE(Count(sim.log(), " RX 01 06 ") - heardBefore, written);
        const CtlRun now = RunCtl(At(sim, {"get", "offset1", "offset2", "offset3", "offset4",
                                           "offset5", "offset6", "offset7", "offset8"}));
        // The offsets are expected to be written before the relay limits. After 3 writes three
        // offsets read 1.0; after 10 all eight do, and the other two writes were limits.
        QCOMPARE(Count(now.out, "= 1.0"), qMin(written, 8));
    }

    void a_reset_interrupted_on_its_way_is_finished_and_reported() {
        SimProcess sim;
        // The answer is held back long enough for the signal to fall between request and reply,
        // while the timeout of 3000 given to the tool leaves room for that delay.
        START_SIM(sim, {"--delay", "600"});
        RunningCtl run(At(sim, {"reset-comm", "--timeout", "3000"}));
        // The signal must wait until the simulator has the request, here a single-register write
        // to 0x0109; sent earlier, it could stop the tool before anything went out.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(" RX 01 06 01 09"), 3000);
        run.signal(SIGINT);
        // Exit code 0 and not 4 as for the interrupted restore: the one write was already under
        // way, so the command is complete once it is finished.
        QCOMPARE(run.finish(), 0);
        QVERIFY2(run.out.contains("reset: station 1, 9600 8N1"), qPrintable(run.out + run.err));
    }

    void scan_of_every_mapped_port_opens_only_serial_lines() {
        SimProcess sim;
        START_SIM(sim, {"--id", "555"});
        const QString fifo = sim.path(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The port names come from this variable, so the scan gets no port among its arguments.
        // Only COM3 leads to the simulator.
        env.insert("TQ7420_PORTS",
                   QStringLiteral("COM1=/dev/null;COM2=%1;COM3=%2").arg(fifo, sim.link()));
        RunningCtl scan({"scan", "--bauds", "9600", "--parities", "none"}, env);
        QCOMPARE(scan.finish(), 0);
        // /dev/null is a character device just as a terminal is, so the kind of file alone cannot
        // rule it out; the expected reason is its absence from the list of ttys.
        QVERIFY2(scan.err.contains("COM1=/dev/null is left out: not a serial line (device 1:3 is "
                                   "not listed under /sys/class/tty)"),
                 qPrintable(scan.err));
        QVERIFY2(scan.err.contains("COM2=" + fifo + " is left out: not a serial line (a FIFO)"),
                 qPrintable(scan.err));
        // The whole output is compared, so a line for either of the ports left out would fail the
        // test.
        QCOMPARE(scan.out, QStringLiteral("COM3  9600 8N1  station 1  id 555\n"));
    }
};

// No GUI is needed, but the waits above need the event loop of a QCoreApplication, which this main
// provides. The .moc file is included because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(CtlHostileE2eTest)
#include "tst_ctl_hostile_e2e.moc"
