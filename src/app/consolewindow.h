#pragma once

#include <memory>

#include "app/consolemainwindow.h"
#include "app/consolemenus.h"
#include "console/frmmain.h"

namespace tq {

class AutoDetectCommand;

// The main window as the program shows it: the window itself and, attached to
// its load and unload, the auto-detect command that drives it from above.
std::unique_ptr<frmMain> CreateConsoleWindow(ConsoleServices services);

// The program's top-level window: the main window as the client of a frame
// with the menu bar above it.
std::unique_ptr<ConsoleMainWindow> CreateConsoleMainWindow(ConsoleServices services,
                                                           const MenuServices& menus);
// The menus of a frame made by CreateConsoleMainWindow.
ConsoleMenus& MenusOf(const ConsoleMainWindow& frame);

// The auto-detect command of a window made by CreateConsoleWindow.
AutoDetectCommand& AutoDetectOf(const frmMain& window);

}  // namespace tq
