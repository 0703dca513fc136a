/*
 * Loads a temperature log through a TrendLogLoader and draws one of its series in a TrendPlot,
 * with the values at the cursor beside it. A file goes from openFile() to the loader, back through
 * onLoaded() into showLog(), then by way of chooseSeries() and showWhole() to setView() and
 * redraw(). The plot asks for a new range by signal; setView() bounds it and stores it in from_
 * and to_. series_ and shownRow_ are indexes into log_ and have to be reset when the log or the
 * series changes. While progress_ is 0 or more, the status line tells of the read.
 */
#include "trend/trendlogwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "module/temperaturecsv.h"
#include "platform/appinfo.h"
#include "platform/language.h"
#include "trend/trendchart.h"
#include "trend/trendlogloader.h"
#include "trend/trendplot.h"

namespace tq {

namespace {

// The narrowest view setView() grants, unless the log with its margins is shorter still.
constexpr qint64 ShortestViewMs = 10'000;
// Room left beyond the first and the last row when the whole file is shown.
constexpr double WholeMargin = 0.01;

// The time is given in the computer's local zone, whatever offset the file carried.
QString TimeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The error value is tested first so that it gets its own text; other values that are no reading
// become a dash. With hundredths set, 23.456 shows as 23.46 ℃, otherwise as 23.5 ℃.
QString ValueText(float value, bool hundredths) {
    if (value == TrendLogSeries::SensorError) return TrendLogWindow::tr("错误");
    if (!TrendLogSeries::IsReading(value)) return QStringLiteral("—");
    return QString::number(value, 'f', hundredths ? 2 : 1) + QStringLiteral(" ℃");
}

}  // namespace

// Widgets and inner layouts are created without a parent here; adding the layouts to the window's
// own layout makes the window the owner of the widgets.
TrendLogWindow::TrendLogWindow(MessageSink& messages, QWidget* parent)
    : QWidget(parent), messages_(messages), loader_(new TrendLogLoader(this)) {
    // Keeps this a window of its own even when a parent is given; the parent still deletes it.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TrendLogWindow"));
    // The default choosers open Qt's own dialogs; setOpenChooser() and setSaveChooser() replace
    // them.
    chooseOpen_ = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, QString(), filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    chooseSave_ = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, QStringLiteral("trend.png"), filter,
                                            nullptr, QFileDialog::DontUseNativeDialog);
    };

    openButton_ = new QPushButton;
    openButton_->setObjectName(QStringLiteral("openButton"));
    seriesBox_ = new QComboBox;
    seriesBox_->setObjectName(QStringLiteral("seriesBox"));
    seriesBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    wholeButton_ = new QPushButton;
    wholeButton_->setObjectName(QStringLiteral("wholeButton"));
    pictureButton_ = new QPushButton;
    pictureButton_->setObjectName(QStringLiteral("pictureButton"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(openButton_);
    bar->addWidget(seriesBox_);
    bar->addWidget(wholeButton_);
    bar->addStretch();
    bar->addWidget(pictureButton_);

    plot_ = new TrendPlot;
    plot_->setObjectName(QStringLiteral("trendPlot"));
    // Turns on wheel, drag and key handling, whose requests arrive through the signals connected
    // below.
    plot_->setZoomable(true);
    for (int c = 0; c < ChannelCount; ++c) plot_->setLineColor(c, TrendChart::ChannelColor(c));

    auto* side = new QGridLayout;
    rowTime_ = new QLabel;
    rowTime_->setObjectName(QStringLiteral("rowTime"));
    side->addWidget(rowTime_, 0, 0, 1, 2);
    // Channel c counts from 0 but is labelled from CH1, and sits in grid row c + 1 because row 0
    // holds the time.
    for (int c = 0; c < ChannelCount; ++c) {
        auto* box = new QCheckBox(QStringLiteral("CH%1").arg(c + 1));
        box->setObjectName(QStringLiteral("channelBox%1").arg(c + 1));
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: bold; }")
                               .arg(TrendChart::ChannelColor(c).name()));
        auto* value = new QLabel(QStringLiteral("—"));
        value->setObjectName(QStringLiteral("valueLabel%1").arg(c + 1));
        value->setMinimumWidth(90);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        side->addWidget(box, c + 1, 0);
        side->addWidget(value, c + 1, 1);
        channelBoxes_[c] = box;
        valueLabels_[c] = value;
        // Hiding the line is not enough: redraw() also leaves an unchecked channel out of the
        // value range, so that the scale fits the others.
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) {
            plot_->setLineVisible(c, on);
            redraw();
        });
    }
    // The empty row below the channels takes the spare height and keeps the rows above together.
    side->setRowStretch(ChannelCount + 1, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(plot_, 1);
    middle->addLayout(side);
    statusLine_ = new QLabel;
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    // Its text changes with the mouse: it must not resize the window.
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    layout->addWidget(statusLine_);

    connect(openButton_, &QPushButton::clicked, this, &TrendLogWindow::onOpenClicked);
    // This signal comes from the user's choice alone, so the setCurrentIndex() in chooseSeries()
    // does not call back into it.
    connect(seriesBox_, &QComboBox::activated, this, &TrendLogWindow::chooseSeries);
    connect(wholeButton_, &QPushButton::clicked, this, &TrendLogWindow::showWhole);
    connect(pictureButton_, &QPushButton::clicked, this, &TrendLogWindow::onPictureClicked);
    connect(plot_, &TrendPlot::viewRequested, this, &TrendLogWindow::setView);
    connect(plot_, &TrendPlot::wholeViewRequested, this, &TrendLogWindow::showWhole);
    // The lines are worked out for the plot's width in columns, so a new width needs new lines.
    connect(plot_, &TrendPlot::resized, this, &TrendLogWindow::redraw);
    connect(plot_, &TrendPlot::hovered, this, &TrendLogWindow::showRowAt);
    connect(plot_, &TrendPlot::left, this, [this] {
        plot_->setMarker(std::nullopt);
        showRow(std::nullopt);
    });
    connect(loader_, &TrendLogLoader::progress, this, [this](int permille) {
        progress_ = permille;
        updateStatus();
    });
    connect(loader_, &TrendLogLoader::loaded, this, &TrendLogWindow::onLoaded);

    // Registered after the widgets exist, because updateTexts() writes to them.
    KeepTranslated(this, [this] { updateTexts(); });
    resize(1000, 600);
}

