#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaystate.h"
#include "link/modulelink.h"
#include "link/reconnectingline.h"
#include "module/moduleparameters.h"
#include "module/modulereading.h"
#include "module/modulesession.h"
#include "platform/clock.h"
#include "platform/localoffset.h"
#include "serial/seriallibrary.h"

namespace tq::gateway {

// The intervals a line's modules fall back on.
struct PollIntervals {
    int defaultMs = 1000;  // a module's without its own nor its line's
    int slowMs = 60000;    // device temperature, hardware ID, relay limits
};

// One line of the gateway: its port through a library of its own, reopened
// with backoff when lost, one transaction at a time, the modules that are
// due read in the configuration's order (one round), writes taken between
// two modules' readings. Everything runs on the clock's timers and the
// engine's call-backs.
class LinePoller : public QObject {
    Q_OBJECT
public:
    // Writes wait their turn; beyond this many a write is refused rather
    // than queued.
    static constexpr int MaxQueuedWrites = 32;

    LinePoller(Clock& clock, LineConfig config, PollIntervals intervals,
               std::unique_ptr<SerialLibrary> library, int port, QObject* parent = nullptr);
    ~LinePoller() override;

    // Opens the port and begins the rounds.
    void start();
    // The same port at the same settings with other modules or intervals: a
    // module whose station stays keeps its state; one that leaves is told
    // by moduleRemoved.
    void reconfigure(const LineConfig& config, PollIntervals intervals);
    // The states an earlier poller of this line kept, for the stations this
    // one has (a line reopened at other settings keeps its counts).
    void adoptStates(const std::vector<ModuleState>& modules);
    // Cuts a reading in flight short (a write in flight ends first), starts
    // no other transaction, closes the port, then `done`. Queued writes fail.
    void stop(std::function<void()> done);
    bool isStopped() const { return state_ == State::Stopped; }

    using WriteDone = std::function<void(bool ok, const QString& valueOrError)>;
    // Written and read back in its turn; `done(true, value read back as
    // JsonText)` or `done(false, why)`.
    void write(int station, const ModuleParameter& parameter, RawValue raw, WriteDone done);
    // A fixed-key command in its turn, as a write; `done(true, "done")`.
    void run(int station, FixedCommand command, WriteDone done);

    // The modules whose identity is not known yet are read now.
    void readIdentitiesNow();

    // Whether a request was taken into the line's queue, and if not why.
    enum class Queued { Yes, Full, LineDown, NoModule, Closing };
    // What a write or a command came to, for a caller that answers another
    // master with it.
    struct WriteOutcome {
        bool ok = false;
        QString text;               // as write()'s and run()'s
        TransactionResult failure;  // the request that failed
        bool mismatch = false;      // answered, and read back otherwise
    };
    using WriteEnded = std::function<void(const WriteOutcome& outcome)>;
    using Forwarded = std::function<void(const TransactionResult& result)>;
    // As write() and run(); `done` is called only when the request was
    // queued.
    Queued writeParameter(int station, const ModuleParameter& parameter, RawValue raw,
                          WriteEnded done);
    Queued runCommand(int station, FixedCommand command, WriteEnded done);
    // Another master's request (the station byte, then the PDU, without the
    // CRC), sent as it was asked in the line's turn among the writes, and
    // the module's reply or why none came (a port error once the line is
    // lost or closing).
    Queued forward(int station, const QByteArray& request, Forwarded done);
    // How many more requests the queue takes now.
    int queueRoom() const;

    // For the Modbus TCP face, without a copy of every state.
    bool isUp() const;
    const ModuleState* module(int station) const;
    // Whether the readings ask for every register of [address, address +
    // count): the temperatures (and their hundredths where configured),
    // the device temperature, the hardware ID, the relays' limits and the
    // channels' enables.
    bool polls(int station, quint16 address, int count) const;
    // The module's own words for those registers as its last readings gave
    // them (a write read back changes them); with `fresh`, only while each
    // is younger than its reading's interval and time-outs. Nothing where
    // one is not polled or not held.
    std::optional<QList<quint16>> polledWords(int station, quint16 address, int count,
                                              bool fresh) const;

    void setTrace(bool on) { trace_ = on; }

