/*
 * Serves one TCP client at a time as the master's end of the line and lets one more wait.
 * onNewConnection() places each socket; when the client leaves, or stays silent too long while
 * another waits, serveWaiting() moves the waiting one up. The client's first byte selects raw or
 * Telnet mode, and in Telnet mode the codec separates data for receiver_ from negotiation and
 * COM-PORT requests. checkIdle() depends on client_, waiting_ and lastHeard_, so it has to run
 * after a socket takes either place.
 */
#include "sim/tcpline.h"

#include "protocol/comportoption.h"

namespace tq::sim {

namespace {

// The server's side: binary both ways, suppress-go-ahead on its own side,
// and the COM-PORT-OPTION on the client's side.
TelnetCodec ServerCodec() {
    return TelnetCodec({TelnetCodec::TransmitBinary, TelnetCodec::SuppressGoAhead},
                       {TelnetCodec::TransmitBinary, TelnetCodec::ComPortOption});
}

QString PeerOf(const QTcpSocket& socket) {
    return QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
}

QString ParityName(quint32 parity) {
    switch (parity) {
        case ComPort::ParityOdd:
            return QStringLiteral("O");
        case ComPort::ParityEven:
            return QStringLiteral("E");
        case ComPort::ParityMark:
            return QStringLiteral("M");
        case ComPort::ParitySpace:
            return QStringLiteral("S");
        // Also covers values outside the known ones, since answerComPort() stores any nonzero
        // value a client asks for.
        default:
            return QStringLiteral("N");
    }
}

}  // namespace

std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text) {
    const QString t = text.trimmed();
    // The last colon splits off the port, so "[::1]:5020" keeps the colons of its address. A bare
    // "5020" listens on 127.0.0.1.
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QStringLiteral("127.0.0.1") : t.left(colon);
    const QString portText = colon < 0 ? t : t.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // toUInt() would accept a leading plus, so that is refused separately. Port 0 passes, and the
    // system then picks a free port.
    if (!ok || port > 65535 || portText.startsWith(QLatin1Char('+'))) return std::nullopt;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // setAddress() reads numeric addresses and looks up no names, so this one name is translated
    // by hand.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (!address.setAddress(host)) return std::nullopt;
    return std::make_pair(address, static_cast<quint16>(port));
}

TcpLine::TcpLine(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), idleTimer_(clock.createTimer()), codec_(ServerCodec()) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpLine::onNewConnection);
    connect(idleTimer_.get(), &Timer::tick, this, &TcpLine::checkIdle);
}

TcpLine::~TcpLine() {
    // The sockets are children of server_, which is destroyed after this body. Detached now, they
    // can't call slots of a half-destroyed object.
    for (QTcpSocket* socket : {client_.data(), waiting_.data()})
        if (socket) socket->disconnect(this);
}

bool TcpLine::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.listen(address, port)) return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString());
    return false;
}

void TcpLine::onNewConnection() {
    // One signal may stand for several pending connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (!client_) {
            serve(socket);
            continue;
        }
        if (waiting_) {
            log(QStringLiteral("refused %1: %2 is the client (one at a time) and %3 waits")
                    .arg(PeerOf(*socket), PeerOf(*client_), PeerOf(*waiting_)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        waiting_ = socket;
        // Nobody reads from a waiting socket. The limit keeps its unread bytes from piling up;
        // serve() lifts it again with 0.
        socket->setReadBufferSize(MaxWaitingBytes);
        connect(socket, &QTcpSocket::disconnected, this, &TcpLine::onWaitingGone);
        log(QStringLiteral("client %1 waits: %2 is the client")
                .arg(PeerOf(*socket), PeerOf(*client_)));
        // The client may already have been silent for the whole limit, in which case the newcomer
        // takes over within this call.
        checkIdle();
    }
}

void TcpLine::serve(QTcpSocket* socket) {
    client_ = socket;
    mode_ = Mode::Undecided;
    // A fresh codec, so that no negotiation state of the previous client is carried over.
    codec_ = ServerCodec();
    // The silence is counted from here, which gives a client that has sent nothing yet the full
    // limit.
    lastHeard_ = clock_.tickCount();
    socket->setReadBufferSize(0);
    // Switches off the gathering of small packets, which could hold back short replies.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &TcpLine::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &TcpLine::onDisconnected);
    log(QStringLiteral("client %1 connected").arg(PeerOf(*socket)));
    checkIdle();
}

void TcpLine::serveWaiting() {
    QTcpSocket* socket = waiting_;
    // Emptied before serve(), whose checkIdle() would otherwise take this same socket for one
    // still waiting.
    waiting_ = nullptr;
    if (!socket) return;
    // Removes onWaitingGone(), so that a later disconnect runs onDisconnected() alone. It also
    // means that a socket already closed has to be deleted here.
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        log(QStringLiteral("%1 stopped waiting").arg(PeerOf(*socket)));
        socket->deleteLater();
        return;
    }
    // What it sent while it waited asked nobody: the module never heard it.
    if (const QByteArray early = socket->readAll(); !early.isEmpty())
        log(QStringLiteral("%1 bytes that %2 sent while it waited are dropped")
                .arg(early.size())
                .arg(PeerOf(*socket)));
    serve(socket);
}

