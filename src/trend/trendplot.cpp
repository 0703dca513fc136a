/*
 * Draws lines of values over time with axes, limits and marks, and turns mouse and key input into
 * requests for another view. A line's settled points are painted into an image, layer_, and copied
 * from there, while its tail is drawn anew in each paint. invalidate() discards the image when
 * something it was painted with changes; appendLines() avoids that by queueing the new stretch in
 * unpainted_, which the next paintEvent() adds to the image. Zooming and panning do not alter the
 * range here: they emit signals, and the receiver has to answer with setTimeRange().
 */
#include "trend/trendplot.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;
// The shortest time range a zoom goes to.
constexpr qint64 ShortestSpanMs = 10 * Second;
constexpr double ZoomStep = 1.25;
constexpr qreal LineWidth = 2;
constexpr int TickLength = 4;
constexpr int Gap = 6;  // between a label and what it names
// Settled points waiting for a paint before the layer is drawn anew instead.
constexpr int MaxUnpaintedPoints = 4096;

// Separates the runs in a line's flat list of settled points. NaN is not equal to itself, so a
// break has to be found with IsBreak() and not by comparison.
const QPointF Break(qQNaN(), qQNaN());

bool IsBreak(const QPointF& p) {
    return std::isnan(p.x());
}

// A step of 30 s gives 14:03:30 and one of 2 h gives 14:00, or 12-31 14:00 when the view touches
// more than one date. Steps of a day or more give the date alone.
QString TimeFormat(qint64 stepMs, bool severalDays) {
    if (stepMs >= Day) return QStringLiteral("MM-dd");
    const QString time = stepMs < Minute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    return severalDays ? QStringLiteral("MM-dd ") + time : time;
}

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the widget before a paint, so paintEvent() has to fill the dirty part
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateArea();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TrendPlot::~TrendPlot() = default;

// Takes the smallest listed step that fits. Ten minutes with room for 7 ticks passes over one
// minute, which gives 10, and takes two minutes, which gives 5.
qint64 TrendPlot::TimeStepMs(qint64 spanMs, int ticks) {
    static const qint64 steps[] = {Second,      2 * Second,  5 * Second, 10 * Second, 15 * Second,
                                   30 * Second, Minute,      2 * Minute, 5 * Minute,  10 * Minute,
                                   15 * Minute, 30 * Minute, Hour,       2 * Hour,    3 * Hour,
                                   6 * Hour,    12 * Hour,   Day,        2 * Day,     7 * Day};
    ticks = std::max(ticks, 1);
    // When even 7 days is too short, the share per tick is rounded up to whole weeks: 100 days
    // with room for 10 ticks gives 10 days a tick and so a step of 14.
    for (const qint64 step : steps)
        if (spanMs / step <= ticks) return step;
    // Beyond a week a tick: whole weeks.
    return (spanMs / ticks + 7 * Day - 1) / (7 * Day) * 7 * Day;
}

// A span of 20 gives a rough step of 3.33 and a power of 1, so the step is 5. A span of 5 gives
// 0.83 and a power of 0.1; that is beyond 5 * 0.1, so the step is 1. A span of 0 or less is kept
// out of the logarithm.
double TrendPlot::ValueStep(double span) {
    // Ticks at round numbers: 1, 2 or 5 times a power of ten, about six of them.
    const double rough = span > 0 ? span / 6 : 1;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    return rough <= power       ? power
           : rough <= 2 * power ? 2 * power
           : rough <= 5 * power ? 5 * power
                                : 10 * power;
}

void TrendPlot::setLineColor(int line, const QColor& color) {
    lines_[line].color = color;
    invalidate();
}

// Hidden lines are missing from the layer, and points appended meanwhile are not queued, so a
// change either way needs a new layer.
void TrendPlot::setLineVisible(int line, bool visible) {
    if (lines_[line].visible == visible) return;
    lines_[line].visible = visible;
    invalidate();
}

