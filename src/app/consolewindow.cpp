#include "app/consolewindow.h"

#include <QPointer>

#include "app/autodetectcommand.h"

namespace tq {

std::unique_ptr<frmMain> CreateConsoleWindow(ConsoleServices services) {
    // The command is a child of the window; the pointer is cleared if the
    // window goes first.
    auto command = std::make_shared<QPointer<AutoDetectCommand>>();
    services.hooks.load = [command](frmMain& window) { *command = new AutoDetectCommand(window); };
    services.hooks.unload = [command] {
        if (*command) (*command)->Unload();
    };
    return std::make_unique<frmMain>(services);
}

AutoDetectCommand& AutoDetectOf(const frmMain& window) {
    auto* command = window.findChild<AutoDetectCommand*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(command);
    return *command;
}

}  // namespace tq
