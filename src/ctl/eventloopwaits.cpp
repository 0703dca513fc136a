#include "ctl/eventloopwaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

#include "platform/eventwake.h"
#include "platform/terminationsignal.h"

namespace tq::ctl {

TransactionResult Transact(ModuleLink& link, const QByteArray& request,
                           const TransactionOptions& options) {
    TransactionResult result;
    WaitUntilDone([&](const std::function<void()>& done) {
        link.engine().start(request, options, [&result, done](const TransactionResult& r) {
            result = r;
            done();
        });
    });
    return result;
}

void WaitUntilDone(const std::function<void(const std::function<void()>& done)>& start) {
    bool finished = false;
    start([&finished] {
        finished = true;
        WakeWaitingLoop();
    });
    // Events until it is done: no loop object to quit, so no wake-up of the
    // event dispatcher for each transaction (but on Windows, whose dispatcher
    // would wait on past the handler that set the flag).
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitUntilAllDone(const QList<Started>& starts) {
    qsizetype left = starts.size();
    for (const Started& start : starts)
        start([&left] {
            --left;
            WakeWaitingLoop();
        });
    while (left > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitOnEventLoop(Clock& clock, int ms) {
    if (ms <= 0 || TerminationSignal::instance().isRequested()) return;
    QEventLoop loop;
    QObject::connect(&TerminationSignal::instance(), &TerminationSignal::requested, &loop,
                     &QEventLoop::quit);
    std::unique_ptr<Timer> timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::tick, &loop, &QEventLoop::quit);
    timer->setInterval(ms);
    timer->start();
    loop.exec();
}

}  // namespace tq::ctl