    const LineConfig& config() const { return config_; }
    // The line and its modules in the configuration's order.
    LineState state() const;
    std::vector<ModuleState> moduleStates() const;

signals:
    void moduleRead(const ModuleState& module);
    void identityRead(const ModuleState& module);
    void moduleRemoved(const QString& line, int station);
    void lineChanged(const LineState& line);
    void logLine(int priority, const QString& text);

private:
    struct Polled;
    struct Write;
    struct Round;
    using PolledPtr = std::shared_ptr<Polled>;

    // Where the line stands. What waits (the round's modules, the queued
    // writes) is kept beside.
    //
    //   NotStarted --start()--> Opening --opened--> Idle
    //   Opening --does not open--> Down --reconnected--> Idle
    //   Idle --a write queued--> Writing --done--> Idle
    //   Idle --a module due--> Reading --done--> Idle
    //   Reading, Writing --port error--> Down
    //   Reading, Writing --stop()--> Stopping --the request on the line ends--> Stopped
    //   NotStarted, Opening, Down, Idle --stop()--> Stopped
    enum class State {
        NotStarted,
        Opening,   // start() opens the port: a failure is told as not opening
        Down,      // the port is lost or did not open; it is tried again
        Idle,      // the port is open and nothing is on the line
        Reading,   // a module's reading is on the line
        Writing,   // a queued write or command is on the line
        Stopping,  // stop() came while something was on the line
        Stopped,   // the port is closed for good
    };

    std::vector<PolledPtr> modulesFor(const LineConfig& config, PollIntervals intervals);
    int intervalOf(const ModuleConfig& module) const;
    // From Idle: starts the next thing the line has to do, a queued write,
    // the next module of the round, or a new round; else waits for the next
    // module to fall due.
    void next();
    void endRound();
    void armWake();
    void readSlow(const PolledPtr& m);
    void takeSlow(const PolledPtr& m, const SlowReading& reading, quint32 roundStart);
    void readTemperatures(const PolledPtr& m);
    void takeTemperatures(const PolledPtr& m, const TemperatureReading& reading);
    // The module's reading has ended: up when it was answered, told, and on
    // to the next.
    void finishModule(const PolledPtr& m, const ReadingStatus& status);
    void takeWrite();
    Queued admit(int station) const;
    Queued queueWrite(Write w);
    void takeForward(const PolledPtr& m, Write w);
    // A queued request that will never go: its caller is told why.
    void fail(Write& w, const QString& why);
    // A reading's or a forwarded read's words, for polledWords().
    void keepWords(Polled& m, const QByteArray& request, const QByteArray& reply);
    // How long a polled register's word counts as the module's own.
    quint32 freshForMs(const Polled& m, quint16 address) const;
    void takeCommand(const PolledPtr& m, FixedCommand command, WriteEnded done);
    // A write read back: its value in the state and in the held words,
    // told as a reading where the state holds it.
    void takeWritten(const PolledPtr& m, const ModuleParameter& p, RawValue raw);
    void endWrite(bool ok, const TransactionResult& failure);
    // After a reading or a write: false when the line was lost or is
    // stopping, and nothing more of it is done.
    bool carryOn(bool portLost);
    // A write's own requests, traced from the session's signals.
    bool writing() const {
        return state_ == State::Writing || (state_ == State::Stopping && !reading_);
    }
    void onLost(const QString& reason);
    void onReconnected(qint64 afterMs);
    void finishStop();
    QString moduleLabel(const Polled& m) const;
    PolledPtr moduleAt(int station) const;
    void trace(const QString& text);

    Clock& clock_;
    // A reading's wall time; its offset asked once a minute, not per reading.
    LocalOffsetClock wallClock_;
    LineConfig config_;
    PollIntervals intervals_;
    std::unique_ptr<SerialLibrary> library_;
    ModuleLink link_;
    std::unique_ptr<ReconnectingLine> reconnecting_;
    ModuleSession session_;  // one for the line: the stations take turns
    ModuleReader reader_;
    std::unique_ptr<Timer> wakeTimer_;
    State state_ = State::NotStarted;
    LineState line_;  // without its modules, which live in modules_
    std::vector<PolledPtr> modules_;
    std::unique_ptr<Round> round_;  // the round under way, if one is
    PolledPtr reading_;             // the module whose reading is on the line
    std::deque<Write> writes_;
    QByteArray readingRequest_;  // the reading's request on the line
    bool trace_ = false;
    std::vector<std::function<void()>> stopDone_;
};

}  // namespace tq::gateway
