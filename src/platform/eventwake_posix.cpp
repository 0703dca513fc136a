#include "platform/eventwake.h"

namespace tq {

void WakeWaitingLoop() {}

}  // namespace tq