// Rearms one timer for the time that remains: with a limit of 10000 ms and the last bytes 4000 ms
// ago, it waits 6000. onReadyRead() just updates lastHeard_; if bytes came meanwhile, the next
// tick finds a shorter silence and waits again.
void TcpLine::checkIdle() {
    idleTimer_->stop();
    if (!client_ || !waiting_) return;
    const quint32 idle = elapsedTicks(lastHeard_, clock_.tickCount());
    if (idle < static_cast<quint32>(idleLimitMs_)) {
        idleTimer_->setInterval(idleLimitMs_ - static_cast<int>(idle));
        idleTimer_->start();
        return;
    }
    QTcpSocket* silent = client_;
    client_ = nullptr;
    log(QStringLiteral("dropped %1: nothing received for %2 s while %3 waits")
            .arg(PeerOf(*silent))
            .arg(idleLimitMs_ / 1000.0)
            .arg(PeerOf(*waiting_)));
    // abort() emits disconnected at once, so the slots are detached first; otherwise
    // onDisconnected() would run in the middle of this handover.
    silent->disconnect(this);
    silent->abort();
    silent->deleteLater();
    serveWaiting();
}

void TcpLine::onDisconnected() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket) return;
    // client_ may already point elsewhere or be null, so the handover happens only for the current
    // client; the socket is deleted either way.
    if (socket == client_) {
        log(QStringLiteral("client %1 gone").arg(PeerOf(*socket)));
        client_ = nullptr;
        idleTimer_->stop();
        serveWaiting();
    }
    socket->deleteLater();
}

void TcpLine::onWaitingGone() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket) return;
    if (socket == waiting_) {
        log(QStringLiteral("%1 stopped waiting").arg(PeerOf(*socket)));
        waiting_ = nullptr;
        idleTimer_->stop();
    }
    socket->deleteLater();
}

void TcpLine::write(const QByteArray& bytes) {
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState) return;
    if (client_->bytesToWrite() > MaxPending) return;  // nobody reads: the bytes are given up
    // In Telnet a data byte 0xFF has to be doubled, or the client would read it as the start of a
    // command. Until the mode is decided, bytes go out raw.
    client_->write(mode_ == Mode::Telnet ? TelnetCodec::escape(bytes) : bytes);
}

void TcpLine::onReadyRead() {
    if (!client_ || sender() != client_) return;
    const QByteArray bytes = client_->readAll();
    if (bytes.isEmpty()) return;
    lastHeard_ = clock_.tickCount();
    if (mode_ == Mode::Undecided) {
        // Decided once for each connection: Telnet commands begin with IAC, so a client that opens
        // with that byte is taken to negotiate.
        mode_ = static_cast<quint8>(bytes[0]) == TelnetCodec::Iac ? Mode::Telnet : Mode::Raw;
        if (mode_ == Mode::Telnet) log(QStringLiteral("the client speaks Telnet (RFC 2217)"));
    }
    if (mode_ == Mode::Raw) {
        if (receiver_) receiver_(bytes);
        return;
    }
    codec_.receive(bytes);
    const QByteArray reply = codec_.takeReply();
    // Negotiation answers and settings are handled before the data, so bytes from the same read
    // reach receiver_ with the new settings already stored.
    if (!reply.isEmpty()) client_->write(reply);
    for (const TelnetCodec::Subnegotiation& sb : codec_.takeSubnegotiations())
        if (sb.option == TelnetCodec::ComPortOption) answerComPort(sb.payload);
    const QByteArray data = codec_.takeData();
    if (!data.isEmpty() && receiver_) receiver_(data);
}

void TcpLine::answerComPort(const QByteArray& payload) {
    const std::optional<ComPort::Message> request = ComPort::Decode(payload);
    // Codes from ServerOffset up are a server's answers, not requests, and adding the offset again
    // would give no valid answer.
    if (!request || request->command >= ComPort::ServerOffset) return;
    // A value 0 asks for the current setting; any other is taken as it comes:
    // a socket has no line to refuse it.
    const auto take = [&](quint32& setting) {
        // With 9600 stored, a request for 0 returns 9600 and changes nothing; a request for 19200
        // stores and returns 19200.
        if (request->value != 0) setting = request->value;
        return setting;
    };
    quint32 value = request->value;
    switch (request->command) {
        case ComPort::SetBaudRate:
            value = take(baudRate_);
            break;
        case ComPort::SetDataSize:
            value = take(dataSize_);
            break;
        case ComPort::SetParity:
            value = take(parity_);
            break;
        case ComPort::SetStopSize:
            value = take(stopSize_);
            break;
        case ComPort::Signature:
        case ComPort::NotifyLineState:
        case ComPort::NotifyModemState:
            return;
        default:
            break;  // SET-CONTROL, the masks, purge: acknowledged as asked
    }
    const quint8 answer = request->command + ComPort::ServerOffset;
    client_->write(
        TelnetCodec::subnegotiation(TelnetCodec::ComPortOption, ComPort::Payload({answer, value})));
    // Logged at the stop size alone, so a client that sets all four values and sends this one last
    // gets a single line with the complete setting.
    if (request->command == ComPort::SetStopSize)
        log(QStringLiteral("the client set the line to %1 %2%3%4")
                .arg(baudRate_)
                .arg(dataSize_)
                .arg(ParityName(parity_))
                .arg(stopSize_ == ComPort::StopOneAndHalf ? QStringLiteral("1.5")
                                                          : QString::number(stopSize_)));
}

}  // namespace tq::sim
