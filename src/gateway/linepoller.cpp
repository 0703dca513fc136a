#include "gateway/linepoller.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <limits>

#include "protocol/hextext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"

namespace tq::gateway {

namespace {

// The register words of a read reply (station, function, byte count, words, CRC).
QList<quint16> WordsOf(const QByteArray& reply) {
    QList<quint16> words;
    for (int p = 3; p + 1 < reply.size() - 2; p += 2)
        words << quint16((quint8(reply.at(p)) << 8) | quint8(reply.at(p + 1)));
    return words;
}

double Celsius(const ModuleParameter& p, RawValue raw) {
    return Register(p.id).encoding == Encoding::SignedHundredths ? raw / 100.0 : raw / 10.0;
}

const ModuleParameter& Named(const QString& name) {
    static const QList<ModuleParameter> all = ModuleParameters();
    for (const ModuleParameter& p : all)
        if (p.name == name) return p;
    Q_UNREACHABLE();
}

// The channels' parameters in tenths and hundredths, looked up once: every
// reading decodes them.
const std::array<ModuleParameter, ChannelCount>& ChannelParameters() {
    static const auto list = [] {
        std::array<ModuleParameter, ChannelCount> l;
        for (int c = 0; c < ChannelCount; ++c) l[c] = Named(QStringLiteral("temp%1").arg(c + 1));
        return l;
    }();
    return list;
}

const std::array<ModuleParameter, HighResChannelCount>& HighResParameters() {
    static const auto list = [] {
        std::array<ModuleParameter, HighResChannelCount> l;
        for (int c = 0; c < HighResChannelCount; ++c)
            l[c] = Named(QStringLiteral("temp%1.hires").arg(c + 1));
        return l;
    }();
    return list;
}

// What the slow reading asks for, one register each: the map has no block
// access for these groups.
const QList<ModuleParameter>& SlowParameters() {
    static const QList<ModuleParameter> list = [] {
        QList<ModuleParameter> l{Named(QStringLiteral("device-temp")), Named(QStringLiteral("id"))};
        for (int r = 1; r <= RelayCount; ++r) {
            l << Named(QStringLiteral("relay%1.upper").arg(r));
            l << Named(QStringLiteral("relay%1.lower").arg(r));
        }
        return l;
    }();
    return list;
}

// Due when `at` is not in the future, across a wrap of the tick counter.
bool IsDue(quint32 at, quint32 now) {
    return qint32(now - at) >= 0;
}

}  // namespace

struct LinePoller::Polled {
    ModuleConfig config;
    ModuleState state;
    quint32 dueAt = 0;
    quint32 slowDueAt = 0;
    bool slowDue = true;  // the first reading brings the slow values
    bool silent = false;  // its not answering has been told
    quint32 silentSince = 0;
    bool removed = false;
};

struct LinePoller::Write {
    int station;
    ModuleParameter parameter;
    RawValue raw;
    WriteDone done;
    std::optional<FixedCommand> command;  // instead of the parameter
};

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
      wakeTimer_(clock.createTimer()) {
    state_.name = config_.name;
    state_.port = config_.port;
    state_.reason = QStringLiteral("not opened yet");
    modules_ = modulesFor(config_, intervals_);
    connect(wakeTimer_.get(), &Timer::tick, this, [this] {
        wakeTimer_->stop();
        next();
    });
    connect(reconnecting_.get(), &ReconnectingLine::lost, this, &LinePoller::onLost);
    connect(reconnecting_.get(), &ReconnectingLine::reconnected, this, &LinePoller::onReconnected);
    // A write goes through the session's own requests: traced from its signals.
    connect(&session_, &ModuleSession::requestStarting, this, [this](const SessionStep& step) {
        if (writing_)
            trace(QStringLiteral("> %1 at station %2").arg(StepText(step)).arg(session_.station()));
    });
    connect(&session_, &ModuleSession::replied, this, [this](const QByteArray& frame) {
        if (writing_) trace(QStringLiteral("< ") + BytesToHexText(frame));
    });
}

LinePoller::~LinePoller() = default;

int LinePoller::intervalOf(const ModuleConfig& module) const {
    return module.intervalMs.value_or(config_.intervalMs.value_or(intervals_.defaultMs));
}

std::vector<LinePoller::PolledPtr> LinePoller::modulesFor(const LineConfig& config,
                                                          PollIntervals intervals) {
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
        m->state.name = mc.name;
        m->state.model = mc.model;
        const int interval = intervalOf(mc);
        // A shorter interval takes effect at once, not after the old one.
        if (m->state.intervalMs > interval && !IsDue(m->dueAt, now)) m->dueAt = now;
        m->state.intervalMs = interval;
        list.push_back(std::move(m));
    }
    return list;
}

