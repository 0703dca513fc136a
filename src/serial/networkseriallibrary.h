#pragma once

#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "serial/networkline.h"
#include "serial/portmap.h"
#include "serial/seriallibrary.h"

namespace tq {

// The serial library for ports behind device servers, on QTcpSocket: port n
// is the tcp:// or rfc2217:// entry of the port map for "COM" followed by n.
// Results use the codes of QtSerialLibrary.
//
// open() connects and waits for the connection in a local event loop that
// holds back user input, at most NetworkConnectTimeoutMs on the program's
// clock. On an rfc2217:// port ioctl() sets the remote line through the
// COM-PORT-OPTION and waits, at most ComPortAnswerTimeoutMs, for the server
// to answer each setting; it fails when the server refuses the option or
// answers another baud rate than the one asked for. On a tcp:// port the
// line settings are the device server's own, and every setting succeeds.
// Flow control, DTR and RTS are passed on through SET-CONTROL, not waited
// for (many servers cannot switch them and say so only in their answer).
//
// A connection that the server drops while open is a lost device, as an
// unplugged adapter is for the serial backend: isLost() turns true once,
// reads give what had arrived and then nothing, writes fail with DeviceLost,
// and nothing reconnects until close() and open().
class NetworkSerialLibrary final : public SerialLibrary {
public:
    static constexpr int NetworkConnectTimeoutMs = 3000;
    static constexpr int NetworkLatencyMs = 200;
    static constexpr int ComPortAnswerTimeoutMs = 1000;
    // The rate of a port whose line has not been set.
    static constexpr qint32 DefaultBaudRate = 9600;
    static constexpr qint32 DefaultWriteTimeoutMs = 1000;

    using SocketFactory = std::function<std::unique_ptr<QTcpSocket>()>;

    // `sockets` makes each connection's socket; tests hand in one that never connects.
    NetworkSerialLibrary(PortMap map, Clock& clock, SocketFactory sockets = {});
    ~NetworkSerialLibrary() override;
    NetworkSerialLibrary(const NetworkSerialLibrary&) = delete;
    NetworkSerialLibrary& operator=(const NetworkSerialLibrary&) = delete;

    // The remote line as the server last answered it; none for a tcp://
    // port, a port that is not open, or before the first answer.
    std::optional<RemoteLineSettings> remoteLine(int port) const;

    int open(int port) override;
    int close(int port) override;
    int ioctl(int port, int baudCode, int lineControl) override;
    int flowCtrl(int port, int flow) override;
    int setDtr(int port, int state) override;
    int setRts(int port, int state) override;
    int read(int port, char* buffer, int length) override;
    int write(int port, const char* data, int length) override;
    int baudRate(int port) override;
    int writeTimeout(int port, qint32& totalMs) override;
    int setWriteTimeout(int port, qint32 totalMs) override;
    // `notify` whenever the connection has taken bytes in (or changed), so
    // that the transaction engine reads replies as they come.
    int setArrivalNotifier(int port, std::function<void()> notify) override;
    Error lastError(int port) const override;
    // "tcp://HOST:PORT" or "rfc2217://HOST:PORT".
    QString deviceName(int port) const override;
    bool isLost(int port) const override;
    bool isNetwork(int port) const override { return map_.isNetwork(port); }
    int extraLatencyMs(int port) const override;
    QString openFailure(int port) const override;
    QString openFailureReason(int port) const override;

private:
    struct Port {
        std::unique_ptr<NetworkLine> line;
        qint32 baudRate = DefaultBaudRate;
        qint32 writeTimeoutMs = DefaultWriteTimeoutMs;
        QMetaObject::Connection arrival;
    };

    Port* find(int port) const;
    // The open port while its connection stands, else null.
    NetworkLine* live(int port) const;
    bool waitFor(NetworkLine& line, int ms, std::function<bool()> done);
    int setRemoteLine(int port, Port& open, qint32 rate, int lineControl);
    int fail(int port, int result, const QString& why, Error error = Error::Other);

    PortMap map_;
    Clock& clock_;
    SocketFactory sockets_;
    std::map<int, std::unique_ptr<Port>> ports_;
    std::map<int, QString> failures_;
    std::map<int, QString> reasons_;
    std::map<int, Error> errors_;
};

}  // namespace tq
