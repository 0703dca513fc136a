/*
 * Takes TCP clients on one listening address and keeps their number, their idle time and their use
 * of descriptors within limits. A new socket goes through accept() to admit(), which wraps it in a
 * FaceConnection with a session from the factory and has the socket's signals call that session.
 * The session reports its progress through the connection's phase; the phase and the tick it began
 * at are what sweep() and makeRoom() judge by. Sockets and timers call back into the same lists,
 * so signals are cut before a connection is aborted.
 */
#include "gateway/listeningface.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "platform/descriptorlimit.h"
#include "serial/portreason.h"

namespace tq::gateway {

namespace {

// HOST:PORT, an IPv6 host in brackets.
QString AddressText(const QString& host, quint16 port) {
    // For example "::1" and 502 give [::1]:502, where the port cannot be taken for another group
    // of the address.
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                           : QStringLiteral("%1:%2").arg(host).arg(port);
}

}  // namespace

FaceConnection::FaceConnection(QTcpSocket* socket, Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), socket_(socket), since_(clock.tickCount()) {
    // QTcpServer hands the socket out as its own child. Taken over here, it survives listen()
    // replacing the server and is deleted with this connection.
    socket_->setParent(this);
}

FaceConnection::~FaceConnection() {
    // The session may still hold the socket: it goes first.
    session_.reset();
}

// Restarts the phase's age even when the phase stays the same, so callers check the current phase
// first where that would matter.
void FaceConnection::enter(Phase phase) {
    phase_ = phase;
    since_ = clock_.tickCount();
    emit phaseChanged();
}

// Only the first bytes count: a request that trickles in does not restart since_, so
// requestTimeoutMs covers the whole of it.
void FaceConnection::requestBegun() {
    if (phase_ == Phase::Waiting) enter(Phase::Reading);
}

// Closing is final. An answer finished late must not bring the connection back or restart its
// grace time.
void FaceConnection::answering() {
    if (phase_ != Phase::Closing) enter(Phase::Answering);
}

void FaceConnection::requestDone() {
    if (phase_ != Phase::Closing) enter(Phase::Waiting);
}

void FaceConnection::close() {
    if (phase_ == Phase::Closing) return;
    // Set before the disconnect, which can emit disconnected at once. A second close() returns
    // above, so the grace time runs from the first.
    enter(Phase::Closing);
    // Closes at once when nothing waits to be written; else once it has
    // gone (or, for a client that does not read it, at CloseGraceMs).
    socket_->disconnectFromHost();
}

ListeningFace::ListeningFace(Clock& clock, QString name, FaceLimits limits, SessionFactory sessions,
                             QObject* parent)
    : QObject(parent),
      clock_(clock),
      name_(std::move(name)),
      limits_(limits),
      sessions_(std::move(sessions)),
      sweepTimer_(clock.createTimer()),
      acceptRetry_(clock.createTimer()) {
    counts_.name = name_;
    sweepTimer_->setInterval(SweepMs);
    connect(sweepTimer_.get(), &Timer::tick, this, &ListeningFace::sweep);
    acceptRetry_->setInterval(AcceptRetryMs);
    connect(acceptRetry_.get(), &Timer::tick, this, [this] {
        // One try per error: if accepting fails again, onAcceptError() starts the timer anew. The
        // server may be gone by then, hence the check.
        acceptRetry_->stop();
        if (server_) server_->resumeAccepting();
    });
}

ListeningFace::~ListeningFace() {
    close();
}

// Connections already taken go on whatever the outcome. On false the old address normally still
// serves; if it could not be reopened either, there is no server and port() gives 0.
bool ListeningFace::listen(const QString& host, quint16 port, QString* error) {
    const QHostAddress address(host);
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" ends here.
    if (address.isNull()) {
        if (error) *error = QStringLiteral("%1 is not an IP address").arg(host);
        return false;
    }
    // The new address is tried while the old one still serves, so that a
    // refused one changes nothing; only when the old one holds the port is
    // it closed first, and reopened if the new one fails all the same.
    auto tcp = std::make_unique<QTcpServer>();
    tcp->setListenBacklogSize(ListenBacklog);
    bool bound = tcp->listen(address, port);
    if (!bound && server_ && tcp->serverError() == QAbstractSocket::AddressInUseError) {
        // Both are copied first because the port is known only to the server about to be
        // destroyed.
        const QString oldHost = host_;
        const quint16 oldPort = server_->serverPort();
        server_.reset();
        bound = tcp->listen(address, port);
        if (!bound) {
            auto old = std::make_unique<QTcpServer>();
            old->setListenBacklogSize(ListenBacklog);
            if (old->listen(QHostAddress(oldHost), oldPort)) bind(std::move(old), oldHost);
        }
    }
    if (!bound) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(host)
                         .arg(port)
                         .arg(tcp->errorString());
        return false;
    }
    bind(std::move(tcp), host);
    return true;
}

