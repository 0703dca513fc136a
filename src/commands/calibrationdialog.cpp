/*
 * Lets the user choose channels, references and options, checks them, and shows the progress and
 * results of a calibration run. A click on start passes through requestOrSay, which either emits a
 * complete request or explains in the status line why there is none. The owner then drives the
 * display through setRunning, showProgress and showRun. Temperatures are held as whole hundredths
 * of a degree and offsets as tenths.
 */
#include "commands/calibrationdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "commands/rundialogparts.h"
#include "module/parametertexts.h"
#include "platform/language.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"

namespace tq {

namespace {

using CalibrationOutcome = ChannelCalibration::Outcome;

// Temperatures the channel registers hold, and tolerances up to 100 degrees.
constexpr qint64 kLowestReference = -327680;
// In hundredths: a signed 16-bit register counting tenths ends at 32767, which is 3276.7 degrees
// or 327670 here; its lowest value, -32768, gives -327680 in the same way.
constexpr qint64 kHighestReference = 327670;
constexpr qint64 kHighestTolerance = 10000;

// Two decimals are kept, so 25.5 becomes 2550. Text that is not a number yields no value before
// any scaling is tried, and requestOrSay treats a missing value as wrong input.
std::optional<qint64> TypedHundredths(const QString& text, qint64 min, qint64 max) {
    if (!ReadsAsNumber(text)) return std::nullopt;
    return ScaledRoundHalfEven(text, 2, min, max);
}

QString HundredthsText(qint64 value) {
    // The narrowing loses nothing for typed values, whose limits of 327670 and 10000 lie far
    // inside 32 bits.
    return FormatHundredths(static_cast<qint32>(value));
}

QString TenthsText(const std::optional<qint16>& value) {
    // An absent offset shows as a dash, since 0 is a real offset and would mislead.
    return value ? FormatTenths(*value) : QStringLiteral("-");
}

QString CalibrationRefusalText(const ChannelCalibration& c, int model) {
    switch (c.refusal) {
        case CalibrationRefusal::ChannelOff:
            return CalibrationDialog::tr("通道未开启");
        case CalibrationRefusal::MeasuringRange:
            // Channels count from 0 but the parameter names from 1, so channel 0 looks up type1.
            // The lookup is dereferenced unchecked and needs such a name for each channel.
            return CalibrationDialog::tr("输入类型 %1 为电压或电流量程")
                .arg(WindowValueText(*ParameterNamed(QStringLiteral("type%1").arg(c.channel + 1)),
                                     c.inputType, model));
        case CalibrationRefusal::SensorError:
            return CalibrationDialog::tr("读数中有传感器错误");
        case CalibrationRefusal::NoReading:
            return CalibrationDialog::tr("没有读数");
        case CalibrationRefusal::SpreadAboveTolerance:
            return CalibrationDialog::tr("读数离散度 %1 大于允许偏差 %2")
                .arg(HundredthsText(c.before.spreadHundredths()),
                     HundredthsText(c.toleranceHundredths));
        case CalibrationRefusal::OffsetOutOfRange:
            // The needed offset is worked out again for the message from the old offset, the
            // readings and the reference. The limits in the text are -128 to 127 tenths, the span
            // of a signed byte. An offset that was not read counts as 0.
            return CalibrationDialog::tr("所需偏移值 %1 超出 -12.8~12.7")
                .arg(FormatTenths(static_cast<qint32>(NeededOffsetTenths(
                    c.offsetBefore.value_or(0), c.before, c.referenceHundredths))));
        case CalibrationRefusal::None:
            break;
    }
    return {};
}

}  // namespace

QString CalibrationOutcomeText(const ChannelCalibration& c, int model) {
    switch (c.outcome) {
        case CalibrationOutcome::Calibrated:
            return CalibrationDialog::tr("已校准");
        case CalibrationOutcome::OutsideTolerance:
            return CalibrationDialog::tr("已写入，超出允许偏差");
        case CalibrationOutcome::DryRun:
            return CalibrationDialog::tr("仅计算，未写入");
        case CalibrationOutcome::Refused:
            return CalibrationDialog::tr("拒绝：%1").arg(CalibrationRefusalText(c, model));
        case CalibrationOutcome::Withheld:
            // The channel itself was not refused; it stays unwritten because another channel of
            // the same run was.
            return CalibrationDialog::tr("未写入：其他通道被拒绝");
        case CalibrationOutcome::Stopped:
            return CalibrationDialog::tr("已停止，未写入");
        case CalibrationOutcome::Failed:
            // After a write without confirmation the module may already hold the new offset, so
            // the text keeps this case apart from a failure that came before the write.
            return c.written ? CalibrationDialog::tr("失败（已写入，未确认）：%1").arg(c.failure)
                             : CalibrationDialog::tr("失败：%1").arg(c.failure);
    }
    return {};
}

CalibrationDialog::CalibrationDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    referenceHead_ = new QLabel(this);
    grid->addWidget(referenceHead_, 0, 1);
    // channels_ and references_ are filled in step, so one index, the channel counted from 0,
    // finds both the box and its field; requestOrSay depends on this.
    for (int c = 0; c < ChannelCount; ++c) {
        auto* box = new QCheckBox(QStringLiteral("CH%1").arg(c + 1), this);
        box->setObjectName(QStringLiteral("chkCalChannel%1").arg(c + 1));
        auto* reference = new QLineEdit(this);
        reference->setObjectName(QStringLiteral("txtCalReference%1").arg(c + 1));
        // Typing a reference chooses the channel.
        connect(reference, &QLineEdit::textEdited, box, [box](const QString& text) {
            // textEdited comes from the user's editing and not from setText. Emptying the field
            // does not untick the box, so dropping a channel is left to the user.
            if (!text.trimmed().isEmpty()) box->setChecked(true);
        });
        // Four channels stand below each other, then the next block starts three columns to the
        // right. For c = 5 the box lands in row 2, column 3 and its field in column 4. Row 0 is
        // kept for the heading and column 2 for the gap.
        grid->addWidget(box, 1 + c % 4, 3 * (c / 4));
        grid->addWidget(reference, 1 + c % 4, 3 * (c / 4) + 1);
        channels_ << box;
        references_ << reference;
    }
    grid->setColumnMinimumWidth(2, 24);
    layout->addLayout(grid);