// Keeps the range at least 1 ms wide, since map() and zoomAround() divide by it. Setting the same
// range again keeps the layer.
void TrendPlot::setTimeRange(qint64 fromMs, qint64 toMs) {
    toMs = std::max(toMs, fromMs + 1);
    if (fromMs == fromMs_ && toMs == toMs_) return;
    fromMs_ = fromMs;
    toMs_ = toMs;
    invalidate();
}

void TrendPlot::setValueRange(double low, double high) {
    // Put as a negation so that a NaN in high is caught along with an empty or reversed range;
    // map() divides by the difference.
    if (!(high > low)) high = low + 1;
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    // The width of the value labels sets the left margin, so the area can move with the range.
    updateArea();
    invalidate();
}

void TrendPlot::setAxisTitles(const QString& time, const QString& value) {
    if (time == timeTitle_ && value == valueTitle_) return;
    timeTitle_ = time;
    valueTitle_ = value;
    invalidate();
}

// Replaces the settled points and leaves the tail alone. The runs {a, b}, {} and {c} are stored as
// a, b, Break, c: there is no Break at either end and no two in a row, which lines() relies on.
void TrendPlot::setLines(int line, const Runs& runs) {
    Line& l = lines_[line];
    l.settled.clear();
    for (const QList<QPointF>& run : runs) {
        if (run.isEmpty()) continue;
        if (!l.settled.isEmpty()) l.settled << Break;
        l.settled << run;
    }
    invalidate();
}

// A run that starts at the last settled point continues it, with the shared point stored once;
// another run starts behind a Break.
void TrendPlot::appendLines(int line, const Runs& runs) {
    Line& l = lines_[line];
    for (const QList<QPointF>& run : runs) {
        if (run.isEmpty()) continue;
        if (!l.settled.isEmpty() && l.settled.last() == run.first()) {
            l.settled << run.mid(1);
        } else {
            if (!l.settled.isEmpty()) l.settled << Break;
            l.settled << run;
        }
    }
    // Only the new stretch goes into the layer while it is up to date.
    if (layerValid_ && l.visible) {
        // The runs are queued whole, shared point included, so that the new stretch joins what the
        // layer already shows.
        unpainted_ << Unpainted{line, runs};
        for (const QList<QPointF>& run : runs) unpaintedPoints_ += static_cast<int>(run.size());
        // While no paint comes, as with a hidden widget, the queue would go on growing. Past the
        // limit it is dropped, and the next paint draws the layer from the settled points.
        if (unpaintedPoints_ > MaxUnpaintedPoints) {
            invalidate();
            return;
        }
    }
    update(runsRect(runs));
}

// The tail is not part of the layer, so it can change without invalidating it.
void TrendPlot::setTail(int line, const Runs& runs) {
    // A new point repaints the few pixels of the old tail and the new one,
    // not the whole plot: the round's cost stays that of its request.
    const QRect before = runsRect(lines_[line].tail);
    lines_[line].tail = runs;
    update(before | runsRect(runs));
}

// The part of the plot area that the runs touch, empty without points. A lone point is a dot of
// radius 2 with a pen 2 wide and so reaches 3 pixels from its centre; the allowance of 4 leaves
// one for antialiasing.
QRect TrendPlot::runsRect(const Runs& runs) const {
    // The pen's width and a dot's size around the points.
    constexpr int kInk = 4;
    qreal left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const QList<QPointF>& run : runs)
        for (const QPointF& p : run) {
            const QPointF at = map(p);
            left = any ? std::min(left, at.x()) : at.x();
            right = any ? std::max(right, at.x()) : at.x();
            top = any ? std::min(top, at.y()) : at.y();
            bottom = any ? std::max(bottom, at.y()) : at.y();
            any = true;
        }
    if (!any) return {};
    return QRect(QPoint(static_cast<int>(std::floor(left)) - kInk,
                        static_cast<int>(std::floor(top)) - kInk),
                 QPoint(static_cast<int>(std::ceil(right)) + kInk,
                        static_cast<int>(std::ceil(bottom)) + kInk)) &
           plotArea();
}