// Assigning destroys the previous server and its signal connections with it, so they are made anew
// for each server.
void ListeningFace::bind(std::unique_ptr<QTcpServer> server, const QString& host) {
    server_ = std::move(server);
    host_ = host;
    descriptorLimit_ = Descriptors::limit();
    connect(server_.get(), &QTcpServer::newConnection, this, &ListeningFace::accept);
    connect(server_.get(), &QTcpServer::acceptError, this, &ListeningFace::onAcceptError);
}

// The list is emptied and the signals cut first, since abort() emits disconnected at once and
// would call remove() during the loop. Sessions are destroyed on the spot, so this must not be
// reached from inside a session's serve().
void ListeningFace::close() {
    server_.reset();
    acceptRetry_->stop();
    sweepTimer_->stop();
    std::vector<FaceConnection*> all;
    all.swap(connections_);
    for (FaceConnection* c : all) {
        QObject::disconnect(&c->socket(), nullptr, this, nullptr);
        c->socket().abort();
        delete c;
    }
}

quint16 ListeningFace::port() const {
    return server_ ? server_->serverPort() : 0;
}

// Nobody is closed here: accept() and sweep() apply the new values when they next run, and the
// read buffer size reaches only connections admitted later.
void ListeningFace::setLimits(const FaceLimits& limits) {
    limits_ = limits;
}

FaceFacts ListeningFace::facts() const {
    FaceFacts facts = counts_;
    facts.address = server_ ? AddressText(host_, server_->serverPort()) : QString();
    facts.limit = limits_.maxConnections;
    facts.connections = int(connections_.size());
    return facts;
}

