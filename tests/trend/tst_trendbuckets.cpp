// The trend's bounded store of one channel: buckets that merge in pairs.
#include <QtTest>

#include "trend/trendbuckets.h"

using namespace tq;

namespace {

// "1 2 - 4": one round a second; "-" is a round without a reading.
TrendBuckets Fill(int maxPoints, const QString& rounds) {
    // Time moves on by 1000 ms for a gap as well, so a reading's place in the text gives its time.
    // The whole token is compared with "-", which keeps "-1.5" a reading.
    TrendBuckets buckets(maxPoints);
    qint64 t = 0;
    for (const QString& r : rounds.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        buckets.add(t,
                    r == QLatin1String("-") ? std::nullopt : std::optional<double>(r.toDouble()));
        t += 1000;
    }
    return buckets;
}

// "0:1 1000:2 | 3000:4": the points of each line, lines apart by "|".
QString Text(const QList<QList<QPointF>>& lines) {
    // A line of one point has no space in it, and no lines at all give an empty string.
    QStringList out;
    for (const auto& line : lines) {
        QStringList points;
        for (const QPointF& p : line) points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
        out << points.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}

}  // namespace

class TrendBucketsTest : public QObject {
    Q_OBJECT

private slots:
    // A bucket draws at most two points, its low and its high, so 8 points mean 4 buckets. Each
    // merge halves the buckets and doubles the rounds that one holds.
    void rounds_are_drawn_as_lines_of_bucket_lows_and_highs_data() {
        QTest::addColumn<int>("maxPoints");  // buckets: half of it
        QTest::addColumn<QString>("rounds");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("roundsPerBucket");
        QTest::newRow("every round its own point while they fit") << 8 << "1 2 3"
                                                                  << "0:1 1000:2 2000:3" << 1;
        QTest::newRow("a round without a reading breaks the line") << 8 << "1 - 3"
                                                                   << "0:1 | 2000:3" << 1;
        QTest::newRow("gaps at both ends draw nothing there") << 8 << "- 2 3 -"
                                                              << "1000:2 2000:3" << 1;
        // The fifth round finds four full buckets, which become [5 1] and [2 7] before 3 opens a
        // third. In the first the high comes before the low because it was read first.
        QTest::newRow("full buckets merge in pairs as low and high in time order")
            << 8 << "5 1 2 7 3"
            << "0:5 1000:1 2000:2 3000:7 4000:3" << 2;
        // The buckets end as [1 -], [- -] and [2]. The gap inside the first does not break the
        // line; the second, with no reading at all, does.
        QTest::newRow("a merged bucket with one reading draws it; one of gaps only is a gap")
            << 8 << "1 - - - 2"
            << "0:1 | 4000:2" << 2;
        // Low and high are then the same reading, and the earliest of the equal ones gives the
        // time: 0 and 2000, not 1000 and 3000.
        QTest::newRow("equal readings in a bucket draw once") << 8 << "4 4 4 4 4"
                                                              << "0:4 2000:4 4000:4" << 2;
        // Merges at the fifth and ninth rounds leave [1 1 1 9], [1 1 1 1] and [1], with the spike
        // still at its own time.
        QTest::newRow("the spike of a bucket survives its merges")
            << 8 << "1 1 1 9 1 1 1 1 1"
            << "0:1 3000:9 4000:1 8000:1" << 4;
        // Three buckets: the fourth round merges 1 with 2 and leaves 3 alone, half full. The 4
        // then joins 3, and the 5 opens the third bucket.
        QTest::newRow("an odd bucket stays alone and fills up")
            << 6 << "1 2 3 4 5"
            << "0:1 1000:2 2000:3 3000:4 4000:5" << 2;
        QTest::newRow("negative readings") << 8 << "-1.5 -20.25"
                                           << "0:-1.5 1000:-20.25" << 1;
    }
    void rounds_are_drawn_as_lines_of_bucket_lows_and_highs() {
        QFETCH(int, maxPoints);
        QFETCH(QString, rounds);
        QFETCH(QString, lines);
        QFETCH(int, roundsPerBucket);
        const TrendBuckets buckets = Fill(maxPoints, rounds);
        QCOMPARE(Text(buckets.runs()), lines);
        QCOMPARE(buckets.roundsPerBucket(), roundsPerBucket);
    }

