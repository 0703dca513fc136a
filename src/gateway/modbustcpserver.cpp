#include "gateway/modbustcpserver.h"

#include <QPointer>
#include <QTcpSocket>

#include "protocol/mbap.h"

namespace tq::gateway {

// One connection: a frame read, answered and written before the next is
// read, so that a client that sends many and reads none holds one answer.
class ModbusTcpServer::Session final : public FaceSession {
public:
    Session(ModbusTcpAnswerer& answerer, FaceConnection& connection)
        : answerer_(answerer), connection_(connection) {}

    void serve() override {
        if (serving_) return;
        serving_ = true;
        QTcpSocket& socket = connection_.socket();
        while (!connection_.isClosing() && !waiting_ && socket.bytesToWrite() == 0) {
            MbapReader::Status status = reader_.status();
            if (status == MbapReader::Status::Incomplete) {
                // No more than the frame's own bytes: the next frame stays
                // with the socket until this one is answered.
                const QByteArray bytes = socket.read(qMax(1, reader_.room()));
                if (!bytes.isEmpty()) status = reader_.feed(bytes);
                if (reader_.begun()) connection_.requestBegun();
                if (status == MbapReader::Status::Incomplete) {
                    if (!bytes.isEmpty() && socket.bytesAvailable() > 0) continue;
                    break;
                }
            }
            if (status == MbapReader::Status::Malformed) {
                // Not Modbus: this connection only is given up, at once.
                socket.abort();
                break;
            }
            MbapFrame frame = reader_.take();
            connection_.answering();
            waiting_ = true;
            QPointer<FaceConnection> alive(&connection_);
            answerer_.answer(frame.unit, frame.pdu, [this, alive, frame](const QByteArray& pdu) {
                if (!alive || alive->isClosing()) return;
                waiting_ = false;
                MbapFrame answer = frame;
                answer.pdu = pdu;
                connection_.socket().write(MbapBytes(answer));
                connection_.requestDone();
                // An answer that came later goes on with the frames waiting.
                if (!serving_) serve();
            });
        }
        serving_ = false;
    }

private:
    ModbusTcpAnswerer& answerer_;
    FaceConnection& connection_;
    MbapReader reader_;
    bool waiting_ = false;  // a request of this connection is being answered
    bool serving_ = false;
};

FaceLimits ModbusTcpServer::LimitsOf(const ModbusTcpConfig& config) {
    FaceLimits limits;
    limits.maxConnections = config.maxConnections;
    limits.requestTimeoutMs = FrameTimeoutMs;
    limits.idleTimeoutMs = config.idleTimeoutMs;
    // A SCADA client that polls keeps its connection: only a frame that
    // stalls gives up its place.
    limits.evictIdle = false;
    limits.readBufferBytes = 2 * (MbapHeaderLength + MbapLongestLength);
    return limits;
}

ModbusTcpServer::ModbusTcpServer(Clock& clock, GatewayPoller& poller, QObject* parent)
    : QObject(parent),
      answerer_(clock, poller),
      face_(std::make_unique<ListeningFace>(
          clock, QStringLiteral("modbus_tcp"), LimitsOf(ModbusTcpConfig{}),
          [this](FaceConnection& c) { return std::make_unique<Session>(answerer_, c); })) {
    connect(face_.get(), &ListeningFace::logLine, this, &ModbusTcpServer::logLine);
}

ModbusTcpServer::~ModbusTcpServer() = default;

bool ModbusTcpServer::apply(const GatewayConfig& config, QString* error) {
    const ModbusTcpConfig& modbus = *config.modbusTcp;
    face_->setLimits(LimitsOf(modbus));
    answerer_.configure(config);
    if (bound_ && bound_->host == modbus.host && bound_->port == modbus.port) {
        bound_ = modbus;
        return true;
    }
    QString why;
    if (!face_->listen(modbus.host, modbus.port, &why)) {
        if (error)
            *error = modbus.port < 1024 && why.contains(QLatin1String("ermission"))
                         ? why + QStringLiteral("; a port below 1024 needs CAP_NET_BIND_SERVICE")
                         : why;
        return false;
    }
    bound_ = modbus;
    return true;
}

quint16 ModbusTcpServer::port() const {
    return face_->port();
}

FaceFacts ModbusTcpServer::faceFacts() const {
    return face_->facts();
}

}  // namespace tq::gateway
