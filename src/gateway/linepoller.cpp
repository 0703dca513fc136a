/*
 * Runs one serial line: modules that are due are read in rounds, and writes, fixed commands and
 * forwarded requests go between two modules' turns, so one piece of work has the line at a time.
 * next() is the hub and acts in State::Idle alone; it prefers a queued write, then the round's
 * next module, then a new round, or else arms the wake timer. Work ends in a callback that passes
 * carryOn(), which settles a stop or a lost port, before the state is Idle again and next() runs.
 */
#include "gateway/linepoller.h"

#include <algorithm>
#include <limits>
#include <map>

#include "link/linetiming.h"
#include "protocol/decoders.h"
#include "protocol/hextext.h"
#include "protocol/registermap.h"

namespace tq::gateway {

namespace {

// The register groups a module's readings ask for, whole: every item of
// each, and the hundredths where the module has them configured.
bool PolledGroupHolds(quint16 address, bool hires) {
    // These groups decide which words are kept in Polled::words and which addresses polls()
    // accepts. The relays' modes and input sources are not listed here, although the slow reading
    // brings them into ModuleState.
    for (const RegisterId id :
         {RegisterId::ChannelTemperature, RegisterId::HighResTemperature,
          RegisterId::DeviceTemperature, RegisterId::HardwareId, RegisterId::RelayUpperLimit,
          RegisterId::RelayLowerLimit, RegisterId::ChannelEnable}) {
        if (id == RegisterId::HighResTemperature && !hires) continue;
        const RegisterGroup& group = Register(id);
        if (address >= group.address &&
            address < group.address + group.items * group.registersPerItem)
            return true;
    }
    return false;
}

// The register group a forwarded request begins in, for the session's notes.
RegisterId GroupAt(quint16 address) {
    // The qMax lets a group whose item count gives no span still match its own first address. An
    // address outside the map is noted as Probe.
    for (const RegisterGroup& group : RegisterMap()) {
        const int span = qMax(1, group.items * group.registersPerItem);
        if (address >= group.address && address < group.address + span) return group.id;
    }
    return RegisterId::Probe;
}

// High byte first, as Modbus sends a register: 0x01 0x2C gives 300. The caller makes sure that
// `at` + 1 lies within the bytes.
quint16 WordOf(const QByteArray& bytes, int at) {
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// Due when `at` is not in the future, across a wrap of the tick counter.
bool IsDue(quint32 at, quint32 now) {
    // The difference is taken unsigned and then read as signed: with `at` 0xFFFFFFF0 and `now`
    // 0x10 it is 32, so due. This holds while the two are less than 2^31 ms apart, about 24.8
    // days.
    return qint32(now - at) >= 0;
}

}  // namespace

// One polled register's word as a reading (or a write read back) gave it.
struct HeldWord {
    quint16 value = 0;
    quint32 at = 0;       // the tick it came
    // Worked out when the word is stored, so a later change of the intervals does not alter the
    // words already held.
    quint32 freshMs = 0;  // how long it counts as the module's own
};

// Held by shared pointer, because the callback of a running turn keeps its module while
// reconfigure() may drop it from modules_. `removed` then tells that turn to publish no reading.
struct LinePoller::Polled {
    ModuleConfig config;
    ModuleState state;
    std::map<quint16, HeldWord> words;  // at most the polled registers, some forty
    quint32 dueAt = 0;
    // Decides alone once slowDue is clear; slowDue overrides it for a first reading and after a
    // silence.
    quint32 slowDueAt = 0;
    bool slowDue = true;  // the first reading brings the slow values
    bool silent = false;  // its not answering has been told
    // Has a meaning while `silent` is set.
    quint32 silentSince = 0;
    bool removed = false;
};

// A round: the modules that were due when it began, read one after another.
struct LinePoller::Round {
    std::vector<PolledPtr> modules;
    // Already points past the module being read, so next() goes on with the one after it when that
    // turn ends.
    size_t next = 0;
    // Due times are counted from this tick, not from when a module's own turn came.
    quint32 start = 0;
    bool slowTaken = false;  // a module's slow values were read in it
};

// Holds one of three kinds of work, told apart in takeWrite(): a set `forwarded` comes first, then
// `command`, else the parameter. A forwarded request leaves `done` empty, so its end must be told
// through `forwarded`.
struct LinePoller::Write {
    int station;
    ModuleParameter parameter;
    RawValue raw;
    WriteEnded done;
    std::optional<FixedCommand> command;  // instead of the parameter
    QByteArray request;                   // instead of either: another master's, forwarded
    Forwarded forwarded;
};

// The link is built on *library_, the session on the link's engine and the reader on the session,
// so the class must declare these members in that order. The name and settings come from config_,
// since `config` has been moved from.
LinePoller::LinePoller(Clock& clock, LineConfig config, PollIntervals intervals,
                       std::unique_ptr<SerialLibrary> library, int port, QObject* parent)
    : QObject(parent),
      clock_(clock),
      config_(std::move(config)),
      intervals_(intervals),
      library_(std::move(library)),
      link_(*library_, clock, port, config_.name),
      reconnecting_(std::make_unique<ReconnectingLine>(link_, config_.settings, clock)),
      session_(link_.engine(), 1, TransactionOptions{config_.timeoutMs, config_.retries}),
      reader_(session_),
      wakeTimer_(clock.createTimer()) {
    line_.name = config_.name;
    line_.port = config_.port;
    line_.reason = QStringLiteral("not opened yet");
    line_.sinceMs = QDateTime::currentMSecsSinceEpoch();
    modules_ = modulesFor(config_, intervals_);
    // A wake serves once: the timer is stopped at its tick, and armWake() sets a new interval when
    // next() finds nothing due.
    connect(wakeTimer_.get(), &Timer::tick, this, [this] {
        wakeTimer_->stop();
        next();
    });
    connect(reconnecting_.get(), &ReconnectingLine::lost, this, &LinePoller::onLost);
    connect(reconnecting_.get(), &ReconnectingLine::reconnected, this, &LinePoller::onReconnected);
    // A reading's requests as the link sends them, with their CRC; each
    // one's end counted for its module.
    connect(&link_.engine(), &TransactionEngine::sending, this, [this](const QByteArray& frame) {
        // Writes are left out because the session's signals below trace them; they would appear
        // twice otherwise.
        if (trace_ && !writing()) trace(QStringLiteral("> ") + BytesToHexText(frame));
    });
    // Kept until the reply comes: a Modbus read reply carries words but no address, so keepWords()
    // needs the request to place them.
    connect(&reader_, &ModuleReader::requestStarting, this,
            [this](const QByteArray& request) { readingRequest_ = request; });
    connect(&link_.engine(), &TransactionEngine::dropped, this,
            [this](const QByteArray& b, TransactionEngine::Owed why) {
                trace((why == TransactionEngine::Owed::Opened
                           ? QStringLiteral("dropped as a reply from before: ")
                           : QStringLiteral("dropped as a late reply: ")) +
                      BytesToHexText(b));
            });
    // Counts the transactions of readings. Writes, commands and forwarded requests are counted in
    // their own callbacks. Failures are added to the line whether or not a module is set in
    // reading_.
    connect(&reader_, &ModuleReader::transactionEnded, this, [this](const TransactionResult& r) {
        if (reading_) ++reading_->state.transactions[static_cast<int>(OutcomeOf(r.status))];
        if (reading_ && r.ok()) keepWords(*reading_, readingRequest_, r.reply);
        if (!r.ok()) line_.failures.add(clock_.tickCount());
        if (trace_)
            trace(r.reply.isEmpty()
                      ? QStringLiteral("< (%1)").arg(DescribeResult(r))
                      : QStringLiteral("< ") + BytesToHexText(r.reply) +
                            (r.ok() ? QString() : QStringLiteral(" (%1)").arg(DescribeResult(r))));
    });
    // A write goes through the session's own requests: traced from its signals.
    connect(&session_, &ModuleSession::requestStarting, this, [this](const SessionStep& step) {
        if (writing())
            trace(QStringLiteral("> %1 at station %2").arg(StepText(step)).arg(session_.station()));
    });
    connect(&session_, &ModuleSession::replied, this, [this](const QByteArray& frame) {
        if (writing()) trace(QStringLiteral("< ") + BytesToHexText(frame));
    });
}

// Defaulted here because destroying the members needs Round and Write as complete types, which
// they are in this file alone.
LinePoller::~LinePoller() = default;

int LinePoller::intervalOf(const ModuleConfig& module) const {
    // The module's own interval wins, then the line's, then the default: with none on the module
    // and 5000 on the line the result is 5000, whatever the default.
    return module.intervalMs.value_or(config_.intervalMs.value_or(intervals_.defaultMs));
}

// Keeps the Polled record of a station that is already polled, so its readings, counts and due
// times survive a reload; a new station gets a record that is due at once. The old modules_ must
// still be in place, since moduleAt() searches it.
std::vector<LinePoller::PolledPtr> LinePoller::modulesFor(const LineConfig& config,
                                                          PollIntervals intervals) {
    // Set before the loop because intervalOf() reads both members.
    intervals_ = intervals;
    config_.intervalMs = config.intervalMs;
    std::vector<PolledPtr> list;
    const quint32 now = clock_.tickCount();
    for (const ModuleConfig& mc : config.modules) {
        PolledPtr m = moduleAt(mc.station);
        if (!m) {
            m = std::make_shared<Polled>();
            m->dueAt = now;
            m->state.line = config.name;
            m->state.station = mc.station;
        }
        m->config = mc;
        m->state.takeConfig(mc);
        const int interval = intervalOf(mc);
        // A shorter interval takes effect at once, not after the old one.
        if (m->state.intervalMs > interval && !IsDue(m->dueAt, now)) m->dueAt = now;
        m->state.intervalMs = interval;
        list.push_back(std::move(m));
    }
    return list;
}

void LinePoller::start() {
    // onLost() tells by this state whether a port failed to open or was lost while in use.
    state_ = State::Opening;
    reconnecting_->start();
    if (!reconnecting_->isUp()) return;  // Down, told by onLost
    state_ = State::Idle;
    line_.up = true;
    line_.reason.clear();
    line_.sinceMs = QDateTime::currentMSecsSinceEpoch();
    emit logLine(6, QStringLiteral("%1: port %2 open at %3")
                        .arg(config_.name, config_.port, LineSettingsText(config_.settings)));
    emit lineChanged(state());
    next();
}

// The new list is made before config_ and modules_ are replaced, and the removals are told under
// the old line name.
void LinePoller::reconfigure(const LineConfig& config, PollIntervals intervals) {
    std::vector<PolledPtr> kept = modulesFor(config, intervals);
    for (const PolledPtr& m : modules_) {
        const bool stays =
            std::any_of(kept.begin(), kept.end(), [&m](const PolledPtr& k) { return k == m; });
        if (stays) continue;
        // A round may still hold this module. The mark makes next() skip it there, and keeps a
        // turn already under way from publishing it.
        m->removed = true;
        emit moduleRemoved(config_.name, m->state.station);
    }
    const QString port = config.port;
    config_ = config;
    line_.port = port;
    modules_ = std::move(kept);
    // A module added to an idle line is due now.
    if (state_ == State::Idle) {
        // The armed wake was reckoned for the old modules. In the other states the work under way,
        // or the reconnection, leads to next() by itself.
        wakeTimer_->stop();
        next();
    }
}

// Takes over readings and counts from another poller's states, station by station; stations this
// line lacks are passed over. The line name, configuration and interval stay this line's own, and
// `up` waits for an answer here. Register words are not part of a ModuleState, so polledWords()
// has nothing for them until they are read.
void LinePoller::adoptStates(const std::vector<ModuleState>& modules) {
    for (const ModuleState& earlier : modules) {
        const PolledPtr m = moduleAt(earlier.station);
        if (!m) continue;
        const ModuleState fresh = m->state;
        m->state = earlier;
        m->state.line = fresh.line;
        m->state.takeConfig(m->config);
        m->state.intervalMs = fresh.intervalMs;
        m->state.up = false;
    }
}

LinePoller::PolledPtr LinePoller::moduleAt(int station) const {
    for (const PolledPtr& m : modules_)
        if (m->state.station == station) return m;
    return nullptr;
}

// A copy made at the time of the call. The late replies and the modules are filled in here because
// line_ does not keep them up to date.
LineState LinePoller::state() const {
    LineState line = line_;
    line.lateReplies = link_.engine().lateReplies();
    line.modules = moduleStates();
    return line;
}

std::vector<ModuleState> LinePoller::moduleStates() const {
    std::vector<ModuleState> states;
    states.reserve(modules_.size());
    for (const PolledPtr& m : modules_) states.push_back(m->state);
    return states;
}

QString LinePoller::moduleLabel(const Polled& m) const {
    return QStringLiteral("%1 station %2 (%3)")
        .arg(config_.name)
        .arg(m.state.station)
        .arg(m.state.name);
}

void LinePoller::trace(const QString& text) {
    if (trace_) emit logLine(7, config_.name + QStringLiteral(": ") + text);
}

void LinePoller::next() {
    // Callers need not check the state: while something is on the line its end calls next() again,
    // and a line that is down waits for onReconnected().
    if (state_ != State::Idle) return;
    // Asked before the round goes on, so a write waits for one module's turn at most, not for the
    // whole round. round_ stays, and reading resumes where it left off.
    if (!writes_.empty()) return takeWrite();
    const quint32 now = clock_.tickCount();
    if (!round_) {
        auto round = std::make_unique<Round>();
        // The round's members are fixed here; a module that falls due later waits for the next
        // round.
        for (const PolledPtr& m : modules_)
            if (IsDue(m->dueAt, now)) round->modules.push_back(m);
        if (round->modules.empty()) return armWake();
        round->start = now;
        round_ = std::move(round);
    }
    while (round_->next < round_->modules.size()) {
        const PolledPtr m = round_->modules[round_->next++];
        if (m->removed) continue;
        // With a round begun at 100000 and an interval of 5000 the module is due at 105000 even if
        // its turn came at 101200, so the time of the modules before it does not add up. When a
        // round outlasts the interval the module is due as soon as the round ends, and missed
        // turns are not made up.
        m->dueAt = round_->start + quint32(m->state.intervalMs);
        // The slow values before the temperatures, so that the reading goes
        // out as soon as its reply is in, with the identity it came from.
        // Once a module's identity is known its slow values wait for a round
        // that has not read another's, so that a line's rounds stay near
        // their interval rather than all its modules' falling in one.
        const bool slowDue = m->slowDue || IsDue(m->slowDueAt, clock_.tickCount());
        if (slowDue && (!m->state.hardwareId || !round_->slowTaken)) {
            round_->slowTaken = true;
            return readSlow(m);
        }
        return readTemperatures(m);
    }
    endRound();
}

// The time runs from the round's start to now and so includes writes taken in between. round_ must
// be cleared before next(), which would otherwise find the finished round again. A round cut off
// by a lost port is not observed, as onLost() drops it.
void LinePoller::endRound() {
    const double seconds = elapsedTicks(round_->start, clock_.tickCount()) / 1000.0;
    line_.rounds.observe(seconds);
    line_.lastRoundS = seconds;
    round_.reset();
    next();
}

// Sleeps until the earliest due time: with modules due in 400 and 1500 ms the timer gets 400. The
// signed differences work across a wrap of the counter, and the floor of 1 covers a module that
// has fallen due since next() looked. A line without modules arms nothing and waits for
// reconfigure() or a stop.
void LinePoller::armWake() {
    if (modules_.empty()) return;
    const quint32 now = clock_.tickCount();
    qint32 wait = std::numeric_limits<qint32>::max();
    for (const PolledPtr& m : modules_) wait = qMin(wait, qint32(m->dueAt - now));
    wakeTimer_->setInterval(qMax(wait, 1));
    wakeTimer_->start();
}

// First step of the callbacks that end work on the line. On false the caller must return at once,
// without setting Idle or calling next(). The stop is looked at before the lost port, so a port
// that fails during a stop does not start new attempts to open it.
bool LinePoller::carryOn(bool portLost) {
    reading_.reset();
    if (state_ == State::Stopping) {
        finishStop();
        return false;
    }
    if (portLost) {
        state_ = State::Down;
        reconnecting_->lose();
        return false;
    }
    return true;
}

// The round's start is copied so that the callback does not depend on round_, which onLost() may
// have dropped. On an answer the temperatures follow directly, without passing next(), so a queued
// write waits for both readings.
void LinePoller::readSlow(const PolledPtr& m) {
    state_ = State::Reading;
    reading_ = m;
    session_.setStation(m->state.station);
    const quint32 roundStart = round_->start;
    reader_.readSlow([this, m, roundStart](const SlowReading& r) {
        if (!carryOn(r.status.outcome == ReadingOutcome::PortLost)) return;
        takeSlow(m, r, roundStart);
        // A module that does not answer at all costs its time-out once, not
        // again for its temperatures.
        if (r.status.outcome == ReadingOutcome::Unanswered) return finishModule(m, r.status);
        readTemperatures(m);
    });
}

// Takes the values that were read and leaves the others as they stood, so a partly answered
// reading still counts for what it brought.
void LinePoller::takeSlow(const PolledPtr& m, const SlowReading& slow, quint32 roundStart) {
    ModuleState& s = m->state;
    if (slow.deviceTemperature.isRead()) s.deviceTemperature = slow.deviceTemperature.degrees();
    for (int i = 0; i < RelayCount; ++i) {
        if (slow.relays[i].upper.isRead()) s.relayUpper[i] = slow.relays[i].upper.degrees();
        if (slow.relays[i].lower.isRead()) s.relayLower[i] = slow.relays[i].lower.degrees();
    }
    for (int r = 0; r < RelayCount; ++r) {
        if (slow.relayModes[r].isRead()) s.relayMode[r] = int(slow.relayModes[r].raw);
        if (slow.relaySources[r].isRead()) s.relaySource[r] = int(slow.relaySources[r].raw);
    }
    // What the MQTT output's discovery describes: the identity and the
    // channels that exist.
    bool described = false;
    const auto enabled = slow.enabled();
    for (int c = 0; c < ChannelCount; ++c) {
        // Tests whether the setting was read, not whether the channel is enabled: a channel read
        // as disabled goes on to the lines below.
        if (!enabled[c]) continue;
        // A first value differs from the empty one and so counts as a change.
        described = described || s.channelEnabled[c] != enabled[c];
        s.channelEnabled[c] = enabled[c];
    }
    if (slow.hardwareId.isRead()) {
        const auto id = quint16(slow.hardwareId.raw);
        described = described || s.hardwareId != id;
        s.hardwareId = id;
    }
    // Without a hardware id nothing is told yet. Changes of channels seen before it are not lost,
    // since the id's arrival is itself a change and sends the whole state.
    if (described && s.hardwareId) emit identityRead(s);
    // What did not come is asked for again at the next reading.
    if (!slow.status.answered()) return;
    m->slowDue = false;
    m->slowDueAt = roundStart + quint32(intervals_.slowMs);
}

void LinePoller::readTemperatures(const PolledPtr& m) {
    state_ = State::Reading;
    reading_ = m;
    session_.setStation(m->state.station);
    reader_.readTemperatures(TemperatureBlocks{true, m->config.hires},
                             [this, m](const TemperatureReading& r) {
                                 if (!carryOn(r.status.outcome == ReadingOutcome::PortLost)) return;
                                 takeTemperatures(m, r);
                             });
}

void LinePoller::takeTemperatures(const PolledPtr& m, const TemperatureReading& r) {
    // Values stay as last read where this reading brought none.
    for (int c = 0; c < ChannelCount; ++c) {
        const ModuleValue& value = r.channels[c];
        if (!value.isRead()) continue;
        m->state.sensorError[c] = value.sensorError;
        m->state.temperature[c] = value.degrees();
    }
    finishModule(m, r.status);
}

// Ends a module's turn, after its temperatures or straight after slow values that had no answer.
// The values and their time stay when there was no answer. `silent` limits the log to one line
// when the module falls silent and one when it returns, instead of one a round.
void LinePoller::finishModule(const PolledPtr& m, const ReadingStatus& status) {
    ModuleState& s = m->state;
    s.up = status.answered();
    if (s.up) {
        // Both clocks are noted: the tick measures the reading's age, which a change of the wall
        // clock must not disturb, and the wall time dates it for display.
        const WallMoment now = wallClock_.now();
        s.readAtMs = now.msSinceEpoch;
        s.readAtOffsetS = now.offsetS;
        s.readAtTick = clock_.tickCount();
        if (m->silent) {
            m->silent = false;
            // A module back from silence may be another one at that station.
            m->slowDue = true;
            emit logLine(
                6, QStringLiteral("%1: answering again after %2 s")
                       .arg(moduleLabel(*m))
                       .arg(elapsedTicks(m->silentSince, clock_.tickCount()) / 1000.0, 0, 'f', 1));
        }
    } else if (!m->silent) {
        m->silent = true;
        m->silentSince = clock_.tickCount();
        emit logLine(4, QStringLiteral("%1: %2; marked down until it answers")
                            .arg(moduleLabel(*m), status.note()));
    }
    // Idle is set before the signal, so a receiver that queues a write from it gets the line at
    // once. The next() below then finds another state and returns.
    state_ = State::Idle;
    if (!m->removed) emit moduleRead(m->state);
    next();
}

// Refusals reach `done` as well, through fail() and before this returns, so the caller needs no
// result to check.
void LinePoller::write(int station, const ModuleParameter& parameter, RawValue raw,
                       WriteDone done) {
    queueWrite(Write{station,
                     parameter,
                     raw,
                     [done](const WriteOutcome& outcome) { done(outcome.ok, outcome.text); },
                     std::nullopt,
                     {},
                     {}});
}

void LinePoller::run(int station, FixedCommand command, WriteDone done) {
    queueWrite(Write{station,
                     ModuleParameter{},
                     0,
                     [done](const WriteOutcome& outcome) { done(outcome.ok, outcome.text); },
                     command,
                     {},
                     {}});
}

// Unlike write(), a refusal is told by the returned value and `done` is not called. After Yes the
// end comes through `done`, also when the port is lost or the line stops while the write waits.
LinePoller::Queued LinePoller::writeParameter(int station, const ModuleParameter& parameter,
                                              RawValue raw, WriteEnded done) {
    const Queued queued = admit(station);
    if (queued == Queued::Yes)
        queueWrite(Write{station, parameter, raw, std::move(done), std::nullopt, {}, {}});
    return queued;
}

LinePoller::Queued LinePoller::runCommand(int station, FixedCommand command, WriteEnded done) {
    const Queued queued = admit(station);
    if (queued == Queued::Yes)
        queueWrite(Write{station, ModuleParameter{}, 0, std::move(done), command, {}, {}});
    return queued;
}

// Follows the rule of writeParameter(): `done` is called when the result is Yes, with the
// transaction's own result.
LinePoller::Queued LinePoller::forward(int station, const QByteArray& request, Forwarded done) {
    const Queued queued = admit(station);
    if (queued == Queued::Yes)
        queueWrite(
            Write{station, ModuleParameter{}, 0, {}, std::nullopt, request, std::move(done)});
    return queued;
}

// The write on the line takes up no room, as takeWrite() removes it from the queue before it
// begins.
int LinePoller::queueRoom() const {
    return MaxQueuedWrites - int(writes_.size());
}

// Closing must be tested first: finishStop() destroys reconnecting_, and the isUp() below would
// then go through a null pointer.
LinePoller::Queued LinePoller::admit(int station) const {
    if (state_ == State::Stopping || state_ == State::Stopped) return Queued::Closing;
    if (!moduleAt(station)) return Queued::NoModule;
    if (!reconnecting_->isUp()) return Queued::LineDown;
    if (int(writes_.size()) >= MaxQueuedWrites) return Queued::Full;
    return Queued::Yes;
}

LinePoller::Queued LinePoller::queueWrite(Write w) {
    const Queued queued = admit(w.station);
    switch (queued) {
        case Queued::Closing:
            fail(w, QStringLiteral("the line is closing"));
            return queued;
        case Queued::NoModule:
            fail(w, QStringLiteral("no module at station %1").arg(w.station));
            return queued;
        case Queued::LineDown:
            fail(w, QStringLiteral("port lost: ") + reconnecting_->reason());
            return queued;
        case Queued::Full:
            fail(w, QStringLiteral("%1 writes are waiting already").arg(MaxQueuedWrites));
            return queued;
        case Queued::Yes:
            break;
    }
    writes_.push_back(std::move(w));
    // An idle line is waiting on its timer, so the write starts now. In the other states it is
    // taken when the present work calls next().
    if (state_ == State::Idle) {
        wakeTimer_->stop();
        next();
    }
    return queued;
}

// Ends work that did not reach the line, by calling its callback directly. Whatever the reason,
// the status is PortError; the text tells a lost port from a full queue or an unknown station. No
// transaction or failure is counted.
void LinePoller::fail(Write& w, const QString& why) {
    if (w.forwarded) {
        TransactionResult lost;
        lost.status = TransactionResult::Status::PortError;
        return w.forwarded(lost);
    }
    WriteOutcome outcome;
    outcome.text = QStringLiteral("%1: %2").arg(config_.name, why);
    outcome.failure.status = TransactionResult::Status::PortError;
    w.done(outcome);
}

void LinePoller::takeWrite() {
    Write w = std::move(writes_.front());
    writes_.pop_front();
    // Looked up again, because a reload may have removed the module while the write waited. The
    // state is still Idle then, so next() can go on with the queue.
    const PolledPtr m = moduleAt(w.station);
    if (!m) {
        fail(w, QStringLiteral("no module at station %1").arg(w.station));
        return next();
    }
    state_ = State::Writing;
    session_.setStation(w.station);
    if (w.forwarded) return takeForward(m, std::move(w));
    if (w.command) return takeCommand(m, *w.command, std::move(w.done));
    const ModuleParameter p = w.parameter;
    const RawValue raw = w.raw;
    session_.write(p, raw, true, [this, m, p, raw, done = std::move(w.done)](bool ok) {
        // Copied because the session moves on to other requests once endWrite() reaches next().
        const TransactionResult failure = session_.failure();
        if (ok) {
            ++m->state.transactions[static_cast<int>(TransactionOutcome::Ok)];
            takeWritten(m, p, raw);
        } else if (!session_.mismatch()) {
            ++m->state.transactions[static_cast<int>(OutcomeOf(failure.status))];
        }
        if (!ok) line_.failures.add(clock_.tickCount());
        WriteOutcome outcome;
        outcome.ok = ok;
        outcome.text =
            ok ? JsonText(p, raw) : session_.failureText(m->state.model.value_or(-1), config_.name);
        outcome.failure = failure;
        outcome.mismatch = !ok && session_.mismatch().has_value();
        // Told before endWrite(), so the caller hears of this write before other work begins or a
        // stop completes. The state is still Writing here, and a write queued from `done` just
        // joins the queue.
        done(outcome);
        endWrite(ok, failure);
    });
}

// Brings a written value into the held words and the state without waiting for the next slow
// reading. The time of the last temperature reading is not touched, so a write does not make old
// temperatures look fresh.
void LinePoller::takeWritten(const PolledPtr& m, const ModuleParameter& p, RawValue raw) {
    if (p.readable) {
        const quint16 address = RegisterAddress(p.id, p.index);
        // Without this polledWords() would go on giving the value from before the write until the
        // register is read again.
        if (PolledGroupHolds(address, m->config.hires))
            m->words[address] =
                HeldWord{RegisterWord(p, raw), clock_.tickCount(), freshForMs(*m, address)};
    }
    ModuleState& s = m->state;
    const auto r = size_t(p.index);
    const ModuleValue value = ModuleValue::Of(p, raw);
    switch (p.id) {
        case RegisterId::RelayUpperLimit:
            s.relayUpper[r] = value.degrees();
            break;
        case RegisterId::RelayLowerLimit:
            s.relayLower[r] = value.degrees();
            break;
        case RegisterId::RelayMode:
            s.relayMode[r] = int(raw);
            break;
        case RegisterId::RelayInputSource:
            s.relaySource[r] = int(raw);
            break;
        case RegisterId::ChannelEnable: {
            // A reading with this one value set lets enabled() decode it by the same rule as a
            // slow reading.
            SlowReading enables;
            enables.channelEnables[r] = value;
            s.channelEnabled[r] = enables.enabled()[r];
            // The channels that exist are what the discovery describes.
            if (s.hardwareId && !m->removed) emit identityRead(s);
            break;
        }
        default:
            // Other parameters have no field in ModuleState, so there is nothing new to publish.
            return;
    }
    // What is published shows the value at once, read back as it is, told
    // as a reading so that the outputs show it too.
    if (!m->removed) emit moduleRead(s);
}

// Makes the modules without a hardware id due at once. While other work is under way they are
// taken when next() begins a new round.
void LinePoller::readIdentitiesNow() {
    const quint32 now = clock_.tickCount();
    for (const PolledPtr& m : modules_)
        if (!m->state.hardwareId) m->dueAt = now;
    if (state_ == State::Idle) {
        wakeTimer_->stop();
        next();
    }
}

// Counts and reports like a parameter write, but changes no value of the state. `done` runs before
// endWrite() for the same reason as there.
void LinePoller::takeCommand(const PolledPtr& m, FixedCommand command, WriteEnded done) {
    const auto finished = [this, m, done = std::move(done)](bool ok) {
        const TransactionResult failure = session_.failure();
        ++m->state.transactions[static_cast<int>(ok ? TransactionOutcome::Ok
                                                    : OutcomeOf(failure.status))];
        if (!ok) line_.failures.add(clock_.tickCount());
        WriteOutcome outcome;
        outcome.ok = ok;
        outcome.text = ok ? QStringLiteral("done")
                          : session_.failureText(m->state.model.value_or(-1), config_.name);
        outcome.failure = failure;
        done(outcome);
        endWrite(ok, failure);
    };
    if (command == FixedCommand::Restart)
        session_.restart(finished);
    else
        session_.resetComm(finished);
}

void LinePoller::takeForward(const PolledPtr& m, Write w) {
    // The address follows the station and function bytes. A request too short to hold it gives 0,
    // which serves just to name a group in the session's notes; the request is sent as it came.
    const quint16 address = w.request.size() >= 4 ? WordOf(w.request, 2) : 0;
    const QByteArray request = w.request;
    session_.send(request, SessionStep::ReadGroup(GroupAt(address)), true,
                  [this, m, request, done = std::move(w.forwarded)](const TransactionResult& r) {
                      ++m->state.transactions[static_cast<int>(OutcomeOf(r.status))];
                      if (!r.ok()) line_.failures.add(clock_.tickCount());
                      // Another master's read refreshes the held words just as the poller's own
                      // does.
                      if (r.ok()) keepWords(*m, request, r.reply);
                      done(r);
                      endWrite(r.ok(), r);
                  });
}

void LinePoller::keepWords(Polled& m, const QByteArray& request, const QByteArray& reply) {
    // Six bytes hold station, function, address and count. Replies to other functions leave the
    // held words as they are.
    if (request.size() < 6 || quint8(request.at(1)) != FnReadHolding) return;
    const quint16 first = WordOf(request, 2);
    const QList<quint16> words = ReplyWords(reply);
    const quint32 now = clock_.tickCount();
    // The reply's words lie in address order: three words asked from 0x0010 go to 0x0010, 0x0011
    // and 0x0012. Words outside the polled groups are dropped, which bounds the map.
    for (int i = 0; i < words.size(); ++i) {
        const quint16 address = quint16(first + i);
        if (!PolledGroupHolds(address, m.config.hires)) continue;
        m.words[address] = HeldWord{words.at(i), now, freshForMs(m, address)};
    }
}

// The longest age at which a held word still passes as fresh: the time until its next reading is
// due plus what that reading may take with its retries.
quint32 LinePoller::freshForMs(const Polled& m, quint16 address) const {
    // Each request of a reading may wait its first byte and the gap of a
    // reply on every try.
    const qint32 baud = config_.settings.baud;
    const int firstByte =
        config_.timeoutMs > 0 ? config_.timeoutMs : LineTiming::FirstByteTimeoutMs(8, 21, baud);
    // With a time-out of 200 ms, 2 retries and a gap of, say, 5 ms this is 3 * 205 = 615 ms for
    // one request.
    const int request =
        (config_.retries + 1) * (firstByte + LineTiming::InterCharacterTimeoutMs(baud));
    const RegisterGroup& temperatures = Register(RegisterId::ChannelTemperature);
    const RegisterGroup& hundredths = Register(RegisterId::HighResTemperature);
    const bool temperature =
        (address >= temperatures.address && address < temperatures.address + ChannelCount) ||
        (address >= hundredths.address && address < hundredths.address + 2 * HighResChannelCount);
    // An interval of 1000 ms and the 615 above give 1615 ms, or 2230 ms with the hundredths, which
    // take a second request.
    if (temperature) return quint32(m.state.intervalMs + request * (m.config.hires ? 2 : 1));
    // The slow values wait, once due, for a round that reads no other
    // module's: as many rounds as the line has modules at most.
    constexpr int SlowRequests = 19;
    // With slow values every 60000 ms, four modules, an interval of 1000 and 615 a request: 60000
    // + 4000 + 11685 = 75685 ms.
    return quint32(intervals_.slowMs + int(modules_.size()) * m.state.intervalMs +
                   request * SlowRequests);
}

bool LinePoller::isUp() const {
    return line_.up;
}

// Points into the record the poller owns, or is null for an unknown station. It is not to be kept
// across a reconfigure(), which may drop the module.
const ModuleState* LinePoller::module(int station) const {
    const PolledPtr m = moduleAt(station);
    return m ? &m->state : nullptr;
}

// One address outside the polled groups makes the whole range false, as does a count below 1.
bool LinePoller::polls(int station, quint16 address, int count) const {
    const PolledPtr m = moduleAt(station);
    if (!m || count < 1) return false;
    for (int i = 0; i < count; ++i)
        if (!PolledGroupHolds(quint16(address + i), m->config.hires)) return false;
    return true;
}

// Gives the whole range or nothing: a word not read yet is enough to refuse it, and with `fresh`
// one that is too old. A word exactly freshMs old still passes. Without `fresh` the age is not
// looked at.
std::optional<QList<quint16>> LinePoller::polledWords(int station, quint16 address, int count,
                                                      bool fresh) const {
    if (!polls(station, address, count)) return std::nullopt;
    const PolledPtr m = moduleAt(station);
    const quint32 now = clock_.tickCount();
    QList<quint16> words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto held = m->words.find(quint16(address + i));
        if (held == m->words.end()) return std::nullopt;
        if (fresh && elapsedTicks(held->second.at, now) > held->second.freshMs) return std::nullopt;
        words << held->second.value;
    }
    return words;
}

// A PortError counts as the loss of the port, so the line goes down instead of on to the next
// work; other failures concern one module and polling continues.
void LinePoller::endWrite(bool ok, const TransactionResult& failure) {
    if (!carryOn(!ok && failure.status == TransactionResult::Status::PortError)) return;
    state_ = State::Idle;
    next();
}

void LinePoller::onLost(const QString& reason) {
    // Read before the state is overwritten, as the log text below depends on it.
    const bool opening = state_ == State::Opening;
    state_ = State::Down;
    line_.up = false;
    line_.reason = reason;
    line_.sinceMs = QDateTime::currentMSecsSinceEpoch();
    round_.reset();
    wakeTimer_->stop();
    const QString retry = QStringLiteral("trying again after %1 s, then at most every %2 s")
                              .arg(ReconnectingLine::FirstRetryMs / 1000)
                              .arg(ReconnectingLine::LongestRetryMs / 1000);
    emit logLine(3, opening
                        ? QStringLiteral("%1: port %2 does not open: %3; %4")
                              .arg(config_.name, config_.port, reason, retry)
                        : QStringLiteral("%1: port lost: %2; %3").arg(config_.name, reason, retry));
    // The modules that were up are published as down, with their last values kept. Those already
    // down are not told again.
    for (const PolledPtr& m : modules_) {
        if (!m->state.up) continue;
        m->state.up = false;
        emit moduleRead(m->state);
    }
    // Writes waiting for a lost line would wait for good.
    std::deque<Write> waiting;
    // Taken out first, so a callback that queues another write does not change the list being
    // walked.
    waiting.swap(writes_);
    for (Write& w : waiting) fail(w, QStringLiteral("port lost: ") + reason);
    emit lineChanged(state());
}

// Also the way into polling for a line whose port did not open at start().
void LinePoller::onReconnected(qint64 afterMs) {
    state_ = State::Idle;
    line_.up = true;
    line_.reason.clear();
    line_.sinceMs = QDateTime::currentMSecsSinceEpoch();
    emit logLine(6, QStringLiteral("%1: port back after %2 s")
                        .arg(config_.name)
                        .arg(afterMs / 1000.0, 0, 'f', 1));
    emit lineChanged(state());
    const quint32 now = clock_.tickCount();
    // The due times from before the loss are set aside, so the modules are read at once rather
    // than after what was left of their intervals.
    for (const PolledPtr& m : modules_) m->dueAt = now;
    next();
}

// May be called more than once: callbacks gather in stopDone_ and run together when the line has
// closed, or at once if it has closed already.
void LinePoller::stop(std::function<void()> done) {
    if (state_ == State::Stopped) return done();
    stopDone_.push_back(std::move(done));
    if (state_ == State::Stopping) return;
    // Noted before the state becomes Stopping, which hides what was under way.
    const bool onLine = state_ == State::Reading || state_ == State::Writing;
    const bool writing = state_ == State::Writing;
    state_ = State::Stopping;
    session_.cancel();
    wakeTimer_->stop();
    std::deque<Write> waiting;
    waiting.swap(writes_);
    for (Write& w : waiting) fail(w, QStringLiteral("the line is closing"));
    // With nothing on the line the stop ends here. Otherwise the running work's callback reaches
    // finishStop() through carryOn().
    if (!onLine) return finishStop();
    // A reading is cut short at once, not at the end of a transaction that
    // a noisy line drags out; a write ends first, with its read-back.
    if (!writing) link_.engine().halt();
}

void LinePoller::finishStop() {
    // The retry timer goes with the reconnecting line: nothing reopens it.
    reconnecting_.reset();
    link_.close();
    state_ = State::Stopped;
    line_.up = false;
    line_.reason = QStringLiteral("closed");
    std::vector<std::function<void()>> done;
    // Moved to a local list, so the loop does not depend on the member while the callbacks run.
    // The state is Stopped by now, and a stop() called from one of them is answered directly.
    done.swap(stopDone_);
    for (const auto& d : done) d();
}

}  // namespace tq::gateway
