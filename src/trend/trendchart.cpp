#include "trend/trendchart.h"

#include <algorithm>
#include <cmath>

#include "platform/language.h"

namespace tq {

namespace {

// Time shown before the run has lasted that long.
constexpr qint64 FirstSpanMs = 60'000;

}  // namespace

QColor TrendChart::ChannelColor(int channel) {
    // Eight hues far apart that stay apart in print and for most colour
    // vision deficiencies (the "Tableau 10" set without grey and olive).
    static const std::array<QColor, ChannelCount> colors{
        QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
        QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
        QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
    return colors[static_cast<size_t>(std::clamp(channel, 0, ChannelCount - 1))];
}

QColor TrendChart::LimitColor(bool upper) {
    // Dark, and apart from the channels' hues: the lines are marks, not data.
    return upper ? QColor(0xa0, 0x1c, 0x1c) : QColor(0x1c, 0x3c, 0xa0);
}

Qt::PenStyle TrendChart::LimitStyle(bool upper) {
    return upper ? Qt::DashLine : Qt::DashDotDotLine;
}

TrendChart::TrendChart(QObject* parent) : QObject(parent), plot_(new TrendPlot) {
    plot_->setObjectName(QStringLiteral("trendPlot"));
    for (int c = 0; c < ChannelCount; ++c) plot_->setLineColor(c, ChannelColor(c));
    setOrigin(QDateTime::fromMSecsSinceEpoch(0));
    setValueAxis(0, 1);
    KeepTranslated(this, [this] {
        plot_->setAxisTitles(tr("时间"), tr("温度 (℃)"));
        emit legendChanged();
    });
}

TrendChart::~TrendChart() {
    if (plot_ && !plot_->parent()) delete plot_.data();
}

void TrendChart::setOrigin(const QDateTime& origin) {
    originMs_ = origin.toMSecsSinceEpoch();
    timeEnd_ = std::max(timeEnd_, FirstSpanMs);
    plot_->setTimeRange(originMs_, originMs_ + timeEnd_);
    for (int c = 0; c < ChannelCount; ++c) redrawChannel(c);
}

QString TrendChart::legendText(int channel) const {
    const QString name = QStringLiteral("CH%1").arg(channel + 1);
    return channels_[channel].sensorError ? tr("%1 传感器错误").arg(name) : name;
}

void TrendChart::setSensorError(int channel, bool error) {
    Channel& ch = channels_[channel];
    if (ch.sensorError == error) return;
    ch.sensorError = error;
    emit legendChanged();
}

void TrendChart::addRound(qint64 elapsedMs,
                          const std::array<std::optional<double>, ChannelCount>& values) {
    followTime(elapsedMs);
    for (int c = 0; c < ChannelCount; ++c) add(c, elapsedMs, values[c]);
}

void TrendChart::addGap(qint64 elapsedMs) {
    addRound(elapsedMs, {});
}

TrendPlot::Runs TrendChart::onPlot(QList<QList<QPointF>> runs) const {
    for (QList<QPointF>& run : runs)
        for (QPointF& p : run) p.setX(x(static_cast<qint64>(p.x())));
    return runs;
}

void TrendChart::add(int channel, qint64 elapsedMs, std::optional<double> value) {
    Channel& ch = channels_[channel];
    if (ch.buckets.add(elapsedMs, value) == TrendBuckets::Change::Merged) {
        redrawChannel(channel);
        fitValues();
    } else {
        // A bucket settles into the layer once it is full: while the run
        // fits, at once, and the tail stays empty.
        const int settled = ch.buckets.settledCount();
        if (settled > ch.bucketsSettled)
            plot_->appendLines(channel, onPlot(ch.buckets.runs(ch.bucketsSettled, settled)));
        ch.bucketsSettled = settled;
        plot_->setTail(channel, onPlot(ch.buckets.runs(settled, ch.buckets.bucketCount())));
    }
    if (value && ch.visible) takeValue(*value);
}

void TrendChart::redrawChannel(int channel) {
    Channel& ch = channels_[channel];
    const int settled = ch.buckets.settledCount();
    plot_->setLines(channel, onPlot(ch.buckets.runs(0, settled)));
    plot_->setTail(channel, onPlot(ch.buckets.runs(settled, ch.buckets.bucketCount())));
    ch.bucketsSettled = settled;
}

void TrendChart::followTime(qint64 elapsedMs) {
    if (elapsedMs <= timeEnd_) return;
    // A quarter of the run ahead, in whole minutes: the axis moves about a
    // dozen times in the first hour and a few times a day after that.
    timeEnd_ = (elapsedMs * 5 / 4 + 59'999) / 60'000 * 60'000;
    plot_->setTimeRange(originMs_, originMs_ + timeEnd_);
}

void TrendChart::takeValue(double value) {
    if (!values_) {
        values_ = std::make_pair(value, value);
    } else {
        values_ = std::make_pair(std::min(values_->first, value), std::max(values_->second, value));
    }
    // Within a degree of an edge the axis no longer holds its degree beyond.
    if (value < shown_.first + 1 || value > shown_.second - 1) fitValues();
}

// The value axis in whole degrees around the data and the limit lines, at
// least one degree beyond each; set only when it changes.
void TrendChart::fitValues() {
    std::optional<std::pair<double, double>> range;
    const auto widen = [&range](double low, double high) {
        range = range ? std::make_pair(std::min(range->first, low), std::max(range->second, high))
                      : std::make_pair(low, high);
    };
    for (const Channel& ch : channels_)
        if (ch.visible)
            if (const auto r = ch.buckets.range()) widen(r->first, r->second);
    values_ = range;
    if (limitsShown_) widen(std::min(upperValue_, lowerValue_), std::max(upperValue_, lowerValue_));
    if (!range) return;
    setValueAxis(std::floor(range->first) - 1, std::ceil(range->second) + 1);
}

void TrendChart::setValueAxis(double low, double high) {
    if (shown_ == std::make_pair(low, high)) return;
    shown_ = {low, high};
    plot_->setValueRange(low, high);
}

void TrendChart::setChannelVisible(int channel, bool visible) {
    Channel& ch = channels_[channel];
    if (ch.visible == visible) return;
    ch.visible = visible;
    plot_->setLineVisible(channel, visible);
    fitValues();
}

QStringList TrendChart::limitNames() const {
    if (!limitsShown_) return {};
    return {tr("%1 上限 %2").arg(limitsName_).arg(upperValue_, 0, 'f', 1),
            tr("%1 下限 %2").arg(limitsName_).arg(lowerValue_, 0, 'f', 1)};
}

void TrendChart::renameLimits(const QString& name) {
    if (!limitsShown_) return;
    limitsName_ = name;
    placeLimitLines();
}

void TrendChart::setLimits(const QString& name, double upper, double lower) {
    limitsShown_ = true;
    limitsName_ = name;
    upperValue_ = upper;
    lowerValue_ = lower;
    placeLimitLines();
    fitValues();
}

void TrendChart::clearLimits() {
    limitsShown_ = false;
    placeLimitLines();
    fitValues();
}

void TrendChart::placeLimitLines() {
    QList<TrendPlot::LimitLine> lines;
    const QStringList names = limitNames();
    if (limitsShown_) {
        lines << TrendPlot::LimitLine{names[0], upperValue_, LimitColor(true), LimitStyle(true)};
        lines << TrendPlot::LimitLine{names[1], lowerValue_, LimitColor(false), LimitStyle(false)};
    }
    plot_->setLimitLines(lines);
    emit legendChanged();
}

QList<QList<QPointF>> TrendChart::drawnLines(int channel) const {
    QList<QList<QPointF>> lines = plot_->lines(channel);
    for (QList<QPointF>& line : lines)
        for (QPointF& p : line) p.setX(p.x() - static_cast<qreal>(originMs_));
    return lines;
}

int TrendChart::drawnPointCount(int channel) const {
    return plot_->pointCount(channel);
}

std::pair<qint64, qint64> TrendChart::timeRange() const {
    return {0, timeEnd_};
}

std::pair<double, double> TrendChart::valueRange() const {
    return shown_;
}

}  // namespace tq
