/*
 * Carries a serial line's bytes over one TCP socket, raw or through a Telnet codec that parts data
 * from negotiation. Socket signals move the state from connecting to connected and then lost, or
 * to failed, and each handler ends in changed(), on which a waiting caller looks again. Arrived
 * data gathers in received_ until read() takes it, while answers to requestLine() clear bits in
 * answersDue_. The settings may be sent once comPortAgreed() holds, and answered() has a meaning
 * only after requestLine().
 */
#include "serial/networkline.h"

namespace tq {

namespace {

// The Telnet options of a client of RFC 2217: binary both ways and the
// COM-PORT-OPTION on this side; suppress-go-ahead both ways when asked, as
// device servers ask for it. Everything else (echo above all, which would
// send our frames back to us) is refused.
TelnetCodec ClientCodec() {
    return TelnetCodec(
        {TelnetCodec::TransmitBinary, TelnetCodec::ComPortOption, TelnetCodec::SuppressGoAhead},
        {TelnetCodec::TransmitBinary, TelnetCodec::SuppressGoAhead});
}

int AnswerBit(quint8 command) {
    return 1 << command;
}

}  // namespace

NetworkLine::NetworkLine(NetworkEndpoint endpoint, std::unique_ptr<QTcpSocket> socket,
                         QObject* parent)
    : QObject(parent),
      endpoint_(std::move(endpoint)),
      socket_(std::move(socket)),
      codec_(ClientCodec()) {
    // Small frames that must leave now, not when Nagle's algorithm has more.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_.get(), &QTcpSocket::connected, this, &NetworkLine::onConnected);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &NetworkLine::onReadyRead);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, &NetworkLine::onError);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &NetworkLine::onDisconnected);
}

NetworkLine::~NetworkLine() {
    // abort() can emit disconnected at once; cut off first, it cannot reach the handlers of an
    // object half destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

void NetworkLine::connectToServer() {
    socket_->connectToHost(endpoint_.host, endpoint_.port);
}

void NetworkLine::onConnected() {
    connected_ = true;
    // Set again because a socket may have no descriptor to take the option before it connects.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (isTelnet()) {
        socket_->write(codec_.enableLocal(TelnetCodec::TransmitBinary) +
                       codec_.enableRemote(TelnetCodec::TransmitBinary) +
                       codec_.enableLocal(TelnetCodec::ComPortOption));
    }
    emit changed();
}

void NetworkLine::onError(QAbstractSocket::SocketError error) {
    // The same signal means two things: before the connection it is a failure to connect, whose
    // text and kind are kept for the caller; afterwards it is the loss of a working line.
    if (!connected_) {
        failed_ = true;
        failure_ = socket_->errorString();
        socketError_ = error;
    } else {
        lost_ = true;
    }
    emit changed();
}

void NetworkLine::onDisconnected() {
    if (connected_) lost_ = true;
    emit changed();
}

void NetworkLine::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    QByteArray data;
    if (isTelnet()) {
        codec_.receive(bytes);
        data = codec_.takeData();
        const QByteArray reply = codec_.takeReply();
        // The codec's answers to the server's option requests go out here; without them the
        // negotiation would stall.
        if (!reply.isEmpty()) socket_->write(reply);
        for (const TelnetCodec::Subnegotiation& sb : codec_.takeSubnegotiations()) {
            if (sb.option != TelnetCodec::ComPortOption) continue;
            if (const auto message = ComPort::Decode(sb.payload)) takeAnswer(*message);
        }
    } else {
        data = bytes;
    }
    // What no longer fits is cut from the end of the new bytes: with 65000 waiting and 1000
    // arriving, 536 are kept and 464 dropped.
    received_ += data.left(qMax<qsizetype>(0, BufferLimit - received_.size()));
    emit changed();
}

void NetworkLine::takeAnswer(const ComPort::Message& message) {
    if (message.command <= ComPort::ServerOffset) return;  // not an answer
    // The server answers with the client's command number plus ServerOffset; taking that off gives
    // the bit to clear.
    const auto command = static_cast<quint8>(message.command - ComPort::ServerOffset);
    switch (command) {
        case ComPort::SetBaudRate:
            answers_.baudRate = message.value;
            break;
        case ComPort::SetDataSize:
            answers_.dataSize = static_cast<quint8>(message.value);
            break;
        case ComPort::SetParity:
            answers_.parity = static_cast<quint8>(message.value);
            break;
        case ComPort::SetStopSize:
            answers_.stopSize = static_cast<quint8>(message.value);
            break;
        default:
            return;  // line and modem state notices, control answers: not waited for
    }
    answersDue_ &= ~AnswerBit(command);
}

bool NetworkLine::comPortSettled() const {
    const TelnetCodec::State state = codec_.local(TelnetCodec::ComPortOption);
    return state == TelnetCodec::State::Yes || state == TelnetCodec::State::No;
}

bool NetworkLine::comPortAgreed() const {
    return codec_.local(TelnetCodec::ComPortOption) == TelnetCodec::State::Yes;
}

void NetworkLine::sendComPort(quint8 command, quint32 value) {
    socket_->write(TelnetCodec::subnegotiation(TelnetCodec::ComPortOption,
                                               ComPort::Payload({command, value})));
}

void NetworkLine::requestLine(const RemoteLineSettings& settings) {
    // All four bits are set before anything is sent, so answered() stays false until the last
    // answer is in, in whatever order they come.
    answersDue_ = AnswerBit(ComPort::SetBaudRate) | AnswerBit(ComPort::SetDataSize) |
                  AnswerBit(ComPort::SetParity) | AnswerBit(ComPort::SetStopSize);
    sendComPort(ComPort::SetBaudRate, settings.baudRate);
    sendComPort(ComPort::SetDataSize, settings.dataSize);
    sendComPort(ComPort::SetParity, settings.parity);
    sendComPort(ComPort::SetStopSize, settings.stopSize);
    socket_->flush();
}

bool NetworkLine::answered() const {
    return answersDue_ == 0;
}

void NetworkLine::sendControl(quint8 control) {
    if (!isConnected()) return;
    sendComPort(ComPort::SetControl, control);
    socket_->flush();
}

int NetworkLine::read(char* buffer, int length) {
    // No look at the connection: bytes that came before the server went can still be read.
    const int n = static_cast<int>(qMin<qsizetype>(length, received_.size()));
    if (n <= 0) return 0;
    std::copy_n(received_.constData(), n, buffer);
    received_.remove(0, n);
    return n;
}

bool NetworkLine::write(const char* data, int length) {
    // The limit is checked before this write is added, so one write may carry the queue past it.
    if (!isConnected() || socket_->bytesToWrite() > BufferLimit) return false;
    const QByteArrayView bytes(data, length);
    const QByteArray wire = isTelnet() ? TelnetCodec::escape(bytes) : bytes.toByteArray();
    // Compared with the escaped size: Telnet doubles a 0xFF byte, so 10 bytes with one such byte
    // among them put 11 on the wire.
    if (socket_->write(wire) != wire.size()) return false;
    socket_->flush();  // at once, without waiting for the event loop
    return true;
}

}  // namespace tq
