/*
 * Counts rounds into the newest bucket and opens another when that one is full; at capacity, add()
 * first folds the list in pairs. The drawing and range methods read the buckets afresh on each
 * call. Times should rise from call to call, because runs() goes by bucket position and does not
 * sort.
 */
#include "trend/trendbuckets.h"

#include <algorithm>

namespace tq {

// With at least two buckets, a merge has a pair to fold and frees a place; a lone bucket would be
// kept as the odd one.
TrendBuckets::TrendBuckets(int maxPoints) : capacity_(std::max(2, maxPoints / 2)) {
    buckets_.reserve(capacity_);
}

void TrendBuckets::clear() {
    buckets_.clear();
    roundsPerBucket_ = 1;
    rounds_ = 0;
    roundsInNewest_ = 0;
}

// On equal values the time from a stays, so with the older bucket as a, the earliest occurrence is
// kept.
TrendBuckets::Bucket TrendBuckets::Merge(const Bucket& a, const Bucket& b) {
    if (!a.hasReading()) return b;
    if (!b.hasReading()) return a;
    Bucket m = a;
    m.readings = a.readings + b.readings;
    if (b.low < m.low) {
        m.low = b.low;
        m.lowAt = b.lowAt;
    }
    if (b.high > m.high) {
        m.high = b.high;
        m.highAt = b.highAt;
    }
    return m;
}

TrendBuckets::Change TrendBuckets::add(qint64 t, std::optional<double> value) {
    Change change = Change::Newest;
    if (buckets_.isEmpty() || roundsInNewest_ == roundsPerBucket_) {
        if (buckets_.size() == capacity_) {
            // Full: pairs become one bucket of twice the rounds. An odd
            // bucket at the end stays alone and fills up with new rounds.
            QList<Bucket> merged;
            merged.reserve(capacity_);
            for (int i = 0; i + 1 < buckets_.size(); i += 2)
                merged << Merge(buckets_[i], buckets_[i + 1]);
            const bool odd = buckets_.size() % 2 != 0;
            if (odd) merged << buckets_.last();
            buckets_ = std::move(merged);
            roundsPerBucket_ *= 2;
            // The odd bucket was full at the old size, which is half the new one. With capacity 3,
            // the fourth round leaves buckets of 2 and 1 rounds and then joins the second.
            roundsInNewest_ = odd ? roundsPerBucket_ / 2 : roundsPerBucket_;
            change = Change::Merged;
        }
        if (roundsInNewest_ == roundsPerBucket_ || buckets_.isEmpty()) {
            buckets_ << Bucket{};
            roundsInNewest_ = 0;
        }
    }
    // Rounds without a reading count too, so a bucket of nothing else becomes a gap.
    ++rounds_;
    ++roundsInNewest_;
    if (value) {
        Bucket one;
        one.readings = 1;
        one.low = one.high = *value;
        one.lowAt = one.highAt = t;
        buckets_.last() = Merge(buckets_.last(), one);
    }
    return change;
}

int TrendBuckets::pointsIn(int index) const {
    const Bucket& b = buckets_[index];
    // Equal readings share the first one's time, so a flat bucket draws one point.
    return !b.hasReading() ? 0 : (b.lowAt == b.highAt) ? 1 : 2;
}

int TrendBuckets::pointCount() const {
    int n = 0;
    for (int i = 0; i < bucketCount(); ++i) n += pointsIn(i);
    return n;
}

std::optional<std::pair<double, double>> TrendBuckets::range() const {
    std::optional<std::pair<double, double>> r;
    for (const Bucket& b : buckets_) {
        if (!b.hasReading()) continue;
        if (!r)
            r = std::make_pair(b.low, b.high);
        else
            r = std::make_pair(std::min(r->first, b.low), std::max(r->second, b.high));
    }
    return r;
}

void TrendBuckets::AppendPoints(const Bucket& b, QList<QPointF>& line) {
    const QPointF low(static_cast<qreal>(b.lowAt), b.low);
    const QPointF high(static_cast<qreal>(b.highAt), b.high);
    if (b.lowAt == b.highAt) {
        line << low;
    } else if (b.lowAt < b.highAt) {
        line << low << high;
    } else {
        line << high << low;
    }
}

QList<QList<QPointF>> TrendBuckets::runs(int from, int to) const {
    // Bounds outside the list shrink to what exists, and a reversed range becomes empty.
    from = std::clamp(from, 0, bucketCount());
    to = std::clamp(to, from, bucketCount());
    QList<QList<QPointF>> lines;
    QList<QPointF> line;
    if (from > 0 && from < to && buckets_[from - 1].hasReading() && buckets_[from].hasReading()) {
        QList<QPointF> before;
        AppendPoints(buckets_[from - 1], before);
        line << before.last();
    }
    for (int i = from; i < to; ++i) {
        if (!buckets_[i].hasReading()) {
            // Several gaps in a row end the line once and add no empty lines.
            if (!line.isEmpty()) lines << line;
            line.clear();
            continue;
        }
        AppendPoints(buckets_[i], line);
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

}  // namespace tq
