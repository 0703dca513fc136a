#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;

namespace tq {

class Clock;
class ShellOpener;
class Timer;

// The splash window: a borderless picture with a copyright strip at its
// bottom. 1.5 s after it first becomes active it shows the main window, and
// 0.5 s later it closes itself; a click on the picture closes it at once.
// It deletes itself when it closes.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // `showMainWindow` shows (and thereby loads) the main window;
    // `endProgram` ends the program when the splash closes before that.
    frmSplash(Clock& clock, ShellOpener& shell, std::function<void()> showMainWindow,
              std::function<void()> endProgram, QWidget* parent = nullptr);

    int SplashTicks() const { return splashTicks_; }
    Timer* Timer1() const { return timer1_; }
    QGroupBox* Frame1() const { return frame1_; }
    QLabel* Label1() const { return label1_; }
    QLabel* LabURL() const { return labURL_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void CentreOnScreen();
    void Timer1Tick();
    void AskForActivation();
    void SetLinkColour(const QColor& colour);

    ShellOpener& shell_;
    std::function<void()> showMainWindow_;
    std::function<void()> endProgram_;
    QImage picture_;
    Timer* timer1_;
    QGroupBox* frame1_;
    QLabel* label1_;
    QLabel* labURL_;
    int splashTicks_ = 0;
    bool handedOver_ = false;
};

}  // namespace tq