// Puts the runs together again from the settled points and the tail. Where the tail starts at the
// last settled point, the two become one run.
TrendPlot::Runs TrendPlot::lines(int line) const {
    const Line& l = lines_[line];
    Runs runs;
    QList<QPointF> run;
    for (const QPointF& p : l.settled) {
        if (IsBreak(p)) {
            runs << run;
            run.clear();
        } else {
            run << p;
        }
    }
    if (!run.isEmpty()) runs << run;
    for (const QList<QPointF>& tail : l.tail) {
        if (tail.isEmpty()) continue;
        if (!runs.isEmpty() && runs.last().last() == tail.first())
            runs.last() << tail.mid(1);
        else
            runs << tail;
    }
    return runs;
}

int TrendPlot::pointCount(int line) const {
    const Line& l = lines_[line];
    int n = static_cast<int>(std::count_if(l.settled.begin(), l.settled.end(),
                                           [](const QPointF& p) { return !IsBreak(p); }));
    for (const auto& run : l.tail) n += static_cast<int>(run.size());
    return n;
}

// Limits are drawn over the layer in each paint, so the layer can stay.
void TrendPlot::setLimitLines(const QList<LimitLine>& limits) {
    limits_ = limits;
    update();
}

void TrendPlot::setMarker(std::optional<qint64> timeMs) {
    if (marker_ == timeMs) return;
    marker_ = timeMs;
    update(plotArea());
}

