#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "protocol/telnetcodec.h"

namespace tq::sim {

// The module's line as a TCP server, standing in for a device server: one
// client at a time, no line settings to match. One more client may wait its
// turn; any beyond it is turned away, as many device servers do. A client
// that has sent nothing for the idle limit while another waits is dropped
// for it, so that a client that connects and stays silent cannot keep the
// line from everyone. A client whose first byte is a Telnet IAC gets
// Telnet after RFC 854 with TRANSMIT-BINARY and the COM-PORT-OPTION of
// RFC 2217, its SET-* commands answered with the settings taken; any other
// client gets the raw bytes.
class TcpLine : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString&)>;
    // Bytes for the client beyond this are given up, as on the pty line.
    static constexpr qsizetype MaxPending = 64 * 1024;
    // What a waiting client may have sent before it is served (and dropped then).
    static constexpr qsizetype MaxWaitingBytes = 4096;
    static constexpr int DefaultIdleLimitS = 30;

    explicit TcpLine(Clock& clock, QObject* parent = nullptr);
    ~TcpLine() override;

    // How long the client may stay silent while another waits.
    void setIdleLimitMs(int ms) { idleLimitMs_ = ms; }

    // Port 0 takes a free port; port() then tells which.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return server_.serverPort(); }
    QHostAddress address() const { return server_.serverAddress(); }

    // To the client, when there is one.
    void write(const QByteArray& bytes);
    void setReceiver(std::function<void(const QByteArray&)> receiver) {
        receiver_ = std::move(receiver);
    }
    void setLogSink(Sink log) { log_ = std::move(log); }

private:
    enum class Mode { Undecided, Raw, Telnet };

    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void onWaitingGone();
    // Serves `socket` as the client.
    void serve(QTcpSocket* socket);
    // The waiting client, if any, becomes the client.
    void serveWaiting();
    // Drops a client silent for the idle limit while another waits, or
    // looks again when it would be.
    void checkIdle();
    void answerComPort(const QByteArray& payload);
    void log(const QString& line) const {
        if (log_) log_(line);
    }

    Clock& clock_;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QPointer<QTcpSocket> waiting_;
    quint32 lastHeard_ = 0;  // when the client connected or last sent something
    int idleLimitMs_ = DefaultIdleLimitS * 1000;
    std::unique_ptr<Timer> idleTimer_;
    Mode mode_ = Mode::Undecided;
    TelnetCodec codec_;
    // The remote line as the client set it, for the answers to its requests
    // of the current value (a value 0).
    quint32 baudRate_ = 9600;
    quint32 dataSize_ = 8;
    quint32 parity_ = 1;
    quint32 stopSize_ = 1;
    std::function<void(const QByteArray&)> receiver_;
    Sink log_;
};

// "[HOST:]PORT" of --listen: the host an IPv4 or IPv6 address (IPv6 in
// brackets) or "localhost", 127.0.0.1 when left out; none when it does not read.
std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text);

}  // namespace tq::sim