TrendLogWindow::~TrendLogWindow() = default;

// Sets the texts that depend on the language. showLog() runs it too, to fill in the file name and
// the series list. It changes neither the chosen series nor the view.
void TrendLogWindow::updateTexts() {
    const QString file = log_ ? QFileInfo(log_->path).fileName() : QString();
    setWindowTitle(file.isEmpty() ? tr("查看记录") : tr("查看记录 — %1").arg(file));
    openButton_->setText(tr("打开…"));
    wholeButton_->setText(tr("全部"));
    wholeButton_->setToolTip(tr("显示整个记录（双击曲线亦可）"));
    pictureButton_->setText(tr("保存图片…"));
    plot_->setAxisTitles(tr("时间"), tr("温度 (℃)"));
    plot_->setToolTip(tr("滚轮缩放，拖动平移，双击显示全部") + QLatin1Char('\n') +
                      tr("时间轴上的标记：红色为端口断开，绿色为重新连接，橙色为无应答"));
    if (log_) {
        for (int i = 0; i < seriesBox_->count() && i < static_cast<int>(log_->series.size()); ++i) {
            const TrendLogSeries& s = log_->series[static_cast<size_t>(i)];
            seriesBox_->setItemText(
                i, tr("%1 地址 %2（%3 行）").arg(s.port).arg(s.station).arg(s.rows()));
        }
    }
    // Shows the row under the cursor again, as its error text and the placeholder are translated
    // too.
    showRow(shownRow_);
    updateStatus();
}

bool TrendLogWindow::isLoading() const {
    return loader_->isLoading();
}

