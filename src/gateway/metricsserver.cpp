#include "gateway/metricsserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QtHttpServer/QHttpServer>

namespace tq::gateway {

namespace {

// What Prometheus asks for and what it takes this page as.
constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char HealthContentType[] = "text/plain; charset=utf-8";

}  // namespace

MetricsServer::MetricsServer(PageFunction page, HealthFunction health, QObject* parent)
    : QObject(parent), page_(std::move(page)), health_(std::move(health)) {}

MetricsServer::~MetricsServer() = default;

bool MetricsServer::listen(const MetricsConfig& where, QString* error) {
    const QHostAddress address(where.host);
    if (address.isNull()) {
        if (error) *error = QStringLiteral("%1 is not an IP address").arg(where.host);
        return false;
    }
    // QHttpServer's own listen() would not say why it failed; a QTcpServer
    // of ours, bound to the one address, does. The new address is tried
    // while the old one still serves, so that a refused one changes nothing;
    // only when the old one holds the port is it closed first, and reopened
    // if the new one fails all the same.
    auto tcp = std::make_unique<QTcpServer>();
    bool bound = tcp->listen(address, where.port);
    if (!bound && server_ && tcp->serverError() == QAbstractSocket::AddressInUseError) {
        server_.reset();
        bound = tcp->listen(address, where.port);
        if (!bound) {
            auto old = std::make_unique<QTcpServer>();
            if (old->listen(QHostAddress(where_.host), port_)) serve(std::move(old));
        }
    }
    if (!bound) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(where.host)
                         .arg(where.port)
                         .arg(tcp->errorString());
        return false;
    }
    where_ = where;
    serve(std::move(tcp));
    return true;
}

// A QHttpServer cannot let go of a socket it was bound to: each address
// gets a server of its own.
void MetricsServer::serve(std::unique_ptr<QTcpServer> tcp) {
    server_.reset();
    server_ = std::make_unique<QHttpServer>();
    server_->route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get,
                   [this] { return QHttpServerResponse(MetricsContentType, page_()); });
    server_->route(QStringLiteral("/healthz"), QHttpServerRequest::Method::Get, [this] {
        const Health health = health_();
        return QHttpServerResponse(HealthContentType, health.body(),
                                   health.healthy
                                       ? QHttpServerResponse::StatusCode::Ok
                                       : QHttpServerResponse::StatusCode::ServiceUnavailable);
    });
    // Anything else: QHttpServer's own answer, 404 Not Found.
    port_ = tcp->serverPort();
    server_->bind(tcp.release());  // the HTTP server becomes its parent
}

quint16 MetricsServer::port() const {
    return port_;
}

}  // namespace tq::gateway

#include "moc_metricsserver.cpp"
