#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"

class QTcpServer;
class QTcpSocket;

namespace tq::gateway {

// The bounds of one listening face, each with its clock.
struct FaceLimits {
    int maxConnections = 32;
    // A request whose first byte has come completes within this, or its
    // connection is closed.
    int requestTimeoutMs = 10000;
    // A connection that waits for its next request is closed after this.
    int idleTimeoutMs = 5000;
    // At the limit a new connection gets in all the same: the one that has
    // waited the longest for a request of its own, or whose request has
    // stalled, is closed for it (a page's client asks at once and comes
    // back when closed). Without, only a request stalled for EvictAfterMs
    // makes room: a SCADA client that polls keeps its connection.
    bool evictIdle = true;
    // What a connection's socket holds unread: the rest waits in the kernel.
    qint64 readBufferBytes = 16 * 1024;
};

// What a face has done, for the metrics and the status page.
struct FaceFacts {
    QString name;     // "http", "modbus_tcp"
    QString address;  // "127.0.0.1:9742"; empty while not listening
    int limit = 0;
    int connections = 0;
    quint64 accepted = 0;
    quint64 refused = 0;  // beyond the limit, or with no descriptor to spare
    quint64 closedIdle = 0;
    quint64 closedTimeout = 0;  // a request that did not complete in time
    quint64 closedEvicted = 0;  // made room for a new one at the limit
};

class FaceConnection;

// What a face speaks on one connection. serve() is called when bytes have
// come and when everything written has gone; it reads what it can answer.
class FaceSession {
public:
    virtual ~FaceSession() = default;
    virtual void serve() = 0;
};

// One accepted connection and where it stands, which decides its clock.
class FaceConnection : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Waiting,    // for a request: the idle clock runs
        Reading,    // a request has begun: it must complete in time
        Answering,  // the gateway works on a request (a transaction on a line)
        Closing,    // what was written goes, then the socket closes
    };

    FaceConnection(QTcpSocket* socket, Clock& clock, QObject* parent = nullptr);
    ~FaceConnection() override;

    QTcpSocket& socket() { return *socket_; }
    Phase phase() const { return phase_; }
    quint32 since() const { return since_; }
    bool isClosing() const { return phase_ == Phase::Closing; }

    // A request's first byte has come (nothing while one is read already).
    void requestBegun();
    // The request is whole and the gateway answers it later.
    void answering();
    // The answer is written: the idle clock runs again.
    void requestDone();
    // Lets what was written go, then closes (at once when nothing waits).
    void close();

signals:
    void phaseChanged();

private:
    friend class ListeningFace;
    void enter(Phase phase);

    Clock& clock_;
    QTcpSocket* socket_;
    std::unique_ptr<FaceSession> session_;
    Phase phase_ = Phase::Waiting;
    quint32 since_;
};

// One listening socket and the connections it took, each bounded in number
// and in time (FaceLimits), and the process's descriptors kept for the
// lines: a connection that would leave fewer than ReservedDescriptors free
// is refused. Every clock is the clock's; what to speak on a connection
// comes from the factory.
class ListeningFace : public QObject {
    Q_OBJECT
public:
    using SessionFactory = std::function<std::unique_ptr<FaceSession>(FaceConnection&)>;

    // Descriptors left free for the lines' ports, the queue and the log.
    static constexpr int ReservedDescriptors = 64;
    // How often the face looks at its connections' clocks.
    static constexpr int SweepMs = 200;
    // A stalled request younger than this keeps its place where idle ones
    // are not evicted.
    static constexpr int EvictAfterMs = 1000;
    // Connections the system holds for the face before it takes them.
    static constexpr int ListenBacklog = 256;
    // The longest a closing connection's unread answer is kept.
    static constexpr int CloseGraceMs = 2000;
    // When the system refuses to accept (no descriptor), the next try.
    static constexpr int AcceptRetryMs = 1000;

    ListeningFace(Clock& clock, QString name, FaceLimits limits, SessionFactory sessions,
                  QObject* parent = nullptr);
    ~ListeningFace() override;

    // Binds to `host`:`port`, closing any earlier address once the new one
    // is bound; false with why (the earlier address then stays).
    bool listen(const QString& host, quint16 port, QString* error);
    // Stops listening and closes every connection.
    void close();
    // The port bound (useful with port 0 in tests); 0 when not listening.
    quint16 port() const;
    void setLimits(const FaceLimits& limits);
    const FaceLimits& limits() const { return limits_; }
    FaceFacts facts() const;
    int connectionCount() const { return int(connections_.size()); }

signals:
    // Priority as syslog's (3 error, 4 warning, 6 info).
    void logLine(int priority, const QString& text);

private:
    void accept();
    bool makeRoom();
    void admit(QTcpSocket* socket);
    void remove(FaceConnection* connection);
    void sweep();
    void onAcceptError();
    void bind(std::unique_ptr<QTcpServer> server, const QString& host);

    Clock& clock_;
    QString name_;
    FaceLimits limits_;
    SessionFactory sessions_;
    std::unique_ptr<QTcpServer> server_;
    QString host_;
    std::vector<FaceConnection*> connections_;
    std::unique_ptr<Timer> sweepTimer_;
    std::unique_ptr<Timer> acceptRetry_;
    std::optional<qint64> descriptorLimit_;
    FaceFacts counts_;
    bool full_ = false;     // the limit was reached and told, until a place frees
    bool starved_ = false;  // accept failed and was told, until one works
};

}  // namespace tq::gateway
