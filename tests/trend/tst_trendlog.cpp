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
    // A stop adds no row, only time: in "1 2 | 3 4" the rows stand at 0, 1000, 62000 and 63000 ms.
    TrendLogSeries s;
    qint64 t = 0;
    for (const QString& r : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (r == QLatin1String("|")) {
            t += 60'000;
            continue;
        }
        s.timesMs.push_back(t);
        // Every channel gets an entry for each row, so that a row's index fits timesMs and all the
        // value lists alike. Only the first channel is then given the reading.
        for (auto& v : s.values) v.push_back(TrendLogSeries::NoReading);
        s.values[0].back() = r == QLatin1String("-")   ? TrendLogSeries::NoReading
                             : r == QLatin1String("E") ? TrendLogSeries::SensorError
                                                       : r.toFloat();
        t += 1000;
    }
    // Comes after the last row and before any drawing, since it works on the rows as they stand.
    s.prepare();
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
    // The range is split evenly among the columns: 0 to 4000 ms in 2 columns gives 2000 ms each.
    // Times are those of the readings, not of the column's edges.
    void a_series_is_drawn_as_the_lows_and_highs_of_each_column_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("lines");
        QTest::newRow("a column a row: every row")
            << "1 2 3 4" << 0LL << 4000LL << 4 << "0:1 1000:2 2000:3 3000:4";
        // The second column holds 4 and then 2, so its high is drawn before its low.
        QTest::newRow("two rows a column: low and high in time order")
            << "1 5 4 2" << 0LL << 4000LL << 2 << "0:1 1000:5 2000:4 3000:2";
        // Among equal lows the first gives the time, hence 0:20.
        QTest::newRow("a spike among many rows of one column stays")
            << "20 20 20 35 20 20 20 20" << 0LL << 8000LL << 1 << "0:20 3000:35";
        QTest::newRow("a missing reading and a sensor error break the line")
            << "1 2 - 4 E 6" << 0LL << 6000LL << 6 << "0:1 1000:2 | 3000:4 | 5000:6";
        // No reading is missing here; the 61 seconds between two neighbouring rows alone break the
        // line.
        QTest::newRow("a stop of the log breaks the line")
            << "1 2 | 3 4" << 0LL << 70'000LL << 70 << "0:1 1000:2 | 62000:3 63000:4";
        // The rows at 1000 and 4000 ms lie outside the range but are drawn, as the line would
        // otherwise stop short of the plot's sides whenever no row falls exactly there.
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
        s.prepare();
        QCOMPARE(s.gapMs, 3000);
        // 604,800 rows fall into 900 columns, 672 to each.
        const auto runs = s.lines(0, 0, rows * 1000, 900);
        // Rows a second apart stay under the gap of 3000 ms, so nothing splits the line.
        QCOMPARE(runs.size(), 1);
        // The 2 extra points leave room for a row on either side of the range.
        QVERIFY(runs.first().size() <= 2 * 900 + 2);
        QVERIFY(runs.first().size() >= 900);
    }

    void the_summaries_of_blocks_draw_what_the_rows_draw() {
        // Readings with missing ones and stops of the log here and there.
        TrendLogSeries s;
        qint64 t = 0;
        for (int r = 0; r < 20'000; ++r) {
            // Row 0 counts as a stop as well, so the log begins at 90,000 ms and the ranges below
            // that start at 0 open on an empty stretch.
            t += (r % 3001 == 0) ? 90'000 : 1000;
            s.timesMs.push_back(t);
            // The period of the missing readings differs by channel, 97 rows for the first and 102
            // for the sixth, so the two channels compared below break at different rows.
            for (int c = 0; c < ChannelCount; ++c)
                s.values[c].push_back(r % (97 + c) == 0 ? TrendLogSeries::NoReading
                                                        : float(20 + std::sin(r / 37.0 + c) * 5));
        }
        s.prepare();
        // The copy is taken after prepare() and loses only its block summaries, so both series
        // share the same rows and gap limit and any difference in the drawing comes from the
        // blocks.
        TrendLogSeries rowsOnly = s;
        for (auto& b : rowsOnly.blocks) b.clear();
        // The widths run from about 7 seconds a column in the last case to over 9 minutes with 37
        // columns. The last range also starts and ends between whole seconds, so its edges fall on
        // no row.
        for (const auto& [from, to, columns] : {std::tuple{0LL, t, 900}, std::tuple{0LL, t, 37},
                                                std::tuple{123'456LL, 4'567'890LL, 640}})
            for (int c : {0, 5})
                QCOMPARE(Text(s.lines(c, from, to, columns)),
                         Text(rowsOnly.lines(c, from, to, columns)));
    }

    void the_row_at_a_time_is_the_one_at_or_before_it() {
        const TrendLogSeries s = Series("1 2 3");
        // A time before the first row has none at or before it and gets row 0; one past the end
        // gets the last row. The result is thus a valid index for these times.
        QCOMPARE(s.rowAt(-5), 0);
        QCOMPARE(s.rowAt(1500), 1);
        QCOMPARE(s.rowAt(2000), 2);
        QCOMPARE(s.rowAt(99'000), 2);
    }
};

QTEST_APPLESS_MAIN(TrendLogTest)
#include "tst_trendlog.moc"
