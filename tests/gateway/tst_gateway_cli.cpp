// The built tq7420-gateway as a process: its command line, --check-config,
// and a run over a simulated module in real time with what systemd hears
// (a notification socket of the test's own), the metrics, a reload and a stop.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/appinfo.h"
#include "support/loopback.h"
#include "support/programrun.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::FreeTcpPort;
using tq::test::HttpReply;
using tq::test::SimProcess;

namespace {

using Run = tq::test::ProgramRun;

// Runs the program to its end and hands back its exit code and both output streams. The long run
// further down uses ChildProcess instead, because it has to signal the program while it lives.
Run RunGateway(const QStringList& args) {
    return tq::test::RunProgram(QStringLiteral(TQ7420_GATEWAY_PATH), args, 20000);
}

// Truncate replaces an earlier text under the same name, which the reload test relies on: the
// program finds the new text at the path it was started with. The file closes as the function
// returns, so a program started afterwards reads it whole.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
    return path;
}

QString Config(const QString& port, quint16 metricsPort) {
    return QStringLiteral(
               "id = \"cabinet-1\"\ninterval = \"500ms\"\n[metrics]\nlisten = \"127.0.0.1:%2\"\n"
               "[[line]]\nname = \"bus1\"\nport = \"%1\"\nbaud = 9600\nparity = \"none\"\n"
               "stop_bits = 1\n[[line.module]]\nstation = 1\nname = \"boiler-1\"\n")
        .arg(port)
        .arg(metricsPort);
}

// systemd's side of sd_notify: a datagram socket whose path goes to the
// program as NOTIFY_SOCKET.
class NotifySocket {
public:
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Must succeed before the program is launched, as a datagram sent to a path that nobody has
    // bound is lost. Called once per object, since a second call would overwrite the descriptor.
    bool open(const QString& path) {
        // Non-blocking, so that received() can empty the queue and return; close-on-exec, so that
        // the launched program does not inherit the test's end.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        // The >= keeps one byte for the closing NUL, which the zeroed address already holds. With
        // the 108 bytes Linux gives sun_path, a path of 107 bytes still fits and one of 108 is
        // refused.
        if (fd_ < 0 || size_t(name.size()) >= sizeof address.sun_path) return false;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Every notification so far, in order.
    const QByteArrayList& received() {
        char buffer[4096];
        // One datagram becomes one element of the list. The loop ends when recv finds the queue
        // empty and returns -1. The returned reference is to the growing member, so a later call
        // changes what an earlier caller sees.
        ssize_t n;
        while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) all_ << QByteArray(buffer, n);
        return all_;
    }
    // Waits for a notification holding `line` after the first `from`.
    bool waitFor(const QByteArray& line, qsizetype from = 0, int ms = 10000) {
        // The do-while looks at least once, even with a time of 0. `from` is an index into all
        // messages since the start: with 7 received before a signal, from = 7 leaves out indexes 0
        // to 6.
        QDeadlineTimer deadline(ms);
        do {
            const QByteArrayList& all = received();
            for (qsizetype i = from; i < all.size(); ++i)
                if (all[i].split('\n').contains(line)) return true;
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return false;
    }
    // Counts messages, not lines: contains() gives 0 or 1 for each message, and the line must
    // match whole, so "READY=1" is not found in "READY=10".
    qsizetype count(const QByteArray& line) {
        qsizetype n = 0;
        for (const QByteArray& message : received()) n += message.split('\n').contains(line);
        return n;
    }
    // Goes through received(), so a failure report also shows what arrived after the last look.
    QString describe() { return QString::fromUtf8(received().join(" | ")); }

private:
    int fd_ = -1;
    QByteArrayList all_;
};

HttpReply Get(quint16 port, const QString& path) {
    return tq::test::HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)),
                             2000);
}

// Waits until the metrics page matches `pattern`.
bool PageShows(quint16 port, const QString& pattern, int ms = 10000) {
    // With the multiline option ^ and $ match at each line of the page, so a pattern can pin down
    // one series and its whole value.
    const QRegularExpression series(pattern, QRegularExpression::MultilineOption);
    QDeadlineTimer deadline(ms);
    do {
        // The page is fetched anew on each turn, because the values change as the gateway polls
        // and reloads.
        if (series.match(QString::fromUtf8(Get(port, QStringLiteral("/metrics")).body)).hasMatch())
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return false;
}

}  // namespace