    auto* options = new QHBoxLayout;
    samplesLabel_ = new QLabel(this);
    samples_ = new QSpinBox(this);
    samples_->setObjectName(QStringLiteral("spnCalSamples"));
    samples_->setRange(1, MaxCalibrationSamples);
    samples_->setValue(DefaultCalibrationSamples);
    toleranceLabel_ = new QLabel(this);
    tolerance_ = new QLineEdit(FormatHundredths(DefaultToleranceHundredths), this);
    tolerance_->setObjectName(QStringLiteral("txtCalTolerance"));
    dryRun_ = new QCheckBox(this);
    dryRun_->setObjectName(QStringLiteral("chkCalDryRun"));
    options->addWidget(samplesLabel_);
    options->addWidget(samples_);
    options->addWidget(toleranceLabel_);
    options->addWidget(tolerance_);
    options->addWidget(dryRun_);
    options->addStretch();
    layout->addLayout(options);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("barCalProgress"));
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 at value 0 shows an empty
    // one.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_);
    table_ = AddResultTable(layout, this, 8, QStringLiteral("tblCalibration"));
    status_ = AddStatusLine(layout, this, QStringLiteral("lblCalStatus"));
    const RunButtons buttons = AddRunButtons(layout, this, QStringLiteral("Cal"));
    start_ = buttons.start;
    stop_ = buttons.stop;
    close_ = buttons.close;

    connect(start_, &QPushButton::clicked, this, [this] {
        // The controls are not locked here: the receiver may still refuse the request, and calls
        // setRunning once a run has begun.
        if (const auto request = requestOrSay()) emit startRequested(*request);
    });
    connect(stop_, &QPushButton::clicked, this, &CalibrationDialog::stopRequested);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // setTexts goes through the label, button and table pointers, which have no value until they
    // are created above, so it is registered only after the last of them.
    KeepTranslated(this, [this] { setTexts(); });
    setRunning(false);
}

void CalibrationDialog::setTexts() {
    setWindowTitle(tr("通道校准"));
    referenceHead_->setText(tr("参考温度（°C）"));
    samplesLabel_->setText(tr("读数次数"));
    toleranceLabel_->setText(tr("允许偏差（°C）"));
    dryRun_->setText(tr("只计算，不写入"));
    start_->setText(tr("开始校准"));
    stop_->setText(tr("停止"));
    close_->setText(tr("关闭"));
    table_->setHorizontalHeaderLabels({tr("通道"), tr("参考温度"), tr("平均值"), tr("离散度"),
                                       tr("原偏移值"), tr("新偏移值"), tr("校准后"), tr("结果")});
    for (QLineEdit* reference : references_) reference->setPlaceholderText(tr("不校准"));
}

