// The metrics server on real sockets of 127.0.0.1, each test on a port the
// system gives.
#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "gateway/metricsserver.h"
#include "rawtcpclient.h"
#include "support/virtualclock.h"

using namespace tq::gateway;
using tq::test::RawTcpClient;
using tq::test::VirtualClock;

namespace {

// Real milliseconds, as the sockets are real; the server's own time limits run on clock_, which
// moves only when a test advances it. The waits return as soon as their event comes, so the full 5
// s is spent only where something failed to happen.
constexpr int WaitMs = 5000;

// Compared byte for byte with what the server sends, and its size is the Content-Length that the
// HEAD test expects, so the last line end counts too.
const QByteArray Page =
    "# HELP tq7420_line_up Whether the line's port is open.\n"
    "# TYPE tq7420_line_up gauge\n"
    "tq7420_line_up{gateway=\"cabinet-1\",line=\"bus1\"} 1\n";

// Leaves the host at its default, which the_default_address_serves_loopback_only pins to
// 127.0.0.1. Port 0 lets the system choose a free one, which the test then reads back with port().
MetricsConfig Loopback(quint16 port = 0) {
    MetricsConfig where;
    where.port = port;
    return where;
}

// A default Answer, with status 0, is what Ask returns when time runs out, so a test that compares
// the status fails rather than hangs.
struct Answer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// One request, answered or failed within WaitMs.
Answer Ask(const QByteArray& verb, const QHostAddress& host, quint16 port, const QString& path) {
    // Declared before the reply, so destroyed after it. The manager is the reply's parent and
    // would delete it first in the other order, leaving the unique_ptr to delete it again.
    QNetworkAccessManager network;
    // Without this an application proxy could take the request, and the test would no longer speak
    // to the server directly.
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPort(port);
    url.setPath(path);
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(QNetworkRequest(url), verb, QByteArray()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that ended before the spy was connected emits no second signal, so isFinished() is
    // asked first; otherwise the wait would run its full length and lose the answer. The wait runs
    // this thread's event loop, to which the server made by the test belongs.
    if (!reply->isFinished() && !finished.wait(WaitMs)) return {};
    Answer answer;
    // When no HTTP answer came, as after a refused connection, the attribute is an invalid variant
    // and toInt() gives 0.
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
    // Needs no turn of the event loop: waitForConnected blocks on the socket, and the kernel
    // completes the handshake for a listening port even before the server takes the connection.
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(WaitMs);
}

}  // namespace

// One object runs all the tests, so clock_ goes on from one test to the next and is not set back.
// Tests therefore count time by how far they advance it, not by its reading.
class MetricsServerTest : public QObject {
    Q_OBJECT

    VirtualClock clock_;
    // Read through the callback given to the server, so a test may change it while the server is
    // already listening.
    Health health_;
    // Declared after clock_ and health_, so it is destroyed before them; its health callback reads
    // health_ through this.
    std::unique_ptr<MetricsServer> server_;

    // A server whose page is Page and whose health is health_.
    MetricsServer& Served(const MetricsConfig& where) {
        server_ = std::make_unique<MetricsServer>(
            clock_, [] { return Page; }, [this] { return health_; });
        QString error;
        // QVERIFY returns without a value, so it cannot stand in a function that returns a
        // reference. A failed listen is therefore logged with its reason and the test goes on to
        // its own checks.
        if (!server_->listen(where, &error)) qWarning("%s", qPrintable(error));
        return *server_;
    }

private slots:
    // Runs before each test and each data row. Without it the lines down set by the 503 test would
    // carry over to later ones.
    void init() { health_ = Health{}; }
    // Ends the server with its port and connections after each test, so the counts in facts()
    // start afresh with the next server.
    void cleanup() { server_.reset(); }

    void metrics_are_the_page_in_the_text_format() {
        // Port 0 was asked for, so port() has to report the one the system gave; a 0 here would
        // mean that nothing listens.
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
        // Changed only after the server listens: the 503 shows that health is fetched for the
        // request and not kept from the start.
        health_.healthy = false;
        health_.downLines = QStringList{QStringLiteral("bus2"), QStringLiteral("bus3")};
        const Answer answer = Get(port, QStringLiteral("/healthz"));
        QCOMPARE(answer.status, 503);
        // The names come in the order of downLines, joined by a comma and a space, with one line
        // end after the last.
        QCOMPARE(answer.body, QByteArray("lines down: bus2, bus3\n"));
    }

