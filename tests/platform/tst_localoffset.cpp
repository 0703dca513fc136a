// The wall time's local offset, asked once a minute: across a change of
// daylight saving time, and with a clock that goes back.
#include <QtTest>
#include <ctime>

#include "platform/localoffset.h"

using namespace tq;

namespace {

// Both changes below fall on a whole minute, so no minute has two offsets and one answer can serve
// for all of it.
constexpr qint64 MinuteMs = 60 * 1000;
// 2026-03-29T01:00:00Z and 2026-10-25T01:00:00Z: Central Europe's summer
// time begins and ends.
constexpr qint64 SummerBegins = 1774746000000;
constexpr qint64 SummerEnds = 1792890000000;
// Offsets are in seconds east of UTC.
constexpr int Winter = 3600;
constexpr int Summer = 7200;

}  // namespace

class LocalOffsetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Central Europe's rules without the time-zone database.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library take up the new TZ.
        tzset();
    }

    void each_moment_has_the_offset_the_time_zone_gives_it_data() {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("the minute before summer time, then its first millisecond")
            << QList<qint64>{SummerBegins - MinuteMs, SummerBegins - 1, SummerBegins}
            << QList<int>{Winter, Winter, Summer};
        // The moments are only 30 seconds apart but in different minutes. An offset kept for 60
        // seconds from the first question would wrongly still be winter's.
        QTest::newRow("summer time's first millisecond asked in the minute before")
            << QList<qint64>{SummerBegins - 30000, SummerBegins} << QList<int>{Winter, Summer};
        QTest::newRow("the end of summer time")
            << QList<qint64>{SummerEnds - 1, SummerEnds, SummerEnds + 59999}
            << QList<int>{Summer, Winter, Winter};
        // Going back 10 seconds crosses into the earlier minute, so the kept offset must be
        // dropped in that direction too.
        QTest::newRow("a clock set back over the change")
            << QList<qint64>{SummerBegins + 5000, SummerBegins - 5000, SummerBegins + 5000}
            << QList<int>{Summer, Winter, Summer};
        QTest::newRow("a clock set back by hours within the same zone rules")
            << QList<qint64>{SummerBegins + 3 * 3600000, SummerBegins - 3 * 3600000}
            << QList<int>{Summer, Winter};
    }
    void each_moment_has_the_offset_the_time_zone_gives_it() {
        QFETCH(QList<qint64>, moments);
        QFETCH(QList<int>, offsets);
        // One clock serves the whole row, since what it keeps from one moment to the next is what
        // is being tested.
        LocalOffsetClock clock;
        for (qsizetype i = 0; i < moments.size(); ++i) {
            const WallMoment moment = clock.at(moments[i]);
            QCOMPARE(moment.msSinceEpoch, moments[i]);
            QCOMPARE(moment.offsetS, offsets[i]);
        }
    }

    // The two readings around the call bound the moment, and Qt's own local time gives the offset
    // to compare with.
    void now_is_the_system_clock_with_its_offset() {
        LocalOffsetClock clock;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const WallMoment moment = clock.now();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(moment.msSinceEpoch >= before && moment.msSinceEpoch <= after);
        QCOMPARE(moment.offsetS,
                 QDateTime::fromMSecsSinceEpoch(moment.msSinceEpoch).offsetFromUtc());
    }
};

QTEST_GUILESS_MAIN(LocalOffsetTest)
#include "tst_localoffset.moc"
