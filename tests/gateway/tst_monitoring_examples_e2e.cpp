// The examples for the plant's monitoring against a running gateway: every
// query of the Grafana dashboard and every expression of the alert rules
// names only metrics that its /metrics serves (Grafana is not in Debian:
// the dashboard's JSON and its metric names are what can be checked), with
// a simulator bus polled and an MQTT output whose broker is away.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "support/gatewayprocess.h"
#include "support/loopback.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::FreeTcpPort;
using tq::test::GatewayProcess;
using tq::test::HttpGet;
using tq::test::SimProcess;

namespace {

QString Example(const QString& name) {
    return QStringLiteral(TQ7420_EXAMPLES_DIR "/") + name;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The metric names a PromQL text names.
QSet<QString> MetricsNamed(const QString& text) {
    static const QRegularExpression name(QStringLiteral("\\btq7420_[a-z0-9_]+"));
    QSet<QString> names;
    for (auto it = name.globalMatch(text); it.hasNext();) names << it.next().captured(0);
    return names;
}

// Every "expr" and every variable's query in a dashboard, wherever it stands.
void Queries(const QJsonValue& value, QStringList& out) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if ((it.key() == QLatin1String("expr") || it.key() == QLatin1String("query") ||
                 it.key() == QLatin1String("definition")) &&
                it.value().isString())
                out << it.value().toString();
            Queries(it.value(), out);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) Queries(element, out);
    }
}

}  // namespace

class MonitoringExamples : public QObject {
    Q_OBJECT

    SimProcess bus_;
    GatewayProcess gateway_;
    QSet<QString> served_;

private slots:
    void initTestCase() {
        START_SIM(bus_, QStringList{QStringLiteral("--stations"), QStringLiteral("1-2")});
        const quint16 metricsPort = FreeTcpPort();
        // A broker that is not there: the output's families are served all the same.
        const quint16 brokerPort = FreeTcpPort();
        const QString config =
            QStringLiteral(
                "id = \"examples\"\ninterval = \"500ms\"\nstate_directory = \"%1\"\n"
                "[metrics]\nlisten = \"127.0.0.1:%2\"\n[mqtt]\nurl = \"mqtt://127.0.0.1:%3\"\n"
                "[[line]]\nname = \"bus1\"\nport = \"%4\"\nbaud = 9600\n"
                "[[line.module]]\nstation = 1\nname = \"boiler-1\"\n"
                "[[line.module]]\nstation = 2\nname = \"boiler-2\"\n")
                .arg(gateway_.path(QStringLiteral("state")))
                .arg(metricsPort)
                .arg(brokerPort)
                .arg(bus_.link());
        QString why;
        QVERIFY2(gateway_.start(config, &why), qPrintable(why));
        const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort));
        // Until both modules' identities and temperatures are in.
        QTRY_VERIFY2_WITH_TIMEOUT(HttpGet(metrics).body.count("tq7420_module_info{") == 2,
                                  qPrintable(gateway_.log()), 20000);
        for (const QByteArray& line : HttpGet(metrics).body.split('\n')) {
            if (line.isEmpty() || line.startsWith('#')) continue;
            const qsizetype end = line.indexOf('{') >= 0 ? line.indexOf('{') : line.indexOf(' ');
            served_ << QString::fromUtf8(line.left(end));
        }
        QVERIFY(served_.contains(QStringLiteral("tq7420_mqtt_queue_rows")));
    }

    void the_dashboard_is_json_whose_every_query_names_a_served_metric() {
        QJsonParseError error{};
        const QJsonDocument dashboard = QJsonDocument::fromJson(
            Read(Example(QStringLiteral("tq7420-gateway-dashboard.json"))), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(dashboard.isObject());
        // A panel per module (repeated over the module variable) and a table of lines.
        bool perModule = false;
        bool linesTable = false;
        for (const QJsonValue& panel :
             dashboard.object().value(QLatin1String("panels")).toArray()) {
            const QJsonObject p = panel.toObject();
            perModule |= p.value(QLatin1String("repeat")).toString() == QLatin1String("module");
            linesTable |= p.value(QLatin1String("type")).toString() == QLatin1String("table") &&
                          p.value(QLatin1String("title")).toString() == QLatin1String("Lines");
        }
        QVERIFY(perModule);
        QVERIFY(linesTable);
        QStringList queries;
        Queries(dashboard.object(), queries);
        QVERIFY(queries.size() >= 10);
        QSet<QString> named;
        for (const QString& query : queries) {
            const QSet<QString> names = MetricsNamed(query);
            QVERIFY2(!names.isEmpty(), qPrintable(query));
            named += names;
            for (const QString& name : names)
                QVERIFY2(served_.contains(name), qPrintable(name + QStringLiteral(" in ") + query));
        }
        qInfo("%lld queries name %lld metrics", qint64(queries.size()), qint64(named.size()));
    }

    void the_alert_rules_name_only_served_metrics() {
        const QString rules =
            QString::fromUtf8(Read(Example(QStringLiteral("tq7420-gateway.rules.yml"))));
        static const QRegularExpression expr(QStringLiteral("^\\s*expr:\\s*(.+)$"),
                                             QRegularExpression::MultilineOption);
        int expressions = 0;
        for (auto it = expr.globalMatch(rules); it.hasNext();) {
            const QString text = it.next().captured(1);
            ++expressions;
            for (const QString& name : MetricsNamed(text))
                QVERIFY2(served_.contains(name), qPrintable(name + QStringLiteral(" in ") + text));
        }
        QCOMPARE(expressions, 5);
    }
};

QTEST_GUILESS_MAIN(MonitoringExamples)
#include "tst_monitoring_examples_e2e.moc"
