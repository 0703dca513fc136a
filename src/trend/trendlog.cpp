#include "trend/trendlog.h"

#include <algorithm>
#include <numeric>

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

qsizetype TrendLogSeries::rowAt(qint64 timeMs) const {
    const auto after = std::upper_bound(timesMs.begin(), timesMs.end(), timeMs);
    return std::max<qsizetype>(0, (after - timesMs.begin()) - 1);
}

QList<QList<QPointF>> TrendLogSeries::lines(int channel, qint64 fromMs, qint64 toMs,
                                            int columns) const {
    QList<QList<QPointF>> runs;
    if (timesMs.empty() || toMs <= fromMs || columns < 1) return runs;
    const std::vector<float>& v = values[static_cast<size_t>(channel)];
    const auto begin = std::lower_bound(timesMs.begin(), timesMs.end(), fromMs) - timesMs.begin();
    const auto end = std::upper_bound(timesMs.begin(), timesMs.end(), toMs) - timesMs.begin();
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
    qint64 previous = 0;
    for (qsizetype i = first; i < last; ++i) {
        const qint64 t = timesMs[static_cast<size_t>(i)];
        const float value = v[static_cast<size_t>(i)];
        if (i > first && t - previous > gapMs) endRun();
        previous = t;
        if (!IsReading(value)) {
            endRun();
            continue;
        }
        const auto index = static_cast<qint64>(std::floor((t - fromMs) / perColumn));
        if (column && column->index != index) flushColumn();
        if (!column) {
            column = Column{index, value, value, t, t};
            continue;
        }
        if (value < column->low) {
            column->low = value;
            column->lowAt = t;
        }
        if (value > column->high) {
            column->high = value;
            column->highAt = t;
        }
    }
    endRun();
    return runs;
}

std::optional<std::pair<double, double>> TrendLogSeries::valueRange(
    qint64 fromMs, qint64 toMs, const std::array<bool, ChannelCount>& visible) const {
    const auto begin = std::lower_bound(timesMs.begin(), timesMs.end(), fromMs) - timesMs.begin();
    const auto end = std::upper_bound(timesMs.begin(), timesMs.end(), toMs) - timesMs.begin();
    std::optional<std::pair<double, double>> range;
    for (int c = 0; c < ChannelCount; ++c) {
        if (!visible[static_cast<size_t>(c)]) continue;
        const std::vector<float>& v = values[static_cast<size_t>(c)];
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();
        for (auto i = begin; i < end; ++i) {
            const float value = v[static_cast<size_t>(i)];
            if (!IsReading(value)) continue;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if (low > high) continue;
        range = range ? std::make_pair(std::min<double>(range->first, low),
                                       std::max<double>(range->second, high))
                      : std::make_pair<double, double>(low, high);
    }
    return range;
}

void TrendLogSeries::sortByTime() {
    if (std::is_sorted(timesMs.begin(), timesMs.end())) return;
    std::vector<size_t> order(timesMs.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return timesMs[a] < timesMs[b]; });
    const auto permute = [&order](auto& column) {
        auto sorted = column;
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = column[order[i]];
        column = std::move(sorted);
    };
    permute(timesMs);
    for (auto& column : values) permute(column);
}

void TrendLogSeries::findGap() {
    std::vector<qint64> steps;
    const qsizetype n = std::min(rows(), SpacingSample + 1);
    for (qsizetype i = 1; i < n; ++i)
        steps.push_back(timesMs[static_cast<size_t>(i)] - timesMs[static_cast<size_t>(i - 1)]);
    qint64 usual = 0;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + static_cast<qsizetype>(steps.size() / 2),
                         steps.end());
        usual = steps[steps.size() / 2];
    }
    gapMs = std::max(ShortestGapMs, usual * GapFactor);
}

qint64 TrendLog::rows() const {
    qint64 n = 0;
    for (const TrendLogSeries& s : series) n += s.rows();
    return n;
}

}  // namespace tq