// Tracking reports mouse moves without a button held, which hovered() needs, and the focus policy
// lets the widget receive keys.
void TrendPlot::setZoomable(bool zoomable) {
    zoomable_ = zoomable;
    setFocusPolicy(zoomable ? Qt::StrongFocus : Qt::NoFocus);
    setMouseTracking(zoomable);
    setCursor(zoomable ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The order is left, top, right, bottom. Value labels get at least the width of -000.0, so that
// the plot does not shift as ordinary values change in length. Half a time label is enough on the
// right, because the labels are centred on their ticks.
QMargins TrendPlot::margins() const {
    const QFontMetrics metrics(font());
    const int valueLabels = std::max({metrics.horizontalAdvance(QStringLiteral("-000.0")),
                                      metrics.horizontalAdvance(QString::number(low_, 'f', 1)),
                                      metrics.horizontalAdvance(QString::number(high_, 'f', 1))});
    const int line = metrics.height();
    // Left: the value axis's title, turned, and its labels; bottom: the time
    // labels and the title; right: room for the last time label.
    return {line + Gap + valueLabels + Gap + TickLength, line / 2 + Gap,
            metrics.horizontalAdvance(QStringLiteral("00-00 00:00")) / 2 + Gap,
            TickLength + Gap + line + Gap + line + Gap};
}

QRect TrendPlot::plotArea() const {
    return area_;
}

// Has to run after a change of size, font or value range, on which the result depends.
void TrendPlot::updateArea() {
    // Asked for at every point drawn: worked out only when it can change.
    area_ = rect().marginsRemoved(margins());
}

// At least 1, even when the widget is too small for its margins, so that it can serve as a column
// count.
int TrendPlot::plotWidth() const {
    return std::max(1, plotArea().width());
}

// The reverse of map() for x. With an area that starts at 60 and is 600 wide, and a view of 0 to
// 600,000 ms, x = 360 gives a share of 0.5 and so 300,000 ms. Positions outside the area give
// times outside the view.
qint64 TrendPlot::timeAt(int x) const {
    const QRect area = plotArea();
    const double share = static_cast<double>(x - area.left()) / std::max(1, area.width());
    return fromMs_ +
           static_cast<qint64>(std::llround(share * static_cast<double>(toMs_ - fromMs_)));
}

// From time and value to widget coordinates, where y grows downwards: in a range of 20 to 30, the
// value 25 lands half way up.
QPointF TrendPlot::map(const QPointF& point) const {
    const QRectF area = plotArea();
    const double x = area.left() + (point.x() - static_cast<double>(fromMs_)) * area.width() /
                                       static_cast<double>(toMs_ - fromMs_);
    const double y = area.bottom() - (point.y() - low_) * area.height() / (high_ - low_);
    return {x, y};
}

// The queue is dropped as well, because drawLayer() paints the settled points in full, the queued
// ones included.
void TrendPlot::invalidate() {
    layerValid_ = false;
    unpainted_.clear();
    unpaintedPoints_ = 0;
    update();
}

namespace {

// Square caps reach past the ends, so the separate segments of StrokeRun() overlap where they
// meet.
QPen LinePen(const QColor& color) {
    return QPen(color, LineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A run as separate segments: a wide antialiased polyline of a few thousand
// points, zigzagging from low to high, costs the stroker ten times as much.
void StrokeRun(QPainter& painter, const QPolygonF& run) {
    // A lone point has no segment and is drawn as a dot, filled with the brush that the callers
    // set.
    if (run.size() == 1) {
        painter.drawEllipse(run.first(), LineWidth, LineWidth);
        return;
    }
    QList<QLineF> segments;
    segments.reserve(run.size());
    for (qsizetype i = 1; i < run.size(); ++i) segments << QLineF(run[i - 1], run[i]);
    painter.drawLines(segments);
}

}  // namespace

void TrendPlot::drawRuns(QPainter& painter, const Line& line, const Runs& runs) const {
    if (runs.isEmpty()) return;
    painter.setPen(LinePen(line.color));
    painter.setBrush(line.color);
    for (const QList<QPointF>& run : runs) {
        if (run.isEmpty()) continue;
        QPolygonF polygon;
        polygon.reserve(run.size());
        for (const QPointF& p : run) polygon << map(p);
        StrokeRun(painter, polygon);
    }
}

void TrendPlot::drawSettled(QPainter& painter, const Line& line) const {
    // The settled points in one pass, a run between breaks.
    QPolygonF run;
    run.reserve(line.settled.size());
    const auto flush = [&] {
        if (!run.isEmpty()) StrokeRun(painter, run);
        run.clear();
    };
    painter.setPen(LinePen(line.color));
    painter.setBrush(line.color);
    for (const QPointF& p : line.settled) {
        if (IsBreak(p))
            flush();
        else
            run << map(p);
    }
    // The last run has no Break behind it to end it.
    flush();
}

// Paints the settled points of the visible lines into an image that covers the plot area alone.
void TrendPlot::drawLayer() {
    const QRect area = plotArea();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    // The size is in device pixels: at a ratio of 1.5, an area of 400 by 200 takes 600 by 300. The
    // image is reused while that stays the same.
    if (layer_.size() != pixels) {
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(ratio);
    }
    // Transparent, because the image is laid over the white ground and the grid.
    layer_.fill(Qt::transparent);
    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::Antialiasing);
    // map() gives widget coordinates, but the image begins at the area's corner.
    painter.translate(-area.topLeft());
    for (const Line& line : lines_)
        if (line.visible) drawSettled(painter, line);
    layerValid_ = true;
    unpainted_.clear();
    unpaintedPoints_ = 0;
    ++layerDraws_;
}

// Adds the queued stretches to the layer. They are mapped with the ranges the layer was drawn
// with, since a change of range empties the queue.
void TrendPlot::drawUnpainted() {
    if (unpainted_.isEmpty()) return;
    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-plotArea().topLeft());
    for (const Unpainted& u : unpainted_) drawRuns(painter, lines_[u.line], u.runs);
    unpainted_.clear();
    unpaintedPoints_ = 0;
}

// Without labels this serves a repaint inside the area: it restores the grid lines that cross the
// dirty part and leaves the margins alone.
void TrendPlot::drawAxes(QPainter& painter, const QRect& dirty, bool labels) const {
    const QRect area = plotArea();
    const QFontMetrics metrics(font());
    const QColor grid(0xe4, 0xe4, 0xe4);
    const QColor ink = palette().color(QPalette::WindowText);

    // The value axis: ticks at round numbers.
    const double step = ValueStep(high_ - low_);
    painter.setFont(font());
    // Starts at the first multiple of the step that is not below low_. The small allowance keeps
    // the last tick when repeated addition has drifted just past high_.
    for (double v = std::ceil(low_ / step) * step; v <= high_ + step * 1e-9; v += step) {
        const int y = static_cast<int>(std::lround(map(QPointF(fromMs_, v)).y()));
        if (!labels && (y < dirty.top() || y > dirty.bottom())) continue;
        painter.setPen(grid);
        painter.drawLine(area.left(), y, area.right(), y);
        if (!labels) continue;
        painter.setPen(ink);
        painter.drawLine(area.left() - TickLength, y, area.left(), y);
        // A sum that ends just below zero would otherwise be shown as -0.0.
        const QString label = QString::number(std::abs(v) < step * 1e-9 ? 0.0 : v, 'f', 1);
        const QRect box(0, y - metrics.height() / 2, area.left() - TickLength - Gap / 2,
                        metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // The time axis: ticks at whole seconds, minutes, hours or days of local time.
    const qint64 span = toMs_ - fromMs_;
    // The room for a label is measured again when the font changes; 0 means not measured yet.
    if (timeLabelRoom_.second == 0 || timeLabelRoom_.first != font())
        timeLabelRoom_ = {font(),
                          metrics.horizontalAdvance(QStringLiteral("00-00 00:00:00")) + 3 * Gap};
    const qint64 timeStep = TimeStepMs(span, std::max(1, area.width() / timeLabelRoom_.second));
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(fromMs_);
    const qint64 offset = first.offsetFromUtc() * Second;
    const bool severalDays = first.date() != QDateTime::fromMSecsSinceEpoch(toMs_).date();
    const QString format = TimeFormat(timeStep, severalDays);
    // Rounds up to a whole step in local time and goes back to UTC. At UTC+05:30 with hourly
    // steps, a view from 0, which is 05:30 local, gives 23,399,999 / 3,600,000 = 6; six hours less
    // the offset is 1,800,000, which is 06:00 local.
    qint64 tick = ((fromMs_ + offset + timeStep - 1) / timeStep) * timeStep - offset;
    if (fromMs_ + offset < 0) tick = fromMs_;  // times before the epoch: no alignment
    for (; tick <= toMs_; tick += timeStep) {
        const int x = static_cast<int>(std::lround(map(QPointF(tick, low_)).x()));
        if (!labels && (x < dirty.left() || x > dirty.right())) continue;
        painter.setPen(grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        if (!labels) continue;
        painter.setPen(ink);
        painter.drawLine(x, area.bottom(), x, area.bottom() + TickLength);
        const QString label = QDateTime::fromMSecsSinceEpoch(tick).toString(format);
        const int width = metrics.horizontalAdvance(label);
        painter.drawText(QRect(x - width / 2 - 1, area.bottom() + TickLength + Gap / 2, width + 2,
                               metrics.height()),
                         Qt::AlignCenter, label);
    }

    // drawRect() with a thin pen covers one pixel more than the rectangle's width and height,
    // hence the -1.
    const QRect frame = area.adjusted(0, 0, -1, -1);
    // A repaint that stays clear of the border leaves the frame as it is.
    if (labels || !frame.adjusted(1, 1, -1, -1).contains(dirty)) {
        painter.setPen(ink);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    }
    if (!labels) return;
    // The titles.
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    painter.drawText(QRect(area.left(), height() - boldMetrics.height() - Gap / 2, area.width(),
                           boldMetrics.height()),
                     Qt::AlignCenter, timeTitle_);
    // Turned about a point half way up the area, so that the title reads upwards and is centred on
    // the axis.
    painter.save();
    painter.translate(Gap / 2 + boldMetrics.ascent(), area.center().y());
    painter.rotate(-90);
    const int titleWidth = boldMetrics.horizontalAdvance(valueTitle_);
    painter.drawText(-titleWidth / 2, 0, valueTitle_);
    painter.restore();
    painter.setFont(font());
}

// A limit outside the value range is passed over; it does not widen the range.
void TrendPlot::drawLimits(QPainter& painter) const {
    const QRect area = plotArea();
    const QFontMetrics metrics(font());
    painter.setFont(font());
    for (const LimitLine& limit : limits_) {
        const double y = map(QPointF(fromMs_, limit.value)).y();
        if (y < area.top() || y > area.bottom()) continue;
        painter.setPen(QPen(limit.color, 1.5, limit.style, Qt::FlatCap));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        // The label sits above its line at the right, on a pale ground so
        // that it stays legible over the lines.
        const int width = metrics.horizontalAdvance(limit.label) + Gap;
        const QRect box(area.right() - width - Gap, static_cast<int>(y) - metrics.height() - 1,
                        width, metrics.height());
        painter.fillRect(box, QColor(255, 255, 255, 210));
        painter.setPen(limit.color.darker(130));
        painter.drawText(box, Qt::AlignCenter, limit.label);
    }
}

// Paints from the bottom up: ground, grid, layer, tails, limits, marks and marker. A change to
// this order changes what covers what.
void TrendPlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = plotArea();
    // Within the area (a new point) the labels around it stay as they are.
    const QRect dirty = event->rect() & rect();
    const bool inside = area.contains(dirty);
    // Once the dirty part reaches into the margins, they are cleared and the labels drawn again.
    // invalidate() updates the whole widget and so leads here, which keeps the labels in step with
    // the ranges.
    if (!inside) painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(area & dirty, Qt::white);
    drawAxes(painter, dirty, !inside);
    if (!layerValid_)
        drawLayer();
    else
        drawUnpainted();
    const QRect part = area & dirty;
    const qreal ratio = layer_.devicePixelRatio();
    // The source is given in the layer's own pixels, counted from the area's corner, hence the
    // shift and the ratio.
    const QRectF source(QPointF(part.topLeft() - area.topLeft()) * ratio,
                        QSizeF(part.size()) * ratio);
    painter.drawImage(QRectF(part), layer_, source);
    // Tails and limit labels can reach past the area and must not cover the axis labels.
    painter.setClipRect(area & dirty);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Line& line : lines_)
        if (line.visible) drawRuns(painter, line, line.tail);
    drawLimits(painter);
    drawTimeMarks(painter);
    if (marker_ && *marker_ >= fromMs_ && *marker_ <= toMs_) {
        const qreal x = map(QPointF(static_cast<qreal>(*marker_), low_)).x();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

void TrendPlot::setTimeMarks(QList<TimeMark> marks) {
    timeMarks_ = std::move(marks);
    update();
}

// A mark rises from the time axis by a 24th of the plot's height, but at least 6 pixels: 20 in a
// plot 480 high.
void TrendPlot::drawTimeMarks(QPainter& painter) const {
    const QRect area = plotArea();
    const qreal height = std::max<qreal>(6, area.height() / 24.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TimeMark& mark : timeMarks_) {
        if (mark.timeMs < fromMs_ || mark.timeMs > toMs_) continue;
        const qreal x = map(QPointF(static_cast<qreal>(mark.timeMs), low_)).x();
        painter.setPen(QPen(mark.color, 2));
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() - height));
    }
}

// The signal comes last, so that a receiver asking for plotWidth() gets the new one.
void TrendPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateArea();
    invalidate();
    emit resized();
}

void TrendPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateArea();
        invalidate();
    }
}

