// The service object on virtual time: what systemd hears and when, a reload
// that is refused and one that is taken, the watchdog and a stop. The lines'
// ports are fake ones that are there but hold no module.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "gateway/gatewayservice.h"
#include "gateway/servicelog.h"
#include "gateway/statuspage.h"
#include "gateway/systemdnotifier.h"
#include "support/fakeseriallibrary.h"
#include "support/loopback.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq::gateway;
using tq::test::FakeSerialLibrary;
using tq::test::FreeTcpPort;
using tq::test::HttpGet;
using tq::test::HttpReply;
using tq::test::VirtualClock;

namespace {

// Stands in for systemd: every state is kept whole and in order of arrival, so a test can check
// what was sent and also its place among the rest.
class RecordingNotifier final : public ServiceNotifier {
public:
    void notify(const QByteArray& state) override { sent << state; }
    quint64 watchdogUsec() const override { return watchdog; }
    // Fixed, so that the two-line reload state can be compared byte for byte.
    quint64 monotonicUsec() const override { return 42; }
    // Matches whole states only: a state of two lines is not counted under its first line.
    qsizetype count(const QByteArray& state) const { return sent.count(state); }

    QByteArrayList sent;
    // Stays 0 unless a test sets it before start(); with 0 no WATCHDOG=1 is expected.
    quint64 watchdog = 0;
};

// A port of 127.0.0.1 that was free a moment ago.
QString Config(const QStringList& lines, quint16 metricsPort = FreeTcpPort()) {
    QString text = QStringLiteral(
                       "id = \"cabinet-1\"\ninterval = \"1s\"\n[metrics]\nlisten = "
                       "\"127.0.0.1:%1\"\n")
                       .arg(metricsPort);
    // One arg() fills every %1 of the block: "bus1" gives the port /dev/tq-bus1 and the module
    // bus1-m1. Each name adds exactly one module.
    for (const QString& name : lines)
        text += QStringLiteral(
                    "[[line]]\nname = \"%1\"\nport = \"/dev/tq-%1\"\n"
                    "[[line.module]]\nstation = 1\nname = \"%1-m1\"\n")
                    .arg(name);
    return text;
}

// A service over fake ports, its configuration in a file of its own; a
// simulated module at station 1 on each port when asked for.
struct Rig {
    explicit Rig(bool withModules = false)
        : log([this](const QByteArray& line) { logged << line; }),
          service(
              clock,
              [this, withModules](const LineConfig&) {
                  auto library = std::make_unique<FakeSerialLibrary>(clock);
                  library->addPort(1);
                  if (withModules) {
                      // The library goes to the service while the rig keeps the modules. Each
                      // library made adds an entry, so back() belongs to the newest one.
                      modules.push_back(std::make_unique<tq::test::SimulatedModules>(clock));
                      modules.back()->attach(*library, 1);
                  }
                  return library;
              },
              notifier, log) {}
    void write(const QString& text) {
        QFile file(path());
        // A failure here leaves only write(); the calling test is marked failed but runs on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString path() const { return dir.filePath(QStringLiteral("gateway.toml")); }
    // Joined without a separator, as the logged lines bring their own newline; startsWith() on the
    // result therefore tests the first thing logged.
    QByteArray logText() const { return logged.join(); }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: the log's callback appends to logged, and the service is built from the clock, the
    // notifier and the log, so it comes last and goes first.
    QTemporaryDir dir;
    VirtualClock clock;
    std::vector<std::unique_ptr<tq::test::SimulatedModules>> modules;
    RecordingNotifier notifier;
    QByteArrayList logged;
    ServiceLog log;
    GatewayService service;
};

}  // namespace

// Qt Test runs each private slot as a test, and each builds its own Rig, so no file, clock or log
// carries over. Time is moved by hand with advance(), while the metrics, status page and Modbus
// TCP ports are real ones on the loopback address.
class GatewayServiceOnVirtualTime : public QObject {
    Q_OBJECT

private slots:
    void ready_is_sent_once_the_metrics_listen_and_the_lines_start() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1"), QStringLiteral("bus2")}));
        // No value means the service is running; a value is the exit code to leave with.
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        QVERIFY(rig.service.metricsPort() != 0);
        // value() gives an empty array when too little was sent, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(rig.notifier.sent.value(0), QByteArray("READY=1"));
        QVERIFY2(rig.notifier.sent.value(1).startsWith("STATUS="), rig.notifier.sent.join('|'));
        // <6> is the syslog prefix for information, <3> the one for an error.
        QVERIFY(rig.logText().contains("<6>tq7420-gateway "));
        QCOMPARE(rig.notifier.count("WATCHDOG=1"), 0);  // none asked for
    }

