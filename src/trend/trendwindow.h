#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

#include "link/lineturns.h"
#include "link/transport.h"
#include "module/temperaturecsv.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "protocol/registermap.h"
#include "trend/trendchart.h"
#include "trend/trendpoller.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tq {

// What the trend needs to know of the link it polls over.
struct TrendLinkInfo {
    QString port;  // as the log names it: "COM3"
    qint32 baud = 9600;
    int station = 1;
    LineTurns* turns = nullptr;  // a shared line's turns; none: the line is the trend's own
};

// "温度曲线": the eight temperatures of one module as a live chart, read
// over a link (the main window's line, shared in turns, or a port of its own).
//
// The window polls until it is paused or closed; on a shared line each
// round is one turn, so others' requests go between rounds. Closing the
// window stops polling; linkReturned() follows once no transaction of the
// trend is left on the link (at once, or when the one in flight has ended).
// The link must live until then.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // Asks for a file name to save to; empty when the user cancels.
    using FileChooser =
        std::function<QString(const QString& caption, const QString& name, const QString& filter)>;

    TrendWindow(Transport& link, const TrendLinkInfo& info, Clock& clock, MessageSink& messages,
                QWidget* parent = nullptr);
    ~TrendWindow() override;

    TrendPoller& poller() { return poller_; }
    // Starts polling, as 开始 does.
    void startPolling();
    // The link's owner tells of a lost device itself: the trend then says so
    // only in its status line, so that one message box appears.
    void setLossToldByOwner(bool told) { lossToldByOwner_ = told; }
    TrendChart& chart() { return chart_; }
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Where the time of elapsed 0 comes from (the CSV's times and the axis).
    void setWallClock(std::function<QDateTime()> now) { wallClock_ = std::move(now); }

    // Logs every round to a CSV file from now on; false (and a message) when
    // the file cannot be written.
    bool startLog(const QString& path);
    void stopLog();
    bool isLogging() const { return csv_.isOpen(); }
    bool savePicture(const QString& path);

    // The status line's text.
    QString statusText() const;

signals:
    void linkReturned();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onStartClicked();
    void onRound(const TrendRound& round);
    void onRunningChanged(bool running);
    void onDeviceLost();
    void onLimitsChosen(int index);
    void onCsvClicked(bool checked);
    void onPictureClicked();
    void onIntervalChanged(double seconds);
    void onHighResolutionToggled(bool on);
    void updateStatus();
    void updateCsvButton();
    void updateLegend();
    static QPixmap LimitSample(bool upper);

    Transport& link_;
    TrendLinkInfo info_;
    MessageSink& messages_;
    TrendPoller poller_;
    TrendChart chart_;
    TemperatureCsvFile csv_;
    FileChooser chooseFile_;
    std::function<QDateTime()> wallClock_;
    QDateTime origin_;
    bool originSet_ = false;
    qint64 lastElapsed_ = 0;
    bool hadRounds_ = false;
    bool lost_ = false;
    bool returned_ = false;
    bool lossToldByOwner_ = false;
    int limitsRelay_ = -1;  // the relay whose limit lines are shown, for their names
    QString csvTrouble_;    // a failed CSV write, its catching up, or the rows lost

    QPushButton* startButton_;
    QDoubleSpinBox* intervalBox_;
    QCheckBox* hiresBox_;
    QComboBox* limitsBox_;
    QPushButton* csvButton_;
    QPushButton* pictureButton_;
    QWidget* view_;
    std::array<QCheckBox*, ChannelCount> channelBoxes_{};
    std::array<QLabel*, ChannelCount> valueLabels_{};
    std::array<QLabel*, 2> limitSamples_{};  // upper, lower
    std::array<QLabel*, 2> limitLabels_{};
    QLabel* statusLine_;
};

}  // namespace tq