void LinePoller::start() {
    opening_ = true;
    reconnecting_->start();
    opening_ = false;
    if (!reconnecting_->isUp()) return;
    state_.up = true;
    state_.reason.clear();
    emit logLine(6, QStringLiteral("%1: port %2 open at %3")
                        .arg(config_.name, config_.port, LineSettingsText(config_.settings)));
    emit lineChanged(state());
    next();
}

void LinePoller::reconfigure(const LineConfig& config, PollIntervals intervals) {
    std::vector<PolledPtr> kept = modulesFor(config, intervals);
    for (const PolledPtr& m : modules_) {
        const bool stays =
            std::any_of(kept.begin(), kept.end(), [&m](const PolledPtr& k) { return k == m; });
        if (stays) continue;
        m->removed = true;
        emit moduleRemoved(config_.name, m->state.station);
    }
    const QString port = config.port;
    config_ = config;
    state_.port = port;
    modules_ = std::move(kept);
    // A module added to an idle line is due now.
    if (!busy_) {
        wakeTimer_->stop();
        next();
    }
}

void LinePoller::adoptStates(const std::vector<ModuleState>& modules) {
    for (const ModuleState& earlier : modules) {
        const PolledPtr m = moduleAt(earlier.station);
        if (!m) continue;
        const ModuleState fresh = m->state;
        m->state = earlier;
        m->state.line = fresh.line;
        m->state.name = fresh.name;
        m->state.model = fresh.model;
        m->state.intervalMs = fresh.intervalMs;
        m->state.up = false;
    }
}

LinePoller::PolledPtr LinePoller::moduleAt(int station) const {
    for (const PolledPtr& m : modules_)
        if (m->state.station == station) return m;
    return nullptr;
}

LineState LinePoller::state() const {
    LineState line = state_;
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
    if (busy_ || stopping_ || stopped_ || !reconnecting_->isUp()) return;
    if (!writes_.empty()) return takeWrite();
    const quint32 now = clock_.tickCount();
    if (!inRound_) {
        round_.clear();
        for (const PolledPtr& m : modules_)
            if (IsDue(m->dueAt, now)) round_.push_back(m);
        if (round_.empty()) return armWake();
        inRound_ = true;
        roundNext_ = 0;
        roundStart_ = now;
        slowTaken_ = false;
    }
    while (roundNext_ < round_.size()) {
        const PolledPtr m = round_[roundNext_++];
        if (m->removed) continue;
        m->dueAt = roundStart_ + quint32(m->state.intervalMs);
        // The slow values before the temperatures, so that the reading goes
        // out as soon as its reply is in, with the identity it came from.
        // Once a module's identity is known its slow values wait for a round
        // that has not read another's, so that a line's rounds stay near
        // their interval rather than all its modules' falling in one.
        const bool slowDue = m->slowDue || IsDue(m->slowDueAt, clock_.tickCount());
        if (slowDue && (!m->state.hardwareId || !slowTaken_)) {
            slowTaken_ = true;
            return readSlow(m, 0);
        }
        return readTemperatures(m);
    }
    endRound();
}

void LinePoller::endRound() {
    state_.rounds.observe(elapsedTicks(roundStart_, clock_.tickCount()) / 1000.0);
    inRound_ = false;
    round_.clear();
    next();
}

