/*
 * Puts the console together from the inside out: the window with its auto-detect hooks, then the
 * frame around it, then the frame's menus. The two lookups keep no state and search the direct
 * children of the object they are given.
 */
#include "app/consolewindow.h"

#include <QPointer>

#include "commands/autodetectcommand.h"

namespace tq {

std::unique_ptr<frmMain> CreateConsoleWindow(ConsoleServices services) {
    // The command is a child of the window; the pointer is cleared if the
    // window goes first.
    auto command = std::make_shared<QPointer<AutoDetectCommand>>();
    // Both hooks share one slot, because the unload hook is made before load has filled it; a
    // copied pointer would stay null there.
    services.hooks.load = [command](frmMain& window) { *command = new AutoDetectCommand(window); };
    services.hooks.unload = [command] {
        if (*command) (*command)->Unload();
    };
    return std::make_unique<frmMain>(services);
}

std::unique_ptr<ConsoleMainWindow> CreateConsoleMainWindow(ConsoleServices services,
                                                           const MenuServices& menus) {
    Clock& clock = services.clock;
    MessageSink& messages = services.messages;
    auto frame = std::make_unique<ConsoleMainWindow>(CreateConsoleWindow(services));
    frame->SetMenus(
        new ConsoleMenus(*frame, frame->client(), clock, messages, services.settings, menus));
    return frame;
}

ConsoleMenus& MenusOf(const ConsoleMainWindow& frame) {
    auto* menus = frame.findChild<ConsoleMenus*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(menus);
    return *menus;
}

AutoDetectCommand& AutoDetectOf(const frmMain& window) {
    // The command exists only once the load hook has run.
    auto* command = window.findChild<AutoDetectCommand*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(command);
    return *command;
}

}  // namespace tq