    // The range counts buckets and leaves out its end. With room for 100 points these few rounds
    // never merge, so a bucket's index is also its round's.
    void a_piece_drawn_apart_starts_at_the_last_point_of_the_bucket_before_it_data() {
        QTest::addColumn<QString>("rounds");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("lines");
        // Buckets 2 and 3 are asked for; the point 1000:2 of bucket 1 comes along so that the
        // piece meets the line already drawn.
        QTest::newRow("joined") << "1 2 3 4" << 2 << 4 << "1000:2 2000:3 3000:4";
        QTest::newRow("not across a gap before it") << "1 - 3 4" << 2 << 4 << "2000:3 3000:4";
        // Bucket 2 is a gap, so the point before it would have nothing to join and is left out.
        QTest::newRow("not into a gap at its start") << "1 2 - 4" << 2 << 4 << "3000:4";
        QTest::newRow("from the first bucket") << "1 2 3 4" << 0 << 2 << "0:1 1000:2";
        QTest::newRow("beyond the end is empty") << "1 2" << 2 << 9 << "";
    }
    void a_piece_drawn_apart_starts_at_the_last_point_of_the_bucket_before_it() {
        QFETCH(QString, rounds);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, lines);
        QCOMPARE(Text(Fill(100, rounds).runs(from, to)), lines);
    }

    void adding_reports_a_merge_only_when_the_buckets_were_full() {
        TrendBuckets buckets(8);
        QList<TrendBuckets::Change> changes;
        for (int i = 0; i < 9; ++i) changes << buckets.add(i * 1000, i);
        using C = TrendBuckets::Change;
        // Four buckets take a round each, and the fifth round merges them to two. From then on a
        // bucket holds two rounds, so i = 5 completes the third, 6 and 7 fill the fourth, and i =
        // 8 merges again.
        QCOMPARE(changes, (QList<C>{C::Newest, C::Newest, C::Newest, C::Newest, C::Merged,
                                    C::Newest, C::Newest, C::Newest, C::Merged}));
    }

    void a_day_of_rounds_stays_within_the_bound_and_keeps_its_extremes() {
        TrendBuckets buckets(2000);
        for (qint64 i = 0; i < 86'400; ++i)
            buckets.add(i * 1000, i == 50'000 ? 99.5 : 20.0 + (i % 60) / 10.0);
        QVERIFY(buckets.bucketCount() <= 1000);
        QVERIFY(buckets.pointCount() <= 2000);
        // At 64 rounds a bucket the day would need 1350 buckets, over the 1000 allowed; at 128 it
        // needs 675.
        QCOMPARE(buckets.roundsPerBucket(), 128);
        QCOMPARE(buckets.rounds(), 86'400);
        const auto range = buckets.range();
        QVERIFY(range);
        QCOMPARE(range->first, 20.0);
        QCOMPARE(range->second, 99.5);
        bool spike = false;
        for (const auto& line : buckets.runs())
            for (const QPointF& p : line) spike = spike || (p == QPointF(50'000'000.0, 99.5));
        // The range alone would not show this: the spike must also be drawn, and at the moment it
        // was read rather than at its bucket's start.
        QVERIFY(spike);
    }

    void clearing_starts_afresh() {
        TrendBuckets buckets = Fill(8, "1 2 3 4 5");
        // Five rounds have already merged to two a bucket, so the checks show that the bucket size
        // goes back to 1 too. Times may start again from 0 afterwards.
        buckets.clear();
        QCOMPARE(buckets.bucketCount(), 0);
        QCOMPARE(buckets.roundsPerBucket(), 1);
        QVERIFY(!buckets.range());
        buckets.add(0, 7);
        QCOMPARE(Text(buckets.runs()), QStringLiteral("0:7"));
    }
};

QTEST_APPLESS_MAIN(TrendBucketsTest)
#include "tst_trendbuckets.moc"