    void anything_else_is_not_found_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        // Paths are matched whole: neither a further segment nor a longer name that begins with
        // /metrics may reach the page.
        QTest::newRow("the root") << QByteArray("GET") << QStringLiteral("/");
        QTest::newRow("another page") << QByteArray("GET") << QStringLiteral("/status");
        QTest::newRow("below the metrics") << QByteArray("GET") << QStringLiteral("/metrics/x");
        QTest::newRow("a longer name") << QByteArray("GET") << QStringLiteral("/metricsx");
        // A known path with another verb is 404 as well, not 405. Ask sends an empty body, so this
        // is not the case that earns 413.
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
        // Only IPv4 addresses are gathered, the family of the default address, and loopback is
        // left out because the server is meant to answer there.
        for (const QHostAddress& address : QNetworkInterface::allAddresses())
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                others << address;
        if (others.isEmpty()) QSKIP("this machine has no address but loopback");
        // Built by hand and not with Loopback(), since the default host is what is being tested;
        // only the port is changed.
        MetricsConfig where;
        QCOMPARE(where.host, QStringLiteral("127.0.0.1"));
        where.port = 0;
        const quint16 port = Served(where).port();
        QVERIFY(Accepts(QHostAddress(QHostAddress::LocalHost), port));
        for (const QHostAddress& other : others) {
            // The address is reachable from here: a server bound to it alone answers.
            QTcpServer reachable;
            // Given no port, listen takes a free one. This control makes the refusal below count:
            // the address accepts connections, so the refusal comes from what the server is bound
            // to.
            QVERIFY(reachable.listen(other));
            QVERIFY2(Accepts(other, reachable.serverPort()), qPrintable(other.toString()));
            QVERIFY2(!Accepts(other, port), qPrintable(other.toString()));
        }
    }

