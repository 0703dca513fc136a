/*
 * Turns logged rows into lines with few enough points to draw. prepare() sorts notes and rows by
 * time, measures the spacing that counts as a gap and summarises blocks of rows; lines() then
 * reduces a time window to the lowest and highest reading per column, using block summaries where
 * they fit. prepare() must run after rows change and before lines(), which relies on its results.
 * Its sorting comes first, since gaps and summaries are taken from neighbouring rows.
 */
#include "trend/trendlog.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

namespace tq {

namespace {

// The usual spacing is measured on this many rows at most.
constexpr qsizetype SpacingSample = 10'000;
// Rows this many times the usual spacing apart are a stop of the log...
constexpr qint64 GapFactor = 3;
// ...but never less than this.
constexpr qint64 ShortestGapMs = 2'000;

}  // namespace

std::pair<qint64, qint64> TrendLogSeries::timeSpan() const {
    if (timesMs.empty()) return {0, 0};
    return {timesMs.front(), timesMs.back()};
}

// The last row at or before the time: with rows at 100, 200 and 300, time 250 gives row 1 and time
// 50 gives row 0. An empty series also gives 0, so the caller must check for rows. The cast comes
// before the subtraction so that 0 - 1 is negative and can be clamped.
qsizetype TrendLogSeries::rowAt(qint64 timeMs) const {
    return std::max<qsizetype>(0, static_cast<qsizetype>(timesMs.upperBound(timeMs)) - 1);
}

QList<QList<QPointF>> TrendLogSeries::lines(int channel, qint64 fromMs, qint64 toMs,
                                            int columns) const {
    QList<QList<QPointF>> runs;
    if (timesMs.empty() || toMs <= fromMs || columns < 1) return runs;
    const TrendLogReadings& v = values[static_cast<size_t>(channel)];
    const auto begin = static_cast<qsizetype>(timesMs.lowerBound(fromMs));
    const auto end = static_cast<qsizetype>(timesMs.upperBound(toMs));
    // One row beyond each side of the window is taken as well, so that a line crossing the edge is
    // drawn up to it.
    const qsizetype first = std::max<qsizetype>(0, begin - 1);
    const qsizetype last = std::min<qsizetype>(rows(), end + 1);
    const double perColumn = static_cast<double>(toMs - fromMs) / columns;

    // The column being filled: its lowest and highest reading with their times.
    struct Column {
        qint64 index = 0;
        float low = 0, high = 0;
        qint64 lowAt = 0, highAt = 0;
    };
    std::optional<Column> column;
    QList<QPointF> run;
    // Writes the column's extremes in time order, so the line never runs backwards; one point is
    // enough when both are the same row.
    const auto flushColumn = [&] {
        if (!column) return;
        const QPointF low(static_cast<qreal>(column->lowAt), column->low);
        const QPointF high(static_cast<qreal>(column->highAt), column->high);
        if (column->lowAt == column->highAt)
            run << low;
        else if (column->lowAt < column->highAt)
            run << low << high;
        else
            run << high << low;
        column.reset();
    };
    const auto endRun = [&] {
        flushColumn();
        if (!run.isEmpty()) runs << run;
        run.clear();
    };
    // The column's end is worked out only when a row passes it.
    qint64 index = 0;
    double boundary = -std::numeric_limits<double>::infinity();
    // Must be called before take(): it writes out the old column when t lies in another and sets
    // the index for the next. From 1000 with 20 ms per column, t = 1045 gives index 2 and boundary
    // 1060. Rounding down puts the extra row at 990 into column -1, not into column 0 with the
    // window's own rows.
    const auto enter = [&](qint64 t) {
        if (static_cast<double>(t) < boundary && column) return;
        index = static_cast<qint64>(std::floor(static_cast<double>(t - fromMs) / perColumn));
        boundary = static_cast<double>(fromMs) + static_cast<double>(index + 1) * perColumn;
        if (column && column->index != index) flushColumn();
    };
    // Serves blocks and single rows alike; a row passes its value as both low and high. Equal
    // values keep the earlier time.
    const auto take = [&](float low, qint64 lowAt, float high, qint64 highAt) {
        if (!column) {
            column = Column{index, low, high, lowAt, highAt};
            return;
        }
        if (low < column->low) {
            column->low = low;
            column->lowAt = lowAt;
        }
        if (high > column->high) {
            column->high = high;
            column->highAt = highAt;
        }
    };
    const std::vector<Block>& summary = blocks[static_cast<size_t>(channel)];
    qint64 previous = 0;
    // No step in the loop head: a block advances by BlockRows, a single row by one.
    for (qsizetype i = first; i < last;) {
        const qint64 t = timesMs[static_cast<size_t>(i)];
        // Checked before either path, because a block's summary knows nothing of the gap in front
        // of its first row.
        if (i > first && t - previous > gapMs) endRun();
        // A whole block without a gap inside one column: its summary will do.
        if (i % BlockRows == 0 && i + BlockRows <= last &&
            static_cast<size_t>(i / BlockRows) < summary.size()) {
            const Block& block = summary[static_cast<size_t>(i / BlockRows)];
            const qint64 end = timesMs[static_cast<size_t>(i + BlockRows - 1)];
            if (block.unbroken) {
                // Sets the boundary that the block's last row is tested against. If the block does
                // not fit, its first row is taken singly below, and entering the same column again
                // changes nothing.
                enter(t);
                if (static_cast<double>(end) < boundary) {
                    take(block.low, timesMs[static_cast<size_t>(i + block.lowAt)], block.high,
                         timesMs[static_cast<size_t>(i + block.highAt)]);
                    previous = end;
                    i += BlockRows;
                    continue;
                }
            }
        }
        // Set for rows without a reading too: gaps are measured between rows, not between
        // readings.
        previous = t;
        const float value = v[static_cast<size_t>(i)];
        ++i;
        if (!IsReading(value)) {
            endRun();
            continue;
        }
        enter(t);
        take(value, t, value, t);
    }
    endRun();
    return runs;
}

void TrendLogSeries::sortByTime() {
    bool sorted = true;
    for (size_t i = 1; i < timesMs.size() && sorted; ++i) sorted = timesMs[i - 1] <= timesMs[i];
    if (sorted) return;
    // Rows are fewer than 2^32 (the reader's limit); one column copied at a time.
    std::vector<quint32> order(timesMs.size());
    std::iota(order.begin(), order.end(), quint32{0});
    // Sorts row numbers instead of rows, so that one order serves the times and every channel.
    // Times 30, 10, 20 give the order 1, 2, 0. Rows with equal times keep their logged order.
    std::stable_sort(order.begin(), order.end(),
                     [this](quint32 a, quint32 b) { return timesMs[a] < timesMs[b]; });
    const auto permute = [&order](auto& column) {
        std::decay_t<decltype(column)> sorted;
        sorted.reserve(order.size());
        for (quint32 row : order) sorted.push_back(column[row]);
        column = std::move(sorted);
    };
    // The order is complete by now, so changing the times it was compared by does no harm.
    permute(timesMs);
    for (auto& column : values) permute(column);
}

// One note may set several bits; a note with none of these phrases gives 0. The match is
// case-sensitive.
int TrendLogSeries::NoteKindsOf(QByteArrayView note) {
    int kinds = 0;
    if (note.contains(QByteArrayView("port lost"))) kinds |= 1 << int(NoteKind::PortLost);
    if (note.contains(QByteArrayView("reconnected"))) kinds |= 1 << int(NoteKind::Reconnected);
    if (note.contains(QByteArrayView("no reply"))) kinds |= 1 << int(NoteKind::NoReply);
    return kinds;
}

void TrendLogSeries::prepare() {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; });
    sortByTime();
    findGap();
    for (int c = 0; c < ChannelCount; ++c) {
        const TrendLogReadings& v = values[static_cast<size_t>(c)];
        std::vector<Block>& summary = blocks[static_cast<size_t>(c)];
        summary.clear();
        summary.reserve(timesMs.size() / BlockRows);
        // Only full blocks get a summary; lines() takes the rows left at the end one by one.
        for (size_t start = 0; start + BlockRows <= timesMs.size(); start += BlockRows) {
            Block block;
            block.low = block.high = v[start];
            block.unbroken = IsReading(v[start]);
            // Stops at the first break, so low and high cover the whole block only while unbroken
            // is true.
            for (size_t i = start + 1; i < start + BlockRows && block.unbroken; ++i) {
                const float value = v[i];
                if (!IsReading(value) || timesMs[i] - timesMs[i - 1] > gapMs) {
                    block.unbroken = false;
                } else if (value < block.low) {
                    block.low = value;
                    // The offset is kept in one byte, so BlockRows must not exceed 256.
                    block.lowAt = static_cast<quint8>(i - start);
                } else if (value > block.high) {
                    block.high = value;
                    block.highAt = static_cast<quint8>(i - start);
                }
            }
            summary.push_back(block);
        }
    }
}

