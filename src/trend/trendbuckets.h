#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace tq {

// One channel's readings as the trend chart draws them, in bounded memory:
// while the run fits, one bucket per round; when the buckets are full,
// neighbours are merged in pairs and each bucket then holds twice as many
// rounds, so the whole run always stays in view at one resolution. A bucket
// keeps the lowest and the highest reading with their times, and draws as
// those two points (one when they coincide): a spike never disappears into
// an average. A bucket without any reading (sensor errors, lost replies) is
// a gap in the line.
//
// Adding a round touches only the newest bucket, except at a merge, which
// halves the buckets once in every doubling of the run.
class TrendBuckets {
public:
    // At most `maxPoints` points drawn: maxPoints / 2 buckets of two points.
    explicit TrendBuckets(int maxPoints = 2000);

    enum class Change {
        Newest,  // only the newest bucket was added or changed
        Merged,  // every bucket changed: draw everything again
    };
    // One round at time `t` (ms); nothing for a round without a reading.
    Change add(qint64 t, std::optional<double> value);
    void clear();

    int capacity() const { return capacity_; }
    int bucketCount() const { return static_cast<int>(buckets_.size()); }
    int roundsPerBucket() const { return roundsPerBucket_; }
    qint64 rounds() const { return rounds_; }
    int pointCount() const;
    // Buckets that stay as they are until the next merge: all but a newest
    // one that still takes rounds.
    int settledCount() const {
        if (buckets_.isEmpty()) return 0;
        return bucketCount() - (roundsInNewest_ < roundsPerBucket_ ? 1 : 0);
    }
    // Points that bucket `index` draws: 0 for a gap, 1 or 2.
    int pointsIn(int index) const;
    // The lowest and highest reading of every bucket; nothing when none.
    std::optional<std::pair<double, double>> range() const;

    // The unbroken stretches of buckets [from, to) as lines of points, in
    // time order. When bucket `from - 1` and bucket `from` both hold
    // readings, the first stretch begins at the last point of `from - 1`, so
    // that pieces drawn apart join into one line.
    QList<QList<QPointF>> runs(int from, int to) const;
    // Every stretch.
    QList<QList<QPointF>> runs() const { return runs(0, bucketCount()); }

private:
    struct Bucket {
        int readings = 0;
        double low = 0;
        double high = 0;
        qint64 lowAt = 0;
        qint64 highAt = 0;
        bool hasReading() const { return readings > 0; }
    };
    static Bucket Merge(const Bucket& a, const Bucket& b);
    static void AppendPoints(const Bucket& b, QList<QPointF>& line);

    int capacity_;
    int roundsPerBucket_ = 1;
    qint64 rounds_ = 0;
    int roundsInNewest_ = 0;
    QList<Bucket> buckets_;
};

}  // namespace tq
