/*
 * Runs the relay test as a chain of callbacks in which one session request, one question or one
 * timer is awaited at a time. For each relay beginRelay() reads the settings, setRemote() and
 * switchTo() change them, retryRestore() puts them back, and endRelay() judges the result and
 * moves to the next relay or to finish(). An interruption is only noted while a request is on the
 * line; the next step picks it up through tookInterruption(). The flags touched and switchedOff in
 * the current check decide what a restore has to do.
 */
#include "module/relaytester.h"

#include <QCoreApplication>
#include <QPointer>

#include "module/modulesession.h"
#include "platform/clock.h"

namespace tq {

namespace {

using CheckStep = RelayCheck::Step;
using CheckOutcome = RelayCheck::Outcome;

// Remote control: the input source at which the manual switch decides.
constexpr RawValue kRemoteControl = 0;

}  // namespace

// Relays count from 0 here and from 1 in the text: relay 0 is asked about as 1.
QString RelayQuestionText(int relay, RelayPhase phase) {
    return phase == RelayPhase::On ? QCoreApplication::translate(
                                         "tq::RelayTester", "继电器 %1 已接通：所接设备是否动作？")
                                         .arg(relay + 1)
                                   : QCoreApplication::translate(
                                         "tq::RelayTester", "继电器 %1 已断开：所接设备是否停止？")
                                         .arg(relay + 1);
}

// Relays never touched count as restored, because start() sets their flag and only setRemote()
// clears it.
bool RelayTestRun::allRestored() const {
    for (const RelayCheck& c : relays)
        if (!c.restored) return false;
    return true;
}

bool RelayTestRun::allPassed() const {
    for (const RelayCheck& c : relays)
        if (c.outcome != CheckOutcome::Passed) return false;
    // A run without relays has proved nothing and does not pass.
    return !relays.isEmpty();
}

RelayTester::RelayTester(ModuleSession& session, Clock& clock, QObject* parent)
    : QObject(parent),
      session_(session),
      clock_(clock),
      holdTimer_(clock.createTimer()),
      retryTimer_(clock.createTimer()) {
    holdTimer_->setInterval(UnwitnessedHoldMs);
    connect(holdTimer_.get(), &Timer::tick, this, [this] {
        // Stopped before the write goes out: interrupt() takes an active hold timer to mean that
        // the line is idle, and would start a restore beside the switch-off.
        holdTimer_->stop();
        current().on = CheckStep::NotWitnessed;
        switchTo(false, [this] { afterOff(); });
    });
    retryTimer_->setInterval(RestoreRetryMs);
    connect(retryTimer_.get(), &Timer::tick, this, [this] {
        retryTimer_->stop();
        retryRestore();
    });
}

RelayTester::~RelayTester() = default;

RelayCheck::Step RelayTester::StepOf(RelayAnswer answer) {
    switch (answer) {
        case RelayAnswer::Yes:
            return CheckStep::Yes;
        case RelayAnswer::No:
            return CheckStep::No;
        case RelayAnswer::Skip:
            return CheckStep::Skipped;
    }
    return CheckStep::NotAsked;
}

// Builds the full name from the relay under test: relay 0 with "mode" gives "relay1.mode". The
// result of the lookup is dereferenced unchecked, so the field must be one that ParameterNamed
// knows.
ModuleParameter RelayTester::parameter(const char* field) const {
    return *ParameterNamed(
        QStringLiteral("relay%1.%2").arg(run_.relays[index_].relay + 1).arg(QLatin1String(field)));
}

void RelayTester::start(const Request& request, Done done) {
    request_ = request;
    done_ = std::move(done);
    run_ = RelayTestRun{};
    run_.station = session_.station();
    for (int relay : request.relays) {
        RelayCheck check;
        check.relay = relay;
        check.restored = true;  // untouched
        run_.relays << check;
    }
    index_ = 0;
    running_ = true;
    restoring_ = false;
    portLost_ = false;
    asking_.reset();
    interruption_.clear();
    // The session can outlive the tester, so each callback checks this pointer before it touches a
    // member.
    QPointer<RelayTester> self(this);
    session_.read({*ParameterNamed(QStringLiteral("id"))},
                  [this, self](const std::optional<ModuleSession::Values>& values) {
                      if (!self) return;
                      if (!values) {
                          // Does not go through fail(), which works on the current relay: none has
                          // begun yet, and the list may be empty. The relays stay NotTested.
                          interruption_ = failureText();
                          return finish();
                      }
                      run_.hardwareId = static_cast<quint16>(values->value(QStringLiteral("id")));
                      beginRelay();
                  });
}

void RelayTester::answer(RelayAnswer given) {
    if (!asking_) return;
    const RelayPhase phase = *asking_;
    // Cleared before the switch is written, so a second answer given meanwhile is ignored.
    asking_.reset();
    if (phase == RelayPhase::On) {
        current().on = StepOf(given);
        switchTo(false, [this] {
            if (tookInterruption()) return;
            ask(RelayPhase::Off);
        });
    } else {
        current().off = StepOf(given);
        afterOff();
    }
}

void RelayTester::interrupt(const QString& why) {
    // The first reason stands; later ones are dropped.
    if (!running_ || !interruption_.isEmpty()) return;
    interruption_ = why;
    // Nothing is on the line during a question or a hold, so no callback would come to notice the
    // interruption and the restore has to start from here.
    if (asking_ || holdTimer_->isActive()) {
        asking_.reset();
        holdTimer_->stop();
        restoreAfterInterruption();
    }
    // Otherwise a request is on the line; the step after it takes the interruption.
}

// Each step calls this before it goes on. A relay already written to is restored first; an
// untouched one ends at once, with no write.
bool RelayTester::tookInterruption() {
    if (interruption_.isEmpty()) return false;
    if (current().touched)
        restoreAfterInterruption();
    else
        endRelay();
    return true;
}

void RelayTester::beginRelay() {
    // Also keeps current() in range: past the last relay, or with an empty list, there is none to
    // test.
    if (index_ >= run_.relays.size() || !interruption_.isEmpty()) return finish();
    QPointer<RelayTester> self(this);
    session_.read({parameter("mode"), parameter("source")},
                  [this, self](const std::optional<ModuleSession::Values>& values) {
                      if (!self) return;
                      if (!values) return fail();
                      current().mode = values->value(parameter("mode").name);
                      current().source = values->value(parameter("source").name);
                      setRemote();
                  });
}

void RelayTester::setRemote() {
    if (tookInterruption()) return;
    // Marked before the write is sent, because a write that fails may still have reached the
    // module and then needs its restore.
    current().touched = true;
    current().restored = false;
    QPointer<RelayTester> self(this);
    session_.write(parameter("source"), kRemoteControl, true, [this, self](bool ok) {
        if (!self) return;
        if (!ok) return fail();
        if (tookInterruption()) return;
        switchTo(true, [this] { afterOn(); });
    });
}

// Goes on to the next step only when the write was answered; a failure leaves the chain through
// fail(). The flag switchedOff changes only on an answer, so after an unanswered switch-on it is
// still false and the restore sends a switch-off.
void RelayTester::switchTo(bool on, std::function<void()> next) {
    QPointer<RelayTester> self(this);
    // The switch cannot be read back: the answer to the write is all there is.
    session_.write(parameter("switch"), on ? 1 : 0, false,
                   [this, self, on, next = std::move(next)](bool ok) {
                       if (!self) return;
                       if (!ok) return fail();
                       current().switchedOff = !on;
                       next();
                   });
}

void RelayTester::afterOn() {
    if (tookInterruption()) return;
    if (request_.witnessed)
        ask(RelayPhase::On);
    else
        holdTimer_->start();
}

void RelayTester::ask(RelayPhase phase) {
    asking_ = phase;
    emit asking(current().relay, phase);
}

void RelayTester::afterOff() {
    // Set before the interruption is looked at: a relay that went on and off in full ends as
    // NotWitnessed, even if the test stops here.
    if (!request_.witnessed) current().off = CheckStep::NotWitnessed;
    if (tookInterruption()) return;
    restoring_ = true;
    // Taken once for all tries, so that the time limit spans the whole restore and not each
    // attempt.
    restoreSince_ = clock_.tickCount();
    retryRestore();
}

// Unlike the restore in afterOff(), this one is announced by a signal, since it breaks into the
// expected course of the test.
void RelayTester::restoreAfterInterruption() {
    restoring_ = true;
    restoreSince_ = clock_.tickCount();
    emit restoring(current().relay);
    retryRestore();
}

// Writes switch off, then source, then mode, each only after the one before succeeded, and reports
// the first failure. The mode and source must have been read before; touched, set only after that
// read, vouches for it.
void RelayTester::restoreSettings(std::function<void(bool ok)> done) {
    QPointer<RelayTester> self(this);
    const auto settings = [this, self, done] {
        if (!self) return;
        session_.write(parameter("source"), *current().source, true, [this, self, done](bool ok) {
            if (!self) return;
            if (!ok) return done(false);
            session_.write(parameter("mode"), *current().mode, true, done);
        });
    };
    // A retry does not repeat a switch-off that was already answered.
    if (current().switchedOff) return settings();
    session_.write(parameter("switch"), 0, false, [this, self, done, settings](bool ok) {
        if (!self) return;
        if (!ok) return done(false);
        current().switchedOff = true;
        settings();
    });
}

void RelayTester::retryRestore() {
    // The result of reconnect is not needed: if the port is still closed, the writes below fail
    // and lead to the next try.
    if (portLost_ && request_.reconnect) request_.reconnect();
    QPointer<RelayTester> self(this);
    restoreSettings([this, self](bool ok) {
        if (!self) return;
        if (ok) {
            current().restored = true;
            restoring_ = false;
            return endRelay();
        }
        portLost_ = session_.failure().status == TransactionResult::Status::PortError;
        // The limit is checked after a failed try: a failure at 29999 ms still starts the retry
        // timer, one at 30000 ms gives up.
        if (elapsedTicks(restoreSince_, clock_.tickCount()) < RestoreWithinMs) {
            retryTimer_->start();
            return;
        }
        current().note = failureText();
        // An unfinished restore ends the whole run, so it must also supply the run's reason when
        // there is none yet.
        if (interruption_.isEmpty()) interruption_ = current().note;
        restoring_ = false;
        endRelay();
    });
}

QString RelayTester::failureText() const {
    const QString text = request_.describeFailure ? request_.describeFailure(session_) : QString();
    // Never empty, because an empty interruption_ means that the test was not interrupted.
    return text.isEmpty() ? QStringLiteral("a request failed") : text;
}

void RelayTester::fail() {
    // A failure after interrupt() keeps the reason given there.
    if (interruption_.isEmpty()) interruption_ = failureText();
    portLost_ = session_.failure().status == TransactionResult::Status::PortError;
    if (current().touched)
        restoreAfterInterruption();
    else
        endRelay();
}

void RelayTester::endRelay() {
    RelayCheck& c = current();
    // The order of these cases is their rank. A missing answer outweighs a no: on = No with off =
    // NotAsked is Interrupted, not Failed. With both answers yes the relay is Passed, even when an
    // interruption then ends the run.
    if (c.on == CheckStep::NotAsked || c.off == CheckStep::NotAsked) {
        c.outcome = CheckOutcome::Interrupted;
        // A note from a failed restore is more exact and is kept.
        if (c.note.isEmpty()) c.note = interruption_;
    } else if (c.on == CheckStep::No || c.off == CheckStep::No) {
        c.outcome = CheckOutcome::Failed;
    } else if (c.on == CheckStep::Skipped || c.off == CheckStep::Skipped) {
        c.outcome = CheckOutcome::Skipped;
    } else if (c.on == CheckStep::NotWitnessed) {
        c.outcome = CheckOutcome::NotWitnessed;
    } else {
        c.outcome = CheckOutcome::Passed;
    }
    emit relayEnded(c);
    // A relay that could not be put back ends the test: the line is not to be trusted.
    if (!c.restored || !interruption_.isEmpty()) return finish();
    ++index_;
    beginRelay();
}

void RelayTester::finish() {
    running_ = false;
    restoring_ = false;
    run_.interruption = interruption_;
    if (done_) {
        // Moved out before the call, so that the callback can start another test and set a new
        // done_ without destroying the function that is running.
        Done done = std::move(done_);
        done_ = nullptr;
        done(run_);
    }
}

}  // namespace tq