void TrendLogSeries::findGap() {
    std::vector<qint64> steps;
    const qsizetype n = std::min(rows(), SpacingSample + 1);
    for (qsizetype i = 1; i < n; ++i)
        steps.push_back(timesMs[static_cast<size_t>(i)] - timesMs[static_cast<size_t>(i - 1)]);
    qint64 usual = 0;
    if (!steps.empty()) {
        // The median, so that a few long stops do not stretch the usual spacing: steps of 1000,
        // 1000 and 60000 give 1000 and a gap of 3000. Steps of 500 would give 1500, which is
        // raised to 2000. Fewer than two rows also end at 2000.
        std::nth_element(steps.begin(), steps.begin() + static_cast<qsizetype>(steps.size() / 2),
                         steps.end());
        usual = steps[steps.size() / 2];
    }
    gapMs = std::max(ShortestGapMs, usual * GapFactor);
}

// NaN alone is unequal to itself, so a series holding nothing else, or no rows, counts as
// unanswered.
bool TrendLogSeries::answered() const {
    for (const TrendLogReadings& channel : values)
        for (size_t row = 0; row < channel.size(); ++row)
            if (const float v = channel[row]; v == v) return true;  // a reading or a sensor error
    return false;
}

qint64 TrendLog::rows() const {
    qint64 n = 0;
    for (const TrendLogSeries& s : series) n += s.rows();
    return n;
}

}  // namespace tq
