// tq7420-gateway with real parts, in real time: three lines (two simulator
// buses of four stations on pseudo-terminals, one behind ser2net's RFC 2217
// port), scraped every second by a Prometheus server of the test's own.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "support/gatewayprocess.h"
#include "support/prometheusprocess.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::GatewayProcess;
using tq::test::PrometheusProcess;
using tq::test::Ser2NetProcess;
using tq::test::SimProcess;

namespace {

constexpr int kStations = 4;
constexpr int kIntervalMs = 1000;
constexpr int kTimeoutMs = 200;
constexpr int kRetries = 1;

const QStringList kBus{QStringLiteral("--stations"), QStringLiteral("1-4")};

QByteArray Get(const QUrl& url) {
    static QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(2000);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// The values of tq7420_up on a metrics page, by "line/station".
QMap<QString, int> UpOf(const QByteArray& page) {
    QMap<QString, int> up;
    static const QRegularExpression series(
        QStringLiteral("^tq7420_up\\{[^}]*line=\"([^\"]+)\"[^}]*station=\"(\\d+)\"[^}]*\\} (\\d)"),
        QRegularExpression::MultilineOption);
    for (auto it = series.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
        const auto m = it.next();
        up[m.captured(1) + QLatin1Char('/') + m.captured(2)] = m.captured(3).toInt();
    }
    return up;
}

QString LineTable(const QString& name, const QString& port) {
    QString text = QStringLiteral(
                       "[[line]]\nname = \"%1\"\nport = \"%2\"\nbaud = 9600\n"
                       "parity = \"none\"\nstop_bits = 1\ntimeout = \"%3ms\"\n"
                       "retries = %4\n")
                       .arg(name, port)
                       .arg(kTimeoutMs)
                       .arg(kRetries);
    for (int s = 1; s <= kStations; ++s)
        text +=
            QStringLiteral("[[line.module]]\nstation = %1\nname = \"%2-m%1\"\n").arg(s).arg(name);
    return text;
}

}  // namespace

class GatewayEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void prometheus_sees_every_module_and_a_lost_bus_comes_back() {
        SimProcess bus1;
        SimProcess bus2;
        SimProcess bus3;
        START_SIM(bus1, kBus);
        START_SIM(bus2, kBus);
        START_SIM(bus3, kBus);
        Ser2NetProcess server;
        START_OR_SKIP_IF(Ser2NetProcess::program().isEmpty(), server, bus3.link(),
                         QStringLiteral("9600n81"), QStringLiteral("9600n81"));

        const quint16 metricsPort = Ser2NetProcess::freePort();
        GatewayProcess gateway;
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
        QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(query).size(), 3 * kStations * 8, 30000);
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
        const QString link = bus1.link();
        bus1.stop();
        QElapsedTimer sinceKill;
        sinceKill.start();
        const int limitMs = kIntervalMs + kStations * kTimeoutMs * (kRetries + 1) + 1000;
        QMap<QString, int> up;
        while (sinceKill.elapsed() < limitMs) {
            up = UpOf(Get(metrics));
            if (up.value(QStringLiteral("bus1/1"), 1) == 0 &&
                up.value(QStringLiteral("bus1/4"), 1) == 0)
                break;
            QTest::qWait(50);
        }
        for (int s = 1; s <= kStations; ++s) {
            QVERIFY2(up.value(QStringLiteral("bus1/%1").arg(s), 1) == 0, qPrintable(logs()));
            QCOMPARE(up.value(QStringLiteral("bus2/%1").arg(s)), 1);
            QCOMPARE(up.value(QStringLiteral("bus3/%1").arg(s)), 1);
        }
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
        START_SIM(again, kBus);
        QTRY_VERIFY2_WITH_TIMEOUT(
            prometheus.query(QStringLiteral("tq7420_up{line=\"bus1\"} == 1")).size() == kStations,
            qPrintable(logs()), 45000);
        QCOMPARE(prometheus.query(query).size(), 3 * kStations * 8);
    }
};

QTEST_GUILESS_MAIN(GatewayEndToEnd)
#include "tst_gateway_e2e.moc"
