#include "app/consolemainwindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>

#include "app/consolemenus.h"
#include "console/frmmain.h"
#include "console/screenfit.h"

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
        if (const QScreen* screen = this->screen()) FitScreen(*screen);
    }
    QMainWindow::showEvent(event);
}

void ConsoleMainWindow::FitScreen(const QScreen& screen) {
    const QSize natural = sizeHint();
    const QMargins frame = ExpectedFrame(*this);
    const WindowPlacement placement = PlaceWindow(natural, frame, screen.availableGeometry());
    if (placement.fits) {
        // Fixed, as it always was, and centred with the frame it will have.
        setGeometry(placement.geometry);
        return;
    }
    // Too large for the screen: the client keeps its size and every control
    // its place, inside a scroll area; the frame opens at the screen's size
    // and may grow up to its natural size and the scroll bars' room: the bar
    // of the side that stays short takes the other side's width, and
    // without that room a bar would stay there too, with the edge cut.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("clientScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(takeCentralWidget());
    setCentralWidget(scroll);
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setMinimumSize(menuBar()->sizeHint().width() / 2, menuBar()->sizeHint().height() * 4);
    setMaximumSize(natural + ScrollBarRoom(*scroll));
    setGeometry(placement.geometry);
}

QScrollArea* ConsoleMainWindow::scrollArea() const {
    return qobject_cast<QScrollArea*>(centralWidget());
}

}  // namespace tq
