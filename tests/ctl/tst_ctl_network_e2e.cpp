// tq7420ctl through network ports, in real time: the simulator serving its
// module on a free TCP port of its own (--listen), and ser2net in front of
// the simulator's pseudo-terminal in raw and in RFC 2217 mode. The simulator
// answers only at its own line settings, so a reply at other settings than
// ser2net's proves that the tool's choice reached the line.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTime>
#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

#include "ctlrig.h"
#include "sim/modulesettings.h"
#include "sim/statefile.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::ctl::test::CtlRun;
using tq::ctl::test::RunCtl;
using tq::test::Ser2NetProcess;
using tq::test::SimProcess;

namespace {

constexpr int kBaudCode19200 = 6;  // the module's code for 19200 baud
constexpr int kStopBitsTwo = 2;

// A module behind ser2net at 9600 8N1 on both of its ports; the module's
// memory preset to `baudCode` and `stopBitsCode`.
struct DeviceServerRig {
    SimProcess sim;
    Ser2NetProcess server;

    bool start(int baudCode, int stopBitsCode, QString* why) {
        tq::sim::ModuleSettings settings =
            tq::sim::ModuleSettings::Defaults(tq::sim::ModuleModel::R);
        settings.serial.baudCode = baudCode;
        settings.serial.stopBitsCode = stopBitsCode;
        const QString state = sim.path(QStringLiteral("state.json"));
        return tq::sim::StateFile(state).save(settings, 0x1234, why) &&
               sim.start({QStringLiteral("--state"), state}, why) &&
               server.start(sim.link(), QStringLiteral("9600n81"), QStringLiteral("9600n81"), why);
    }
};

// When each line of a simulator's log happened, for the lines holding `what`.
QList<QTime> TimesOf(const SimProcess& sim, const QString& what) {
    QList<QTime> times;
    for (const QString& line : sim.log().split(QLatin1Char('\n')))
        if (line.contains(what))
            times << QTime::fromString(line.section(QLatin1Char(' '), 0, 0),
                                       QStringLiteral("HH:mm:ss.zzz"));
    return times;
}

// Several simulators each behind a --listen port, each reply held back
// `delayMs` so that a line's transaction takes that long.
struct ListenLines {
    std::vector<std::unique_ptr<SimProcess>> sims;

    bool start(int lines, int delayMs, QString* why) {
        for (int i = 0; i < lines; ++i) {
            sims.push_back(std::make_unique<SimProcess>());
            if (!sims.back()->start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--delay"), QString::number(delayMs),
                                     QStringLiteral("--id"), QString::number(100 + i)},
                                    why))
                return false;
        }
        return true;
    }
    QStringList portArguments() const {
        QStringList args;
        for (const auto& sim : sims) args << QStringLiteral("--port") << sim->lineAddress();
        return args;
    }
    // True when every line heard its first request before any line answered
    // its own: the requests went out side by side, not one after the other.
    bool firstRequestsInterleave(QString* why) const {
        QTime lastHeard;
        QTime firstAnswer;
        for (const auto& sim : sims) {
            const QList<QTime> heard = TimesOf(*sim, QStringLiteral(" RX "));
            const QList<QTime> answered = TimesOf(*sim, QStringLiteral(" TX "));
            if (heard.isEmpty() || answered.isEmpty()) {
                *why = QStringLiteral("a line was never asked:\n") + sim->log();
                return false;
            }
            if (!lastHeard.isValid() || heard.first() > lastHeard) lastHeard = heard.first();
            if (!firstAnswer.isValid() || answered.first() < firstAnswer)
                firstAnswer = answered.first();
        }
        *why = QStringLiteral("last first request %1, first answer %2")
                   .arg(lastHeard.toString(QStringLiteral("HH:mm:ss.zzz")),
                        firstAnswer.toString(QStringLiteral("HH:mm:ss.zzz")));
        return lastHeard < firstAnswer;
    }
};

// A device server on a free port of 127.0.0.1 that misbehaves, on a thread
// of its own (the test waits for the tool meanwhile): it closes each
// connection at once, or never answers anything.
class BadServer {
public:
    explicit BadServer(bool closes) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        if (closes)
            thread_ = std::thread([this] {
                for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) ::close(client);
            });
    }
    ~BadServer() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    QString url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

}  // namespace