void LinePoller::armWake() {
    if (modules_.empty()) return;
    const quint32 now = clock_.tickCount();
    qint32 wait = std::numeric_limits<qint32>::max();
    for (const PolledPtr& m : modules_) wait = qMin(wait, qint32(m->dueAt - now));
    wakeTimer_->setInterval(qMax(wait, 1));
    wakeTimer_->start();
}

void LinePoller::send(const PolledPtr& m, const QByteArray& request, const SessionStep& step,
                      std::function<void(const TransactionResult&)> done) {
    busy_ = true;
    trace(QStringLiteral("> ") + BytesToHexText(WithCrc(request)));
    session_.send(
        request, step, true, [this, m, done = std::move(done)](const TransactionResult& r) {
            ++m->state.transactions[static_cast<int>(OutcomeOf(r.status))];
            if (trace_)
                trace(r.reply.isEmpty()
                          ? QStringLiteral("< (%1)").arg(DescribeResult(r))
                          : QStringLiteral("< ") + BytesToHexText(r.reply) +
                                (r.ok() ? QString()
                                        : QStringLiteral(" (%1)").arg(DescribeResult(r))));
            done(r);
        });
}

bool LinePoller::carryOn(const TransactionResult& result) {
    if (stopping_) {
        busy_ = false;
        finishStop();
        return false;
    }
    if (result.status == TransactionResult::Status::PortError) {
        busy_ = false;
        reconnecting_->lose();
        return false;
    }
    return true;
}

void LinePoller::readTemperatures(const PolledPtr& m) {
    const quint8 station = quint8(m->state.station);
    send(m, ReadBlockRequestBytes(station, RegisterId::ChannelTemperature),
         SessionStep::ReadGroup(RegisterId::ChannelTemperature),
         [this, m](const TransactionResult& r) {
             if (!carryOn(r)) return;
             if (!r.ok()) return finishTemperatures(m, false, r);
             const QList<quint16> words = WordsOf(r.reply);
             const int first = m->config.hires ? HighResChannelCount : 0;
             for (int c = 0; c < ChannelCount; ++c) {
                 if (c < first) continue;
                 const ModuleParameter& p = ChannelParameters()[c];
                 const std::optional<RawValue> raw = DecodeWords(p, words.mid(c));
                 m->state.sensorError[c] = raw && IsSensorError(p, *raw);
                 m->state.temperature[c] = raw && !m->state.sensorError[c]
                                               ? std::optional<double>(Celsius(p, *raw))
                                               : std::nullopt;
             }
             readHighRes(m, true);
         });
}

void LinePoller::readHighRes(const PolledPtr& m, bool answered) {
    if (!m->config.hires) return finishTemperatures(m, answered, {});
    const quint8 station = quint8(m->state.station);
    send(m, ReadBlockRequestBytes(station, RegisterId::HighResTemperature),
         SessionStep::ReadGroup(RegisterId::HighResTemperature),
         [this, m](const TransactionResult& r) {
             if (!carryOn(r)) return;
             if (!r.ok()) return finishTemperatures(m, false, r);
             const QList<quint16> words = WordsOf(r.reply);
             for (int c = 0; c < HighResChannelCount; ++c) {
                 const ModuleParameter& p = HighResParameters()[c];
                 const std::optional<RawValue> raw = DecodeWords(p, words.mid(2 * c));
                 m->state.sensorError[c] = raw && IsSensorError(p, *raw);
                 m->state.temperature[c] = raw && !m->state.sensorError[c]
                                               ? std::optional<double>(Celsius(p, *raw))
                                               : std::nullopt;
             }
             finishTemperatures(m, true, {});
         });
}

void LinePoller::finishTemperatures(const PolledPtr& m, bool answered,
                                    const TransactionResult& failure) {
    ModuleState& s = m->state;
    s.up = answered;
    if (answered) {
        const QDateTime now = QDateTime::currentDateTime();
        s.readAtMs = now.toMSecsSinceEpoch();
        s.readAtOffsetS = now.offsetFromUtc();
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
                            .arg(moduleLabel(*m), DescribeResult(failure)));
    }
    finishModule(m);
}

