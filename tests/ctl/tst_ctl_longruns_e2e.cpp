// tq7420ctl's long runs against the simulator over pseudo-terminals and
// through ser2net, in real time: logs that outlive a lost line, several
// stations of one bus, port files with line settings, the words a port that
// does not open is given, and a module that answers twice in pieces.
#include <signal.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include "ctlrig.h"
#include "support/childprocess.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq::ctl::test;
using tq::test::Ser2NetProcess;
using tq::test::SimProcess;

namespace {

// tq7420ctl log in the background, its CSV in its folder.
class LogProcess : public tq::test::ChildProcess {
public:
    // The CSV path comes from csv(), so rows() can read the same file back while the tool is still
    // writing it. Callers pass ports and timing, but not a CSV path.
    void start(const QStringList& args) {
        launch(QStringLiteral(TQ7420CTL_PATH), QStringList{"log", "--csv", csv()} + args);
    }
    bool started() const { return isRunning(); }
    QString csv() const { return path(QStringLiteral("log.csv")); }
    // Reads the whole file afresh on each call, so it can be polled while the log runs. The header
    // line is dropped, and a file that does not exist yet gives an empty list, just as one holding
    // a header alone does.
    QStringList rows() const {
        QFile file(csv());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .mid(1);
    }
    // Ctrl+C, then the exit code; -1 or -2 when it did not end by itself.
    int interrupt() {
        // With one argument this is the inherited member that signals the child; its name hides
        // the C library's two-argument signal().
        signal(SIGINT);
        return waitForExit(10000);
    }
};

// The rows whose note holds `what`.
QStringList RowsNoting(const QStringList& rows, const QString& what) {
    // Section 11 with no end runs from the twelfth cell to the end of the row, so a note would be
    // searched whole even if it held a comma.
    QStringList found;
    for (const QString& row : rows)
        if (row.section(QLatin1Char(','), 11).contains(what)) found << row;
    return found;
}

// Text that does not parse gives an invalid QDateTime, which CsvIsWhole relies on to reject the
// row.
QDateTime TimeOf(const QString& row) {
    return QDateTime::fromString(row.section(QLatin1Char(','), 0, 0), Qt::ISODateWithMs);
}

// Every row has the twelve cells of the header and a readable time.
bool CsvIsWhole(const QStringList& rows, QString* why) {
    // The split keeps empty parts, so a row without readings still counts twelve cells. `why`
    // receives the first bad row and is left alone when all are good; an empty list passes, so
    // callers check the number of rows themselves.
    for (const QString& row : rows)
        if (row.split(QLatin1Char(',')).size() != 12 || !TimeOf(row).isValid()) {
            *why = row;
            return false;
        }
    return true;
}

// "PORT: REASON" on stderr, as every command says it; a log says
// "PORT: port lost: REASON" of a port it goes on trying.
bool Says(const CtlRun& run, const QString& port, const QString& reason) {
    // Looks for a substring, so `reason` may be just the beginning of the words, for example when
    // a process number follows. Both values go into one arg() call, so a percent sign in a port's
    // path is not taken for a place marker.
    return run.err.contains(QStringLiteral("tq7420ctl: %1: %2").arg(port, reason)) ||
           run.err.contains(QStringLiteral("tq7420ctl: %1: port lost: %2").arg(port, reason));
}

// A log's lost line and its return: the simulator (or the device server in
// front of it) stopped for `downMs` and started again at the same place.
// Checks the rows, the warning and the summary.
void CheckOutageAndReturn(LogProcess& log, const std::function<void()>& stop,
                          const std::function<void()>& startAgain, int downMs) {
    // Three rows first, so that the loss falls into a log that is already running and not into its
    // first attempt to open the port.
    QTRY_VERIFY_WITH_TIMEOUT(log.rows().size() >= 3, 10000);
    stop();
    // The time away is counted from when the log has noted the loss, not from stop(). The outage
    // it reports can therefore be held against downMs at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!RowsNoting(log.rows(), QStringLiteral("port lost: ")).isEmpty(),
                             10000);
    QTest::qWait(downMs);
    startAgain();
    // Taken once startAgain() has returned, so the time the start takes is not charged to the log.
    // If the log reconnects before that, the difference below is negative and passes.
    const QDateTime back = QDateTime::currentDateTime();
    // Retries come after 1 s, then 2 s, 4 s, ...: the one after the return
    // is at most twice the time it was down away (plus a round).
    QTRY_VERIFY_WITH_TIMEOUT(!RowsNoting(log.rows(), QStringLiteral("reconnected")).isEmpty(),
                             15000);
    // At the callers' interval of 0.2 s this leaves room for a few more rounds, which give the
    // check for later losses some rows to look at.
    QTest::qWait(600);
    // The log has to end before its rows and summary are compared, since both are still growing
    // until then. An outage it recovered from must not change the exit code from 0.
    QCOMPARE(log.interrupt(), 0);

