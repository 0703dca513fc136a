#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/messages.h"
#include "protocol/registermap.h"
#include "trend/trendlog.h"
#include "trend/trendlogreader.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tq {

class TrendLogLoader;
class TrendPlot;

// "查看记录": a temperature log file in the trend's plot, read once and
// shown whole, with zoom and pan over all of it. It needs no port and
// never touches the line. A file that holds several ports or stations
// shows one of them at a time, chosen in a list.
class TrendLogWindow : public QWidget {
    Q_OBJECT
public:
    // Asks for a file to open or to save to; empty when the user cancels.
    using FileChooser = std::function<QString(const QString& caption, const QString& filter)>;

    explicit TrendLogWindow(MessageSink& messages, QWidget* parent = nullptr);
    ~TrendLogWindow() override;

    // The colour of a note's mark on the time axis.
    static QColor NoteColor(TrendLogSeries::NoteKind kind);

    void setOpenChooser(FileChooser chooser) { chooseOpen_ = std::move(chooser); }
    void setSaveChooser(FileChooser chooser) { chooseSave_ = std::move(chooser); }

    // Reads a file off the window's thread and shows it; a file that is not
    // a log is refused with a message naming the line at fault, and what the
    // window showed stays. loadFinished() follows either way.
    void openFile(const QString& path);
    bool isLoading() const;
    // Shows a log already read.
    void showLog(TrendLog log);
    const TrendLog* log() const { return log_ ? &*log_ : nullptr; }

    // The series shown and the time range in view (ms since the epoch).
    int seriesIndex() const { return series_; }
    void chooseSeries(int index);
    void setView(qint64 fromMs, qint64 toMs);
    void showWhole();
    std::pair<qint64, qint64> view() const { return {from_, to_}; }
    TrendPlot& plot() const { return *plot_; }
    // The values shown for the row at a time, as the mouse over it shows them.
    void showRowAt(qint64 timeMs);
    bool savePicture(const QString& path);

    QString statusText() const;
    // What the window says of a file it refuses.
    static QString FaultText(const QString& path, const TrendLogFault& fault);

signals:
    // A read has ended: shown (true) or refused (false).
    void loadFinished(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const TrendLogSeries* series() const;
    void onLoaded(const std::shared_ptr<TrendLogReader::Result>& result);
    void onOpenClicked();
    void onPictureClicked();
    void redraw();
    void showRow(std::optional<qsizetype> row);
    void updateTexts();
    void updateStatus();

    MessageSink& messages_;
    FileChooser chooseOpen_;
    FileChooser chooseSave_;
    TrendLogLoader* loader_;
    std::optional<TrendLog> log_;
    int series_ = -1;
    qint64 from_ = 0;
    qint64 to_ = 1;
    int progress_ = -1;  // thousandths while a file is read
    std::optional<qsizetype> shownRow_;

    QPushButton* openButton_;
    QComboBox* seriesBox_;
    QPushButton* wholeButton_;
    QPushButton* pictureButton_;
    TrendPlot* plot_;
    QLabel* rowTime_;
    std::array<QCheckBox*, ChannelCount> channelBoxes_{};
    std::array<QLabel*, ChannelCount> valueLabels_{};
    QLabel* statusLine_;
};

}  // namespace tq
