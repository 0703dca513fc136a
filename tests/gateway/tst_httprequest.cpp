// The HTTP face's request reader on bytes alone: heads whole, in pieces and
// a byte at a time, and every head it refuses with the status it gives.
#include <QtTest>

#include "gateway/httprequest.h"

using namespace tq::gateway;
using Status = HttpRequestReader::Status;

// QTest columns carry their values by meta type, so the enum is declared as one for the status
// column below. The macro specialises a template of Qt's and therefore has to stand outside any
// namespace.
Q_DECLARE_METATYPE(HttpRequestReader::Status)

namespace {

// The status after feeding `bytes` a byte at a time.
Status FedByteByByte(HttpRequestReader& reader, const QByteArray& bytes) {
    // What an empty `bytes` returns, since the loop then feeds nothing.
    Status status = Status::Incomplete;
    // The status of the last byte wins. A reader that refuses a head early must therefore go on
    // giving the same refusal for the bytes that follow, or the byte-wise tests fail.
    for (const char c : bytes) status = reader.feed(QByteArray(1, c));
    return status;
}

}  // namespace

// Qt Test runs a slot once per row of the slot with the same name and `_data` after it, so the two
// names of a pair must stay in step. Every test makes its own readers and shares nothing with the
// others.
class HttpRequestReaderTest : public QObject {
    Q_OBJECT

private slots:
    void a_whole_head_gives_its_method_path_and_connection_data() {
        // Each row streams its values in the order of these columns, and QFETCH looks them up by
        // name and type; a change here has to be made in the rows and the fetches too.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("a scrape") << QByteArray(
                                         "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9742\r\n"
                                         "Accept: text/plain\r\n\r\n")
                                  << QByteArray("GET") << QByteArray("/metrics") << true;
        QTest::newRow("a query is not of the path")
            << QByteArray("GET /api/state?x=1 HTTP/1.1\r\n\r\n") << QByteArray("GET")
            << QByteArray("/api/state") << true;
        // The option is written with a capital here and the header name in lower case in the next
        // row: neither spelling may change the result.
        QTest::newRow("connection close")
            << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << QByteArray("GET")
            << QByteArray("/") << false;
        QTest::newRow("close among other options")
            << QByteArray("GET / HTTP/1.1\r\nconnection: TE, close\r\n\r\n") << QByteArray("GET")
            << QByteArray("/") << false;
        QTest::newRow("HTTP/1.0 closes by default")
            << QByteArray("GET /healthz HTTP/1.0\r\n\r\n") << QByteArray("GET")
            << QByteArray("/healthz") << false;
        QTest::newRow("HTTP/1.0 asking to keep alive")
            << QByteArray("HEAD /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
            << QByteArray("HEAD") << QByteArray("/healthz") << true;
        // Lines may end in LF alone, so the head is over at two line feeds in a row.
        QTest::newRow("bare line feeds") << QByteArray("GET /metrics HTTP/1.1\nHost: x\n\n")
                                         << QByteArray("GET") << QByteArray("/metrics") << true;
        QTest::newRow("an empty line before the request line")
            << QByteArray("\r\nGET / HTTP/1.1\r\n\r\n") << QByteArray("GET") << QByteArray("/")
            << true;
        QTest::newRow("an absolute target")
            << QByteArray("GET http://127.0.0.1:9742/metrics HTTP/1.1\r\n\r\n") << QByteArray("GET")
            << QByteArray("/metrics") << true;
        // A body is refused by its size, not by the header's presence: length 0 passes here,
        // length 5 is refused further down.
        QTest::newRow("a body of length 0")
            << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
            << QByteArray("POST") << QByteArray("/metrics") << true;
    }
    void a_whole_head_gives_its_method_path_and_connection() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(bool, keepAlive);
        // Both ways of feeding must agree, and each starts with a fresh reader so that nothing is
        // left over from the other.
        for (const bool byteByByte : {false, true}) {
            HttpRequestReader reader;
            const Status status = byteByByte ? FedByteByByte(reader, head) : reader.feed(head);
            // QCOMPARE leaves the slot when it fails, so the request is looked at only after a
            // complete head.
            QCOMPARE(status, Status::Complete);
            QCOMPARE(reader.request().method, method);
            QCOMPARE(reader.request().path, path);
            QCOMPARE(reader.request().keepAlive, keepAlive);
        }
    }

    void a_head_in_pieces_is_incomplete_until_its_empty_line() {
        HttpRequestReader reader;
        QCOMPARE(reader.begun(), false);
        // The cut falls inside the path; the two pieces must join to "/metrics".
        QCOMPARE(reader.feed("GET /met"), Status::Incomplete);
        QCOMPARE(reader.begun(), true);
        QCOMPARE(reader.feed("rics HTTP/1.1\r\nHost: a\r\n"), Status::Incomplete);
        // The last CR and LF come in separate feeds, so a line end split between two reads must
        // still be seen.
        QCOMPARE(reader.feed("\r"), Status::Incomplete);
        QCOMPARE(reader.feed("\n"), Status::Complete);
        QCOMPARE(reader.request().path, QByteArray("/metrics"));
    }

    void the_next_request_begins_with_the_bytes_after_the_head() {
        HttpRequestReader reader;
        // One feed brings two whole heads and the start of a third. It reports the first alone and
        // the reader keeps the rest.
        QCOMPARE(reader.feed("GET /metrics HTTP/1.1\r\n\r\nGET /healthz HTTP/1.1\r\n\r\nGET /"),
                 Status::Complete);
        QCOMPARE(reader.request().path, QByteArray("/metrics"));
        // No bytes are fed here: next() drops the finished request and reads on in what was kept.
        QCOMPARE(reader.next(), Status::Complete);
        QCOMPARE(reader.request().path, QByteArray("/healthz"));
        // "GET /" is left over, so the third request is begun but not complete. The feed below
        // completes it to the path "/".
        QCOMPARE(reader.next(), Status::Incomplete);
        QCOMPARE(reader.begun(), true);
        QCOMPARE(reader.feed(" HTTP/1.1\r\n\r\n"), Status::Complete);
        QCOMPARE(reader.request().path, QByteArray("/"));
        // Nothing is left now, which begun() tells apart from a request cut short.
        QCOMPARE(reader.next(), Status::Incomplete);
        QCOMPARE(reader.begun(), false);
    }

    void a_refused_head_gets_its_status_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<HttpRequestReader::Status>("status");
        // These eleven bytes hold no line feed, so the refusal can't wait for a line to end.
        QTest::newRow("a TLS hello")
            << QByteArray::fromHex("16030100a5010000a10303") << Status::BadRequest;
        QTest::newRow("a request line of two words")
            << QByteArray("GET /metrics\r\n\r\n") << Status::BadRequest;
        QTest::newRow("a target that is no path")
            << QByteArray("GET metrics HTTP/1.1\r\n\r\n") << Status::BadRequest;
        QTest::newRow("a method with a slash")
            << QByteArray("GE/T / HTTP/1.1\r\n\r\n") << Status::BadRequest;
        QTest::newRow("a folded header")
            << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << Status::BadRequest;
        QTest::newRow("white space before a colon")
            << QByteArray("GET / HTTP/1.1\r\nHost : a\r\n\r\n") << Status::BadRequest;
        QTest::newRow("a length that is no number")
            << QByteArray("GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n") << Status::BadRequest;
        QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                                << Status::VersionUnsupported;
        // Only the head is fed. The refusal comes from the announced length, before a byte of the
        // body.
        QTest::newRow("a huge POST body")
            << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 536870912\r\n\r\n")
            << Status::BodyRefused;
        QTest::newRow("a chunked body") << QByteArray(
                                               "POST / HTTP/1.1\r\nTransfer-Encoding: "
                                               "chunked\r\n\r\n")
                                        << Status::BodyRefused;
        QTest::newRow("a body that waits to be asked for")
            << QByteArray("PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n")
            << Status::BodyRefused;
    }
    void a_refused_head_gets_its_status() {
        QFETCH(QByteArray, head);
        QFETCH(HttpRequestReader::Status, status);
        HttpRequestReader reader;
        QCOMPARE(reader.feed(head), status);
        // The first reader has already refused its head, so the slow pass needs its own.
        HttpRequestReader slow;
        QCOMPARE(FedByteByByte(slow, head), status);
    }

    void a_head_without_end_is_too_large_at_8_KiB_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<char>("filler");
        QTest::newRow("a request line without end") << QByteArray("GET /") << 'a';
        QTest::newRow("a header without end") << QByteArray("GET / HTTP/1.1\r\nX-Long: ") << 'b';
        // Empty lines before a request are skipped, yet they must count towards the limit, or this
        // input would never end.
        QTest::newRow("bare line feeds without end") << QByteArray() << '\n';
        QTest::newRow("headers without end")
            << QByteArray("GET / HTTP/1.1\r\n") << 'h';  // "h: h\n" lines below
    }
    void a_head_without_end_is_too_large_at_8_KiB() {
        QFETCH(QByteArray, start);
        QFETCH(char, filler);
        HttpRequestReader reader;
        QCOMPARE(reader.feed(start), Status::Incomplete);
        // 'h' stands for a whole short header line; the other fillers are repeated as single
        // bytes.
        QByteArray more = filler == 'h' ? QByteArray("h: h\r\n") : QByteArray(1, filler);
        Status status = Status::Incomplete;
        int fed = int(start.size());
        // The second condition ends the loop even if the reader never refuses; the comparison
        // below then fails instead of hanging.
        while (status == Status::Incomplete && fed < 4 * HttpRequestReader::MaxHeadBytes) {
            // Never more than the reader has room for, as the face reads.
            status = reader.feed(more.left(qMax(0, reader.room()) + 1));
            // Counts the whole filler even where it was cut, so `fed` can run a few bytes ahead of
            // what was given; the 8 spare bytes below allow for that.
            fed += int(more.size());
        }
        QCOMPARE(status, Status::HeadTooLarge);
        QVERIFY2(fed <= HttpRequestReader::MaxHeadBytes + 8, qPrintable(QString::number(fed)));
    }
};

QTEST_GUILESS_MAIN(HttpRequestReaderTest)
#include "tst_httprequest.moc"