    const QStringList rows = log.rows();
    QString why;
    QVERIFY2(CsvIsWhole(rows, &why), qPrintable(why));
    const QStringList lost = RowsNoting(rows, QStringLiteral("port lost: "));
    const QStringList reconnected = RowsNoting(rows, QStringLiteral("reconnected"));
    QCOMPARE(reconnected.size(), 1);
    const qint64 resumedAfter = back.msecsTo(TimeOf(reconnected.first()));
    // For 1500 ms away the limit is 4500 ms. With tries about 1 s and 3 s after the loss, the
    // first still fails and the second comes about 1.5 s after the return.
    QVERIFY2(resumedAfter <= 2 * downMs + 1500, qPrintable(QString::number(resumedAfter)));
    // Cells 3 to 10 are the eight channel readings; eight empty cells joined together are seven
    // commas.
    for (const QString& row : lost) QCOMPARE(row.section(QLatin1Char(','), 3, 10), QString(7, ','));
    // Readings again from the reconnected row on, the last one complete.
    QVERIFY2(
        QRegularExpression(QStringLiteral(",2\\d\\.\\d,")).match(reconnected.first()).hasMatch(),
        qPrintable(reconnected.first()));
    QVERIFY(RowsNoting(rows.mid(rows.indexOf(reconnected.first()) + 1), QStringLiteral("port lost"))
                .isEmpty());
    // One warning for the outage, and the summary.
    QCOMPARE(log.err().count(QStringLiteral("port lost: ")), 1);
    const QRegularExpression summary(
        QStringLiteral("log: (\\d+) rounds; (\\d+) answered, (\\d+) unanswered; 1 outage, "
                       "(\\d+\\.\\d) s in all\n"));
    const QRegularExpressionMatch m = summary.match(log.err());
    QVERIFY2(m.hasMatch(), qPrintable(log.describe()));
    // One port with one station gives one row per round, so the rounds equal the rows, and the
    // unanswered ones are exactly the rows that note a loss.
    QCOMPARE(m.captured(1).toInt(), rows.size());
    QCOMPARE(m.captured(3).toInt(), lost.size());
    QCOMPARE(m.captured(2).toInt() + m.captured(3).toInt(), rows.size());
    // The summary gives seconds with one decimal, so 1500 ms away needs at least "1.5" here.
    QVERIFY2(m.captured(4).toDouble() * 1000 >= downMs, qPrintable(m.captured(0)));
}

}  // namespace