void ListeningFace::accept() {
    if (starved_) {
        starved_ = false;
        emit logLine(6, QStringLiteral("%1: taking connections again").arg(name_));
    }
    while (QTcpSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        // The lowest free descriptor is the one taken: one this high means
        // that at least as many are open, and the lines need the rest.
        const bool spare = !descriptorLimit_ ||
                           socket->socketDescriptor() < *descriptorLimit_ - ReservedDescriptors;
        // Descriptors are tested first, so no client is evicted for a newcomer that would be
        // refused anyway. Were the limit 1024 and the reserve 64, descriptor 959 would pass and
        // 960 would not.
        const bool room =
            spare && (int(connections_.size()) < limits_.maxConnections || makeRoom());
        if (!room) {
            ++counts_.refused;
            // Told once per spell; remove() ends the spell when the count falls below the limit.
            if (!full_) {
                full_ = true;
                emit logLine(4, spare ? QStringLiteral("%1: %2 connections, the limit: further "
                                                       "ones are refused while it lasts")
                                            .arg(name_)
                                            .arg(limits_.maxConnections)
                                      : QStringLiteral("%1: connections refused to keep %2 of "
                                                       "the %3 descriptors for the lines")
                                            .arg(name_)
                                            .arg(ReservedDescriptors)
                                            .arg(*descriptorLimit_));
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        admit(socket);
    }
}

// Frees one place, or returns false with nothing changed. With evictIdle, a connection waiting for
// 5000 ms and one reading for 8000 ms leave the reading one as victim; without it, only a reading
// at least EvictAfterMs old qualifies. One that is answering is never chosen.
bool ListeningFace::makeRoom() {
    const quint32 now = clock_.tickCount();
    FaceConnection* victim = nullptr;
    quint32 oldest = 0;
    for (FaceConnection* c : connections_) {
        const quint32 age = elapsedTicks(c->since(), now);
        using P = FaceConnection::Phase;
        // One that closes already goes first: its place is as good as free.
        if (c->phase() == P::Closing) {
            victim = c;
            break;
        }
        // An answer on its way is never cut off.
        if (c->socket().bytesToWrite() > 0) continue;
        const bool waiting = c->phase() == P::Waiting || c->phase() == P::Reading;
        const bool candidate =
            limits_.evictIdle ? waiting : c->phase() == P::Reading && age >= quint32(EvictAfterMs);
        // On equal ages the earlier in the list stays the victim, which is the one admitted first.
        if (candidate && (!victim || age > oldest)) {
            victim = c;
            oldest = age;
        }
    }
    if (!victim) return false;
    // One already closing was ended for another reason and is not counted as evicted.
    if (!victim->isClosing()) ++counts_.closedEvicted;
    QObject::disconnect(&victim->socket(), nullptr, this, nullptr);
    victim->socket().abort();
    remove(victim);
    return true;
}

void ListeningFace::admit(QTcpSocket* socket) {
    ++counts_.accepted;
    auto* c = new FaceConnection(socket, clock_);
    socket->setReadBufferSize(limits_.readBufferBytes);
    c->session_ = sessions_(*c);
    connect(socket, &QTcpSocket::readyRead, this, [c] {
        if (c->session_ && !c->isClosing()) c->session_->serve();
    });
    // Serves again only once the last byte has gone, not after each part written.
    connect(socket, &QTcpSocket::bytesWritten, this, [c] {
        if (c->session_ && !c->isClosing() && c->socket().bytesToWrite() == 0) c->session_->serve();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] { remove(c); });
    // Listed before the wait below, which can emit readyRead or disconnected at once: remove()
    // must find the connection then.
    connections_.push_back(c);
    if (!sweepTimer_->isActive()) sweepTimer_->start();
    // A request that came with the connection is answered now, before the
    // next connections taken in this turn could make it give up its place.
    socket->waitForReadyRead(0);
}

// A second call for the same connection does nothing. Deletion is deferred because the call may
// come from the socket's own signal.
void ListeningFace::remove(FaceConnection* connection) {
    const auto it = std::find(connections_.begin(), connections_.end(), connection);
    if (it == connections_.end()) return;
    connections_.erase(it);
    QObject::disconnect(&connection->socket(), nullptr, this, nullptr);
    connection->deleteLater();
    if (connections_.empty()) sweepTimer_->stop();
    if (int(connections_.size()) < limits_.maxConnections) full_ = false;
}

void ListeningFace::sweep() {
    const quint32 now = clock_.tickCount();
    using P = FaceConnection::Phase;
    // A copy, because close() can lead straight to remove(), which erases from connections_. The
    // pointers stay valid, as remove() only defers the deletion.
    const std::vector<FaceConnection*> all = connections_;
    for (FaceConnection* c : all) {
        const quint32 age = elapsedTicks(c->since(), now);
        switch (c->phase()) {
            case P::Waiting:
                // With an idleTimeoutMs of 60000, an age of 59999 stays and 60000 closes; the
                // sweep's interval adds to the real wait.
                if (age >= quint32(limits_.idleTimeoutMs)) {
                    ++counts_.closedIdle;
                    c->close();
                }
                break;
            case P::Reading:
                if (age >= quint32(limits_.requestTimeoutMs)) {
                    ++counts_.closedTimeout;
                    c->close();
                }
                break;
            // No time limit applies here: the phase lasts until the session calls requestDone() or
            // the connection closes.
            case P::Answering:
                break;
            case P::Closing:
                if (age >= quint32(CloseGraceMs)) {
                    QObject::disconnect(&c->socket(), nullptr, this, nullptr);
                    c->socket().abort();
                    remove(c);
                }
                break;
        }
    }
}

void ListeningFace::onAcceptError() {
    // QTcpServer stops accepting after such an error; it is asked again
    // shortly, and the log says why once for the whole spell.
    if (!starved_) {
        // Cleared by accept() when a connection arrives, so failed retries in between log nothing
        // more.
        starved_ = true;
        const QString why =
            Descriptors::exhausted() ? PortReason::tooManyOpenFiles() : server_->errorString();
        emit logLine(3, QStringLiteral("%1: cannot take a connection: %2; trying again every %3 s")
                            .arg(name_, why)
                            .arg(AcceptRetryMs / 1000));
    }
    acceptRetry_->start();
}

}  // namespace tq::gateway
