#pragma once

#include <QChart>
#include <QColor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QValueAxis>
#include <array>
#include <optional>

#include "protocol/registermap.h"
#include "trend/trendbuckets.h"

namespace tq {

// The trend's chart: eight channel lines over time, in bounded memory and at
// a cost per round that does not grow with the run.
//
// Qt Charts works out the geometry of a whole series at every change of it,
// so each channel is drawn as pieces of about PiecePoints points, one series
// each: a round changes only the newest piece, whose size is the same after
// a minute as after a day. A gap ends a piece
// too (a series cannot skip); one legend entry per channel names it. The
// time axis reaches ahead by a quarter of the run and moves on when the
// newest point gets there, so that every piece is not redrawn every round.
class TrendChart : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPointsPerChannel = 2000;
    static constexpr int PiecePoints = 20;
    static QColor ChannelColor(int channel);

    explicit TrendChart(QObject* parent = nullptr);
    ~TrendChart() override;

    // Owned by the view it is shown in, or by this object until then.
    QChart* chart() const { return chart_.data(); }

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

    // For tests and the benchmark.
    const TrendBuckets& buckets(int channel) const { return channels_[channel].buckets; }
    // The lines drawn for a channel, in elapsed ms and degrees, oldest first.
    QList<QList<QPointF>> drawnLines(int channel) const;
    int drawnPointCount(int channel) const;
    int pieceSeriesCount(int channel) const;
    std::pair<qint64, qint64> timeRange() const;  // elapsed ms
    std::pair<double, double> valueRange() const;

private:
    struct Channel {
        // Room left for the first point of each piece, which repeats the
        // last of the piece before it.
        TrendBuckets buckets{MaxPointsPerChannel - MaxPointsPerChannel / PiecePoints};
        QLineSeries* legend = nullptr;      // no points, only the legend entry
        QList<int> pieceStarts;             // the first bucket of each piece
        QList<QList<QLineSeries*>> pieces;  // per piece, one series a line
        bool visible = true;
        bool sensorError = false;
    };

    void add(int channel, qint64 elapsedMs, std::optional<double> value);
    void drawPiece(int channel, int piece);
    void redrawChannel(int channel);
    QLineSeries* newSeries(int channel);
    void dropSeries(QLineSeries* series);
    void followTime(qint64 elapsedMs);
    void takeValue(double value);
    void fitValues();
    void setValueAxis(double low, double high);
    void placeLimitLines();
    qreal x(qint64 elapsedMs) const { return static_cast<qreal>(originMs_ + elapsedMs); }

    QPointer<QChart> chart_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* valueAxis_;
    std::array<Channel, ChannelCount> channels_;
    QLineSeries* upper_ = nullptr;
    QLineSeries* lower_ = nullptr;
    bool limitsShown_ = false;
    double upperValue_ = 0;
    double lowerValue_ = 0;
    qint64 originMs_ = 0;
    qint64 timeEnd_ = 0;                               // elapsed ms at the axis's right end
    std::optional<std::pair<double, double>> values_;  // the data's range
    std::pair<double, double> shown_{0, 1};            // the axis's range
};

}  // namespace tq