// Asks for a span scaled by the factor in which centreMs keeps its place on screen. For 0 to
// 100,000 ms, a centre of 25,000 and a factor of 0.8, the span becomes 80,000 and the share stays
// 0.25, so the request is 5,000 to 85,000.
void TrendPlot::zoomAround(qint64 centreMs, double factor) {
    const double span = static_cast<double>(toMs_ - fromMs_) * factor;
    const qint64 newSpan = std::max(ShortestSpanMs, static_cast<qint64>(std::llround(span)));
    const double share =
        static_cast<double>(centreMs - fromMs_) / static_cast<double>(toMs_ - fromMs_);
    const qint64 from = centreMs - static_cast<qint64>(std::llround(share * newSpan));
    emit viewRequested(from, from + newSpan);
}

void TrendPlot::panBy(qint64 deltaMs) {
    emit viewRequested(fromMs_ + deltaMs, toMs_ + deltaMs);
}

void TrendPlot::wheelEvent(QWheelEvent* event) {
    if (!zoomable_) {
        QWidget::wheelEvent(event);
        return;
    }
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        const qint64 at = timeAt(static_cast<int>(event->position().x()));
        // One notch forward gives a factor of 0.8 and zooms in on the time under the mouse; two
        // back give 1.5625.
        zoomAround(at, std::pow(ZoomStep, -notches));
    }
    event->accept();
}

