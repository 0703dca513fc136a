#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "gateway/gatewayconfig.h"
#include "gateway/metricspage.h"

class QHttpServer;
class QTcpServer;

namespace tq::gateway {

// Serves /metrics and /healthz on the configured address only (loopback
// unless the file says otherwise). The page is made at each request from
// the functions given, on the event loop's thread.
class MetricsServer : public QObject {
    Q_OBJECT
public:
    using PageFunction = std::function<QByteArray()>;
    using HealthFunction = std::function<Health()>;

    MetricsServer(PageFunction page, HealthFunction health, QObject* parent = nullptr);
    ~MetricsServer() override;

    // Binds to `where`, closing any earlier address; false with why.
    bool listen(const MetricsConfig& where, QString* error);
    // The port bound (useful with port 0 in tests).
    quint16 port() const;

private:
    void serve(std::unique_ptr<QTcpServer> tcp);

    PageFunction page_;
    HealthFunction health_;
    std::unique_ptr<QHttpServer> server_;
    MetricsConfig where_;  // as bound, with port_ the port it gave
    quint16 port_ = 0;
};

}  // namespace tq::gateway