    void a_taken_port_is_refused_with_the_reason() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QHostAddress::LocalHost)));
        // Made here and not with Served(), which would only log the failure that this test
        // expects.
        MetricsServer server(
            clock_, [] { return Page; }, [] { return Health{}; });
        QString error;
        QVERIFY(!server.listen(Loopback(holder.serverPort()), &error));
        // The reason has to name the port as well as the cause, so that whoever reads it knows
        // which setting to change.
        QVERIFY2(error.contains(QString::number(holder.serverPort())) &&
                     error.contains(QLatin1String("in use")),
                 qPrintable(error));
    }

    void a_refused_address_keeps_the_one_served() {
        const quint16 first = Served(Loopback()).port();
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QHostAddress::LocalHost)));
        QString error;
        // The old listener must outlive a failed attempt. A server that closed it before trying
        // the new port would be left serving nothing, and the two checks below would fail.
        QVERIFY(!server_->listen(Loopback(holder.serverPort()), &error));
        QCOMPARE(server_->port(), first);
        QCOMPARE(Get(first, QStringLiteral("/metrics")).body, Page);
    }

    void a_host_that_is_not_an_address_is_refused() {
        MetricsServer server(
            clock_, [] { return Page; }, [] { return Health{}; });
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
        // The two must differ for the last check to mean anything, as it expects the first port to
        // refuse connections while the second serves.
        QVERIFY(second != first);
        QCOMPARE(Get(second, QStringLiteral("/metrics")).body, Page);
        QVERIFY(!Accepts(QHostAddress(QHostAddress::LocalHost), first));
    }

    void a_head_larger_than_8_KiB_is_answered_431_and_closed_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("filler");
        // Each row is a start sent once and a filler repeated without end, so that no head is ever
        // complete and only the size bound can stop it.
        QTest::newRow("a request line without end") << QByteArray("GET /") << QByteArray("a");
        QTest::newRow("a header without end")
            << QByteArray("GET /metrics HTTP/1.1\r\nX-Long: ") << QByteArray("b");
        QTest::newRow("headers without end")
            << QByteArray("GET /metrics HTTP/1.1\r\n") << QByteArray("X-A: b\r\n");
        // Empty lines ahead of a request line count towards the bound too; otherwise a client
        // could send them for ever.
        QTest::newRow("bare line ends without end") << QByteArray() << QByteArray("\r\n");
    }
    void a_head_larger_than_8_KiB_is_answered_431_and_closed() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, filler);
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        client.send(start);
        // A megabyte more, in pieces: the server stops at the bound.
        for (int i = 0; i < 64 && !client.received().contains("431"); ++i) {
            // Each piece is 16 KiB whatever the filler: 16384 repeats of one byte, or 2048 of the
            // 8-byte header line. One piece is thus already over the 8 KiB bound, and 64 of them
            // make the megabyte.
            client.send(filler.repeated(16 * 1024 / int(filler.size())));
            client.settle();
        }
        QVERIFY2(client.hasReceived("HTTP/1.1 431 "), client.received().constData());
        QVERIFY(client.closedWithin(WaitMs));
        // Refusing one client must leave the server able to answer the next.
        QCOMPARE(Get(port, QStringLiteral("/metrics")).body, Page);
    }

    void a_request_with_a_body_is_answered_413_and_closed_data() {
        QTest::addColumn<QByteArray>("head");
        // 536870912 is 512 * 1024 * 1024. Only 64 KiB of it is ever sent, so the 413 has to come
        // from the head and not from counting the body.
        QTest::newRow("a 512 MiB POST")
            << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 536870912\r\n\r\n");
        QTest::newRow("a chunked POST")
            << QByteArray("POST /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    }
    void a_request_with_a_body_is_answered_413_and_closed() {
        QFETCH(QByteArray, head);
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        // The x bytes are no valid chunk size either, so in the chunked row an answer of 413 shows
        // that the header alone decided.
        client.send(head + QByteArray(64 * 1024, 'x'));
        QVERIFY2(client.hasReceived("HTTP/1.1 413 "), client.received().constData());
        QVERIFY(client.closedWithin(WaitMs));
    }

    void a_first_byte_that_begins_no_method_is_answered_400_at_once() {
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        // These eleven bytes hold no line end and the clock is not advanced, so neither a finished
        // line nor a time limit can bring the answer; the first byte, 0x16, must be enough.
        client.send(QByteArray::fromHex("16030100a5010000a10303"));  // a TLS hello's start
        QVERIFY2(client.hasReceived("HTTP/1.1 400 "), client.received().constData());
        QVERIFY(client.closedWithin(WaitMs));
    }

    void a_request_not_complete_in_10_s_is_closed_data() {
        QTest::addColumn<QByteArray>("part");
        QTest::newRow("a request line") << QByteArray("GET /metr");
        QTest::newRow("a header") << QByteArray("GET /metrics HTTP/1.1\r\nHost: 1");
        QTest::newRow("bare line ends") << QByteArray("\r\n\r\n");
    }
    void a_request_not_complete_in_10_s_is_closed() {
        QFETCH(QByteArray, part);
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        client.send(part);
        client.settle();
        // A byte now and then keeps no request alive past its 10 s.
        for (int s = 0; s < 9; ++s) {
            clock_.advance(1000);
            // Repeating the part's last byte never completes it: the path grows by an r, the
            // header value by a 1, and the empty lines by one more line end.
            client.send(part.right(1));
            client.settle();
        }
        // 9 s have passed with a byte in each, and the connection must still be open: the limit
        // may not strike early.
        QVERIFY(!client.closedWithin(0));
        // This brings the request to 10 s and adds one SweepMs, as the close may come only with
        // the next sweep after the limit.
        clock_.advance(1000 + ListeningFace::SweepMs);
        QVERIFY(client.closedWithin(WaitMs));
        // A request left unfinished counts as a time-out, apart from the idle connections counted
        // in closedIdle.
        QCOMPARE(server_->facts().closedTimeout, quint64(1));
    }

    void connection_close_is_honoured_and_keep_alive_serves_the_next_request() {
        const quint16 port = Served(Loopback()).port();
        RawTcpClient kept;
        QVERIFY(kept.connectTo(port));
        // HTTP/1.1 keeps a connection open unless told otherwise, so this request without a
        // Connection header must be answered with keep-alive and leave the socket usable for the
        // next one.
        kept.send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
        QVERIFY(kept.hasReceived("ok\n"));
        QVERIFY(kept.received().contains("Connection: keep-alive\r\n"));
        kept.send("GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        QVERIFY(kept.hasReceived(Page));
        QVERIFY(kept.received().contains("Connection: close\r\n"));
        QVERIFY(kept.closedWithin(WaitMs));
    }

    void requests_sent_together_are_answered_in_their_order() {
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        // All three requests go out in one send, so the server must find where each head ends and
        // keep the rest for later. The last one asks for a close, which tells the test that every
        // answer has arrived.
        client.send(
            "GET /metrics HTTP/1.1\r\n\r\nGET /healthz HTTP/1.1\r\n\r\n"
            "HEAD /metrics HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(client.closedWithin(WaitMs));
        const QByteArray answer = client.received();
        QCOMPARE(answer.count("HTTP/1.1 200 OK"), 3);
        QVERIFY(answer.indexOf(Page) < answer.indexOf("ok\n"));
        // HEAD: the length of the page, without the page.
        QVERIFY(answer.endsWith("Content-Length: " + QByteArray::number(Page.size()) +
                                "\r\nCache-Control: no-store\r\nX-Content-Type-Options: "
                                "nosniff\r\nConnection: close\r\n\r\n"));
    }

    void an_idle_connection_is_closed_after_5_s() {
        const quint16 port = Served(Loopback()).port();
        RawTcpClient client;
        QVERIFY(client.connectTo(port));
        client.send("GET /healthz HTTP/1.1\r\n\r\n");
        QVERIFY(client.hasReceived("ok\n"));
        clock_.advance(4000);
        // At 4 s the connection must be open still; the 50 ms of real time let a wrong early close
        // reach the client.
        QVERIFY(!client.closedWithin(50));
        // Together 5 s since the answer, and one sweep more for the close to be carried out.
        clock_.advance(1000 + ListeningFace::SweepMs);
        QVERIFY(client.closedWithin(WaitMs));
        QCOMPARE(server_->facts().closedIdle, quint64(1));
    }

    void beyond_32_connections_the_longest_waiting_makes_room_for_a_new_one() {
        const quint16 port = Served(Loopback()).port();
        std::vector<std::unique_ptr<RawTcpClient>> held;
        for (int i = 0; i < 32; ++i) {
            held.push_back(std::make_unique<RawTcpClient>());
            QVERIFY(held.back()->connectTo(port));
            if (i == 0) held.back()->send("GET /metr");  // a stalled request, the oldest
            // Waits until the server has counted this connection before the next is made, so that
            // it meets them in the order of held.
            QTRY_COMPARE(server_->facts().connections, i + 1);
            // Gives each connection its own age, so which is the oldest is never a tie. The 32
            // steps add up to 320 ms, far below the idle and request limits, so none of them is
            // closed for time.
            clock_.advance(10);
        }
        // The newcomer asks at once and is answered; the oldest gave way.
        RawTcpClient late;
        QVERIFY(late.connectTo(port));
        late.send("GET /healthz HTTP/1.1\r\n\r\n");
        QVERIFY(late.hasReceived("ok\n"));
        QVERIFY(held.front()->closedWithin(WaitMs));
        QVERIFY(!held.at(1)->closedWithin(0));
        QCOMPARE(server_->facts().closedEvicted, quint64(1));
        // 33 came and one was evicted, so the count is back at its bound.
        QCOMPARE(server_->facts().connections, 32);
    }

    void a_connection_that_would_leave_too_few_descriptors_for_the_lines_is_refused() {
        struct rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        struct rlimit lowered = before;
        // Fewer than the reserve: every connection would take the lines' own.
        lowered.rlim_cur = ListeningFace::ReservedDescriptors;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        QStringList logged;
        MetricsServer& server = Served(Loopback());
        // Connected once the server listens, so the list holds only what is logged from here on;
        // comparing it whole shows that one refusal logs one line.
        connect(&server, &MetricsServer::logLine, this,
                [&logged](int, const QString& text) { logged << text; });
        RawTcpClient client;
        // The connection may succeed even though the server refuses it: the kernel completes the
        // handshake and the server then closes the socket. The refusal therefore shows as a close.
        const bool connected = client.connectTo(server.port());
        const bool closed = client.closedWithin(WaitMs);
        ::setrlimit(RLIMIT_NOFILE, &before);
        // Checked only after the limit is restored. A failed QVERIFY returns at once and would
        // leave every later test with the lowered limit.
        QVERIFY(connected && closed);
        QCOMPARE(server.facts().refused, quint64(1));
        QCOMPARE(logged, QStringList(QStringLiteral(
                             "http: connections refused to keep 64 of the 64 descriptors for "
                             "the lines")));
    }

    void listening_again_on_the_same_port_keeps_serving() {
        const quint16 port = Served(Loopback()).port();
        QString error;
        // The port is taken, but by this very server, so it must not be refused as another's would
        // be in a_taken_port_is_refused_with_the_reason.
        QVERIFY2(server_->listen(Loopback(port), &error), qPrintable(error));
        QCOMPARE(server_->port(), port);
        QCOMPARE(Get(port, QStringLiteral("/metrics")).body, Page);
    }
};

// Supplies main with a QCoreApplication, whose event loop the sockets need, and no display.
QTEST_GUILESS_MAIN(MetricsServerTest)
#include "tst_metricsserver.moc"
