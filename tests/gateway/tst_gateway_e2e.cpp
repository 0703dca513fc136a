// tq7420-gateway with real parts, in real time: three lines (two simulator
// buses of four stations on pseudo-terminals, one behind ser2net's RFC 2217
// port), scraped every second by a Prometheus server of the test's own.
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "support/gatewayprocess.h"
#include "support/gatewaytables.h"
#include "support/loopback.h"
#include "support/prometheusprocess.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::GatewayProcess;
using tq::test::PrometheusProcess;
using tq::test::Ser2NetProcess;
using tq::test::SimProcess;

namespace {

// Must agree with the "1-4" in kBus: the configuration lists this many modules per line, and the
// expected totals are computed from it.
constexpr int kStations = 4;
// The interval, time-out and retries go into the configuration and also into the limit for
// noticing a lost bus, so a change here moves both.
constexpr int kIntervalMs = 1000;
constexpr int kTimeoutMs = 200;
constexpr int kRetries = 1;

const QStringList kBus{QStringLiteral("--stations"), QStringLiteral("1-4")};

QByteArray Get(const QUrl& url) {
    return tq::test::HttpGet(url, 2000).body;
}

// The values of tq7420_up on a metrics page, by "line/station".
QMap<QString, int> UpOf(const QByteArray& page) {
    QMap<QString, int> up;
    // Expects the line label before the station label within a series. It is static so that the
    // expression is compiled once, although the function is called in a loop.
    static const QRegularExpression series(
        QStringLiteral("^tq7420_up\\{[^}]*line=\"([^\"]+)\"[^}]*station=\"(\\d+)\"[^}]*\\} (\\d)"),
        QRegularExpression::MultilineOption);
    for (auto it = series.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
        const auto m = it.next();
        // A series of line bus1 and station 3 with the value 1 becomes up["bus1/3"] = 1. A module
        // missing from the page has no entry, so callers choose what value() returns for it.
        up[m.captured(1) + QLatin1Char('/') + m.captured(2)] = m.captured(3).toInt();
    }
    return up;
}

// The sum and count of the round histograms on a metrics page.
std::pair<double, double> RoundsOf(const QByteArray& page) {
    double sum = 0;
    double count = 0;
    // Adds over all series, so several lines would give one total. The value is what follows the
    // last space; comment lines begin with # and bucket lines have another name, so neither is
    // counted.
    for (const QByteArray& line : page.split('\n')) {
        if (line.startsWith("tq7420_poll_round_seconds_sum"))
            sum += line.mid(line.lastIndexOf(' ') + 1).toDouble();
        else if (line.startsWith("tq7420_poll_round_seconds_count"))
            count += line.mid(line.lastIndexOf(' ') + 1).toDouble();
    }
    return {sum, count};
}

// The modules get names such as bus1-m3, which the first test compares with the labels Prometheus
// returns.
QString LineTable(const QString& name, const QString& port) {
    return tq::test::GatewayLineTable(name, port, 1, kStations, kTimeoutMs, kRetries,
                                      QStringLiteral("parity = \"none\"\nstop_bits = 1\n"));
}

}  // namespace

class GatewayEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void prometheus_sees_every_module_and_a_lost_bus_comes_back() {
        SimProcess bus1;
        SimProcess bus2;
        SimProcess bus3;
        // All three buses have the same stations 1 to 4, so only the line label tells their
        // modules apart.
        START_SIM(bus1, kBus);
        START_SIM(bus2, kBus);
        START_SIM(bus3, kBus);
        Ser2NetProcess server;
        // Without an installed ser2net the test is skipped rather than failed. The server sits on
        // the third simulator's link, and the gateway reaches that bus only through the server's
        // URL.
        START_OR_SKIP_IF(Ser2NetProcess::program().isEmpty(), server, bus3.link(),
                         QStringLiteral("9600n81"), QStringLiteral("9600n81"));

        const quint16 metricsPort = Ser2NetProcess::freePort();
        GatewayProcess gateway;
        // The arg calls bind before the +, so they fill only the head of the file and leave the
        // line tables as they are.
        const QString config =
            QStringLiteral(
                "id = \"cabinet-e2e\"\ninterval = \"%1ms\"\nstate_directory = \"%2\"\n"
                "[metrics]\nlisten = \"127.0.0.1:%3\"\n")
                .arg(kIntervalMs)
                .arg(gateway.path(QStringLiteral("state")))
                .arg(metricsPort) +
            LineTable(QStringLiteral("bus1"), bus1.link()) +
            LineTable(QStringLiteral("bus2"), bus2.link()) +
            LineTable(QStringLiteral("bus3"), server.rfc2217Url());
        QString why;
        QVERIFY2(gateway.start(config, &why), qPrintable(why));

