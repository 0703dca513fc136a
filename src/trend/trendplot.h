#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>

#include "protocol/registermap.h"

namespace tq {

// The trend's plot: up to eight lines of temperature over wall time, a time
// axis, a value axis and labelled limit lines, painted by hand.
//
// What a paint costs must not grow with the run: the lines that no longer
// change are drawn once into an image of the plot area (the layer), which
// every paint copies; only the newest stretch of each line (the tail) is
// drawn at each paint. The layer is drawn anew when the axes, the size or
// the visible lines change.
//
// Points are (ms since the epoch, degrees); a line is a list of runs, each
// run drawn joined, with gaps between runs. A run of one point is a dot.
//
// With zooming on, the wheel, a drag, the arrow keys, +, - and a double
// click ask for another time range (viewRequested, wholeViewRequested); the
// owner decides and sets it, with lines computed for plotWidth() columns.
class TrendPlot : public QWidget {
    Q_OBJECT
public:
    using Runs = QList<QList<QPointF>>;

    struct LimitLine {
        QString label;  // drawn above the line at its right end
        double value = 0;
        QColor color;
        Qt::PenStyle style = Qt::DashLine;
    };

    explicit TrendPlot(QWidget* parent = nullptr);
    ~TrendPlot() override;

    void setLineColor(int line, const QColor& color);
    void setLineVisible(int line, bool visible);
    bool isLineVisible(int line) const { return lines_[line].visible; }

    // The axes' ranges; drawing the layer anew only when they change.
    void setTimeRange(qint64 fromMs, qint64 toMs);
    std::pair<qint64, qint64> timeRange() const { return {fromMs_, toMs_}; }
    void setValueRange(double low, double high);
    std::pair<double, double> valueRange() const { return {low_, high_}; }
    void setAxisTitles(const QString& time, const QString& value);
    QString timeTitle() const { return timeTitle_; }
    QString valueTitle() const { return valueTitle_; }

    // The settled part of a line, drawn into the layer: all of it anew, or
    // runs added after what it holds (a run that begins at the last point
    // held continues its line).
    void setLines(int line, const Runs& runs);
    void appendLines(int line, const Runs& runs);
    // The part of a line that may still change, drawn at every paint.
    void setTail(int line, const Runs& runs);
    // What a line draws: the settled part and the tail as runs, a tail that
    // continues the settled part joined to it.
    Runs lines(int line) const;
    // Points held for a line: the settled part and the tail.
    int pointCount(int line) const;

    void setLimitLines(const QList<LimitLine>& limits);
    const QList<LimitLine>& limitLines() const { return limits_; }

    // A vertical marker at a time (the point under the mouse), or none.
    void setMarker(std::optional<qint64> timeMs);

    // Marks on the time axis (a log's notes: port lost, reconnected, no
    // reply), each a short coloured stroke up from the axis at its time.
    struct TimeMark {
        qint64 timeMs = 0;
        QColor color;
    };
    void setTimeMarks(QList<TimeMark> marks);
    const QList<TimeMark>& timeMarks() const { return timeMarks_; }

    void setZoomable(bool zoomable);
    // The width of the plot area in pixels: the columns a line needs at most.
    int plotWidth() const;
    QRect plotArea() const;
    // The time at a horizontal position in the widget.
    qint64 timeAt(int x) const;

    // How often the layer has been drawn whole; for tests and the benchmark.
    int layerDraws() const { return layerDraws_; }

    QSize sizeHint() const override { return {800, 420}; }
    QSize minimumSizeHint() const override { return {280, 180}; }

    // The steps of the time axis: the label format and the tick spacing for
    // a range, at about `ticks` ticks at most; exposed for a table test.
    static qint64 TimeStepMs(qint64 spanMs, int ticks);
    static double ValueStep(double span);

signals:
    void viewRequested(qint64 fromMs, qint64 toMs);
    void wholeViewRequested();
    // The mouse is over the plot at a time, or has left it.
    void hovered(qint64 timeMs);
    void left();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QColor color;
        bool visible = true;
        QList<QPointF> settled;  // runs apart by a point of NaN
        Runs tail;
    };

    void invalidate();
    void drawLayer();
    void drawUnpainted();
    void drawRuns(QPainter& painter, const Line& line, const Runs& runs) const;
    void drawSettled(QPainter& painter, const Line& line) const;
    // The grid, and with `labels` the ticks, their labels and the titles.
    // The grid and frame; the ticks and titles too when `labels`. Without
    // them only what crosses `dirty` is drawn (the rest is clipped away).
    void drawAxes(QPainter& painter, const QRect& dirty, bool labels) const;
    // Where runs are drawn, with their ink, within the plot area.
    QRect runsRect(const Runs& runs) const;
    void drawLimits(QPainter& painter) const;
    void drawTimeMarks(QPainter& painter) const;
    QPointF map(const QPointF& point) const;
    QMargins margins() const;
    void updateArea();
    void zoomAround(qint64 centreMs, double factor);
    void panBy(qint64 deltaMs);

    std::array<Line, ChannelCount> lines_;
    QList<LimitLine> limits_;
    std::optional<qint64> marker_;
    QList<TimeMark> timeMarks_;
    qint64 fromMs_ = 0;
    qint64 toMs_ = 60'000;
    double low_ = 0;
    double high_ = 1;
    QString timeTitle_;
    QString valueTitle_;
    QRect area_;
    // A time label's width with its gaps, measured once for the font it was
    // measured in (a text's width is worked out glyph by glyph).
    mutable std::pair<QFont, int> timeLabelRoom_;
    QImage layer_;
    bool layerValid_ = false;
    // Settled runs not yet in the layer: drawn there at the next paint, all
    // with one painter. A window left unshown draws its layer anew instead
    // once they hold too many points.
    struct Unpainted {
        int line = 0;
        Runs runs;
    };
    QList<Unpainted> unpainted_;
    int unpaintedPoints_ = 0;
    int layerDraws_ = 0;
    bool zoomable_ = false;
    std::optional<int> dragX_;
    std::pair<qint64, qint64> dragRange_;
};

}  // namespace tq
