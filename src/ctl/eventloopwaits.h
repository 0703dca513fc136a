#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

#include "link/modulelink.h"
#include "link/transactionengine.h"
#include "platform/clock.h"

namespace tq::ctl {

// `request` without its CRC, waited for on the event loop.
TransactionResult Transact(ModuleLink& link, const QByteArray& request,
                           const TransactionOptions& options);

// Runs `start`, which is handed a function to call when done, and processes
// events until it is called (the tool's commands are sequential).
void WaitUntilDone(const std::function<void(const std::function<void()>& done)>& start);

// Runs every start at once, each handed a function of its own to call when
// done, and processes events until all are: the lines of several ports work
// side by side on the one event loop.
using Started = std::function<void(const std::function<void()>& done)>;
void WaitUntilAllDone(const QList<Started>& starts);

// Waits `ms` on the event loop (between log rounds, provision polls); an
// interrupt ends the wait early.
void WaitOnEventLoop(Clock& clock, int ms);

}  // namespace tq::ctl
