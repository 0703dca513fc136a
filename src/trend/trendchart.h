#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <optional>

#include "protocol/registermap.h"
#include "trend/trendbuckets.h"
#include "trend/trendplot.h"

namespace tq {

// The trend's chart: eight channel lines over time, in bounded memory and at
// a cost per round that does not grow with the run, drawn by a TrendPlot.
//
// Each channel's readings go into buckets (TrendBuckets); a bucket that is
// full no longer changes and goes into the plot's settled layer once, the
// newest bucket is the plot's tail. Only a merge of the buckets (once in
// every doubling of the run) draws a channel anew. The time axis reaches
// ahead by a quarter of the run and moves on when the newest point gets
// there, so that the layer is not drawn anew every round.
class TrendChart : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPointsPerChannel = 2000;
    static QColor ChannelColor(int channel);
    // The limit lines' colours and dash styles, also for the legend.
    static QColor LimitColor(bool upper);
    static Qt::PenStyle LimitStyle(bool upper);

    explicit TrendChart(QObject* parent = nullptr);
    ~TrendChart() override;

    // Owned by the window it is shown in, or by this object until then.
    TrendPlot* plot() const { return plot_.data(); }

    // The wall time of elapsed time 0, for the time axis.
    void setOrigin(const QDateTime& origin);
    // One round; a channel without a value gets a gap.
    void addRound(qint64 elapsedMs, const std::array<std::optional<double>, ChannelCount>& values);
    // A gap in every line (a pause, a lost reply).
    void addGap(qint64 elapsedMs);

    void setChannelVisible(int channel, bool visible);
    bool isChannelVisible(int channel) const { return channels_[channel].visible; }
    // The legend names a channel whose sensor reports an error.
    void setSensorError(int channel, bool error);
    QString legendText(int channel) const;

    void setLimits(const QString& name, double upper, double lower);
    // Names the limit lines shown anew (after a change of language).
    void renameLimits(const QString& name);
    void clearLimits();
    bool hasLimits() const { return limitsShown_; }
    // The limit lines' names ("继电器2 上限 30.0", "继电器2 下限 18.5"), upper
    // first; none while no limits are shown.
    QStringList limitNames() const;

    // For tests and the benchmark.
    const TrendBuckets& buckets(int channel) const { return channels_[channel].buckets; }
    // The lines drawn for a channel, in elapsed ms and degrees, oldest first.
    QList<QList<QPointF>> drawnLines(int channel) const;
    int drawnPointCount(int channel) const;
    std::pair<qint64, qint64> timeRange() const;  // elapsed ms
    std::pair<double, double> valueRange() const;

signals:
    // A channel's legend text or the limit lines changed.
    void legendChanged();

private:
    struct Channel {
        TrendBuckets buckets{MaxPointsPerChannel};
        int bucketsSettled = 0;  // buckets in the plot's settled part
        bool visible = true;
        bool sensorError = false;
    };

    void add(int channel, qint64 elapsedMs, std::optional<double> value);
    void redrawChannel(int channel);
    TrendPlot::Runs onPlot(QList<QList<QPointF>> runs) const;
    void followTime(qint64 elapsedMs);
    void takeValue(double value);
    void fitValues();
    void setValueAxis(double low, double high);
    void placeLimitLines();
    qreal x(qint64 elapsedMs) const { return static_cast<qreal>(originMs_ + elapsedMs); }

    QPointer<TrendPlot> plot_;
    std::array<Channel, ChannelCount> channels_;
    bool limitsShown_ = false;
    QString limitsName_;
    double upperValue_ = 0;
    double lowerValue_ = 0;
    qint64 originMs_ = 0;
    qint64 timeEnd_ = 0;                               // elapsed ms at the axis's right end
    std::optional<std::pair<double, double>> values_;  // the data's range
    std::pair<double, double> shown_{0, 1};            // the axis's range
};

}  // namespace tq
