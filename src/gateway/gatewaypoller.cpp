/*
 * Turns a configuration into one running line poller per configured line, and relays their signals
 * so that listeners connect in one place. apply() matches the new lines to the running ones by
 * name, then keeps, reopens, adds or retires each. A retired poller moves to a second list, where
 * it lives until its stop callback has run and a timer tick reaps it. Writes, commands and state
 * requests look only at the current list, so a retiring line gets no new work.
 */
#include "gateway/gatewaypoller.h"

#include <QPointer>
#include <algorithm>

#include "gateway/linelibraries.h"
#include "gateway/linepoller.h"
#include "serial/seriallibrary.h"

namespace tq::gateway {

namespace {

// Only the gateway-wide pair; a line's or module's own interval travels in its LineConfig.
PollIntervals IntervalsOf(const GatewayConfig& config) {
    return PollIntervals{config.intervalMs, config.slowIntervalMs};
}

}  // namespace

GatewayPoller::GatewayPoller(Clock& clock, LibraryFactory libraries, QObject* parent)
    : QObject(parent),
      clock_(clock),
      libraries_(std::move(libraries)),
      reapTimer_(clock.createTimer()) {
    // Interval 0 puts the reaping on a later tick, outside the stop callback of the poller to be
    // destroyed.
    reapTimer_->setInterval(0);
    connect(reapTimer_.get(), &Timer::tick, this, &GatewayPoller::reap);
}

GatewayPoller::~GatewayPoller() = default;

// Wired and traced but not started: the caller chooses when the port may open, which for a
// reopened line is after the old poller has let go of it.
std::unique_ptr<LinePoller> GatewayPoller::makeLine(const LineConfig& line,
                                                    const GatewayConfig& config) {
    auto poller =
        std::make_unique<LinePoller>(clock_, line, IntervalsOf(config), libraries_(line), LinePort);
    poller->setTrace(trace_);
    LinePoller* p = poller.get();
    connect(p, &LinePoller::moduleRead, this, &GatewayPoller::moduleRead);
    connect(p, &LinePoller::identityRead, this, &GatewayPoller::identityRead);
    connect(p, &LinePoller::moduleRemoved, this, &GatewayPoller::moduleRemoved);
    connect(p, &LinePoller::lineChanged, this, &GatewayPoller::lineChanged);
    connect(p, &LinePoller::logLine, this, &GatewayPoller::logLine);
    return poller;
}

// Builds the next list beside the running one. Each line taken over leaves a null in lines_, so
// what is still there after the first loop has left the configuration.
void GatewayPoller::apply(const GatewayConfig& config) {
    state_.id = config.id;
    std::vector<std::unique_ptr<LinePoller>> next;
    std::vector<LinePoller*> toStart;
    for (const LineConfig& line : config.lines) {
        auto it = std::find_if(lines_.begin(), lines_.end(), [&line](const auto& p) {
            return p && p->config().name == line.name;
        });
        if (it == lines_.end()) {
            next.push_back(makeLine(line, config));
            toStart.push_back(next.back().get());
            continue;
        }
        std::unique_ptr<LinePoller> old = std::move(*it);
        if (old->config().sameLineAs(line)) {
            old->reconfigure(line, IntervalsOf(config));
            next.push_back(std::move(old));
            continue;
        }
        // Other settings or another port: the old line closes after its
        // transaction in flight, and the new one opens then.
        emit logLine(6, QStringLiteral("%1: reopening at the new settings").arg(line.name));
        std::unique_ptr<LinePoller> fresh = makeLine(line, config);
        // The new poller takes over the known readings, so a change of, say, the baud rate does
        // not empty the state. Stations missing from the new line are announced as removed here,
        // since retire() cuts the old poller's signals.
        fresh->adoptStates(old->moduleStates());
        for (const ModuleState& m : old->moduleStates()) {
            const bool stays =
                std::any_of(line.modules.begin(), line.modules.end(),
                            [&m](const ModuleConfig& c) { return c.station == m.station; });
            if (!stays) emit moduleRemoved(line.name, m.station);
        }
        // A further reload can retire and destroy this poller before the old one has closed; the
        // QPointer then reads null and nothing is started.
        QPointer<LinePoller> opening = fresh.get();
        next.push_back(std::move(fresh));
        retire(std::move(old), [opening] {
            if (opening) opening->start();
        });
    }
    for (std::unique_ptr<LinePoller>& gone : lines_) {
        if (!gone) continue;
        emit logLine(
            6, QStringLiteral("%1: left the configuration; closing").arg(gone->config().name));
        for (const ModuleState& m : gone->moduleStates()) emit moduleRemoved(m.line, m.station);
        retire(std::move(gone), {});
    }
    // Added lines start only after the swap, so line() and state() already find them when their
    // first signals arrive.
    lines_ = std::move(next);
    for (LinePoller* line : toStart) line->start();
}

void GatewayPoller::retire(std::unique_ptr<LinePoller> line, std::function<void()> then) {
    // Nothing of a line that left is told any more.
    disconnect(line.get(), nullptr, this, nullptr);
    LinePoller* p = line.get();
    // Stored before stop(), because an idle line may call back at once. The list keeps the poller
    // alive while it closes.
    retiring_.push_back(std::move(line));
    p->stop([this, then = std::move(then)] {
        if (then) then();
        reapTimer_->start();
    });
}

void GatewayPoller::reap() {
    reapTimer_->stop();
    // One tick may serve several lines; one that is still closing stays, and its own callback
    // starts the timer again.
    std::erase_if(retiring_, [](const auto& line) { return line->isStopped(); });
}

void GatewayPoller::stop(std::function<void()> done) {
    // The count is complete before any line is told to stop, so callbacks that come at once cannot
    // finish early: two current lines and one retiring give 3, and the third callback calls
    // `done`.
    auto left = std::make_shared<size_t>(lines_.size() + retiring_.size());
    if (*left == 0) return done();
    const auto one = [left, done] {
        if (--*left == 0) done();
    };
    // Copies of the lists: a line that is idle calls back at once.
    std::vector<LinePoller*> all;
    for (const auto& line : lines_) all.push_back(line.get());
    for (const auto& line : retiring_) all.push_back(line.get());
    for (LinePoller* line : all) line->stop(one);
}

// Rebuilt in the same member at each call, so the next call overwrites what an earlier reference
// shows; copy what must last longer.
const GatewayState& GatewayPoller::state() const {
    state_.lines.clear();
    state_.lines.reserve(lines_.size());
    for (const auto& line : lines_) state_.lines.push_back(line->state());
    return state_;
}

LinePoller* GatewayPoller::line(const QString& name) const {
    for (const auto& l : lines_)
        if (l->config().name == name) return l.get();
    return nullptr;
}

// For an unknown line `done` is called with the error before write() returns. It is moved only on
// the branch that returns, so it is still valid after the loop.
void GatewayPoller::write(const QString& line, int station, const ModuleParameter& parameter,
                          RawValue raw, WriteDone done) {
    for (const auto& l : lines_)
        if (l->config().name == line) return l->write(station, parameter, raw, std::move(done));
    done(false, QStringLiteral("no line named %1").arg(line));
}

void GatewayPoller::run(const QString& line, int station, FixedCommand command, WriteDone done) {
    for (const auto& l : lines_)
        if (l->config().name == line) return l->run(station, command, std::move(done));
    done(false, QStringLiteral("no line named %1").arg(line));
}

void GatewayPoller::readIdentitiesNow() {
    for (const auto& line : lines_) line->readIdentitiesNow();
}

void GatewayPoller::setTrace(bool on) {
    // Remembered for the lines that makeLine() builds later.
    trace_ = on;
    for (const auto& line : lines_) line->setTrace(on);
}

}  // namespace tq::gateway