// A slot ending in _data fills the rows that the slot of the same name without the ending reads
// through QFETCH, once per row. The class has no members, so no test leaves anything in it for the
// next.
class GatewayCommandLine : public QObject {
    Q_OBJECT

private slots:
    void help_and_version_answer_and_exit_0_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << "--help"
                                << "Usage: tq7420-gateway [--config FILE] [--trace]";
        QTest::newRow("-h") << "-h"
                            << "Exit codes:";
        QTest::newRow("the help names the signals") << "--help"
                                                    << "SIGHUP";
        // Built from the same function the program's version comes from in the sources, so a new
        // version needs no edit here.
        QTest::newRow("--version") << "--version"
                                   << "tq7420-gateway " + tq::ProgramVersion();
    }
    void help_and_version_answer_and_exit_0() {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        const Run run = RunGateway({option});
        // Help and version are answers, not complaints: they belong on standard output, and
        // standard error has to stay empty.
        QVERIFY2(run.exitCode == 0 && run.out.contains(printed) && run.err.isEmpty(),
                 qPrintable(run.describe()));
    }

    void bad_usage_exits_1_and_says_why_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << "unknown option '--bogus'";
        QTest::newRow("a stray argument") << QStringList{"gateway.toml"} << "unexpected argument";
        QTest::newRow("--config without its file") << QStringList{"--config"} << "needs a FILE";
        QTest::newRow("a value to a flag") << QStringList{"--trace=yes"} << "takes no value";
    }
    void bad_usage_exits_1_and_says_why() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        const Run run = RunGateway(args);
        // The reverse of the help test: the reason and the pointer to --help go to standard error,
        // and standard output stays empty for a script that reads it.
        QVERIFY2(run.exitCode == 1 && run.err.contains(said) &&
                     run.err.contains(QStringLiteral("--help")) && run.out.isEmpty(),
                 qPrintable(run.describe()));
    }

    void check_config_of_a_good_file_says_valid_and_exits_0() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("gateway.toml"),
                                       Config(QStringLiteral("/dev/ttyUSB0"), 9742) +
                                           QStringLiteral("[[line.module]]\nstation = 250\n"
                                                          "name = \"boiler-2\"\n"));
        const Run run = RunGateway({QStringLiteral("--check-config"), path});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // One module comes from Config, the second from the appended table. The comparison is
        // exact, so the wording, the singular "line" and the newline all count.
        QCOMPARE(run.out, path + QStringLiteral(": valid (1 line, 2 modules)\n"));
        // The station above 247 is a warning at its place, not a refusal.
        QVERIFY2(QRegularExpression(QRegularExpression::escape(path) +
                                    QStringLiteral(":1[45]:\\d+: warning: "))
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.describe()));
    }

    void check_config_of_a_bad_file_names_each_place_and_exits_1_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");  // the line number, as a pattern
        const QString good = Config(QStringLiteral("/dev/ttyUSB0"), 9742);
        QTest::newRow("an unknown key") << "idd = \"x\"\n" + good << "1";
        QTest::newRow("the same station twice")
            << good + "[[line.module]]\nstation = 1\nname = \"again\"\n"
            << "1[45]";
        QTest::newRow("a broken TOML line") << good + "name = = 3\n"
                                            << "14";
    }
    void check_config_of_a_bad_file_names_each_place_and_exits_1() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("gateway.toml"), text);
        const Run run = RunGateway({QStringLiteral("--check-config"), path});
        QVERIFY2(run.exitCode == 1 && run.out.isEmpty(), qPrintable(run.describe()));
        // A message must start its line with path, line and column, then some text. The path is
        // escaped because the dot in "gateway.toml" would otherwise match any character.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(path) +
                                        QStringLiteral(":%1:\\d+: \\S").arg(line),
                                    QRegularExpression::MultilineOption)
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.describe()));
    }

    void check_config_reads_the_mqtt_files_as_the_run_does_data() {
        QTest::addColumn<QString>("keys");  // of [mqtt], %1 the test's folder
        QTest::addColumn<int>("mode");      // of the password file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("a password file others may read")
            << "username = \"gw\"\npassword_file = \"%1/pw\"\n"
            << 0644 << 1 << "%1/pw may be read by its group or others: refused (chmod 600 it)";
        QTest::newRow("a password file only the service reads")
            << "username = \"gw\"\npassword_file = \"%1/pw\"\n"
            << 0600 << 0 << "";
        QTest::newRow("a CA file that is not there")
            << "ca_file = \"%1/ca.pem\"\n"
            << 0600 << 1 << "the CA file %1/ca.pem: No such file";
        // The name is bare, not a path. Outside the service there is no credentials directory to
        // look in, so the check is expected to warn and still exit 0.
        QTest::newRow("a credential of the service")
            << "username = \"gw\"\npassword_file = \"mqtt-password\"\n"
            << 0600 << 0
            << "warning: password_file \"mqtt-password\" is a credential of the service";
    }
    void check_config_reads_the_mqtt_files_as_the_run_does() {
        QFETCH(QString, keys);
        QFETCH(int, mode);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString password = WriteFile(dir, QStringLiteral("pw"), QStringLiteral("secret\n"));
        // The mode is set explicitly because the umask would otherwise decide who may read the new
        // file, and the 0644 and 0600 rows would not differ reliably.
        QCOMPARE(::chmod(QFile::encodeName(password).constData(), mode_t(mode)), 0);
        // Rows that say nothing of a CA file get the password file in that place, merely as a path
        // that exists, so that a missing CA file cannot decide their result. The row with its own
        // ca_file must not get a second one, as TOML forbids a repeated key.
        const QString path = WriteFile(
            dir, QStringLiteral("gateway.toml"),
            Config(QStringLiteral("/dev/ttyUSB0"), 9742) +
                QStringLiteral("[mqtt]\nurl = \"mqtts://127.0.0.1:8883\"\n") +
                (keys.contains("ca_file") ? QString()
                                          : QStringLiteral("ca_file = \"%1\"\n").arg(password)) +
                keys.arg(dir.path()));
        // A value from the environment the tests run in could give the credential row a directory
        // to look in and change its outcome.
        qunsetenv("CREDENTIALS_DIRECTORY");
        const Run run = RunGateway({QStringLiteral("--check-config"), path});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.describe()));
        QCOMPARE(run.out.isEmpty(), exitCode != 0);
        // An empty `said` asks for silence on standard error. It needs its own branch, since
        // contains() of an empty string is true for any output.
        if (said.isEmpty())
            QVERIFY2(run.err.isEmpty(), qPrintable(run.describe()));
        else
            QVERIFY2(run.err.contains(path + QStringLiteral(": ")) &&
                         run.err.contains(said.arg(dir.path())),
                     qPrintable(run.describe()));
    }

    void a_missing_configuration_is_invalid() {
        QTemporaryDir dir;
        const Run run =
            RunGateway({QStringLiteral("--check-config"), dir.filePath(QStringLiteral("none"))});
        QVERIFY2(run.exitCode == 1 && run.err.contains(QStringLiteral("none")),
                 qPrintable(run.describe()));
    }

    void an_invalid_configuration_starts_nothing_and_exits_1() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("gateway.toml"),
                                       "idd = 1\n" + Config(QStringLiteral("/dev/null"), 0));
        const Run run = RunGateway({QStringLiteral("--config"), path});
        QVERIFY2(run.exitCode == 1, qPrintable(run.describe()));
        QVERIFY2(run.err.startsWith(QStringLiteral("<3>") + path + QStringLiteral(":1:")),
                 qPrintable(run.describe()));
    }

    // `taken` keeps listening for the whole test, so the gateway cannot bind that port. The code
    // is 2, apart from the 1 of a bad configuration.
    void a_metrics_address_in_use_exits_2() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir, QStringLiteral("gateway.toml"),
                      Config(dir.filePath(QStringLiteral("no-such-port")), taken.serverPort()));
        const Run run = RunGateway({QStringLiteral("--config"), path});
        QVERIFY2(run.exitCode == 2 && run.err.contains(QStringLiteral("<3>cannot listen")),
                 qPrintable(run.describe()));
    }

    void a_run_serves_metrics_reloads_and_stops_as_systemd_expects() {
        SimProcess sim;
        START_SIM(sim);
        QTemporaryDir dir;
        NotifySocket notify;
        QVERIFY(notify.open(dir.filePath(QStringLiteral("notify"))));
        // The number has to be known before the start, as it goes into the file and into every
        // request; a listen port of 0 would leave the test unable to find the page.
        const quint16 port = FreeTcpPort();
        QVERIFY(port != 0);
        const QString good = Config(sim.link(), port);
        const QString path = WriteFile(dir, QStringLiteral("gateway.toml"), good);

        tq::test::ChildProcess gateway(5000);
        tq::test::ChildProcess::Launch how;
        how.environment.insert(QStringLiteral("NOTIFY_SOCKET"),
                               dir.filePath(QStringLiteral("notify")));
        // 400000 microseconds are 0.4 s, so feeding at half of that means one message every 200
        // ms. Three of them take about 0.6 s, well inside the 3 s allowed below.
        how.environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
        // In systemd's protocol this variable names the process the watchdog is meant for; an
        // inherited one would name another process and could switch the feeding off.
        how.environment.remove(QStringLiteral("WATCHDOG_PID"));
        QString why;
        QVERIFY2(gateway.launch(QStringLiteral(TQ7420_GATEWAY_PATH),
                                {QStringLiteral("--config"), path}, &why, how),
                 qPrintable(why));
        const auto log = [&] { return gateway.err(); };

        // Ready once the metrics listen: the page answers at once.
        QVERIFY2(notify.waitFor("READY=1"), qPrintable(notify.describe() + log()));
        QCOMPARE(Get(port, QStringLiteral("/metrics")).status, 200);
        // Ready does not wait for a module to answer, so this polls the page until a round has
        // reached the simulator.
        QVERIFY2(PageShows(port, QStringLiteral("^tq7420_up\\{[^}]*module=\"boiler-1\"[^}]*\\} 1")),
                 qPrintable(log()));
        const HttpReply health = Get(port, QStringLiteral("/healthz"));
        QVERIFY2(health.status == 200, health.body.constData());
        QVERIFY2(notify.waitFor("STATUS=1 of 1 line up"), qPrintable(notify.describe()));
        // The watchdog is fed at half its interval while the loop turns.
        QDeadlineTimer fed(3000);
        while (notify.count("WATCHDOG=1") < 3 && !fed.hasExpired()) QTest::qWait(50);
        QVERIFY2(notify.count("WATCHDOG=1") >= 3, qPrintable(notify.describe()));
        // Every line of the log carries a priority.
        for (const QString& line : log().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression(QStringLiteral("^<[3467]>")).match(line).hasMatch(),
                     qPrintable(line));

        // A broken file: the running configuration stays, the log says where.
        WriteFile(dir, QStringLiteral("gateway.toml"), QStringLiteral("idd = 1\n") + good);
        // Taken before the signal, so that the waits see only what follows it. The start already
        // sent a READY=1 that would otherwise pass for the end of the reload.
        qsizetype from = notify.received().size();
        QVERIFY(gateway.signal(SIGHUP));
        QVERIFY2(notify.waitFor("RELOADING=1", from), qPrintable(notify.describe()));
        // READY=1 has to come after RELOADING=1. Either the newest message holds it already, or
        // the search goes on behind index `from`: with from = 7 it starts at 8.
        QVERIFY2(
            notify.received().last().contains("READY=1") || notify.waitFor("READY=1", from + 1),
            qPrintable(notify.describe()));
        // The labels are optional in the pattern, and the $ makes 0 the whole value.
        QVERIFY2(PageShows(port, QStringLiteral(
                                     "^tq7420_config_last_reload_successful(\\{[^}]*\\})? 0$")),
                 qPrintable(log()));
        QVERIFY2(log().contains(QStringLiteral("<3>") + path + QStringLiteral(":1:")),
                 qPrintable(log()));
        QVERIFY(PageShows(port, QStringLiteral("^tq7420_up\\{[^}]*module=\"boiler-1\"[^}]*\\} 1")));
        // systemd pairs a reload with its request by this timestamp, so it must be in the same
        // datagram as RELOADING=1, not in a later one.
        for (const QByteArray& message : notify.received())
            if (message.startsWith("RELOADING=1"))
                QVERIFY2(message.contains("\nMONOTONIC_USEC="), message.constData());

        // Fixed again.
        WriteFile(dir, QStringLiteral("gateway.toml"), good);
        // Counted anew, or the RELOADING=1 of the failed reload would satisfy the next wait.
        from = notify.received().size();
        QVERIFY(gateway.signal(SIGHUP));
        QVERIFY2(notify.waitFor("RELOADING=1", from), qPrintable(notify.describe()));
        QVERIFY2(PageShows(port, QStringLiteral(
                                     "^tq7420_config_last_reload_successful(\\{[^}]*\\})? 1$")),
                 qPrintable(log()));

        // A stop at a clean point, promptly.
        QElapsedTimer stopping;
        // Started before the signal, so the whole stop is measured. The 5000 ms below bound the
        // wait for a program that hangs; the limit a stop must keep is 3000 ms.
        stopping.start();
        QVERIFY(gateway.signal(SIGTERM));
        QVERIFY2(gateway.waitForExit(5000) == 0, qPrintable(log()));
        QVERIFY2(stopping.elapsed() < 3000, qPrintable(QString::number(stopping.elapsed())));
        // The process has gone by now, but its datagrams stay queued in the test's socket, so the
        // count is final.
        QVERIFY2(notify.count("STOPPING=1") == 1, qPrintable(notify.describe()));
    }
};

// Needs no display, yet has the event loop that qWait turns. The .moc is included because the
// class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(GatewayCommandLine)
#include "tst_gateway_cli.moc"
