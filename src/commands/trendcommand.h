#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "console/linearbiter.h"
#include "trend/trendwindow.h"

namespace tq {

class Clock;
class FileDialogs;
class MessageSink;
class SharedLineTransport;
class frmMain;

// 工具 → 温度曲线…: opens a trend window on the window's line and closes it
// again. The trend is present at the line arbiter while its window is open
// and takes one turn per round, so the window's buttons keep working: a press
// goes between two rounds.
class TrendCommand : public QObject {
    Q_OBJECT
public:
    TrendCommand(frmMain& window, Clock& clock, MessageSink& messages, FileDialogs& files,
                 QObject* parent = nullptr);
    ~TrendCommand() override;

    // The trend window is open (from open() until it has closed and nothing
    // of it is left on the line).
    bool isHolding() const { return trend_ != nullptr; }
    TrendWindow* trendWindow() const { return trend_; }

    // Opens the trend window and starts polling; false after the window's
    // message when the port is closed or the station box holds no station.
    // With a trend window open it is brought to the front.
    bool open();

signals:
    void holdingChanged(bool holding);

private:
    void onLinkReturned();
    void release();

    frmMain& window_;
    Clock& clock_;
    MessageSink& messages_;
    FileDialogs& files_;
    QPointer<TrendWindow> trend_;
    SharedLineTransport* transport_ = nullptr;
    std::unique_ptr<LineArbiter::Presence> presence_;
};

}  // namespace tq
