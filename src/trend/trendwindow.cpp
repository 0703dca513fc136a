/*
 * Runs a live temperature chart window around a poller. The constructor lays out the controls and
 * connects the poller's signals, after which a finished round flows into the chart, the value
 * labels and, while a log is open, the CSV file. Elapsed times become clock times through one
 * origin, set once by whichever comes first, polling or logging. Button texts and the status line
 * are worked out from the poller, the log and a few flags. Closing ends the log first and then
 * stops the poller, whose stopped signal is passed on once as linkReturned().
 */
#include "trend/trendwindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/appinfo.h"
#include "platform/filesave.h"
#include "platform/language.h"
#include "platform/timestamptext.h"
#include "trend/livetextlabel.h"

namespace tq {

namespace {

// Shared by startPolling() and onDeviceLost(), so both tell of a closed line in the same words. It
// is translated at each call and so follows the current language.
QString LostDeviceText() {
    return TrendWindow::tr("串口连接已断开，请重新打开");
}

// The sensor error is tested first, so a value flagged with one shows 错误 whatever isRead() says. A
// number with its unit appears only when neither test applies.
QString ValueText(const ModuleValue& value) {
    if (value.sensorError) return TrendWindow::tr("错误");
    if (!value.isRead()) return QStringLiteral("—");
    return value.numberText() + QStringLiteral(" ℃");
}

// The status line's text changes every round. A label in the window's layout
// would have the whole window laid out anew each time (its size hint is the
// text's, measured glyph by glyph); in a frame of its own that it fills, a
// new text repaints the line and lays out nothing. The frame is as high as
// the line's first text and as wide as the window.
class StatusFrame final : public QWidget {
public:
    // The label becomes this frame's child and is deleted with it. The Ignored policy keeps a long
    // status text from widening the window; the Fixed one holds the height to sizeHint().
    explicit StatusFrame(QLabel* line) : line_(line) {
        line->setParent(this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {0, line_->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The frame has no layout of its own, so the label has to be stretched over it by hand at each
    // resize.
    void resizeEvent(QResizeEvent*) override { line_->setGeometry(rect()); }

private:
    QLabel* line_;
};

}  // namespace

// The controls get their first values before their signals are connected. Otherwise setRange(),
// setValue() and the first addItem(), which makes an entry current, would already call
// onIntervalChanged() and onLimitsChosen().
TrendWindow::TrendWindow(Transport& link, const TrendLinkInfo& info, Clock& clock,
                         MessageSink& messages, QWidget* parent)
    : QWidget(parent),
      link_(link),
      info_(info),
      messages_(messages),
      poller_(link, info.turns ? *info.turns : LineTurns::OwnLine(), clock, info.baud,
              info.station),
      wallClock_([] { return QDateTime::currentDateTime(); }) {
    setWindowFlag(Qt::Window);  // a window of its own also when the main window is its parent
    // The default chooser opens the system's save dialog, which gives an empty string when the
    // user cancels; the callers take that as "do nothing". setFileChooser() replaces it.
    chooseFile_ = [this](const QString& caption, const QString& name, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, name, filter);
    };

    startButton_ = new QPushButton;
    startButton_->setObjectName(QStringLiteral("startButton"));
    intervalBox_ = new QDoubleSpinBox;
    intervalBox_->setObjectName(QStringLiteral("intervalBox"));
    intervalBox_->setDecimals(1);
    intervalBox_->setSingleStep(0.5);
    // The box holds seconds and the poller milliseconds, so 1500 ms reads 1.5 s. The range goes in
    // before the value, because a spin box clamps its value to the range in force, and the default
    // range ends at 99.99. The minimum is the one without high resolution;
    // onHighResolutionToggled() moves it.
    intervalBox_->setRange(TrendPoller::MinimumIntervalMs(info_.baud, false) / 1000.0, 3600.0);
    intervalBox_->setSuffix(QStringLiteral(" s"));
    intervalBox_->setValue(poller_.intervalMs() / 1000.0);
    hiresBox_ = new QCheckBox;
    hiresBox_->setObjectName(QStringLiteral("hiresBox"));
    // Entry 0 means no limit lines and entry r means relay r - 1, an offset that onLimitsChosen()
    // takes off again.
    limitsBox_ = new QComboBox;
    limitsBox_->setObjectName(QStringLiteral("limitsBox"));
    // The items are named with the other texts, below.
    for (int r = 0; r <= RelayCount; ++r) limitsBox_->addItem(QString());
    csvButton_ = new QPushButton;
    csvButton_->setObjectName(QStringLiteral("csvButton"));
    // A checkable button has already changed its state when clicked() arrives, so a log that does
    // not start must uncheck it again.
    csvButton_->setCheckable(true);
    pictureButton_ = new QPushButton;
    pictureButton_->setObjectName(QStringLiteral("pictureButton"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(startButton_);
    auto* intervalLabel = new QLabel;
    bar->addWidget(intervalLabel);
    bar->addWidget(intervalBox_);
    bar->addWidget(hiresBox_);
    bar->addWidget(limitsBox_);
    bar->addStretch();
    bar->addWidget(csvButton_);
    bar->addWidget(pictureButton_);

    view_ = chart_.plot();

    auto* side = new QGridLayout;
    auto* latestLabel = new QLabel;
    side->addWidget(latestLabel, 0, 0, 1, 2);
    for (int c = 0; c < ChannelCount; ++c) {
        // This text holds only until updateLegend() below puts the chart's own legend text in its
        // place. Object names count channels from 1, the code from 0.
        auto* box = new QCheckBox(QStringLiteral("CH%1").arg(c + 1));
        box->setObjectName(QStringLiteral("channelBox%1").arg(c + 1));
        box->setChecked(true);
        const QColor color = TrendChart::ChannelColor(c);
        box->setStyleSheet(
            QStringLiteral("QCheckBox { color: %1; font-weight: bold; }").arg(color.name()));
        auto* value = new LiveTextLabel(QStringLiteral("—"));
        value->setObjectName(QStringLiteral("valueLabel%1").arg(c + 1));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Of a fixed size, room for the widest value: a new value each round
        // then repaints the label alone, and lays out nothing.
        value->setFixedSize(
            std::max(90, value->fontMetrics().horizontalAdvance(QStringLiteral("-3276.80 ℃")) + 8),
            value->sizeHint().height());
        side->addWidget(box, c + 1, 0);
        side->addWidget(value, c + 1, 1);
        channelBoxes_[c] = box;
        valueLabels_[c] = value;
        connect(box, &QCheckBox::toggled, this,
                [this, c](bool on) { chart_.setChannelVisible(c, on); });
    }
    // The limit lines' entries: the side column is the chart's one legend.
    for (int i = 0; i < 2; ++i) {
        limitSamples_[i] = new QLabel;
        limitSamples_[i]->setPixmap(LimitSample(i == 0));
        limitLabels_[i] = new QLabel;
        limitLabels_[i]->setObjectName(i == 0 ? QStringLiteral("upperLimitLabel")
                                              : QStringLiteral("lowerLimitLabel"));
        side->addWidget(limitSamples_[i], ChannelCount + 1 + i, 0);
        side->addWidget(limitLabels_[i], ChannelCount + 1 + i, 1);
    }
    // Row 0 holds the heading, rows 1 to ChannelCount the channels, and the next two the limits.
    // Stretching the row after them gathers spare height at the bottom instead of spreading the
    // entries apart.
    side->setRowStretch(ChannelCount + 3, 1);
    connect(&chart_, &TrendChart::legendChanged, this, &TrendWindow::updateLegend);
    // The connection reports later changes only, so the first state is fetched here; it also hides
    // the limit entries while there are no limits.
    updateLegend();

    auto* middle = new QHBoxLayout;
    middle->addWidget(view_, 1);
    middle->addLayout(side);

    statusLine_ = new LiveTextLabel;
    statusLine_->setObjectName(QStringLiteral("statusLine"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    layout->addWidget(new StatusFrame(statusLine_));

    connect(startButton_, &QPushButton::clicked, this, &TrendWindow::onStartClicked);
    connect(intervalBox_, &QDoubleSpinBox::valueChanged, this, &TrendWindow::onIntervalChanged);
    connect(hiresBox_, &QCheckBox::toggled, this, &TrendWindow::onHighResolutionToggled);
    connect(limitsBox_, &QComboBox::currentIndexChanged, this, &TrendWindow::onLimitsChosen);
    // It has to be clicked() and not toggled(): startLog() and stopLog() call setChecked()
    // themselves, which emits toggled() but not clicked(), so they do not come back into
    // onCsvClicked().
    connect(csvButton_, &QPushButton::clicked, this, &TrendWindow::onCsvClicked);
    connect(pictureButton_, &QPushButton::clicked, this, &TrendWindow::onPictureClicked);

    connect(&poller_, &TrendPoller::roundDone, this, &TrendWindow::onRound);
    connect(&poller_, &TrendPoller::countersChanged, this, &TrendWindow::updateStatus);
    connect(&poller_, &TrendPoller::runningChanged, this, &TrendWindow::onRunningChanged);
    connect(&poller_, &TrendPoller::deviceLost, this, &TrendWindow::onDeviceLost);
    connect(&poller_, &TrendPoller::relayLimitsRead, this,
            [this](int relay, double upper, double lower) {
                // Set when the limits arrive, not when they are chosen, so the number belongs to
                // the lines on the chart. Relays count from 0 here and from 1 in the texts.
                limitsRelay_ = relay;
                chart_.setLimits(tr("继电器%1").arg(relay + 1), upper, lower);
            });
    connect(&poller_, &TrendPoller::relayLimitsFailed, this,
            [this](int relay, const QString& reason) {
                // The reason goes into the tooltip because updateStatus() rewrites the line's
                // text. Lines drawn earlier stay, and limitsRelay_ with them.
                statusLine_->setToolTip(tr("继电器%1 限值未读到：%2").arg(relay + 1).arg(reason));
            });
    // The flag lets linkReturned() go out once at most, even if the poller reports stopped again.
    connect(&poller_, &TrendPoller::stopped, this, [this] {
        if (returned_) return;
        returned_ = true;
        emit linkReturned();
    });
    // The language-dependent texts are set together here. Those that also depend on state, such as
    // the start button's, are worked out from that state anew, so a language change cannot put
    // back an outdated caption.
    KeepTranslated(this, [this, intervalLabel, latestLabel] {
        setWindowTitle(tr("温度曲线 — %1 地址 %2").arg(info_.port).arg(info_.station));
        startButton_->setText(poller_.isRunning() ? tr("暂停") : tr("开始"));
        intervalLabel->setText(tr("间隔"));
        hiresBox_->setText(tr("0.01度"));
        hiresBox_->setToolTip(tr("CH1–CH4 以 0.01 度读取"));
        limitsBox_->setItemText(0, tr("限值线：无"));
        for (int r = 1; r <= RelayCount; ++r)
            limitsBox_->setItemText(r, tr("继电器%1 限值").arg(r));
        updateCsvButton();
        pictureButton_->setText(tr("保存图片…"));
        latestLabel->setText(tr("最新值"));
        // The chart was given a name already translated, so the name is built again in the current
        // language. At -1 no limits are shown and there is nothing to rename.
        if (limitsRelay_ >= 0) chart_.renameLimits(tr("继电器%1").arg(limitsRelay_ + 1));
        updateStatus();
    });
}

TrendWindow::~TrendWindow() = default;

// The sample takes its colour and dash style from the chart's own functions, so the legend entry
// looks like the line it stands for.
QPixmap TrendWindow::LimitSample(bool upper) {
    QPixmap sample(28, 10);
    sample.fill(Qt::transparent);
    QPainter painter(&sample);
    painter.setPen(QPen(TrendChart::LimitColor(upper), 1.5, TrendChart::LimitStyle(upper)));
    painter.drawLine(0, 5, 28, 5);
    return sample;
}

// limitNames() is read in the order upper, lower. value(i) gives an empty string past the end of
// the list, so an empty list needs no case of its own.
void TrendWindow::updateLegend() {
    for (int c = 0; c < ChannelCount; ++c) channelBoxes_[c]->setText(chart_.legendText(c));
    const QStringList limits = chart_.limitNames();
    for (int i = 0; i < 2; ++i) {
        limitLabels_[i]->setText(limits.value(i));
        limitSamples_[i]->setVisible(!limits.isEmpty());
        limitLabels_[i]->setVisible(!limits.isEmpty());
    }
}

// The caption is not touched here but in onRunningChanged(). If startPolling() refuses because the
// link is closed, the button therefore keeps saying 开始.
void TrendWindow::onStartClicked() {
    if (poller_.isRunning()) {
        poller_.pause();
        return;
    }
    startPolling();
}

void TrendWindow::startPolling() {
    if (poller_.isRunning()) return;
    if (!link_.isOpen()) {
        messages_.show(LostDeviceText(), ApplicationTitle(), MessageIcon::Warning);
        return;
    }
    // The origin is taken once in the window's life, so a restart after a pause, or after a log
    // begun earlier, keeps the axis and the CSV times on the same base.
    if (!originSet_) {
        originSet_ = true;
        origin_ = wallClock_();
        chart_.setOrigin(origin_);
    }
    // Cleared before start(), because statusText() looks at lost_ ahead of isRunning() and would
    // go on reporting the disconnection.
    lost_ = false;
    poller_.start();
}

// The gap goes 1 ms after the last round: with that round at 5000 it lands at 5001, behind the
// last point. hadRounds_ keeps a gap off a chart that has no rounds yet.
void TrendWindow::onRunningChanged(bool running) {
    startButton_->setText(running ? tr("暂停") : tr("开始"));
    // No line across a pause: the next round begins a new stretch.
    if (!running && hadRounds_) chart_.addGap(lastElapsed_ + 1);
    updateStatus();
}

void TrendWindow::onRound(const TrendRound& round) {
    hadRounds_ = true;
    lastElapsed_ = round.elapsedMs;
    const TemperatureReading& reading = round.reading;
    chart_.addRound(round.elapsedMs, reading.degrees());
    for (int c = 0; c < ChannelCount; ++c) {
        const ModuleValue& value = reading.channels[c];
        // A value that was not read says nothing about the sensor, so the chart keeps the
        // channel's earlier error state. The label is renewed regardless.
        if (value.isRead()) chart_.setSensorError(c, value.sensorError);
        valueLabels_[c]->setText(ValueText(value));
    }
    if (csv_.isOpen()) {
        TemperatureRow row;
        // The row's time is the origin plus the elapsed time, not the moment of writing, so it
        // agrees with the chart's axis: 10:00:00 and 2500 ms give 10:00:02.5.
        row.time = TimestampText(origin_.addMSecs(round.elapsedMs));
        row.port = info_.port;
        row.station = poller_.station();
        row.channels = reading.channels;
        row.note = reading.status.note();
        csv_.write(row);
    }
}

// lost_ is set before updateStatus(), which reads it, and the status line is renewed before the
// message, so it already tells of the loss when the message appears.
void TrendWindow::onDeviceLost() {
    lost_ = true;
    updateStatus();
    if (!lossToldByOwner_)
        messages_.show(LostDeviceText(), ApplicationTitle(), MessageIcon::Warning);
}

// The test for 0 or less also takes in -1, a combo box's index for no selection. Choosing a relay
// only asks for its limits: entry 3 reads relay 2, and lines already drawn stay until
// relayLimitsRead arrives.
void TrendWindow::onLimitsChosen(int index) {
    if (index <= 0) {
        limitsRelay_ = -1;
        chart_.clearLimits();
        return;
    }
    poller_.readRelayLimits(index - 1);
}

void TrendWindow::onCsvClicked(bool checked) {
    if (!checked) {
        stopLog();
        return;
    }
    const QString path = chooseFile_(tr("记录到CSV文件"), QStringLiteral("trend.csv"),
                                     QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog leaves the path empty and startLog() is not called. Either way the check
    // mark set by the click is taken back.
    if (path.isEmpty() || !startLog(path)) csvButton_->setChecked(false);
}

bool TrendWindow::startLog(const QString& path) {
    // A full disk is said in the status line, the header's own write
    // included; the rows wait meanwhile.
    const QString name = QFileInfo(path).fileName();
    csvTrouble_.clear();
    csv_.setFailureSink([this, name](const FileProblem& p) {
        csvTrouble_ = tr("写入 %1 失败：%2，数据暂存待写").arg(name, p.windowReason());
        updateStatus();
    });
    csv_.setRecoverySink([this, name](qint64 rows) {
        csvTrouble_ = tr("暂存的 %1 行已写入 %2").arg(rows).arg(name);
        updateStatus();
    });
    FileProblem problem;
    // The failure sink may already have run during open(), so its text is cleared; the message box
    // reports this failure instead.
    if (!csv_.open(path, &problem)) {
        csvTrouble_.clear();
        messages_.show(tr("无法写入 %1：%2").arg(path, problem.windowReason()), ApplicationTitle(),
                       MessageIcon::Warning);
        csvButton_->setChecked(false);
        return false;
    }
    if (!originSet_) {
        originSet_ = true;
        origin_ = wallClock_();
        chart_.setOrigin(origin_);
    }
    // Needed for callers other than the button, whose own click has checked it already.
    csvButton_->setChecked(true);
    updateCsvButton();
    updateStatus();
    return true;
}

void TrendWindow::updateCsvButton() {
    // While it logs, the button says what a click does now.
    csvButton_->setText(csv_.isOpen() ? tr("停止记录") : tr("记录CSV…"));
}

// Also runs when no log is open, as closeEvent() may call it; then it only brings the button and
// the status line into step.
void TrendWindow::stopLog() {
    if (csv_.isOpen()) {
        // The name is taken before close(), since the message about lost rows needs it afterwards.
        // That message stays in the status line until the next startLog() clears it.
        const QString name = QFileInfo(csv_.fileName()).fileName();
        if (const qint64 lost = csv_.close(); lost > 0)
            csvTrouble_ = tr("%1 行未能写入 %2").arg(lost).arg(name);
    }
    csvButton_->setChecked(false);
    updateCsvButton();
    updateStatus();
}

void TrendWindow::onPictureClicked() {
    const QString path =
        chooseFile_(tr("保存图片"), QStringLiteral("trend.png"), QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty()) savePicture(path);
}

bool TrendWindow::savePicture(const QString& path) {
    // Encoded first, then saved whole: a failure leaves an older picture as it was.
    QByteArray png;
    // The buffer writes straight into png, so the bytes are complete once save() returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::optional<FileProblem> problem;
    if (!view_->grab().save(&buffer, "PNG")) {
        // A failed encoding brings no system error, so EIO is filled in to let it share the
        // message below with a failed write.
        problem = FileProblem{};
        problem->path = path;
        problem->error = EIO;
    } else {
        problem = SaveWholeFile(path, png);
    }
    if (!problem) return true;
    messages_.show(tr("无法保存 %1：%2").arg(path, problem->windowReason()), ApplicationTitle(),
                   MessageIcon::Warning);
    return false;
}

void TrendWindow::onIntervalChanged(double seconds) {
    // Most decimal fractions have no exact binary form, so the product is rounded; cutting it off
    // could lose a millisecond.
    poller_.setIntervalMs(static_cast<int>(std::lround(seconds * 1000.0)));
}

void TrendWindow::onHighResolutionToggled(bool on) {
    poller_.setHighResolution(on);
    // Raising the minimum lifts a smaller value in the box: with 0.5 s set and a new minimum of
    // 1.0 s, the box goes to 1.0 and the poller gets 1000 ms below. Lowering it leaves the value
    // alone.
    intervalBox_->setMinimum(TrendPoller::MinimumIntervalMs(info_.baud, on) / 1000.0);
    poller_.setIntervalMs(static_cast<int>(std::lround(intervalBox_->value() * 1000.0)));
}

QString TrendWindow::statusText() const {
    const TrendCounters& n = poller_.counters();
    // A lost device is named ahead of the running state, so the line does not call a broken
    // connection merely paused.
    QString state = lost_                 ? tr("串口连接已断开")
                    : poller_.isRunning() ? tr("运行中")
                                          : tr("已暂停");
    QString text =
        tr("%1　发送 %2　应答 %3　丢失 %4").arg(state).arg(n.sent).arg(n.answered).arg(n.lost);
    if (csv_.isOpen()) text += tr("　记录到 %1").arg(QFileInfo(csv_.fileName()).fileName());
    if (!csvTrouble_.isEmpty()) text += QStringLiteral("　") + csvTrouble_;
    return text;
}

void TrendWindow::updateStatus() {
    statusLine_->setText(statusText());
}

// The log is closed before the poller stops, so a round that still ends afterwards finds csv_
// closed and writes nothing. The window closes at once; linkReturned() may follow later.
void TrendWindow::closeEvent(QCloseEvent* event) {
    stopLog();
    poller_.stop();
    event->accept();
}

}  // namespace tq
