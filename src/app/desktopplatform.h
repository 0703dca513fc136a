#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/messages.h"
#include "platform/shellopener.h"

namespace tq {

// Modal QMessageBox with an OK button.
class DialogMessageSink final : public MessageSink {
public:
    void show(const QString& text, const QString& title, MessageIcon icon) override;
};

// Opens the address with QDesktopServices; the desktop decides whether the
// opened window takes the focus, and the result is not used.
class DesktopShellOpener final : public ShellOpener {
public:
    void open(const QString& document, const QString& directory, int showMode) override;
};

}  // namespace tq
