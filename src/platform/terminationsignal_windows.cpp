#include <windows.h>

#include <QMetaObject>

#include "platform/terminationsignal.h"

namespace tq {

namespace {

// Windows calls the console control handler on a thread of its own: the
// request goes to the object's thread through its event loop.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            QMetaObject::invokeMethod(&TerminationSignal::instance(), "markRequested",
                                      Qt::QueuedConnection);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

TerminationSignal& TerminationSignal::instance() {
    static TerminationSignal signal;
    return signal;
}

void TerminationSignal::install() {
    if (installed_ || !::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return;
    installed_ = true;
}

void TerminationSignal::markRequested() {
    requested_ = true;
    emit requested();
}

}  // namespace tq