// Starts the read; its outcome arrives in onLoaded().
void TrendLogWindow::openFile(const QString& path) {
    // Set before load(), so that a result reported from within that call is not overwritten by a
    // fresh 0.
    progress_ = 0;
    loader_->load(path);
    // Comes after load(), because the status text takes the file name from the loader.
    updateStatus();
}

// Takes over the outcome of a read. A fault leaves log_ and the view as they were. A log is moved
// out of the shared result, so another holder of that result must not count on its contents
// afterwards.
void TrendLogWindow::onLoaded(const std::shared_ptr<TrendLogReader::Result>& result) {
    progress_ = -1;
    if (auto* fault = std::get_if<TrendLogFault>(result.get())) {
        // progress_ is already -1 here, so the line describes the earlier log again, or asks for a
        // file if there is none.
        updateStatus();
        // A cancelled read gets no message, but loadFinished(false) still follows.
        if (fault->kind != TrendLogFault::Kind::Cancelled)
            messages_.show(FaultText(loader_->path(), *fault), ApplicationTitle(),
                           MessageIcon::Warning);
        emit loadFinished(false);
        return;
    }
    showLog(std::move(std::get<TrendLog>(*result)));
    emit loadFinished(true);
}

void TrendLogWindow::showLog(TrendLog log) {
    // Stations that never answered have nothing to show: left out of the
    // list, unless no station of the file ever answered.
    auto& series = log.series;
    // Of three stations with one that never answered, two stay in the list; if none of the three
    // answered, all three stay.
    if (std::any_of(series.begin(), series.end(), [](const auto& s) { return s.answered(); }))
        std::erase_if(series, [](const TrendLogSeries& s) { return !s.answered(); });
    log_ = std::move(log);
    seriesBox_->clear();
    // The entries are added empty and get their text in updateTexts().
    for (size_t i = 0; i < log_->series.size(); ++i) seriesBox_->addItem(QString());
    seriesBox_->setEnabled(log_->series.size() > 1);
    // Reset before updateTexts(), which would otherwise look up the row remembered from the old
    // log in the new one.
    series_ = -1;
    updateTexts();
    chooseSeries(0);
}

// Null while no series is chosen. The pointer leads into log_ and must not be kept across
// showLog(), which replaces the log.
const TrendLogSeries* TrendLogWindow::series() const {
    if (!log_ || series_ < 0 || series_ >= static_cast<int>(log_->series.size())) return nullptr;
    return &log_->series[static_cast<size_t>(series_)];
}

// Switches to a series and shows the whole of it. Without a log, or with an index out of range,
// nothing changes.
void TrendLogWindow::chooseSeries(int index) {
    if (!log_ || index < 0 || index >= static_cast<int>(log_->series.size())) return;
    series_ = index;
    seriesBox_->setCurrentIndex(index);
    // A row number belongs to one series and may lie past the end of another.
    shownRow_.reset();
    QList<TrendPlot::TimeMark> marks;
    for (const TrendLogSeries::Note& note : log_->series[static_cast<size_t>(index)].notes)
        marks << TrendPlot::TimeMark{note.timeMs, NoteColor(note.kind)};
    plot_->setTimeMarks(std::move(marks));
    showWhole();
}

// The tooltip set in updateTexts() names these colours in words, so the two have to change
// together.
QColor TrendLogWindow::NoteColor(TrendLogSeries::NoteKind kind) {
    switch (kind) {
        case TrendLogSeries::NoteKind::PortLost:
            return QColor(0xd6, 0x27, 0x28);
        case TrendLogSeries::NoteKind::Reconnected:
            return QColor(0x2c, 0xa0, 0x2c);
        // Leaves the switch for the orange below, as a kind not listed here would.
        case TrendLogSeries::NoteKind::NoReply:
            break;
    }
    return QColor(0xff, 0x7f, 0x0e);
}

