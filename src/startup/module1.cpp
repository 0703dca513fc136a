#include "startup/module1.h"

#include <utility>

#include "startup/frmsplash.h"

namespace tq {

bool& AllowSplashTimer() {
    static bool allow = false;
    return allow;
}

void Module1::Main(Clock& clock, ShellOpener& shell, std::function<void()> showMainWindow,
                   std::function<void()> endProgram) {
    AllowSplashTimer() = true;
    auto* splash = new frmSplash(clock, shell, std::move(showMainWindow), std::move(endProgram));
    splash->show();
}

}  // namespace tq
