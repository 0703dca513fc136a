#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaystate.h"
#include "link/modulelink.h"
#include "link/reconnectingline.h"
#include "module/moduleparameters.h"
#include "module/modulesession.h"
#include "platform/clock.h"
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
    bool isStopped() const { return stopped_; }

    using WriteDone = std::function<void(bool ok, const QString& valueOrError)>;
    // Written and read back in its turn; `done(true, value read back as
    // JsonText)` or `done(false, why)`.
    void write(int station, const ModuleParameter& parameter, RawValue raw, WriteDone done);
    // A fixed-key command in its turn, as a write; `done(true, "done")`.
    void run(int station, FixedCommand command, WriteDone done);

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
    using PolledPtr = std::shared_ptr<Polled>;

    std::vector<PolledPtr> modulesFor(const LineConfig& config, PollIntervals intervals);
    int intervalOf(const ModuleConfig& module) const;
    // Starts the next thing the line has to do, unless busy: a queued write,
    // the next module of the round, or a new round; else waits for the next
    // module to fall due.
    void next();
    void endRound();
    void armWake();
    void readTemperatures(const PolledPtr& m);
    void readHighRes(const PolledPtr& m, bool answered);
    void finishTemperatures(const PolledPtr& m, bool answered, const TransactionResult& failure);
    void readSlow(const PolledPtr& m, int index);
    void finishModule(const PolledPtr& m);
    void takeWrite();
    void queueWrite(Write w);
    void takeCommand(const PolledPtr& m, FixedCommand command, WriteDone done);
    // One request of a poll; the result counted for the module and traced.
    void send(const PolledPtr& m, const QByteArray& request, const SessionStep& step,
              std::function<void(const TransactionResult&)> done);
    // After each transaction: false when the line was lost or is stopping,
    // and the line then ends its turn.
    bool carryOn(const TransactionResult& result);
    void onLost(const QString& reason);
    void onReconnected(qint64 afterMs);
    void finishStop();
    QString moduleLabel(const Polled& m) const;
    PolledPtr moduleAt(int station) const;
    void trace(const QString& text);

    Clock& clock_;
    LineConfig config_;
    PollIntervals intervals_;
    std::unique_ptr<SerialLibrary> library_;
    ModuleLink link_;
    std::unique_ptr<ReconnectingLine> reconnecting_;
    ModuleSession session_;  // one for the line: the stations take turns
    std::unique_ptr<Timer> wakeTimer_;
    LineState state_;  // without its modules, which live in modules_
    std::vector<PolledPtr> modules_;
    std::vector<PolledPtr> round_;
    size_t roundNext_ = 0;
    bool inRound_ = false;
    bool slowTaken_ = false;  // a module's slow values were read in this round
    quint32 roundStart_ = 0;
    std::deque<Write> writes_;
    bool busy_ = false;  // a transaction or a module's reading is in flight
    bool writing_ = false;
    bool opening_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    bool trace_ = false;
    std::vector<std::function<void()>> stopDone_;
};

}  // namespace tq::gateway
