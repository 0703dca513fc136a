/*
 * Works through a queue of changes by a chain of callbacks: next() sends the first one, and the
 * callback of that write calls next() again or, at the first failure, finish(). At most one write
 * of the queue is therefore under way at a time.
 */
#include "module/planwriter.h"

namespace tq {

PlanWriter::PlanWriter(ModuleSession& session, bool verify, QObject* parent)
    : QObject(parent), session_(session), verify_(verify) {}

void PlanWriter::start(QList<ParameterChange> writes, Done done) {
    remaining_ = std::move(writes);
    outcome_ = Outcome{};
    done_ = std::move(done);
    running_ = true;
    next();
}

void PlanWriter::stop() {
    stopRequested_ = true;
    // The session then starts nothing but the rest of the write in flight.
    session_.cancel();
}

void PlanWriter::next() {
    if (remaining_.isEmpty() || stopRequested_) return finish();
    const ParameterChange change = remaining_.takeFirst();
    session_.write(change.parameter, change.file, verify_, [this, change](bool ok) {
        if (!ok) {
            // Already taken off the queue, so finish() does not count it among those never sent.
            outcome_.unconfirmed = change;
            return finish();
        }
        outcome_.written.append(change);
        if (progress_) progress_(change);
        next();
    });
}

void PlanWriter::finish() {
    outcome_.notWritten = remaining_;
    outcome_.stopped = stopRequested_;
    remaining_.clear();
    running_ = false;
    if (done_) done_(outcome_);
}

}  // namespace tq
