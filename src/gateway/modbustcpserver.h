#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "gateway/gatewayconfig.h"
#include "gateway/listeningface.h"
#include "gateway/modbustcpanswerer.h"
#include "platform/clock.h"

namespace tq::gateway {

class GatewayPoller;

// The Modbus TCP face for SCADA systems and PLCs: a bounded listening face
// ([modbus_tcp] max_connections, idle_timeout; a frame not whole within
// 10 s closes its connection, as does a header that is no Modbus frame:
// protocol identifier 0, length 2..254), each connection's requests
// answered one after another by the answerer, in the order they came.
class ModbusTcpServer : public QObject {
    Q_OBJECT
public:
    // A frame's bytes come within this once its first has.
    static constexpr int FrameTimeoutMs = 10000;

    static FaceLimits LimitsOf(const ModbusTcpConfig& config);

    ModbusTcpServer(Clock& clock, GatewayPoller& poller, QObject* parent = nullptr);
    ~ModbusTcpServer() override;

    // Takes `config`'s [modbus_tcp] table (which it must have) and units:
    // binds its address (false with why, the earlier address kept), its
    // limits for new connections, its writes and units at once.
    bool apply(const GatewayConfig& config, QString* error);
    quint16 port() const;
    FaceFacts faceFacts() const;
    const ModbusTcpAnswerer& answerer() const { return answerer_; }

signals:
    void logLine(int priority, const QString& text);

private:
    class Session;

    ModbusTcpAnswerer answerer_;
    std::unique_ptr<ListeningFace> face_;
    std::optional<ModbusTcpConfig> bound_;
};

}  // namespace tq::gateway