void LinePoller::readSlow(const PolledPtr& m, int index) {
    const QList<ModuleParameter>& list = SlowParameters();
    if (index >= list.size()) {
        m->slowDue = false;
        m->slowDueAt = roundStart_ + quint32(intervals_.slowMs);
        return readTemperatures(m);
    }
    const ModuleParameter& p = list.at(index);
    send(m, ReadRequestBytes(quint8(m->state.station), p.id, p.index), SessionStep::Read(p),
         [this, m, p, index](const TransactionResult& r) {
             if (!carryOn(r)) return;
             // A slow value that does not come is asked for again at the
             // next reading; a module that does not answer at all costs its
             // time-out once, not again for its temperatures.
             const std::optional<RawValue> raw =
                 r.ok() ? DecodeWords(p, WordsOf(r.reply)) : std::nullopt;
             if (!raw && !r.ok() && r.status != TransactionResult::Status::Exception)
                 return finishTemperatures(m, false, r);
             if (!raw) return readTemperatures(m);
             ModuleState& s = m->state;
             switch (p.id) {
                 case RegisterId::DeviceTemperature:
                     s.deviceTemperature = IsSensorError(p, *raw)
                                               ? std::nullopt
                                               : std::optional<double>(Celsius(p, *raw));
                     break;
                 case RegisterId::HardwareId: {
                     const quint16 id = quint16(*raw);
                     const bool changed = s.hardwareId != id;
                     s.hardwareId = id;
                     if (changed) emit identityRead(s);
                     break;
                 }
                 case RegisterId::RelayUpperLimit:
                     s.relayUpper[p.index] = Celsius(p, *raw);
                     break;
                 case RegisterId::RelayLowerLimit:
                     s.relayLower[p.index] = Celsius(p, *raw);
                     break;
                 default:
                     break;
             }
             readSlow(m, index + 1);
         });
}

void LinePoller::finishModule(const PolledPtr& m) {
    busy_ = false;
    if (!m->removed) emit moduleRead(m->state);
    next();
}

void LinePoller::write(int station, const ModuleParameter& parameter, RawValue raw,
                       WriteDone done) {
    queueWrite(Write{station, parameter, raw, std::move(done), std::nullopt});
}

void LinePoller::run(int station, FixedCommand command, WriteDone done) {
    queueWrite(Write{station, ModuleParameter{}, 0, std::move(done), command});
}

void LinePoller::queueWrite(Write w) {
    const auto refuse = [&](const QString& why) {
        w.done(false, QStringLiteral("%1: %2").arg(config_.name, why));
    };
    if (stopping_ || stopped_) return refuse(QStringLiteral("the line is closing"));
    if (!moduleAt(w.station))
        return refuse(QStringLiteral("no module at station %1").arg(w.station));
    if (!reconnecting_->isUp())
        return refuse(QStringLiteral("port lost: ") + reconnecting_->reason());
    if (int(writes_.size()) >= MaxQueuedWrites)
        return refuse(QStringLiteral("%1 writes are waiting already").arg(MaxQueuedWrites));
    writes_.push_back(std::move(w));
    if (!busy_) {
        wakeTimer_->stop();
        next();
    }
}

void LinePoller::takeWrite() {
    Write w = std::move(writes_.front());
    writes_.pop_front();
    const PolledPtr m = moduleAt(w.station);
    if (!m) {
        w.done(false,
               QStringLiteral("%1: no module at station %2").arg(config_.name).arg(w.station));
        return next();
    }
    busy_ = writing_ = true;
    session_.setStation(w.station);
    if (w.command) return takeCommand(m, *w.command, std::move(w.done));
    const ModuleParameter p = w.parameter;
    const RawValue raw = w.raw;
    session_.write(p, raw, true, [this, m, p, raw, done = std::move(w.done)](bool ok) {
        writing_ = false;
        const TransactionResult failure = session_.failure();
        if (ok) {
            ++m->state.transactions[static_cast<int>(TransactionOutcome::Ok)];
            done(true, JsonText(p, raw));
        } else {
            if (!session_.mismatch())
                ++m->state.transactions[static_cast<int>(OutcomeOf(failure.status))];
            done(false, session_.failureText(m->state.model.value_or(-1), config_.name));
        }
        TransactionResult end = failure;
        if (ok) end.status = TransactionResult::Status::Ok;
        if (!carryOn(end)) return;
        busy_ = false;
        next();
    });
}

