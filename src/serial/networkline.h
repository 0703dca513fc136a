#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <optional>

#include "protocol/comportoption.h"
#include "protocol/telnetcodec.h"
#include "serial/portmap.h"

namespace tq {

// The settings of a remote line as RFC 2217 writes them.
struct RemoteLineSettings {
    quint32 baudRate = 0;
    quint8 dataSize = 0;
    quint8 parity = 0;    // a ComPort::Parity
    quint8 stopSize = 0;  // a ComPort::StopSize
    bool operator==(const RemoteLineSettings&) const = default;
};

// One connection to a device server: raw TCP, or Telnet with the
// COM-PORT-OPTION. It connects when asked and never again by itself; once the
// server has gone it stays lost, so that a dropped line is reported once and
// not hammered with reconnections.
class NetworkLine : public QObject {
    Q_OBJECT
public:
    // Received bytes beyond this, not yet read, are dropped as a UART drops
    // them on overrun; bytes waiting to leave beyond it refuse a write.
    static constexpr qsizetype BufferLimit = 65536;

    NetworkLine(NetworkEndpoint endpoint, std::unique_ptr<QTcpSocket> socket,
                QObject* parent = nullptr);
    ~NetworkLine() override;

    const NetworkEndpoint& endpoint() const { return endpoint_; }
    bool isTelnet() const { return endpoint_.kind == NetworkEndpoint::Kind::Rfc2217; }

    void connectToServer();
    bool isConnected() const { return connected_ && !lost_; }
    // The connection could not be made; failure() says why.
    bool hasFailed() const { return failed_; }
    QString failure() const { return failure_; }
    // What kind of failure: refused, host not found, ...
    QAbstractSocket::SocketError socketError() const { return socketError_; }
    bool isLost() const { return lost_; }

    // COM-PORT-OPTION: the server has agreed or refused it.
    bool comPortSettled() const;
    bool comPortAgreed() const;
    // Sends SET-BAUDRATE, -DATASIZE, -PARITY and -STOPSIZE; answered() tells
    // when the server has answered all four, answers() what it answered.
    void requestLine(const RemoteLineSettings& settings);
    bool answered() const;
    const RemoteLineSettings& answers() const { return answers_; }
    // A SET-CONTROL, not waited for.
    void sendControl(quint8 control);

    // What has arrived, at most `length` bytes; 0 when nothing.
    int read(char* buffer, int length);
    // Queues the bytes for the server; false when they cannot go.
    bool write(const char* data, int length);

signals:
    // The state changed: connected, failed, lost, data or an answer came in.
    void changed();

private:
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void takeAnswer(const ComPort::Message& message);
    void sendComPort(quint8 command, quint32 value);

    NetworkEndpoint endpoint_;
    std::unique_ptr<QTcpSocket> socket_;
    TelnetCodec codec_;
    QByteArray received_;
    bool connected_ = false;
    bool failed_ = false;
    bool lost_ = false;
    QString failure_;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    RemoteLineSettings answers_;
    int answersDue_ = 0;  // bits of the SET-* commands not yet answered
};

}  // namespace tq