// The class has no fields: each test makes its own simulators, files and tool runs as locals, so
// none depends on another having run before it. LogProcess serves the tests that must act while a
// log runs; RunCtl serves those that look at a finished run.
class CtlLongRunsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void a_log_resumes_when_the_simulator_dies_and_comes_back_at_the_same_path() {
        SimProcess first;
        START_SIM(first);
        LogProcess log;
        log.start({"--port", first.link(), "--interval", "0.2"});
        QVERIFY(log.started());
        // Built on the first simulator's link but not started until the outage is over, so a
        // device reappears at the very path the log was given.
        SimProcess second(first.link());
        CheckOutageAndReturn(
            log, [&] { first.stop(); }, [&] { QVERIFY2(second.start(), qPrintable(second.log())); },
            1500);
        // The first loss is that of an open port. Later rows come from failed attempts to open it
        // again and may give another reason, so they are not compared.
        QVERIFY2(RowsNoting(log.rows(), QStringLiteral("port lost: "))
                     .first()
                     .contains(QLatin1String("port lost: the device went away")),
                 qPrintable(log.describe()));
    }

    void a_log_resumes_when_ser2net_is_stopped_and_started_again() {
        SimProcess sim;
        START_SIM(sim);
        Ser2NetProcess server;
        QString why;
        if (!server.start(sim.link(), QStringLiteral("9600n81"), QStringLiteral("9600n81"), &why)) {
            // A missing ser2net is the one reason to skip; if it is installed but does not start,
            // the test fails.
            if (Ser2NetProcess::program().isEmpty()) QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        LogProcess log;
        log.start({"--port", server.rawUrl(), "--interval", "0.2"});
        QVERIFY(log.started());
        // The simulator keeps running throughout. What goes away is the TCP connection in front of
        // it, so the log must open the network port again.
        CheckOutageAndReturn(
            log, [&] { server.stop(); },
            [&] {
                QString again;
                QVERIFY2(server.restart(&again), qPrintable(again));
            },
            1500);
        // The first row tells of the open connection ending. The 1500 ms away is long enough for a
        // retry to find nobody listening, which is why a refusal must turn up among the rows too.
        const QStringList lost = RowsNoting(log.rows(), QStringLiteral("port lost: "));
        QVERIFY2(lost.first().contains(QLatin1String("the server closed the connection")),
                 qPrintable(lost.first()));
        QVERIFY2(!RowsNoting(lost, QStringLiteral("connection refused")).isEmpty(),
                 qPrintable(lost.join('\n')));
    }

    void a_port_that_does_not_open_at_start_is_tried_again_while_the_others_go_on() {
        SimProcess present;
        START_SIM(present);
        // Its link path is known before it is started, so the log can be given a port that does
        // not exist yet.
        SimProcess later;
        LogProcess log;
        log.start({"--port", later.link(), "--port", present.link(), "--interval", "0.2"});
        QVERIFY(log.started());
        // Six rows from two ports are three rounds, which shows that the absent port does not hold
        // up the present one.
        QTRY_VERIFY_WITH_TIMEOUT(log.rows().size() >= 6, 10000);
        START_SIM(later);
        QTRY_VERIFY_WITH_TIMEOUT(!RowsNoting(log.rows(), QStringLiteral("reconnected")).isEmpty(),
                                 10000);
        QCOMPARE(log.interrupt(), 0);
        const QStringList rows = log.rows();
        // These six rows were written before the second simulator started, so each must be either
        // a loss on its path or a reading with an empty note.
        for (const QString& row : rows.mid(0, 6)) {
            if (row.contains(later.link()))
                QCOMPARE(row.section(QLatin1Char(','), 11),
                         QStringLiteral("port lost: no such device"));
            else
                QCOMPARE(row.section(QLatin1Char(','), 11), QString());
        }
        QVERIFY2(log.err().contains(
                     QStringLiteral("tq7420ctl: %1: port lost: no such device").arg(later.link())),
                 qPrintable(log.err()));
    }

    void a_log_whose_ports_never_open_ends_with_exit_5_and_any_number_of_ports() {
        QTemporaryDir dir;
        QStringList args{"--count", "2", "--interval", "0"};
        for (int i = 0; i < 40; ++i)
            args << "--port" << dir.filePath(QStringLiteral("absent%1").arg(i));
        LogProcess log;
        log.start(args);
        QVERIFY(log.started());
        QCOMPARE(log.waitForExit(20000), 5);
        // 40 ports in 2 rounds make 80 rows, one for each port and round even though none opens.
        QCOMPARE(log.rows().size(), 80);
        QCOMPARE(RowsNoting(log.rows(), QStringLiteral("port lost: no such device")).size(), 80);
        // Each port counts as one outage lasting through both rounds, hence 40 and not 80.
        QVERIFY2(log.err().contains(QLatin1String("log: 2 rounds; 0 answered, 80 unanswered; "
                                                  "40 outages")),
                 qPrintable(log.err()));
    }

    void a_log_that_gets_no_reply_ends_with_exit_2() {
        SimProcess sim;
        START_SIM(sim, {"--drop", "100"});
        const CtlRun run = RunCtl({"log", "--port", sim.link(), "--count", "2", "--interval", "0",
                                   "--timeout", "50", "--retries", "0"});
        // The port opens here and just the replies are missing, so the code is 2 rather than the 5
        // for ports that never open, and the summary counts no outage.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(
            run.err.contains(QLatin1String("log: 2 rounds; 0 answered, 2 unanswered; 0 outages")),
            qPrintable(run.describe()));
    }

    void a_log_reads_every_station_of_a_bus_and_a_silent_one_costs_only_its_note() {
        SimProcess sim;
        START_SIM(sim, {"--stations", "1-8", "--drop-station", "3"});
        const CtlRun run = RunCtl({"log", "--port", sim.link(), "--stations", "1-8", "--count", "2",
                                   "--interval", "0", "--timeout", "100", "--retries", "0"});
        // One station that never replies does not make the run fail as long as others answer.
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 16);
        for (int i = 0; i < rows.size(); ++i) {
            // Rows follow station order within a round: row 10 is 10 % 8 + 1 = 3, the silent
            // station in the second round.
            const int station = i % 8 + 1;
            const QString expected =
                station == 3 ? QStringLiteral("^\\S+ %1 %2( ch\\d=-){8} \\(no reply\\)$")
                             : QStringLiteral("^\\S+ %1 %2( ch\\d=2\\d\\.\\d){8}$");
            // The path is escaped because a dot in it would otherwise match any character.
            QVERIFY2(QRegularExpression(
                         expected.arg(QRegularExpression::escape(sim.link())).arg(station))
                         .match(rows.at(i))
                         .hasMatch(),
                     qPrintable(rows.at(i)));
        }
        // Two rounds of seven replies and one time-out of 100 ms each.
        QVERIFY2(run.ms < 2000, qPrintable(QString::number(run.ms)));
        QVERIFY2(run.err.contains(QLatin1String("log: 2 rounds; 14 answered, 2 unanswered")),
                 qPrintable(run.err));
    }

    void port_file_lines_carry_their_own_line_settings_and_stations() {
        SimProcess sim;
        START_SIM(sim);
        // The restart has to come last: all three runs use the tool's default line settings, and
        // the module answers at the new ones after it has restarted.
        for (const QStringList& set :
             {QStringList{"set", "baud", "19200"}, QStringList{"set", "parity", "even"},
              QStringList{"restart"}}) {
            const CtlRun run = RunCtl(set + QStringList{"--port", sim.link()});
            QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        }
        QTest::qWait(1500);  // the module restarts
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ports")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("# the module's line\n%1 19200 8E1 stations=1,2\n")
                       .arg(sim.link())
                       .toUtf8());
        file.close();
        // No line settings are given on the command line, so a reply shows that 19200 8E1 was
        // taken from the file. Station 2 does not exist; its "(no reply)" row shows that the
        // station list was read as well.
        const CtlRun run = RunCtl({"log", "--port-file", file.fileName(), "--count", "1",
                                   "--timeout", "100", "--retries", "0"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral(" 1( ch\\d=2\\d\\.\\d){8}$"))
                     .match(rows.at(0))
                     .hasMatch(),
                 qPrintable(rows.at(0)));
        QVERIFY2(rows.at(1).endsWith(QLatin1String("(no reply)")), qPrintable(rows.at(1)));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("%1 19200 8X1\n").arg(sim.link()).toUtf8());
        file.close();
        const CtlRun bad = RunCtl({"log", "--port-file", file.fileName(), "--count", "1"});
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.err.contains(QLatin1String("line 1: '19200 8X1' is not line settings")),
                 qPrintable(bad.err));
    }

    void a_module_answering_twice_in_pieces_keeps_every_round_in_step() {
        SimProcess sim;
        START_SIM(sim, {"--twice", "--split", "2"});
        // An interval of 0 leaves no pause between rounds, so a leftover second answer would run
        // into the next request. Over 200 rounds, a single slip would show.
        const CtlRun run =
            RunCtl({"log", "--port", sim.link(), "--count", "200", "--interval", "0"}, 60000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 200);
        // Notes are printed in parentheses, as in "(no reply)", so a row without one had a clean
        // reading.
        for (const QString& row : rows) QVERIFY2(!row.contains(QLatin1Char('(')), qPrintable(row));
    }

    void a_port_that_does_not_open_says_why_in_the_same_words_for_every_command_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("get") << QStringList{"get", "id"};
        QTest::newRow("dump") << QStringList{"dump"};
        // Held to one baud rate and one parity, so that scan does not go through all its
        // combinations on each port.
        QTest::newRow("scan") << QStringList{"scan", "--bauds", "9600", "--parities", "none"};
        QTest::newRow("log") << QStringList{"log", "--count", "1"};
    }
    void a_port_that_does_not_open_says_why_in_the_same_words_for_every_command() {
        QFETCH(QStringList, command);
        SimProcess sim;
        START_SIM(sim);
        // Held by another program: busy, and by whom.
        LogProcess holder;
        holder.start({"--port", sim.link(), "--interval", "0.2"});
        QVERIFY(holder.started());
        // Without this wait the second run could reach the port before the holder has opened it.
        QTRY_VERIFY_WITH_TIMEOUT(!holder.rows().isEmpty(), 10000);
        const CtlRun busy = RunCtl(command + QStringList{"--port", sim.link()});
        // The text stops at "(pid " because the number differs from run to run.
        QVERIFY2(Says(busy, sim.link(), QStringLiteral("busy: held by tq7420ctl (pid ")),
                 qPrintable(busy.describe()));
        QCOMPARE(holder.interrupt(), 0);
        // No such device.
        const QString absent = sim.path(QStringLiteral("absent"));
        const CtlRun none = RunCtl(command + QStringList{"--port", absent});
        QVERIFY2(Says(none, absent, QStringLiteral("no such device")), qPrintable(none.describe()));
        // The words are the same for all commands but the exit code is not: scan reports 2 where
        // the others report 5.
        QCOMPARE(none.exitCode, command.first() == QLatin1String("scan") ? 2 : 5);
        // A device server that refuses.
        const QString refused =
            QStringLiteral("tcp://127.0.0.1:%1").arg(Ser2NetProcess::freePort());
        const CtlRun server = RunCtl(command + QStringList{"--port", refused});
        QVERIFY2(Says(server, refused, QStringLiteral("connection refused")),
                 qPrintable(server.describe()));
    }

    void a_relative_path_is_taken_as_a_path() {
        SimProcess sim;
        START_SIM(sim);
        tq::test::ChildProcess::Launch there;
        // The tool is started in the link's own folder and given the bare file name, so the name
        // has no slash to mark it as a path.
        there.workingDirectory = QFileInfo(sim.link()).absolutePath();
        const CtlRun run = tq::test::RunProgram(
            QStringLiteral(TQ7420CTL_PATH),
            {"get", "station", "--port", QFileInfo(sim.link()).fileName()}, 10000, there);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("station = 1\n"));
    }

    void a_port_map_value_that_does_not_read_is_warned_about_once_naming_the_entry() {
        // 99999 is above the highest TCP port, 65535, so the COM5 entry cannot be read, while the
        // COM6 entry beside it draws no complaint.
        tq::test::ChildProcess::Launch mapped;
        mapped.environment.insert(QStringLiteral("TQ7420_PORTS"),
                                  QStringLiteral("COM5=tcp://127.0.0.1:99999;COM6=/dev/null"));
        const CtlRun run = tq::test::RunProgram(QStringLiteral(TQ7420CTL_PATH),
                                                {"get", "id", "--port", "COM5"}, 10000, mapped);
        QCOMPARE(run.exitCode, 1);
        const QString& err = run.err;
        // Counted over all of stderr, so neither a second warning nor the final error may repeat
        // the entry.
        QCOMPARE(err.count(QLatin1String("COM5=tcp://127.0.0.1:99999")), 1);
        QVERIFY2(err.contains(QLatin1String("tq7420ctl: warning: TQ7420_PORTS: "
                                            "COM5=tcp://127.0.0.1:99999 is left out: ")),
                 qPrintable(err));
        // The entry is dropped rather than half used, so looking up COM5 then fails by name.
        QVERIFY2(err.contains(QLatin1String("COM5 is not in the port map")), qPrintable(err));
    }
};

// Runs the slots under a QCoreApplication, which needs no display. The moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(CtlLongRunsE2eTest)
#include "tst_ctl_longruns_e2e.moc"
