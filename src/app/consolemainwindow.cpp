#include "app/consolemainwindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QScreen>

#include "app/consolemenus.h"
#include "console/frmmain.h"

namespace tq {

ConsoleMainWindow::ConsoleMainWindow(std::unique_ptr<frmMain> client)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      client_(client.release()) {
    setObjectName(QStringLiteral("ConsoleMainWindow"));
    setWindowTitle(client_->windowTitle());
    connect(client_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setWindowIcon(client_->windowIcon());
    // The client keeps its fixed size; the frame is exactly the menu bar and it.
    setCentralWidget(client_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
}

ConsoleMainWindow::~ConsoleMainWindow() {
    // The menus and their commands refer to the client: they go first.
    delete menus_;
}

void ConsoleMainWindow::closeEvent(QCloseEvent* event) {
    client_->close();
    event->accept();
}

void ConsoleMainWindow::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QMainWindow::showEvent(event);
}

}  // namespace tq
