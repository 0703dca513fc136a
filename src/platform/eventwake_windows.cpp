/*
 * Wakes the calling thread's event dispatcher, if it has one.
 */
#include <QAbstractEventDispatcher>

#include "platform/eventwake.h"

namespace tq {

void WakeWaitingLoop() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

}  // namespace tq