class CtlNetworkE2eTest : public QObject {
    Q_OBJECT

private slots:
    void get_and_set_read_back_through_a_network_port_data() {
        QTest::addColumn<QString>("through");
        QTest::newRow("raw TCP to the simulator's --listen port") << "listen";
        QTest::newRow("raw TCP through ser2net") << "tcp";
        QTest::newRow("RFC 2217 through ser2net") << "rfc2217";
    }
    void get_and_set_read_back_through_a_network_port() {
        QFETCH(QString, through);
        SimProcess listening;
        DeviceServerRig rig;
        QString url;
        if (through == QLatin1String("listen")) {
            QString why;
            QVERIFY2(listening.start({"--listen", "127.0.0.1:0", "--id", "4660"}, &why),
                     qPrintable(why));
            url = listening.lineAddress();
            QVERIFY(url.startsWith(QLatin1String("tcp://127.0.0.1:")));
        } else {
            START_OR_SKIP_IF(Ser2NetProcess::program().isEmpty(), rig, 5, 0);
            url = through == QLatin1String("tcp") ? rig.server.rawUrl() : rig.server.rfc2217Url();
        }
        const auto log = [&] { return listening.log() + rig.sim.log() + rig.server.log(); };
        const CtlRun id = RunCtl({"get", "id", "--port", url});
        QVERIFY2(id.exitCode == 0, qPrintable(id.describe() + log()));
        QCOMPARE(id.out, QStringLiteral("id = 4660\n"));
        // -0.1 is the word FF FF: it crosses Telnet doubled and comes back whole.
        const CtlRun set =
            RunCtl({"set", "relay2.upper", "31.5", "offset4", "-0.1", "--port", url});
        QVERIFY2(set.exitCode == 0, qPrintable(set.describe() + log()));
        const CtlRun back = RunCtl({"get", "relay2.upper", "offset4", "--port", url});
        QVERIFY2(back.exitCode == 0, qPrintable(back.describe() + log()));
        QCOMPARE(back.out, QStringLiteral("relay2.upper = 31.5\noffset4 = -0.1\n"));
    }

    void a_device_server_that_fails_the_line_settings_is_named_for_what_it_did_data() {
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("message");
        QTest::newRow("it closes the connection") << true << "closed the connection";
        QTest::newRow("it never answers")
            << false << "did not answer the RFC 2217 COM-PORT-OPTION within 1000 ms";
    }
    void a_device_server_that_fails_the_line_settings_is_named_for_what_it_did() {
        QFETCH(bool, closes);
        QFETCH(QString, message);
        BadServer server(closes);
        const CtlRun run = RunCtl({"get", "id", "--port", server.url()});
        QVERIFY2(run.exitCode == 5, qPrintable(run.describe()));
        QVERIFY2(run.err.contains(message), qPrintable(run.describe()));
        QVERIFY2(!run.err.contains("refuses 9600 8N1"), qPrintable(run.describe()));
    }

    void the_pcs_baud_rate_and_stop_bits_reach_the_line_through_rfc2217() {
        DeviceServerRig rig;
        START_OR_SKIP_IF(Ser2NetProcess::program().isEmpty(), rig, kBaudCode19200, kStopBitsTwo);
        const auto log = [&] { return rig.sim.log() + rig.server.log(); };
        // Just after a client has gone, ser2net may still hold the device and
        // close the next connection at once (a port error, exit 5): such a
        // run is asked again until the device is free.
        const auto run = [](const QStringList& args) {
            CtlRun result;
            for (int attempt = 0; attempt < 20; ++attempt) {
                result = RunCtl(args);
                if (result.exitCode != 5) break;
                QTest::qWait(100);
            }
            return result;
        };
        // At ser2net's own 9600 8N1 the module does not hear its line settings.
        const CtlRun before = run({"get", "id", "--port", rig.server.rfc2217Url()});
        QVERIFY2(before.exitCode == 2, qPrintable(before.describe() + log()));
        const CtlRun after =
            run({"get", "id", "--port", rig.server.rfc2217Url(), "--baud", "19200", "--stop", "2"});
        QVERIFY2(after.exitCode == 0, qPrintable(after.describe() + log()));
        QCOMPARE(after.out, QStringLiteral("id = 4660\n"));
        // Raw TCP cannot set the line: ser2net keeps its own settings.
        const CtlRun raw =
            run({"get", "id", "--port", rig.server.rawUrl(), "--baud", "19200", "--stop", "2"});
        QVERIFY2(raw.exitCode == 2, qPrintable(raw.describe() + log()));
    }

    void log_asks_every_line_of_a_round_at_once() {
        ListenLines lines;
        QString why;
        QVERIFY2(lines.start(4, 300, &why), qPrintable(why));
        const CtlRun run =
            RunCtl(QStringList{"log", "--count", "2", "--interval", "0", "--channels", "1"} +
                   lines.portArguments());
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 8);
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(QRegularExpression(
                         QStringLiteral("^\\S+ %1 1 ch1=2\\d\\.\\d$")
                             .arg(QRegularExpression::escape(lines.sims.at(i % 4)->lineAddress())))
                         .match(rows.at(i))
                         .hasMatch(),
                     qPrintable(rows.at(i)));
        QVERIFY2(lines.firstRequestsInterleave(&why), qPrintable(why));
        // A round takes about one line's time, not four (asserted loosely).
        QVERIFY2(run.ms < 2 * 4 * 300, qPrintable(QString::number(run.ms)));
    }

    void scan_probes_every_line_at_once() {
        ListenLines lines;
        QString why;
        // Within the scan's short reply wait, still long beside the time a request takes to go.
        QVERIFY2(lines.start(3, 150, &why), qPrintable(why));
        const CtlRun run = RunCtl(QStringList{"scan", "--bauds", "9600", "--parities", "none"} +
                                  lines.portArguments());
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(run.out.contains(QStringLiteral("%1  9600 8N1  station 1  id %2\n")
                                          .arg(lines.sims.at(i)->lineAddress())
                                          .arg(100 + i)),
                     qPrintable(run.out));
        QVERIFY2(lines.firstRequestsInterleave(&why), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(CtlNetworkE2eTest)
#include "tst_ctl_network_e2e.moc"
