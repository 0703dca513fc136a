#pragma once

namespace tq {

// For a wait of the form `while (!finished) processEvents(WaitForMoreEvents)`
// whose flag a handler of the loop sets: call this where the flag is set, so
// that processEvents returns and the loop looks at it. The POSIX event
// dispatchers return after the events they handled, so this does nothing
// there; Windows' waits on for the next message after a timer's, which may
// never come (eventwake_posix.cpp, eventwake_windows.cpp).
void WakeWaitingLoop();

}  // namespace tq
