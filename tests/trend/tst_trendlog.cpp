// A log's series drawn at the plot's width: a column's lowest and highest
// reading, gaps where readings are missing or the log stopped.
#include <QtTest>
#include <cmath>

#include "trend/trendlog.h"

using namespace tq;

namespace {

// One row a second from t = 0 with channel 1's readings: a number, "-" for
// none, "E" for a sensor error, "|" for a stop of the log (the next row
// comes a minute later).
TrendLogSeries Series(const QString& rows) {
    TrendLogSeries s;
    qint64 t = 0;
    for (const QString& r : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (r == QLatin1String("|")) {
            t += 60'000;
            continue;
        }
        s.timesMs.push_back(t);
        for (auto& v : s.values) v.push_back(TrendLogSeries::NoReading);
        s.values[0].back() = r == QLatin1String("-")   ? TrendLogSeries::NoReading
                             : r == QLatin1String("E") ? TrendLogSeries::SensorError
                                                       : r.toFloat();
        t += 1000;
    }
    s.findGap();
    return s;
}

// "0:1 1000:2 | 3000:4": the points of each run, runs apart by "|".
QString Text(const QList<QList<QPointF>>& runs) {
    QStringList out;
    for (const auto& run : runs) {
        QStringList points;
        for (const QPointF& p : run) points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
        out << points.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}

}  // namespace

class TrendLogTest : public QObject {
    Q_OBJECT

private slots:
    void a_series_is_drawn_as_the_lows_and_highs_of_each_column_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("lines");
        QTest::newRow("a column a row: every row")
            << "1 2 3 4" << 0LL << 4000LL << 4 << "0:1 1000:2 2000:3 3000:4";
        QTest::newRow("two rows a column: low and high in time order")
            << "1 5 4 2" << 0LL << 4000LL << 2 << "0:1 1000:5 2000:4 3000:2";
        QTest::newRow("a spike among many rows of one column stays")
            << "20 20 20 35 20 20 20 20" << 0LL << 8000LL << 1 << "0:20 3000:35";
        QTest::newRow("a missing reading and a sensor error break the line")
            << "1 2 - 4 E 6" << 0LL << 6000LL << 6 << "0:1 1000:2 | 3000:4 | 5000:6";
        QTest::newRow("a stop of the log breaks the line")
            << "1 2 | 3 4" << 0LL << 70'000LL << 70 << "0:1 1000:2 | 62000:3 63000:4";
        QTest::newRow("a row on either side of the range reaches its edges")
            << "1 2 3 4 5 6" << 2000LL << 3000LL << 10 << "1000:2 2000:3 3000:4 4000:5";
        QTest::newRow("a lone reading is a run of one point")
            << "- 7 -" << 0LL << 3000LL << 3 << "1000:7";
    }
    void a_series_is_drawn_as_the_lows_and_highs_of_each_column() {
        QFETCH(QString, rows);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, columns);
        QFETCH(QString, lines);
        QCOMPARE(Text(Series(rows).lines(0, from, to, columns)), lines);
    }

    void a_week_at_the_plots_width_draws_at_most_two_points_a_column() {
        TrendLogSeries s;
        const qint64 rows = 7 * 24 * 3600;
        for (qint64 r = 0; r < rows; ++r) {
            s.timesMs.push_back(r * 1000);
            for (auto& v : s.values) v.push_back(static_cast<float>(20 + std::sin(r / 500.0)));
        }
        s.findGap();
        QCOMPARE(s.gapMs, 3000);
        const auto runs = s.lines(0, 0, rows * 1000, 900);
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs.first().size() <= 2 * 900 + 2);
        QVERIFY(runs.first().size() >= 900);
    }

    void the_row_at_a_time_is_the_one_at_or_before_it() {
        const TrendLogSeries s = Series("1 2 3");
        QCOMPARE(s.rowAt(-5), 0);
        QCOMPARE(s.rowAt(1500), 1);
        QCOMPARE(s.rowAt(2000), 2);
        QCOMPARE(s.rowAt(99'000), 2);
        const auto range = s.valueRange(0, 1000, {true});
        QCOMPARE(range, std::make_optional(std::make_pair(1.0, 2.0)));
        QVERIFY(!s.valueRange(0, 3000, {false}));
    }
};

QTEST_APPLESS_MAIN(TrendLogTest)
#include "tst_trendlog.moc"
