/*
 * Carries the program's messages, questions, file choices and requests to open a document to Qt's
 * dialogs and desktop services. The dialogs block their caller until the user answers, while a
 * document is handed over without waiting for a result. Both file choosers share one helper and
 * differ in the mode they pass to it.
 */
#include "app/desktopplatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/qtfiledialog.h"
#include "app/translations.h"

namespace tq {

void DialogMessageSink::show(const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // Runs a nested event loop: timers and other events are still delivered while the caller waits
    // here.
    box.exec();
}

namespace {

// Qt's own dialog: its texts follow the window's language, not the desktop's.
QString RunFileDialog(QFileDialog::AcceptMode mode, const QString& caption,
                      const QString& suggestedName, const QString& filter) {
    QFileDialog dialog(QApplication::activeWindow(), caption, QString(), filter);
    dialog.setAcceptMode(mode);
    // Saving accepts a name that does not exist yet; opening insists on a file that does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    PrepareFileDialog(dialog, CurrentLanguage());
    if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    // A cancelled dialog gives an empty string, which callers must take as no choice made.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QString DesktopFileDialogs::saveFileName(const QString& caption, const QString& suggestedName,
                                         const QString& filter) {
    return RunFileDialog(QFileDialog::AcceptSave, caption, suggestedName, filter);
}

QString DesktopFileDialogs::openFileName(const QString& caption, const QString& filter) {
    return RunFileDialog(QFileDialog::AcceptOpen, caption, QString(), filter);
}

bool DialogQuestionSink::ask(const QString& text, const QString& title) {
    // Escape or closing the box counts as No, so only an explicit Yes returns true.
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void DesktopShellOpener::open(const QString& document, const QString& directory, int showMode) {
    Q_UNUSED(showMode);
    const QUrl given(document);
    // Without a scheme the text is a file path, resolved against the directory: "a.html" in
    // "/opt/doc" opens /opt/doc/a.html, while an absolute path ignores the directory.
    const QUrl url = given.scheme().isEmpty()
                         ? QUrl::fromLocalFile(QDir(directory).absoluteFilePath(document))
                         : given;
    QDesktopServices::openUrl(url);
}

}  // namespace tq
