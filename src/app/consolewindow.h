#pragma once

#include <memory>

#include "console/frmmain.h"

namespace tq {

class AutoDetectCommand;

// The main window as the program shows it: the window itself and, attached to
// its load and unload, the auto-detect command that drives it from above.
std::unique_ptr<frmMain> CreateConsoleWindow(ConsoleServices services);

// The auto-detect command of a window made by CreateConsoleWindow.
AutoDetectCommand& AutoDetectOf(const frmMain& window);

}  // namespace tq
