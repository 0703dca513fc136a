#include "app/desktopplatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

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
    box.exec();
}

QString DesktopFileDialogs::saveFileName(const QString& caption, const QString& suggestedName,
                                         const QString& filter) {
    // Qt's own dialog: its texts follow the window's language, not the desktop's.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedName,
                                        filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString DesktopFileDialogs::openFileName(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter,
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

bool DialogQuestionSink::ask(const QString& text, const QString& title) {
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void DesktopShellOpener::open(const QString& document, const QString& directory, int showMode) {
    Q_UNUSED(showMode);
    const QUrl given(document);
    const QUrl url = given.scheme().isEmpty()
                         ? QUrl::fromLocalFile(QDir(directory).absoluteFilePath(document))
                         : given;
    QDesktopServices::openUrl(url);
}

}  // namespace tq
