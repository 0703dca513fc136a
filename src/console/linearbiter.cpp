#include "console/linearbiter.h"

#include <QList>
#include <utility>

#include "serial/ccomm.h"

namespace tq {

LineLease::LineLease(LineLease&& other) noexcept
    : arbiter_(std::exchange(other.arbiter_, nullptr)), id_(std::exchange(other.id_, 0)) {}

LineLease& LineLease::operator=(LineLease&& other) noexcept {
    if (this != &other) {
        end();
        arbiter_ = std::exchange(other.arbiter_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool LineLease::isActive() const {
    return arbiter_ && arbiter_->isActive(id_);
}

bool LineLease::isHeld() const {
    return arbiter_ && arbiter_->isHeld(id_);
}

void LineLease::end() {
    LineArbiter* arbiter = arbiter_;
    const quint64 id = std::exchange(id_, 0);
    arbiter_ = nullptr;
    if (arbiter && id != 0) arbiter->end(id);
}

LineArbiter::Presence::Presence(LineArbiter& arbiter) : arbiter_(&arbiter) {
    ++arbiter.presences_;
    if (!arbiter.holding_) arbiter.lend();
}

LineArbiter::Presence::~Presence() {
    if (!arbiter_) return;
    if (--arbiter_->presences_ > 0) return;
    // The window's own request in flight keeps its code.
    if (arbiter_->isHeldBy(Client::Window)) return;
    arbiter_->chain_.SetPendingReply(ReplyChain::LogOnly);
    arbiter_->chain_.StopReplyTimer();
}

LineArbiter::LineArbiter(cComm& comm, ReplyChain& chain, QObject* parent)
    : QObject(parent), comm_(comm), chain_(chain) {
    connect(&comm_, &cComm::OnClosed, this, &LineArbiter::onLineClosed);
}

LineArbiter::~LineArbiter() = default;

std::optional<LineArbiter::Client> LineArbiter::holder() const {
    if (!holding_) return std::nullopt;
    return holding_->client;
}

bool LineArbiter::operationRefusesPresses() const {
    if (isHeldBy(Client::Operation)) return true;
    for (const Turn& turn : waiting_)
        if (turn.client == Client::Operation) return true;
    return false;
}

int LineArbiter::waitingPresses() const {
    int n = 0;
    for (const Turn& turn : waiting_)
        if (turn.client == Client::Window) ++n;
    return n;
}

bool LineArbiter::isActive(quint64 id) const {
    if (isHeld(id)) return true;
    for (const Turn& turn : waiting_)
        if (turn.id == id) return true;
    return false;
}

void LineArbiter::request(LineLease& lease, Client client, Callbacks callbacks) {
    Q_ASSERT(client != Client::Window);
    lease.end();
    Turn turn;
    turn.id = nextId_++;
    turn.client = client;
    turn.callbacks = std::move(callbacks);
    lease.arbiter_ = this;
    lease.id_ = turn.id;
    waiting_.push_back(std::move(turn));
    grantNext();
}

void LineArbiter::refusePress() {
    chain_.SetPendingReply(isHeldBy(Client::Window) ? holding_->code : ReplyChain::Lent);
}

LineArbiter::PressResult LineArbiter::press(std::function<bool()> send) {
    if (operationRefusesPresses()) {
        refusePress();
        return PressResult::Refused;
    }
    qint32 code = chain_.PendingReply();
    // With the trend present, a press without a code of its own is only logged.
    if (code == ReplyChain::Lent && presences_ > 0) code = ReplyChain::LogOnly;

    // A scan leaves presses to run beside it, on the window's own path.
    if (isHeldBy(Client::Scan)) {
        chain_.SetPendingReply(code);
        send();
        return PressResult::Sent;
    }
    const bool lineFree = !holding_ || holding_->client == Client::Window;
    if (lineFree && waitingPresses() == 0) {
        Turn turn;
        turn.id = nextId_++;
        turn.code = code;
        turn.send = std::move(send);
        sendPress(std::move(turn));
        return PressResult::Sent;
    }
    // The line stays with whoever has it, until this press's turn.
    chain_.SetPendingReply(isHeldBy(Client::Window) ? holding_->code : ReplyChain::Lent);
    if (waitingPresses() >= MaxWaitingPresses) return PressResult::Refused;
    Turn turn;
    turn.id = nextId_++;
    turn.code = code;
    turn.send = std::move(send);
    waiting_.push_back(std::move(turn));
    return PressResult::Waiting;
}

void LineArbiter::sendPress(Turn turn) {
    const bool wasHeld = isHeldBy(Client::Window);
    chain_.SetPendingReply(turn.code);
    std::function<bool()> send = std::move(turn.send);
    holding_ = std::move(turn);
    if (!wasHeld) emit holderChanged();
    const quint64 id = holding_->id;
    const bool sent = send();
    if (!isHeld(id)) return;  // ended meanwhile (the line closed)
    if (!sent) {
        // Nothing goes out on a closed port: nothing more will.
        std::erase_if(waiting_, [](const Turn& t) { return t.client == Client::Window; });
        end(id);
        return;
    }
    // A failed write has ended already, and a request sent while the chain
    // is lent awaits nothing: either way the turn is over.
    if (!chain_.RequestOpen()) end(id);
}

void LineArbiter::windowRequestEnded() {
    if (isHeldBy(Client::Window)) end(holding_->id);
}

void LineArbiter::end(quint64 id) {
    if (isHeld(id)) {
        endHolding();
        grantNext();
        return;
    }
    std::erase_if(waiting_, [id](const Turn& t) { return t.id == id; });
}

void LineArbiter::endHolding() {
    const Client client = holding_->client;
    holding_.reset();
    switch (client) {
        case Client::Operation:
            chain_.SetPendingReply(ReplyChain::LogOnly);
            break;
        case Client::Window:
            if (presences_ > 0) lend();
            break;
        case Client::Trend:  // lent until the trend goes
        case Client::Scan:   // lent until the next press sets its code
            break;
    }
    emit holderChanged();
}

void LineArbiter::grantNext() {
    if (granting_) return;
    granting_ = true;
    while (!holding_ && !waiting_.empty()) {
        Turn turn = std::move(waiting_.front());
        waiting_.pop_front();
        grant(std::move(turn));
    }
    granting_ = false;
}

void LineArbiter::grant(Turn turn) {
    if (turn.client == Client::Window) {
        sendPress(std::move(turn));
        return;
    }
    const Client client = turn.client;
    std::function<void()> granted = turn.callbacks.granted;
    holding_ = std::move(turn);
    chain_.SetPendingReply(ReplyChain::Lent);
    // The scan runs its own reply timer.
    if (client != Client::Scan) chain_.StopReplyTimer();
    emit holderChanged();
    if (granted) granted();
}

void LineArbiter::lend() {
    chain_.SetPendingReply(ReplyChain::Lent);
    chain_.StopReplyTimer();
}

void LineArbiter::onLineClosed() {
    std::erase_if(waiting_, [](const Turn& t) { return t.client == Client::Window; });
    // The window's request cannot be answered on a closed line.
    if (isHeldBy(Client::Window)) {
        endHolding();
    }
    // Told in order; a client may end its lease from its call-back.
    QList<std::function<void()>> told;
    if (holding_ && holding_->callbacks.lineClosed) told << holding_->callbacks.lineClosed;
    for (const Turn& turn : waiting_)
        if (turn.callbacks.lineClosed) told << turn.callbacks.lineClosed;
    for (const auto& tell : told) tell();
    grantNext();
}

}  // namespace tq
