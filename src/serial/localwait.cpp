/*
 * Holds the caller in a nested event loop until a condition is met or a timer runs out, whichever
 * quits the loop first.
 */
#include "serial/localwait.h"

#include <memory>

namespace tq {

LocalWait::LocalWait(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

bool LocalWait::run(int ms, std::function<bool()> done) {
    done_ = std::move(done);
    if (done_()) return true;
    QEventLoop loop;
    const std::unique_ptr<Timer> bound = clock_.createTimer();
    bound->setInterval(ms);
    connect(bound.get(), &Timer::tick, &loop, &QEventLoop::quit);
    bound->start();
    loop_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    loop_ = nullptr;
    bound->stop();
    // Asked again, not inferred from what ended the loop: a condition met just as the time ran out
    // still counts.
    return done_();
}

void LocalWait::wake() {
    if (loop_ && done_ && done_()) loop_->quit();
}

}  // namespace tq