// The margin is 1% of the time span on either side, but at least a second: an hour, 3,600,000 ms,
// gets 36,000 ms, while 30 s would get 300 ms and is raised to 1,000.
void TrendLogWindow::showWhole() {
    const TrendLogSeries* s = series();
    if (!s) return;
    const auto [first, last] = s->timeSpan();
    const qint64 margin = std::max<qint64>(
        1'000, static_cast<qint64>(static_cast<double>(last - first) * WholeMargin));
    // setView() works out the same limits, so this range passes through it unchanged as long as
    // both margins are computed alike.
    setView(first - margin, last + margin);
}

// Brings a requested range within the log and redraws. For rows from 0 to 1,000,000 ms the limits
// are -10,000 and 1,010,000; a request for -50,000 to 450,000 keeps its span of 500,000 and slides
// to -10,000 to 490,000.
void TrendLogWindow::setView(qint64 fromMs, qint64 toMs) {
    const TrendLogSeries* s = series();
    if (!s) return;
    const auto [first, last] = s->timeSpan();
    const qint64 margin = std::max<qint64>(
        1'000, static_cast<qint64>(static_cast<double>(last - first) * WholeMargin));
    // With its margins a log of one row is 2,000 ms wide, less than ShortestViewMs. The smaller of
    // the two becomes the lower bound of the span, since std::clamp needs its bounds in order.
    const qint64 lowest = first - margin;
    const qint64 highest = last + margin;
    // No wider than the whole file, no narrower than a few rows, and inside it.
    qint64 span =
        std::clamp(toMs - fromMs, std::min(ShortestViewMs, highest - lowest), highest - lowest);
    // The span is settled first, so a pan against an edge stops there instead of shrinking the
    // view.
    fromMs = std::clamp(fromMs, lowest, highest - span);
    from_ = fromMs;
    to_ = fromMs + span;
    redraw();
}

void TrendLogWindow::redraw() {
    const TrendLogSeries* s = series();
    if (!s) return;
    plot_->setTimeRange(from_, to_);
    const int columns = plot_->plotWidth();
    // Every column's lowest and highest reading is drawn: the points give the range.
    std::optional<std::pair<double, double>> range;
    for (int c = 0; c < ChannelCount; ++c) {
        // An unchecked channel gets empty runs, which clear its line and add nothing to the range.
        const TrendPlot::Runs runs =
            channelBoxes_[c]->isChecked() ? s->lines(c, from_, to_, columns) : TrendPlot::Runs{};
        for (const auto& run : runs)
            for (const QPointF& p : run)
                range = range ? std::make_pair(std::min(range->first, p.y()),
                                               std::max(range->second, p.y()))
                              : std::make_pair(p.y(), p.y());
        plot_->setLines(c, runs);
    }
    // Whole degrees with one to spare: 21.3 to 24.7 gives 20 to 26, and a flat 25 gives 24 to 26,
    // so the range is not empty. With no point in view the former range stays.
    if (range) plot_->setValueRange(std::floor(range->first) - 1, std::ceil(range->second) + 1);
    updateStatus();
}

// Moves the marker and the values to the row nearest a time. At equal distances the row from
// rowAt() is kept.
void TrendLogWindow::showRowAt(qint64 timeMs) {
    const TrendLogSeries* s = series();
    if (!s || s->rows() == 0) return;
    qsizetype row = s->rowAt(timeMs);
    // The nearer of the rows on either side.
    if (row + 1 < s->rows() && std::abs(s->timesMs[static_cast<size_t>(row + 1)] - timeMs) <
                                   std::abs(s->timesMs[static_cast<size_t>(row)] - timeMs))
        ++row;
    plot_->setMarker(s->timesMs[static_cast<size_t>(row)]);
    showRow(row);
}

// Shows a row's values, or placeholders without a row or a series. The row is not checked against
// the series, so the caller has to pass one that exists. Unchecked channels show their values too.
void TrendLogWindow::showRow(std::optional<qsizetype> row) {
    shownRow_ = row;
    const TrendLogSeries* s = series();
    if (!s || !row) {
        rowTime_->setText(tr("光标处的值"));
        for (QLabel* label : valueLabels_) label->setText(QStringLiteral("—"));
        return;
    }
    const auto i = static_cast<size_t>(*row);
    rowTime_->setText(TimeText(s->timesMs[i]));
    for (int c = 0; c < ChannelCount; ++c)
        valueLabels_[c]->setText(ValueText(s->values[c][i], s->hundredths[c]));
}

// A read under way comes first, then the prompt when there is nothing to show, then the log with
// its full span and the part in view. progress_ is in thousandths, so 456 shows as 45%.
QString TrendLogWindow::statusText() const {
    if (progress_ >= 0)
        return tr("正在读取 %1…　%2%")
            .arg(QFileInfo(loader_->path()).fileName())
            .arg(progress_ / 10);
    const TrendLogSeries* s = series();
    if (!s) return tr("打开一个温度记录（tq7420ctl log --csv 或温度曲线的记录CSV）");
    const auto [first, last] = s->timeSpan();
    // log_ is set at this point, as series() returns null without it.
    return tr("%1：%2 行，%3 至 %4　显示 %5 至 %6")
        .arg(QFileInfo(log_->path).fileName())
        .arg(s->rows())
        .arg(TimeText(first), TimeText(last), TimeText(from_), TimeText(to_));
}

void TrendLogWindow::updateStatus() {
    statusLine_->setText(statusText());
}

// Puts a fault into words; for FieldCount, the detail is the number of fields found.
QString TrendLogWindow::FaultText(const QString& path, const TrendLogFault& fault) {
    using Kind = TrendLogFault::Kind;
    QString reason;
    switch (fault.kind) {
        case Kind::CannotOpen:
            reason = tr("无法读取文件：%1").arg(fault.file.windowReason());
            break;
        case Kind::NotALog:
            reason = tr("第 1 行不是温度记录的表头 %1").arg(TemperatureCsvHeader());
            break;
        case Kind::NoRows:
            reason = tr("文件中没有记录");
            break;
        case Kind::LineTooLong:
            reason = tr("第 %1 行过长，不是温度记录的一行").arg(fault.line);
            break;
        // Twelve is the header's count: time, port, station, eight channels and the note.
        case Kind::FieldCount:
            reason = tr("第 %1 行有 %2 个字段，应为 12 个").arg(fault.line).arg(fault.detail);
            break;
        case Kind::BadQuotes:
            reason = tr("第 %1 行的引号不成对").arg(fault.line);
            break;
        case Kind::BadTime:
            reason = tr("第 %1 行的时间“%2”无法识别").arg(fault.line).arg(fault.detail);
            break;
        case Kind::BadStation:
            reason = tr("第 %1 行的地址“%2”不是 0~255 的整数").arg(fault.line).arg(fault.detail);
            break;
        case Kind::BadTemperature:
            reason = tr("第 %1 行的温度 %2 无法识别").arg(fault.line).arg(fault.detail);
            break;
        case Kind::TooManyRows:
            reason = tr("记录超过 %1 行（第 %2 行）").arg(TrendLogReader::MaxRows).arg(fault.line);
            break;
        case Kind::Cancelled:
            reason = tr("读取已取消");
            break;
        case Kind::Busy:
            reason = tr("之前打开的文件仍在读取，请稍后再试");
            break;
    }
    return tr("无法打开记录 %1：%2").arg(QFileInfo(path).fileName(), reason);
}

void TrendLogWindow::onOpenClicked() {
    const QString path = chooseOpen_(tr("查看记录"), tr("CSV 文件 (*.csv);;所有文件 (*)"));
    if (!path.isEmpty()) openFile(path);
}

void TrendLogWindow::onPictureClicked() {
    const QString path = chooseSave_(tr("保存图片"), QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty()) savePicture(path);
}

// Saves the plot as it is painted, with axes and marker, at its present size. PNG is named
// outright, so the file's suffix does not decide the format. A failure is shown to the user and
// returned as false.
bool TrendLogWindow::savePicture(const QString& path) {
    if (plot_->grab().save(path, "PNG")) return true;
    messages_.show(tr("无法保存 %1").arg(path), ApplicationTitle(), MessageIcon::Warning);
    return false;
}

// Closing cancels a read but leaves log_ and the view as they are.
void TrendLogWindow::closeEvent(QCloseEvent* event) {
    // A read that runs is of no more use.
    loader_->cancel();
    progress_ = -1;
    event->accept();
}

}  // namespace tq
