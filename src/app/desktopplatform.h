#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/shellopener.h"

namespace tq {

// Modal QMessageBox with an OK button.
class DialogMessageSink final : public MessageSink {
public:
    void show(const QString& text, const QString& title, MessageIcon icon) override;
};

// Qt's own file dialogs (never the desktop's native ones, whose texts
// follow the desktop's language), modal to the application.
class DesktopFileDialogs final : public FileDialogs {
public:
    QString saveFileName(const QString& caption, const QString& suggestedName,
                         const QString& filter) override;
    QString openFileName(const QString& caption, const QString& filter) override;
};

// A modal QMessageBox with Yes and No, No the default.
class DialogQuestionSink final : public QuestionSink {
public:
    bool ask(const QString& text, const QString& title) override;
};

// Opens the address with QDesktopServices; the desktop decides whether the
// opened window takes the focus, and the result is not used.
class DesktopShellOpener final : public ShellOpener {
public:
    void open(const QString& document, const QString& directory, int showMode) override;
};

}  // namespace tq