    void the_log_counts_lines_and_modules_in_the_singular_and_the_plural() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        QVERIFY2(rig.logText().contains("(cabinet-1): 1 line, 1 module; metrics at"),
                 rig.logText().constData());
        // The line counts as up although no module answers on this rig and the clock has not moved
        // yet.
        QCOMPARE(rig.notifier.sent.value(1), QByteArray("STATUS=1 of 1 line up"));
        rig.write(Config({QStringLiteral("bus1"), QStringLiteral("bus2")}));
        rig.service.reload();
        QVERIFY2(rig.logText().contains("reloaded: 2 lines, 2 modules"), rig.logText().constData());
    }

    void an_invalid_file_at_the_start_starts_nothing() {
        Rig rig;
        rig.write(QStringLiteral("idd = 1\n") + Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::optional<int>(ExitInvalid));
        QVERIFY(rig.notifier.sent.isEmpty());
        QVERIFY2(rig.logText().startsWith("<3>" + rig.path().toUtf8() + ":1:"), rig.logText());
    }

    void the_watchdog_is_fed_at_half_its_interval() {
        Rig rig;
        rig.notifier.watchdog = 2'000'000;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        // The first feed goes out during start(), before any time passes.
        QCOMPARE(rig.notifier.count("WATCHDOG=1"), 1);
        // Half of 2,000,000 µs is 1000 ms: nothing more at 999 ms, the second feed at 1000 ms.
        rig.clock.advance(999);
        QCOMPARE(rig.notifier.count("WATCHDOG=1"), 1);
        rig.clock.advance(1);
        QCOMPARE(rig.notifier.count("WATCHDOG=1"), 2);
        // From 1000 to 11000 ms ten more fall due, 2 + 10 = 12.
        rig.clock.advance(10000);
        QCOMPARE(rig.notifier.count("WATCHDOG=1"), 12);
    }

    void a_refused_reload_keeps_the_running_configuration_and_says_where() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        // A copy, so the later comparison is with the configuration as it was before the reload.
        const GatewayConfig running = rig.service.config();
        // Cleared so that places 0 and 1 below belong to the reload and not to the start.
        rig.notifier.sent.clear();

        rig.write(QStringLiteral("idd = 1\n") + Config({QStringLiteral("bus1")}));
        rig.service.reload();
        QCOMPARE(rig.notifier.sent.value(0), QByteArray("RELOADING=1\nMONOTONIC_USEC=42"));
        // READY=1 has to follow a refused reload too, since systemd waits for it after
        // RELOADING=1.
        QCOMPARE(rig.notifier.sent.value(1), QByteArray("READY=1"));
        QVERIFY(rig.service.config() == running);
        QVERIFY(!rig.service.facts().lastReloadOk);
        QVERIFY2(rig.logText().contains("<3>" + rig.path().toUtf8() + ":1:"), rig.logText());

        rig.write(Config({QStringLiteral("bus1"), QStringLiteral("bus2")}));
        // Reloads closer together than this gap are held back, so the second one needs the clock
        // moved first.
        rig.clock.advance(GatewayService::ReloadGapMs);
        rig.service.reload();
        QVERIFY(rig.service.facts().lastReloadOk);
        QCOMPARE(rig.service.config().lines.size(), 2);
        // One for the refused reload and one for the taken one; the start's own was cleared.
        QCOMPARE(rig.notifier.count("READY=1"), 2);
    }

    void a_reload_with_a_new_listen_address_moves_the_metrics() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        const quint16 first = rig.service.metricsPort();
        // Picked while the first port is still being listened on, so the two differ.
        const quint16 next = FreeTcpPort();
        rig.write(Config({QStringLiteral("bus1")}, next));
        rig.service.reload();
        QVERIFY2(rig.service.facts().lastReloadOk, rig.logText());
        QCOMPARE(rig.service.metricsPort(), next);
        QVERIFY(first != next);
    }

    void a_storm_of_reloads_is_one_a_second_and_an_unchanged_line_keeps_its_schedule() {
        const QByteArray temperatures = QByteArray::fromHex("010300280008c404");
        // Plays the same seven seconds with or without the storm and returns the readings and the
        // reloads counted.
        const auto heardIn = [&](bool storm) {
            Rig rig(true);
            // The quotes are part of the search so that only the interval value is replaced.
            rig.write(Config({QStringLiteral("bus1")}).replace("\"1s\"", "\"500ms\""));
            // QCOMPARE leaves with a bare return, which a lambda returning a pair cannot have; the
            // inner one returns nothing.
            [&] { QCOMPARE(rig.service.start(rig.path(), false), std::nullopt); }();
            rig.clock.advance(2000);
            // Readings of the first two seconds are subtracted. If a reload opened the line anew,
            // back() would be a fresh module and the difference would drop.
            const int before = rig.modules.back()->heardOf(temperatures);
            // 500 steps of 10 ms, 5000 ms in all.
            for (int ms = 0; ms < 5000; ms += 10) {
                if (storm) rig.service.reload();  // a hundred SIGHUPs a second
                rig.clock.advance(10);
            }
            const int reloads =
                int(std::count_if(rig.logged.begin(), rig.logged.end(), [](const QByteArray& line) {
                    return line.endsWith(": reloading\n");
                }));
            return std::make_pair(rig.modules.back()->heardOf(temperatures) - before, reloads);
        };
        const auto [quiet, none] = heardIn(false);
        const auto [stormy, reloads] = heardIn(true);
        QCOMPARE(none, 0);
        QCOMPARE(quiet, 10);  // every 500 ms
        // One at once and one a second after it makes five, at 0 to 4000 ms; a sixth may fall on
        // the end of the window.
        QVERIFY2(reloads >= 5 && reloads <= 6, qPrintable(QString::number(reloads)));
        // One reading may slip over the edge of the window; more would mean the schedule was
        // restarted.
        QVERIFY2(qAbs(stormy - quiet) <= 1, qPrintable(QStringLiteral("%1 readings").arg(stormy)));
    }

    void the_status_page_and_its_document_are_served_at_the_metrics_address() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(rig.service.metricsPort());
        const HttpReply page = HttpGet(QUrl(base + QStringLiteral("/")));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<title>tq7420-gateway cabinet-1</title>"));
        // The id carries the line's name, not the module's configured name bus1-m1.
        QVERIFY(page.body.contains("id=\"module-bus1-1\""));
        const HttpReply state = HttpGet(QUrl(base + QStringLiteral("/api/state")));
        QCOMPARE(state.status, 200);
        const QJsonObject document = QJsonDocument::fromJson(state.body).object();
        QCOMPARE(document.value(QLatin1String("version")).toInt(), StatusDocumentVersion);
        QCOMPARE(document.value(QLatin1String("modules")).toArray().size(), 1);
        QCOMPARE(document.value(QLatin1String("listeners"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QLatin1String("name")),
                 QJsonValue(QStringLiteral("http")));
    }

    void a_modbus_tcp_face_that_cannot_listen_stops_the_start_with_3() {
        QTcpServer holder;
        // The system picks the port, and holder keeps it taken until the test ends.
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        Rig rig;
        rig.write(
            Config({QStringLiteral("bus1")}) +
            QStringLiteral("[modbus_tcp]\nlisten = \"127.0.0.1:%1\"\n").arg(holder.serverPort()));
        QCOMPARE(rig.service.start(rig.path(), false), std::optional<int>(ExitNoModbusPort));
        QVERIFY2(rig.logText().contains("<3>cannot listen for Modbus TCP at 127.0.0.1:"),
                 rig.logText());
    }

    void a_reload_starts_moves_and_ends_the_modbus_tcp_face() {
        Rig rig;
        // Built once with one metrics port, so the rewrites below differ only in the Modbus TCP
        // table.
        const QString plain = Config({QStringLiteral("bus1")}, FreeTcpPort());
        rig.write(plain);
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        QVERIFY(!rig.service.facts().modbusTcp);
        const quint16 first = FreeTcpPort();
        rig.write(plain + QStringLiteral("[modbus_tcp]\nlisten = \"127.0.0.1:%1\"\n").arg(first));
        rig.service.reload();
        QVERIFY2(rig.service.facts().modbusTcp, rig.logText());
        QCOMPARE(rig.service.facts().modbusTcp->address, QStringLiteral("127.0.0.1:%1").arg(first));
        QVERIFY(rig.logText().contains("<6>Modbus TCP at 127.0.0.1:"));
        const quint16 second = FreeTcpPort();
        rig.write(plain + QStringLiteral("[modbus_tcp]\nlisten = \"127.0.0.1:%1\"\n").arg(second));
        rig.clock.advance(GatewayService::ReloadGapMs);
        rig.service.reload();
        QCOMPARE(rig.service.facts().modbusTcp->address,
                 QStringLiteral("127.0.0.1:%1").arg(second));
        rig.write(plain);
        rig.clock.advance(GatewayService::ReloadGapMs);
        rig.service.reload();
        QVERIFY(!rig.service.facts().modbusTcp);
        QVERIFY(rig.logText().contains("<6>Modbus TCP: closed"));
    }

    void a_stop_says_stopping_and_finishes_with_0() {
        Rig rig;
        rig.write(Config({QStringLiteral("bus1")}));
        QCOMPARE(rig.service.start(rig.path(), false), std::nullopt);
        // The spy has to be in place before stop(), or an early signal would be missed.
        QSignalSpy finished(&rig.service, &GatewayService::finished);
        rig.service.stop();
        rig.service.stop();  // a second SIGTERM changes nothing
        QCOMPARE(rig.notifier.count("STOPPING=1"), 1);
        rig.clock.advance(GatewayService::StopGraceMs);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        // A reload while stopping is not taken.
        rig.service.reload();
        // The full two-line state is needed here: count() would find no match for "RELOADING=1"
        // alone, even after a reload.
        QCOMPARE(rig.notifier.count("RELOADING=1\nMONOTONIC_USEC=42"), 0);
    }
};

QTEST_GUILESS_MAIN(GatewayServiceOnVirtualTime)
#include "tst_gatewayservice.moc"