std::optional<ChannelCalibrator::Request> CalibrationDialog::requestOrSay() {
    ChannelCalibrator::Request request;
    for (int c = 0; c < ChannelCount; ++c) {
        // The text of an unticked channel is not looked at, so a wrong number left there does not
        // block the run.
        if (!channels_[c]->isChecked()) continue;
        const auto reference =
            TypedHundredths(references_[c]->text(), kLowestReference, kHighestReference);
        if (!reference) {
            showStatus(tr("CH%1 的参考温度不是正确的数值").arg(c + 1), true);
            return std::nullopt;
        }
        // The two lists run in parallel. CH1 at 20 and CH3 at 25.5 give the channels 0 and 2 with
        // the references 2000 and 2550.
        request.channels << c;
        request.referenceHundredths << *reference;
    }
    if (request.channels.isEmpty()) {
        showStatus(tr("请选择要校准的通道并填写参考温度"), true);
        return std::nullopt;
    }
    // Zero is accepted as a tolerance; the upper limit of 10000 hundredths is the 100 degrees
    // named in the message.
    const auto tolerance = TypedHundredths(tolerance_->text(), 0, kHighestTolerance);
    if (!tolerance) {
        showStatus(tr("允许偏差须为 0~100 的数值"), true);
        return std::nullopt;
    }
    request.samples = samples_->value();
    request.toleranceHundredths = *tolerance;
    request.dryRun = dryRun_->isChecked();
    return request;
}

void CalibrationDialog::setRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    for (QCheckBox* box : channels_) box->setEnabled(!running);
    for (QLineEdit* reference : references_) reference->setEnabled(!running);
    samples_->setEnabled(!running);
    tolerance_->setEnabled(!running);
    dryRun_->setEnabled(!running);
    // Only a start resets the bar and the status. At the end both keep what they show, and showRun
    // then replaces the status with the result.
    if (running) {
        progress_->setRange(0, 1);
        progress_->setValue(0);
        showStatus(tr("正在读取通道……"));
    }
}

void CalibrationDialog::showProgress(int done, int total) {
    progress_->setRange(0, total);
    progress_->setValue(done);
}

void CalibrationDialog::showRun(const CalibrationRun& run, int model) {
    table_->setRowCount(0);
    for (const ChannelCalibration& c : run.channels) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        // Without a single reading there is no mean or spread to show, as for a channel refused
        // before it was read, so both cells get a dash.
        const bool read = c.before.count() > 0;
        // The order must match the headings in setTexts, and the eight cells the eight columns the
        // table was created with.
        const QStringList cells{
            QStringLiteral("CH%1").arg(c.channel + 1),
            HundredthsText(c.referenceHundredths),
            read ? HundredthsText(c.before.meanHundredths()) : QStringLiteral("-"),
            read ? HundredthsText(c.before.spreadHundredths()) : QStringLiteral("-"),
            TenthsText(c.offsetBefore),
            TenthsText(c.offsetAfter),
            c.after && c.after->count() > 0 ? HundredthsText(c.after->meanHundredths())
                                            : QStringLiteral("-"),
            CalibrationOutcomeText(c, model)};
        // The table takes ownership of the items, and setRowCount(0) at the next run deletes them.
        for (int col = 0; col < cells.size(); ++col)
            table_->setItem(row, col, new QTableWidgetItem(cells.at(col)));
    }
    table_->resizeColumnsToContents();
    bool alarm = false;
    // One channel that is neither calibrated nor a dry run turns the whole summary red. This
    // includes a channel that was written but ended outside the tolerance.
    for (const ChannelCalibration& c : run.channels)
        alarm = alarm || (c.outcome != CalibrationOutcome::Calibrated &&
                          c.outcome != CalibrationOutcome::DryRun);
    showStatus(alarm ? tr("校准未全部完成，见上表") : tr("校准完成"), alarm);
}

void CalibrationDialog::showStatus(const QString& text, bool alarm) {
    status_->setText(text);
    // An empty style sheet takes away the red of an earlier alarm.
    status_->setStyleSheet(alarm ? QStringLiteral("color: red;") : QString());
}

void CalibrationDialog::closeEvent(QCloseEvent* event) {
    // A run not yet writing stops; one that writes goes to its end and is recorded.
    if (running_) emit stopRequested();
    // The close does not wait for the run to end; the result still goes to the owner through the
    // calibrator's callback.
    QDialog::closeEvent(event);
}

}  // namespace tq