        PrometheusProcess prometheus;
        START_OR_SKIP_IF(PrometheusProcess::program().isEmpty(), prometheus,
                         QStringList{QStringLiteral("127.0.0.1:%1").arg(metricsPort)});
        const auto logs = [&] { return gateway.log() + prometheus.log() + server.log(); };

        // Prometheus's API returns the eight temperatures of every module.
        const QString query = QStringLiteral("tq7420_temperature_celsius{gateway=\"cabinet-e2e\"}");
        // 3 lines of 4 stations with 8 channels make 96 samples. The query is repeated until they
        // are all there, as both a polling round and a scrape have to happen first.
        QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(query).size(), 3 * kStations * 8, 30000);
        // 96 samples could still hold one channel twice and lack another; 96 different
        // line/station/channel keys rule that out.
        QSet<QString> seen;
        for (const auto& sample : prometheus.query(query)) {
            const QJsonObject& l = sample.labels;
            seen << l.value(QStringLiteral("line")).toString() + QLatin1Char('/') +
                        l.value(QStringLiteral("station")).toString() + QLatin1Char('/') +
                        l.value(QStringLiteral("channel")).toString();
            QCOMPARE(l.value(QStringLiteral("module")).toString(),
                     l.value(QStringLiteral("line")).toString() + QStringLiteral("-m") +
                         l.value(QStringLiteral("station")).toString());
        }
        QCOMPARE(seen.size(), 3 * kStations * 8);

        // A simulator killed: its modules are down within an interval and their time-outs.
        const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort));
        // Kept before the stop, because the simulator started later has to appear at the same path
        // the gateway's configuration names.
        const QString link = bus1.link();
        bus1.stop();
        QElapsedTimer sinceKill;
        sinceKill.start();
        // One interval, then 4 stations with 2 tries of 200 ms each, then a second to spare: 1000
        // + 1600 + 1000 = 3600 ms.
        const int limitMs = kIntervalMs + kStations * kTimeoutMs * (kRetries + 1) + 1000;
        QMap<QString, int> up;
        while (sinceKill.elapsed() < limitMs) {
            up = UpOf(Get(metrics));
            // The default of 1 counts a missing series as up, so an empty or partial page cannot
            // end the loop early. Stations 1 and 4 only end the wait; all four are checked below.
            if (up.value(QStringLiteral("bus1/1"), 1) == 0 &&
                up.value(QStringLiteral("bus1/4"), 1) == 0)
                break;
            QTest::qWait(50);
        }
        // All three lines are read from the same last page, so the other buses are shown to be up
        // at the moment bus1 is down. Here a missing series fails for each line: it counts as 1
        // for bus1 and as 0 for the others.
        for (int s = 1; s <= kStations; ++s) {
            QVERIFY2(up.value(QStringLiteral("bus1/%1").arg(s), 1) == 0, qPrintable(logs()));
            QCOMPARE(up.value(QStringLiteral("bus2/%1").arg(s)), 1);
            QCOMPARE(up.value(QStringLiteral("bus3/%1").arg(s)), 1);
        }
        // Prometheus learns of the loss only at a later scrape, hence the wait. The comparison in
        // the query filters, so the size of the result is the number of modules that are down.
        QTRY_VERIFY_WITH_TIMEOUT(
            prometheus.query(QStringLiteral("tq7420_up{line=\"bus1\"} == 0")).size() == kStations,
            10000);
        QCOMPARE(prometheus.query(QStringLiteral("tq7420_up{line!=\"bus1\"} == 1")).size(),
                 2 * kStations);
        QTRY_VERIFY_WITH_TIMEOUT(
            Get(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(metricsPort)))
                .contains("bus1"),
            5000);

        // The simulator started again: its modules come back by themselves.
        SimProcess again(link);
        // The gateway has been neither restarted nor signalled since the loss, so it has to find
        // the bus again on its own.
        START_SIM(again, kBus);
        QTRY_VERIFY2_WITH_TIMEOUT(
            prometheus.query(QStringLiteral("tq7420_up{line=\"bus1\"} == 1")).size() == kStations,
            qPrintable(logs()), 45000);
        QCOMPARE(prometheus.query(query).size(), 3 * kStations * 8);
    }

    // Two gateways run with the same settings, one with a broker and one without. The one without
    // is the yardstick, so a slow machine slows both and does not decide the result.
    void rounds_keep_their_time_while_the_broker_never_answers_its_connect() {
        // A broker that takes the connection and never says a word: a
        // client that waited on it in the polling's thread would stall it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> held;
        // Takes every connection and keeps it open without reading or answering. It runs from the
        // test's event loop, so it works only while the test waits in one of the QTest calls.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection()) held << socket;
        });
        SimProcess plainBus;
        SimProcess mqttBus;
        START_SIM(plainBus, kBus);
        START_SIM(mqttBus, kBus);
        // The file of a gateway on `link`, with its metrics at `metrics`;
        // `mqtt` its [mqtt] table or nothing.
        const auto configFor = [](const QString& link, quint16 metrics, const QString& state,
                                  const QString& mqtt) {
            // With `mqtt` empty the file simply lacks that table; otherwise the two files differ
            // only in port, state folder and link.
            return QStringLiteral(
                       "id = \"silent\"\ninterval = \"500ms\"\n"
                       "state_directory = \"%1\"\n[metrics]\n"
                       "listen = \"127.0.0.1:%2\"\n")
                       .arg(state)
                       .arg(metrics) +
                   mqtt + LineTable(QStringLiteral("bus1"), link);
        };
        // Two free ports, held together so that they differ.
        QTcpServer first;
        QTcpServer second;
        QVERIFY(first.listen(QHostAddress::LocalHost, 0) &&
                second.listen(QHostAddress::LocalHost, 0));
        const quint16 plainPort = first.serverPort();
        const quint16 mqttPort = second.serverPort();
        // Both are released only now, after both numbers have been read, because the gateways need
        // to bind them.
        first.close();
        second.close();
        GatewayProcess plain;
        GatewayProcess published;
        QString why;
        QVERIFY2(plain.start(configFor(plainBus.link(), plainPort,
                                       plain.path(QStringLiteral("state")), QString()),
                             &why),
                 qPrintable(why));
        QVERIFY2(published.start(
                     configFor(mqttBus.link(), mqttPort, published.path(QStringLiteral("state")),
                               QStringLiteral("[mqtt]\nurl = \"mqtt://127.0.0.1:%1\"\n")
                                   .arg(silent.serverPort())),
                     &why),
                 qPrintable(why));
        const QUrl plainMetrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(plainPort));
        const QUrl mqttMetrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(mqttPort));
        // Two finished rounds on each side keep the start-up out of the figures.
        QTRY_VERIFY2_WITH_TIMEOUT(RoundsOf(Get(plainMetrics)).second >= 2, qPrintable(plain.log()),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(RoundsOf(Get(mqttMetrics)).second >= 2, 10000);
        // Proves that the client really reached the silent broker; without a connection the
        // comparison would say nothing about waiting for its answer.
        QTRY_VERIFY2_WITH_TIMEOUT(!held.isEmpty(), qPrintable(published.log()), 10000);

        // Side by side for the same seconds, while the broker stays silent.
        const auto plainBefore = RoundsOf(Get(plainMetrics));
        const auto mqttBefore = RoundsOf(Get(mqttMetrics));
        QTest::qWait(6000);
        const auto plainAfter = RoundsOf(Get(plainMetrics));
        const auto mqttAfter = RoundsOf(Get(mqttMetrics));
        // Sum and count only grow, so differences cover just the measured time. If the sum goes
        // from 0.8 to 5.6 s and the count from 2 to 14, the mean is 4.8 / 12 = 0.4 s.
        const double plainRounds = plainAfter.second - plainBefore.second;
        const double mqttRounds = mqttAfter.second - mqttBefore.second;
        const double plainMean = (plainAfter.first - plainBefore.first) / plainRounds;
        const double mqttMean = (mqttAfter.first - mqttBefore.first) / mqttRounds;
        const QString figures = QStringLiteral("rounds %1 and %2, mean %3 s and %4 s\n")
                                    .arg(plainRounds)
                                    .arg(mqttRounds)
                                    .arg(plainMean)
                                    .arg(mqttMean) +
                                published.log();
        // Twelve rounds of 500 ms each in 6 s, give or take the edges.
        QVERIFY2(qAbs(mqttRounds - plainRounds) <= 1, qPrintable(figures));
        // The fixed 0.02 s keeps very short rounds from failing on jitter alone: a plain mean of
        // 0.1 s allows 0.17 s.
        QVERIFY2(mqttMean <= plainMean * 1.5 + 0.02, qPrintable(figures));
        // The TCP connection stands, but the broker never accepted the MQTT session, so the
        // gateway must not report itself connected.
        QVERIFY2(Get(mqttMetrics).contains("tq7420_mqtt_connected{gateway=\"silent\"} 0"),
                 qPrintable(figures));
        // The sockets had to live through the measurement, as closing them would have ended the
        // broker's silence. They are children of `silent`, which deletes them itself if a check
        // returns early.
        qDeleteAll(held);
    }
};

QTEST_GUILESS_MAIN(GatewayEndToEnd)
#include "tst_gateway_e2e.moc"
