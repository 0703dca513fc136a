#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

#include "protocol/telnetcodec.h"

namespace tq::sim {

// The module's line as a TCP server, standing in for a device server: one
// client at a time (another is turned away, as many device servers do), no
// line settings to match. A client whose first byte is a Telnet IAC gets
// Telnet after RFC 854 with TRANSMIT-BINARY and the COM-PORT-OPTION of
// RFC 2217, its SET-* commands answered with the settings taken; any other
// client gets the raw bytes.
class TcpLine : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString&)>;
    // Bytes for the client beyond this are given up, as on the pty line.
    static constexpr qsizetype MaxPending = 64 * 1024;

    explicit TcpLine(QObject* parent = nullptr);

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
    void answerComPort(const QByteArray& payload);
    void log(const QString& line) const {
        if (log_) log_(line);
    }

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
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
