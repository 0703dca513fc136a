#include "trend/trendchart.h"

#include <QLegendMarker>
#include <QPen>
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

TrendChart::TrendChart(QObject* parent)
    : QObject(parent),
      chart_(new QChart),
      timeAxis_(new QDateTimeAxis),
      valueAxis_(new QValueAxis) {
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    valueAxis_->setLabelFormat(QStringLiteral("%.1f"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    for (int c = 0; c < ChannelCount; ++c) {
        Channel& ch = channels_[c];
        ch.legend = new QLineSeries;
        ch.legend->setName(legendText(c));
        ch.legend->setPen(QPen(ChannelColor(c), 2));
        chart_->addSeries(ch.legend);
        ch.legend->attachAxis(timeAxis_);
        ch.legend->attachAxis(valueAxis_);
    }
    upper_ = new QLineSeries;
    lower_ = new QLineSeries;
    for (QLineSeries* line : {upper_, lower_}) {
        line->setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5, Qt::DashLine));
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(valueAxis_);
        line->setVisible(false);
        for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(false);
    }
    setOrigin(QDateTime::fromMSecsSinceEpoch(0));
    setValueAxis(0, 1);
    KeepTranslated(this, [this] {
        timeAxis_->setTitleText(tr("时间"));
        valueAxis_->setTitleText(tr("温度 (℃)"));
        for (int c = 0; c < ChannelCount; ++c) channels_[c].legend->setName(legendText(c));
    });
}

TrendChart::~TrendChart() {
    if (chart_ && !chart_->scene()) delete chart_.data();
}

void TrendChart::setOrigin(const QDateTime& origin) {
    originMs_ = origin.toMSecsSinceEpoch();
    timeEnd_ = std::max(timeEnd_, FirstSpanMs);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(originMs_),
                        QDateTime::fromMSecsSinceEpoch(originMs_ + timeEnd_));
    for (int c = 0; c < ChannelCount; ++c) redrawChannel(c);
    placeLimitLines();
}

QString TrendChart::legendText(int channel) const {
    const QString name = QStringLiteral("CH%1").arg(channel + 1);
    return channels_[channel].sensorError ? tr("%1 传感器错误").arg(name) : name;
}

void TrendChart::setSensorError(int channel, bool error) {
    Channel& ch = channels_[channel];
    if (ch.sensorError == error) return;
    ch.sensorError = error;
    ch.legend->setName(legendText(channel));
}

void TrendChart::addRound(qint64 elapsedMs,
                          const std::array<std::optional<double>, ChannelCount>& values) {
    followTime(elapsedMs);
    for (int c = 0; c < ChannelCount; ++c) add(c, elapsedMs, values[c]);
}

void TrendChart::addGap(qint64 elapsedMs) {
    addRound(elapsedMs, {});
}

void TrendChart::add(int channel, qint64 elapsedMs, std::optional<double> value) {
    Channel& ch = channels_[channel];
    const int before = ch.buckets.bucketCount();
    if (ch.buckets.add(elapsedMs, value) == TrendBuckets::Change::Merged) {
        redrawChannel(channel);
        fitValues();
    } else {
        const int newest = ch.buckets.bucketCount() - 1;
        if (ch.pieceStarts.isEmpty()) {
            ch.pieceStarts << 0;
        } else if (newest >= before) {
            // A new bucket: it begins a new piece when the last one is full.
            int points = 0;
            for (int b = ch.pieceStarts.last(); b < newest; ++b) points += ch.buckets.pointsIn(b);
            if (points >= PiecePoints) ch.pieceStarts << newest;
        }
        drawPiece(channel, static_cast<int>(ch.pieceStarts.size()) - 1);
    }
    if (value && ch.visible) takeValue(*value);
}

QLineSeries* TrendChart::newSeries(int channel) {
    auto* series = new QLineSeries;
    series->setPen(QPen(ChannelColor(channel), 2));
    series->setVisible(channels_[channel].visible);
    chart_->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    for (QLegendMarker* m : chart_->legend()->markers(series)) m->setVisible(false);
    return series;
}

void TrendChart::dropSeries(QLineSeries* series) {
    chart_->removeSeries(series);
    delete series;
}

void TrendChart::drawPiece(int channel, int piece) {
    Channel& ch = channels_[channel];
    while (ch.pieces.size() <= piece) ch.pieces << QList<QLineSeries*>{};
    const int from = ch.pieceStarts[piece];
    const int to =
        piece + 1 < ch.pieceStarts.size() ? ch.pieceStarts[piece + 1] : ch.buckets.bucketCount();
    const QList<QList<QPointF>> lines = ch.buckets.runs(from, to);
    QList<QLineSeries*>& series = ch.pieces[piece];
    while (series.size() < lines.size()) series << newSeries(channel);
    while (series.size() > lines.size()) dropSeries(series.takeLast());
    for (int i = 0; i < lines.size(); ++i) {
        QList<QPointF> points = lines[i];
        for (QPointF& p : points) p.setX(x(static_cast<qint64>(p.x())));
        // A lone reading between gaps draws no line: show it as a dot.
        series[i]->setPointsVisible(points.size() == 1);
        series[i]->replace(points);
    }
}