void TrendPlot::mousePressEvent(QMouseEvent* event) {
    if (zoomable_ && event->button() == Qt::LeftButton &&
        plotArea().contains(event->position().toPoint())) {
        dragX_ = static_cast<int>(event->position().x());
        // The range at the press is kept because mouseMoveEvent() measures from it, so rounding
        // does not add up from move to move.
        dragRange_ = {fromMs_, toMs_};
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (dragX_) {
        // With 600,000 ms over 600 pixels, a drag of 50 pixels to the right asks for a range
        // 50,000 ms earlier.
        const double perPixel = static_cast<double>(dragRange_.second - dragRange_.first) /
                                std::max(1, plotArea().width());
        const auto delta = static_cast<qint64>(std::llround((*dragX_ - x) * perPixel));
        emit viewRequested(dragRange_.first + delta, dragRange_.second + delta);
    }
    // Comes after the view request, so that timeAt() works with the range a directly connected
    // receiver has just set.
    if (plotArea().contains(event->position().toPoint()))
        emit hovered(timeAt(x));
    else
        emit left();
    QWidget::mouseMoveEvent(event);
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (dragX_ && event->button() == Qt::LeftButton) {
        dragX_.reset();
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

// The whole view is asked for first, because QWidget's handler passes a double click on to
// mousePressEvent(), which takes the range at that moment as the start of a drag.
void TrendPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (zoomable_) emit wholeViewRequested();
    QWidget::mouseDoubleClickEvent(event);
}

// Zooms about the middle of the view and pans by a tenth of its span. Unknown keys go to the base
// class and are not accepted here, so that a parent can have them.
void TrendPlot::keyPressEvent(QKeyEvent* event) {
    if (!zoomable_) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qint64 span = toMs_ - fromMs_;
    const qint64 centre = fromMs_ + span / 2;
    switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is the shifted equals key; this lets it work without Shift.
        case Qt::Key_Equal:
            zoomAround(centre, 1 / ZoomStep);
            break;
        case Qt::Key_Minus:
            zoomAround(centre, ZoomStep);
            break;
        case Qt::Key_Left:
            panBy(-span / 10);
            break;
        case Qt::Key_Right:
            panBy(span / 10);
            break;
        case Qt::Key_Home:
            emit wholeViewRequested();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// A mouse that goes straight from the area out of the widget sends no further move, so the signal
// is emitted here too.
void TrendPlot::leaveEvent(QEvent* event) {
    emit left();
    QWidget::leaveEvent(event);
}

}  // namespace tq
