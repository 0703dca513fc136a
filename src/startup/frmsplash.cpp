#include "startup/frmsplash.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <utility>

#include "console/fonts.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/shellopener.h"
#include "startup/module1.h"
#include "startup/splashpicture.h"

namespace tq {

namespace {

constexpr int TickInterval = 100;
constexpr int HandOverTick = 15;
constexpr int CloseTick = 20;

}  // namespace

frmSplash::frmSplash(Clock& clock, ShellOpener& shell, std::function<void()> showMainWindow,
                     std::function<void()> endProgram, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      shell_(shell),
      showMainWindow_(std::move(showMainWindow)),
      endProgram_(std::move(endProgram)),
      picture_(SplashPicture()),
      timer1_(clock.createTimer().release()),
      frame1_(new QGroupBox(tr("版权信息"), this)),
      label1_(new QLabel(frame1_)),
      labURL_(new QLabel(frame1_)) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt leaves splash-type windows out when it looks for the last open
    // window; the splash is a window of the program like any other, so it
    // keeps the program alive while it is open.
    setAttribute(Qt::WA_QuitOnClose);
    setFixedSize(801, 712);

    timer1_->setParent(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(TickInterval);
    connect(timer1_, &Timer::tick, this, &frmSplash::Timer1Tick);

    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setGeometry(0, 642, 802, 67);

    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(9, 18, 484, 19);
    label1_->setFont(SongTi(9));

    labURL_->setObjectName(QStringLiteral("labURL"));
    labURL_->setFont(SongTi(9));
    labURL_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labURL_->setText(MakerWebAddress());
    labURL_->move(346, 36);
    labURL_->adjustSize();

    // The strip and its labels handle their own pointer events, so none of
    // them falls through to the picture.
    for (QWidget* w : {static_cast<QWidget*>(frame1_), static_cast<QWidget*>(label1_),
                       static_cast<QWidget*>(labURL_)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    Load();
    CentreOnScreen();
}

void frmSplash::Load() {
    label1_->setText(tr("TQ7420 温度变送模块调试软件 澜屿测控有限公司") + QLatin1Char(' ') +
                     VersionText());
}

void frmSplash::CentreOnScreen() {
    if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
}

bool frmSplash::event(QEvent* event) {
    // Every activation, not just the first: after the hand-over the flag is
    // false, so bringing the splash back to the front stops its countdown.
    if (event->type() == QEvent::WindowActivate) timer1_->setEnabled(AllowSplashTimer());
    return QWidget::event(event);
}

void frmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Window managers need not focus a splash, and a bare X server focuses
    // nothing; the countdown starts only once the splash is active.
    AskForActivation();
}

void frmSplash::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    timer1_->stop();
    // Before the hand-over no other window of the program exists: closing
    // the splash ends the program, whoever closed it.
    if (!handedOver_) {
        if (auto end = std::exchange(endProgram_, nullptr)) end();
    }
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    timer1_->stop();
    close();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            AskForActivation();
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (watched == labURL_ && event->type() == QEvent::MouseButtonPress &&
                mouse->button() == Qt::LeftButton)
                shell_.open(labURL_->text(), QString(), SW_SHOWNOACTIVATE);
            event->accept();
            return true;
        }
        case QEvent::MouseButtonRelease:
            event->accept();
            return true;
        case QEvent::MouseMove:
            if (watched == labURL_)
                SetLinkColour(QColor(0, 0, 255));
            else if (watched == frame1_)
                SetLinkColour(Qt::black);
            event->accept();
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void frmSplash::Timer1Tick() {
    ++splashTicks_;
    if (splashTicks_ == HandOverTick) {
        AllowSplashTimer() = false;
        // Set before the main window loads: its load may run a message box,
        // and a splash closed meanwhile must not end the program.
        handedOver_ = true;
        // The splash may be closed and deleted while the main window loads
        // (a nested event loop keeps the timer running), so nothing of it is
        // touched afterwards, not even the stored callback.
        auto show = showMainWindow_;
        show();
    } else if (splashTicks_ == CloseTick) {
        timer1_->stop();
        splashTicks_ = 0;
        close();
    }
}

void frmSplash::AskForActivation() {
    if (!isActiveWindow()) activateWindow();
}

void frmSplash::SetLinkColour(const QColor& colour) {
    QPalette palette = labURL_->palette();
    palette.setColor(QPalette::WindowText, colour);
    labURL_->setPalette(palette);
}

}  // namespace tq
