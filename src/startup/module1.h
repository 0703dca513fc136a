#pragma once

#include <functional>

namespace tq {

class Clock;
class ShellOpener;

// Program-wide: whether an activation of the splash (re)starts its timer.
// The entry routine sets it; the splash clears it when it hands over.
bool& AllowSplashTimer();

// The entry routine.
class Module1 {
public:
    // Shows a new splash window modeless and returns; the splash owns itself
    // from then on. The callbacks are handed to the splash as they are.
    static void Main(Clock& clock, ShellOpener& shell, std::function<void()> showMainWindow,
                     std::function<void()> endProgram);
};

}  // namespace tq
