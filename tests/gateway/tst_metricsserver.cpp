// The metrics server on real sockets of 127.0.0.1, each test on a port the
// system gives.
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "gateway/metricsserver.h"

using namespace tq::gateway;

namespace {

constexpr int WaitMs = 5000;

const QByteArray Page =
    "# HELP tq7420_line_up Whether the line's port is open.\n"
    "# TYPE tq7420_line_up gauge\n"
    "tq7420_line_up{gateway=\"cabinet-1\",line=\"bus1\"} 1\n";

MetricsConfig Loopback(quint16 port = 0) {
    MetricsConfig where;
    where.port = port;
    return where;
}

struct Answer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// One request, answered or failed within WaitMs.
Answer Ask(const QByteArray& verb, const QHostAddress& host, quint16 port, const QString& path) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPort(port);
    url.setPath(path);
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(QNetworkRequest(url), verb, QByteArray()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(WaitMs)) return {};
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.body = reply->readAll();
    answer.error = reply->error();
    return answer;
}

Answer Get(quint16 port, const QString& path) {
    return Ask("GET", QHostAddress(QHostAddress::LocalHost), port, path);
}

// Whether a TCP connection to `host`:`port` is accepted.
bool Accepts(const QHostAddress& host, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(WaitMs);
}

}  // namespace

class MetricsServerTest : public QObject {
    Q_OBJECT

    Health health_;
    std::unique_ptr<MetricsServer> server_;

    // A server whose page is Page and whose health is health_.
    MetricsServer& Served(const MetricsConfig& where) {
        server_ = std::make_unique<MetricsServer>([] { return Page; }, [this] { return health_; });
        QString error;
        if (!server_->listen(where, &error)) qWarning("%s", qPrintable(error));
        return *server_;
    }

private slots:
    void init() { health_ = Health{}; }
    void cleanup() { server_.reset(); }

    void metrics_are_the_page_in_the_text_format() {
        const quint16 port = Served(Loopback()).port();
        QVERIFY(port != 0);
        const Answer answer = Get(port, QStringLiteral("/metrics"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("text/plain; version=0.0.4; charset=utf-8"));
        QCOMPARE(answer.body, Page);
    }

    void health_is_200_while_every_line_is_up() {
        const quint16 port = Served(Loopback()).port();
        const Answer answer = Get(port, QStringLiteral("/healthz"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("ok\n"));
    }

    void health_is_503_naming_the_lines_down() {
        const quint16 port = Served(Loopback()).port();
        health_.healthy = false;
        health_.downLines = QStringList{QStringLiteral("bus2"), QStringLiteral("bus3")};
        const Answer answer = Get(port, QStringLiteral("/healthz"));
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.body, QByteArray("lines down: bus2, bus3\n"));
    }

    void anything_else_is_not_found_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("the root") << QByteArray("GET") << QStringLiteral("/");
        QTest::newRow("another page") << QByteArray("GET") << QStringLiteral("/status");
        QTest::newRow("below the metrics") << QByteArray("GET") << QStringLiteral("/metrics/x");
        QTest::newRow("a longer name") << QByteArray("GET") << QStringLiteral("/metricsx");
        QTest::newRow("a post") << QByteArray("POST") << QStringLiteral("/metrics");
    }
    void anything_else_is_not_found() {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        const quint16 port = Served(Loopback()).port();
        QCOMPARE(Ask(verb, QHostAddress(QHostAddress::LocalHost), port, path).status, 404);
    }

    void the_default_address_serves_loopback_only() {
        QList<QHostAddress> others;
        for (const QHostAddress& address : QNetworkInterface::allAddresses())
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                others << address;
        if (others.isEmpty()) QSKIP("this machine has no address but loopback");
        MetricsConfig where;
        QCOMPARE(where.host, QStringLiteral("127.0.0.1"));
        where.port = 0;
        const quint16 port = Served(where).port();
        QVERIFY(Accepts(QHostAddress(QHostAddress::LocalHost), port));
        for (const QHostAddress& other : others) {
            // The address is reachable from here: a server bound to it alone answers.
            QTcpServer reachable;
            QVERIFY(reachable.listen(other));
            QVERIFY2(Accepts(other, reachable.serverPort()), qPrintable(other.toString()));
            QVERIFY2(!Accepts(other, port), qPrintable(other.toString()));
        }
    }

    void a_taken_port_is_refused_with_the_reason() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QHostAddress::LocalHost)));
        MetricsServer server([] { return Page; }, [] { return Health{}; });
        QString error;
        QVERIFY(!server.listen(Loopback(holder.serverPort()), &error));
        QVERIFY2(error.contains(QString::number(holder.serverPort())) &&
                     error.contains(QLatin1String("in use")),
                 qPrintable(error));
    }

    void a_refused_address_keeps_the_one_served() {
        const quint16 first = Served(Loopback()).port();
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QHostAddress::LocalHost)));
        QString error;
        QVERIFY(!server_->listen(Loopback(holder.serverPort()), &error));
        QCOMPARE(server_->port(), first);
        QCOMPARE(Get(first, QStringLiteral("/metrics")).body, Page);
    }

    void a_host_that_is_not_an_address_is_refused() {
        MetricsServer server([] { return Page; }, [] { return Health{}; });
        MetricsConfig where = Loopback();
        where.host = QStringLiteral("metrics.example");
        QString error;
        QVERIFY(!server.listen(where, &error));
        QVERIFY2(error.contains(where.host), qPrintable(error));
    }

    void listening_on_another_port_moves_the_page_there() {
        const quint16 first = Served(Loopback()).port();
        QString error;
        QVERIFY2(server_->listen(Loopback(), &error), qPrintable(error));
        const quint16 second = server_->port();
        QVERIFY(second != first);
        QCOMPARE(Get(second, QStringLiteral("/metrics")).body, Page);
        QVERIFY(!Accepts(QHostAddress(QHostAddress::LocalHost), first));
    }

    void listening_again_on_the_same_port_keeps_serving() {
        const quint16 port = Served(Loopback()).port();
        QString error;
        QVERIFY2(server_->listen(Loopback(port), &error), qPrintable(error));
        QCOMPARE(server_->port(), port);
        QCOMPARE(Get(port, QStringLiteral("/metrics")).body, Page);
    }
};

QTEST_GUILESS_MAIN(MetricsServerTest)
#include "tst_metricsserver.moc"
