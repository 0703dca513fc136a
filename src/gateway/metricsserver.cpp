/*
 * Turns the bytes of each HTTP connection into answers taken from a table of routes. The
 * constructor gives the listening face a factory that makes a Session for a connection; its
 * serve() feeds an HttpRequestReader, has MetricsServer::answer() look the path up and writes the
 * result out through Response(). Sessions share the server's routes_, searched afresh at each
 * request, so a route added later also serves connections already open. A request that can't be
 * read is answered by Refusal() and ends its connection.
 */
#include "gateway/metricsserver.h"

#include <QTcpSocket>

#include "gateway/httprequest.h"

namespace tq::gateway {

namespace {

// What Prometheus asks for and what it takes this page as.
constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char HealthContentType[] = "text/plain; charset=utf-8";
constexpr char TextContentType[] = "text/plain; charset=utf-8";

// A status without a case here still goes out with its right number, but with the phrase "Error";
// add a case when a route starts to use a new one.
QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

// The status line, the headers and (unless for HEAD) the body.
QByteArray Response(const HttpAnswer& answer, bool keepAlive, bool withBody) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                     ReasonPhrase(answer.status) + "\r\n";
    out += "Content-Type: " + answer.contentType + "\r\n";
    // Taken from the body even when a HEAD answer leaves it out, so HEAD reports the length GET
    // would have. On a kept connection this length tells the client where the answer ends.
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // Every page is made at its request: nothing of it is kept.
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    // Each entry goes out verbatim, so it must be one whole header line without a line end of its
    // own.
    for (const QByteArray& header : answer.headers) out += header + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (withBody) out += answer.body;
    return out;
}

// Asked only for a status that is neither Incomplete nor Complete. The 8 KiB is spelled out in the
// text and must be changed along with HttpRequestReader::MaxHeadBytes.
HttpAnswer Refusal(HttpRequestReader::Status status) {
    using S = HttpRequestReader::Status;
    switch (status) {
        case S::HeadTooLarge:
            return {431, TextContentType, "The request's head is larger than 8 KiB.\n", {}};
        case S::BodyRefused:
            return {413, TextContentType, "This server takes no request body.\n", {}};
        case S::VersionUnsupported:
            return {505, TextContentType, "HTTP/1.0 and HTTP/1.1 only.\n", {}};
        default:
            return {400, TextContentType, "Not an HTTP/1.1 request.\n", {}};
    }
}

}  // namespace

// One connection: a request read, answered and written before the next is
// read, so that a client that sends many and reads none holds one answer.
class MetricsServer::Session final : public FaceSession {
public:
    Session(const MetricsServer& server, FaceConnection& connection)
        : server_(server), connection_(connection) {}

    // Can be called again at any point, since reader_ keeps a partly read request between calls.
    // An answer still waiting in the socket's write buffer ends the loop, and a later call takes
    // up the next request.
    void serve() override {
        QTcpSocket& socket = connection_.socket();
        while (!connection_.isClosing() && socket.bytesToWrite() == 0) {
            // Looked at before the socket is read: next() may already have completed a request
            // from bytes held over, and waiting for more would leave it unanswered.
            HttpRequestReader::Status status = reader_.status();
            if (status == HttpRequestReader::Status::Incomplete) {
                // One byte beyond the bound is enough to tell that it is passed.
                const QByteArray bytes = socket.read(qMax(0, reader_.room()) + 1);
                if (!bytes.isEmpty()) status = reader_.feed(bytes);
                // A request that comes in several pieces passes here once for each, so
                // requestBegun() has to bear repeated calls.
                if (reader_.begun()) connection_.requestBegun();
                if (status == HttpRequestReader::Status::Incomplete) return;
            }
            if (status != HttpRequestReader::Status::Complete) {
                // After a head that can't be read there is no telling where a next request would
                // start, so the connection is not kept.
                socket.write(Response(Refusal(status), false, true));
                connection_.close();
                return;
            }
            // May refer into the reader, so all that is needed of it is used before next() moves
            // on.
            const HttpRequest& request = reader_.request();
            const bool head = request.method == "HEAD";
            const bool get = head || request.method == "GET";
            const HttpAnswer answer =
                get ? server_.answer(request.path)
                    : HttpAnswer{404, TextContentType, QByteArrayLiteral("Not Found\n"), {}};
            socket.write(Response(answer, request.keepAlive, !head));
            if (!request.keepAlive) {
                connection_.close();
                return;
            }
            connection_.requestDone();
            // Bytes of a following request may already be held. The face is told so after
            // requestDone(), as otherwise the connection would count as idle with a request half
            // read.
            if (reader_.next() != HttpRequestReader::Status::Incomplete || reader_.begun())
                connection_.requestBegun();
        }
    }

private:
    const MetricsServer& server_;
    FaceConnection& connection_;
    HttpRequestReader reader_;
};

FaceLimits MetricsServer::Limits() {
    FaceLimits limits;
    limits.maxConnections = 32;
    limits.requestTimeoutMs = 10000;
    limits.idleTimeoutMs = 5000;
    limits.evictIdle = true;
    // Holds the largest head, 8192 bytes, together with the extra byte serve() asks for to see
    // that the bound is passed.
    limits.readBufferBytes = 2 * HttpRequestReader::MaxHeadBytes;
    return limits;
}

// The factory captures `this`, and sessions use routes_ through it; routes_ is declared before
// face_ and so outlives it on destruction. Keep that order.
MetricsServer::MetricsServer(Clock& clock, PageFunction page, HealthFunction health,
                             QObject* parent)
    : QObject(parent),
      face_(std::make_unique<ListeningFace>(
          clock, QStringLiteral("http"), Limits(),
          [this](FaceConnection& c) { return std::make_unique<Session>(*this, c); })) {
    connect(face_.get(), &ListeningFace::logLine, this, &MetricsServer::logLine);
    route("/metrics", [page = std::move(page)] {
        return HttpAnswer{200, MetricsContentType, page(), {}};
    });
    route("/healthz", [health = std::move(health)] {
        // Asked once, so that the status and the body tell of the same state.
        const Health h = health();
        return HttpAnswer{h.healthy ? 200 : 503, HealthContentType, h.body(), {}};
    });
}

MetricsServer::~MetricsServer() = default;

// Adds without replacing. The first match wins, so a second "/metrics" would never be reached
// behind the constructor's.
void MetricsServer::route(const QByteArray& path, AnswerFunction answer) {
    routes_.emplace_back(path, std::move(answer));
}

HttpAnswer MetricsServer::answer(const QByteArray& path) const {
    for (const auto& [routed, answer] : routes_)
        if (routed == path) return answer();
    return {404, TextContentType, QByteArrayLiteral("Not Found\n"), {}};
}

bool MetricsServer::listen(const MetricsConfig& where, QString* error) {
    return face_->listen(where.host, where.port, error);
}

quint16 MetricsServer::port() const {
    return face_->port();
}

FaceFacts MetricsServer::facts() const {
    return face_->facts();
}

}  // namespace tq::gateway

#include "moc_metricsserver.cpp"
