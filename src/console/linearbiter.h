#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tq {

class cComm;

// The window's reply chain as the arbiter sees it: the code the next reply is
// decoded by (PendingReply), its reply timer, and whether a request of the
// window still awaits its end. The reply dispatcher is the real one.
class ReplyChain {
public:
    // The code while someone other than the window holds the line: no reply
    // is handled by the chain.
    static constexpr qint32 Lent = -1;
    // The code that only logs a reply.
    static constexpr qint32 LogOnly = 0;

    virtual ~ReplyChain() = default;
    virtual qint32 PendingReply() const = 0;
    virtual void SetPendingReply(qint32 code) = 0;
    virtual void StopReplyTimer() = 0;
    // A request of the window was sent and has not yet ended.
    virtual bool RequestOpen() const = 0;
};

class LineArbiter;

// A turn on the line, asked for or held. It ends when end() is called or the
// object goes; a turn that was still waiting is then withdrawn. Move-only.
class LineLease {
public:
    LineLease() = default;
    LineLease(LineLease&& other) noexcept;
    LineLease& operator=(LineLease&& other) noexcept;
    LineLease(const LineLease&) = delete;
    LineLease& operator=(const LineLease&) = delete;
    ~LineLease() { end(); }

    // Waiting for its turn, or holding the line.
    bool isActive() const;
    bool isHeld() const;
    void end();

private:
    friend class LineArbiter;

    QPointer<LineArbiter> arbiter_;
    quint64 id_ = 0;
};

// The one place that decides who may talk on the window's line: a
// first-in-first-out queue of turns. A client asks for a turn and is told
// when it has the line; the turn lasts until its lease ends.
//
// - The window's presses go at once while no other client holds the line
//   (even while an earlier press awaits its reply: its code replaces
//   PendingReply) and hold the line until the window's request ends; while
//   another client holds it they wait in order, at most MaxWaitingPresses.
// - A long operation takes one turn for all of its requests; presses are
//   refused meanwhile (OperationRefusesPresses).
// - The trend takes a turn per round, so presses slip in between rounds. While
//   it is present (attend()) the reply chain is lent whenever the line is free.
// - The auto-detect scan takes a turn; presses made meanwhile go at once and
//   run beside it.
//
// PendingReply is set to ReplyChain::Lent here alone, when a client other than
// the window takes the line; at the end of a turn the chain is left as each
// client needs it: LogOnly after an operation and when the trend goes, Lent
// kept after a scan. When the line closes (关闭, or a lost device) waiting
// presses are dropped, never sent on a port opened later, and every other
// client is told.
class LineArbiter : public QObject {
    Q_OBJECT
public:
    enum class Client { Window, Operation, Trend, Scan };
    static constexpr int MaxWaitingPresses = 8;

    struct Callbacks {
        std::function<void()> granted;     // the line is this client's now
        std::function<void()> lineClosed;  // the line closed while waiting or holding
    };

    // A presence ends when the object goes.
    class Presence {
    public:
        explicit Presence(LineArbiter& arbiter);
        ~Presence();
        Presence(const Presence&) = delete;
        Presence& operator=(const Presence&) = delete;

    private:
        QPointer<LineArbiter> arbiter_;
    };

    LineArbiter(cComm& comm, ReplyChain& chain, QObject* parent = nullptr);
    ~LineArbiter() override;

    // Asks for a turn for a client other than the window, held by `lease`
    // (whatever it held before ends first): granted at once, within this
    // call and with `lease` already set, when the line is free and nobody
    // waits.
    void request(LineLease& lease, Client client, Callbacks callbacks);

    enum class PressResult { Sent, Waiting, Refused };
    // A press of the window, after its panel has set its code: `send` writes
    // the request (false when nothing went out because the port is closed).
    // Refused when an operation holds or waits for the line, or when
    // MaxWaitingPresses already wait.
    PressResult press(std::function<bool()> send);
    // A press refused because an operation holds the line: the code its
    // panel set gives way to the holder's.
    void refusePress();
    // The window's request has ended (the reply dispatcher's RequestEnded).
    void windowRequestEnded();

    // While a client is present, the free line stays lent to it.
    std::unique_ptr<Presence> attend() { return std::make_unique<Presence>(*this); }

    // Who holds the line; nothing when it is free.
    std::optional<Client> holder() const;
    bool isHeldBy(Client client) const { return holder() == client; }
    // A long operation holds or waits for the line: presses are refused.
    bool operationRefusesPresses() const;
    int waitingPresses() const;
    int waitingTurns() const { return static_cast<int>(waiting_.size()); }

signals:
    // The holder changed (a turn began or ended).
    void holderChanged();

private:
    friend class LineLease;
    struct Turn {
        quint64 id = 0;
        Client client = Client::Window;
        Callbacks callbacks;
        qint32 code = ReplyChain::LogOnly;  // a waiting press's PendingReply
        std::function<bool()> send;         // a waiting press's write
    };

    bool isActive(quint64 id) const;
    bool isHeld(quint64 id) const { return holding_ && holding_->id == id; }
    void end(quint64 id);
    // Grants the first waiting turn while the line is free.
    void grantNext();
    void grant(Turn turn);
    // A press's turn: its code, its write, and the turn held until its request ends.
    void sendPress(Turn turn);
    void endHolding();
    void onLineClosed();
    void lend();

    cComm& comm_;
    ReplyChain& chain_;
    std::deque<Turn> waiting_;
    std::optional<Turn> holding_;
    int presences_ = 0;
    quint64 nextId_ = 1;
    bool granting_ = false;  // inside grantNext: no nested grants
};

}  // namespace tq