void LinePoller::takeCommand(const PolledPtr& m, FixedCommand command, WriteDone done) {
    const auto finished = [this, m, done = std::move(done)](bool ok) {
        writing_ = false;
        const TransactionResult failure = session_.failure();
        ++m->state.transactions[static_cast<int>(ok ? TransactionOutcome::Ok
                                                    : OutcomeOf(failure.status))];
        done(ok, ok ? QStringLiteral("done")
                    : session_.failureText(m->state.model.value_or(-1), config_.name));
        TransactionResult end = failure;
        if (ok) end.status = TransactionResult::Status::Ok;
        if (!carryOn(end)) return;
        busy_ = false;
        next();
    };
    if (command == FixedCommand::Restart)
        session_.restart(finished);
    else
        session_.resetComm(finished);
}

void LinePoller::onLost(const QString& reason) {
    state_.up = false;
    state_.reason = reason;
    inRound_ = false;
    round_.clear();
    wakeTimer_->stop();
    const QString retry = QStringLiteral("trying again after %1 s, then at most every %2 s")
                              .arg(ReconnectingLine::FirstRetryMs / 1000)
                              .arg(ReconnectingLine::LongestRetryMs / 1000);
    emit logLine(3, opening_
                        ? QStringLiteral("%1: port %2 does not open: %3; %4")
                              .arg(config_.name, config_.port, reason, retry)
                        : QStringLiteral("%1: port lost: %2; %3").arg(config_.name, reason, retry));
    for (const PolledPtr& m : modules_) {
        if (!m->state.up) continue;
        m->state.up = false;
        emit moduleRead(m->state);
    }
    // Writes waiting for a lost line would wait for good.
    std::deque<Write> waiting;
    waiting.swap(writes_);
    for (Write& w : waiting)
        w.done(false, QStringLiteral("%1: port lost: %2").arg(config_.name, reason));
    emit lineChanged(state());
}

void LinePoller::onReconnected(qint64 afterMs) {
    state_.up = true;
    state_.reason.clear();
    emit logLine(6, QStringLiteral("%1: port back after %2 s")
                        .arg(config_.name)
                        .arg(afterMs / 1000.0, 0, 'f', 1));
    emit lineChanged(state());
    const quint32 now = clock_.tickCount();
    for (const PolledPtr& m : modules_) m->dueAt = now;
    next();
}

void LinePoller::stop(std::function<void()> done) {
    if (stopped_) return done();
    stopDone_.push_back(std::move(done));
    if (stopping_) return;
    stopping_ = true;
    wakeTimer_->stop();
    std::deque<Write> waiting;
    waiting.swap(writes_);
    for (Write& w : waiting)
        w.done(false, QStringLiteral("%1: the line is closing").arg(config_.name));
    // A reading is cut short at once, not at the end of a transaction that
    // a noisy line drags out; a write ends first, with its read-back.
    if (!writing_) link_.engine().halt();
    if (!busy_ && !stopped_) finishStop();
}

void LinePoller::finishStop() {
    // The retry timer goes with the reconnecting line: nothing reopens it.
    reconnecting_.reset();
    link_.close();
    stopping_ = false;
    stopped_ = true;
    state_.up = false;
    state_.reason = QStringLiteral("closed");
    std::vector<std::function<void()>> done;
    done.swap(stopDone_);
    for (const auto& d : done) d();
}

}  // namespace tq::gateway