void TrendChart::redrawChannel(int channel) {
    Channel& ch = channels_[channel];
    ch.pieceStarts.clear();
    int points = 0;
    for (int b = 0; b < ch.buckets.bucketCount(); ++b) {
        if (ch.pieceStarts.isEmpty() || points >= PiecePoints) {
            ch.pieceStarts << b;
            points = 0;
        }
        points += ch.buckets.pointsIn(b);
    }
    const int pieces = static_cast<int>(ch.pieceStarts.size());
    while (ch.pieces.size() > pieces)
        for (QLineSeries* s : ch.pieces.takeLast()) dropSeries(s);
    for (int p = 0; p < pieces; ++p) drawPiece(channel, p);
}

void TrendChart::followTime(qint64 elapsedMs) {
    if (elapsedMs <= timeEnd_) return;
    // A quarter of the run ahead, in whole minutes: the axis moves about a
    // dozen times in the first hour and a few times a day after that.
    timeEnd_ = (elapsedMs * 5 / 4 + 59'999) / 60'000 * 60'000;
    timeAxis_->setMax(QDateTime::fromMSecsSinceEpoch(originMs_ + timeEnd_));
    placeLimitLines();
}

void TrendChart::takeValue(double value) {
    if (!values_) {
        values_ = std::make_pair(value, value);
    } else {
        values_ = std::make_pair(std::min(values_->first, value), std::max(values_->second, value));
    }
    if (value < shown_.first || value > shown_.second) fitValues();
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
    valueAxis_->setRange(low, high);
    // Ticks at round numbers: 1, 2 or 5 times a power of ten, about six of them.
    const double rough = (high - low) / 6;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double step = rough <= power       ? power
                        : rough <= 2 * power ? 2 * power
                        : rough <= 5 * power ? 5 * power
                                             : 10 * power;
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    valueAxis_->setTickAnchor(0);
    valueAxis_->setTickInterval(step);
}

void TrendChart::setChannelVisible(int channel, bool visible) {
    Channel& ch = channels_[channel];
    if (ch.visible == visible) return;
    ch.visible = visible;
    ch.legend->setVisible(visible);
    for (const auto& piece : ch.pieces)
        for (QLineSeries* s : piece) s->setVisible(visible);
    fitValues();
}

void TrendChart::renameLimits(const QString& name) {
    if (!limitsShown_) return;
    upper_->setName(tr("%1 上限 %2").arg(name).arg(upperValue_, 0, 'f', 1));
    lower_->setName(tr("%1 下限 %2").arg(name).arg(lowerValue_, 0, 'f', 1));
}

void TrendChart::setLimits(const QString& name, double upper, double lower) {
    limitsShown_ = true;
    upperValue_ = upper;
    lowerValue_ = lower;
    renameLimits(name);
    for (QLineSeries* line : {upper_, lower_}) {
        line->setVisible(true);
        for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(true);
    }
    placeLimitLines();
    fitValues();
}

void TrendChart::clearLimits() {
    limitsShown_ = false;
    for (QLineSeries* line : {upper_, lower_}) {
        line->setVisible(false);
        for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(false);
    }
    fitValues();
}

void TrendChart::placeLimitLines() {
    if (!limitsShown_) return;
    upper_->replace({QPointF(x(0), upperValue_), QPointF(x(timeEnd_), upperValue_)});
    lower_->replace({QPointF(x(0), lowerValue_), QPointF(x(timeEnd_), lowerValue_)});
}

QList<QList<QPointF>> TrendChart::drawnLines(int channel) const {
    QList<QList<QPointF>> lines;
    for (const auto& piece : channels_[channel].pieces) {
        for (const QLineSeries* s : piece) {
            QList<QPointF> points = s->points();
            for (QPointF& p : points) p.setX(p.x() - static_cast<qreal>(originMs_));
            // A piece that continues the one before it starts at its last point.
            if (!lines.isEmpty() && !points.isEmpty() && lines.last().last() == points.first())
                lines.last() << points.mid(1);
            else
                lines << points;
        }
    }
    return lines;
}

int TrendChart::drawnPointCount(int channel) const {
    int n = 0;
    for (const auto& piece : channels_[channel].pieces)
        for (const QLineSeries* s : piece) n += static_cast<int>(s->count());
    return n;
}

int TrendChart::pieceSeriesCount(int channel) const {
    int n = 0;
    for (const auto& piece : channels_[channel].pieces) n += static_cast<int>(piece.size());
    return n;
}

std::pair<qint64, qint64> TrendChart::timeRange() const {
    return {0, timeEnd_};
}

std::pair<double, double> TrendChart::valueRange() const {
    return shown_;
}

}  // namespace tq
