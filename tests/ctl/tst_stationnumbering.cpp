// The station numbers of provisioning: never one number for two modules,
// across the runs on one record and against the modules on the line.
#include <QtTest>

#include "ctl/stationnumbering.h"

using namespace tq::ctl;

namespace {

// "5=101,6=102": station 5 given to hardware ID 101, station 6 to 102.
QMap<int, int> Record(const QString& text) {
    // Keyed by station, so a station named twice keeps the last ID. An empty text gives an empty
    // record, as the empty piece is skipped.
    QMap<int, int> record;
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        record[pair.section(QLatin1Char('='), 0, 0).toInt()] =
            pair.section(QLatin1Char('='), 1, 1).toInt();
    return record;
}

}  // namespace

// next() only proposes a number for a hardware ID, and give() records it; until then the same
// number can be proposed again. markTaken() excludes the numbers heard on the line from other
// modules.
class StationNumberingTest : public QObject {
    Q_OBJECT

private slots:
    void the_next_number_is_never_one_that_another_module_has_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("first");  // --first-station; 0 when not given
        QTest::addColumn<int>("templateStation");
        QTest::addColumn<QList<int>>("taken");  // answered on the line by another module
        QTest::addColumn<int>("hardwareId");
        QTest::addColumn<int>("expected");  // 0 when none is left
        // With no record and no --first-station, the template's station 5 is itself the first
        // number.
        QTest::newRow("a new record starts at the template's station")
            << "" << 0 << 5 << QList<int>{} << 201 << 5;
        QTest::newRow("a record goes on after its highest station")
            << "5=101,6=102" << 0 << 5 << QList<int>{} << 201 << 7;
        // The search starts at 9 + 1 = 10, so the free numbers 4 to 8 are left alone.
        QTest::newRow("after the highest, not in a gap")
            << "3=101,9=102" << 0 << 1 << QList<int>{} << 201 << 10;
        QTest::newRow("--first-station skips the numbers of the record")
            << "5=101,6=102" << 5 << 1 << QList<int>{} << 201 << 7;
        // An explicit start does allow gaps: the search begins at 4, which is free, although the
        // record reaches 9.
        QTest::newRow("--first-station below the record takes a gap")
            << "5=101,9=102" << 4 << 1 << QList<int>{} << 201 << 4;
        QTest::newRow("a number of a failed row is not given again")
            << "5=101" << 5 << 1 << QList<int>{} << 201 << 6;
        // Number 5 belongs to this very module, 101, so a repeated run gives it back instead of
        // using up 6.
        QTest::newRow("the same hardware ID may have its own number")
            << "5=101" << 5 << 1 << QList<int>{} << 101 << 5;
        // The record leads to 6, but 6 and 7 answered on the line, which leaves 8.
        QTest::newRow("a number taken on the line is skipped")
            << "5=101" << 0 << 1 << QList<int>{6, 7} << 201 << 8;
        // The next would be 255, above the limit of 254, and the search does not wrap round to the
        // free low numbers.
        QTest::newRow("numbers stop at 254") << "254=101" << 0 << 1 << QList<int>{} << 201 << 0;
        QTest::newRow("the last number taken on the line leaves none")
            << "" << 254 << 1 << QList<int>{254} << 201 << 0;
        QTest::newRow("the last number") << "" << 254 << 1 << QList<int>{} << 201 << 254;
        QTest::newRow("a record beyond 254 leaves none")
            << "255=101" << 0 << 1 << QList<int>{} << 201 << 0;
    }
    void the_next_number_is_never_one_that_another_module_has() {
        QFETCH(QString, record);
        QFETCH(int, first);
        QFETCH(int, templateStation);
        QFETCH(QList<int>, taken);
        QFETCH(int, hardwareId);
        QFETCH(int, expected);
        // The table's 0 becomes an empty optional: passing it on as a number would mean a start at
        // station 0.
        StationNumbering numbering(Record(record), first ? std::optional<int>(first) : std::nullopt,
                                   templateStation);
        for (int station : taken) numbering.markTaken(station);
        QCOMPARE(numbering.next(hardwareId),
                 expected ? std::optional<int>(expected) : std::optional<int>());
    }

    void a_number_given_moves_the_next_one_on() {
        StationNumbering numbering({}, 10, 1);
        QCOMPARE(numbering.next(201), std::optional<int>(10));
        numbering.give(10, 201);
        QCOMPARE(numbering.next(202), std::optional<int>(11));
        // A module given a lower number by hand-picked --first-station does not move it back.
        numbering.give(3, 203);
        // Still 11, because 10 stays given and the lower 3 does not reset the start to 4. It is
        // also the number proposed to 202 above, which was never given.
        QCOMPARE(numbering.next(204), std::optional<int>(11));
    }

    void two_runs_on_one_record_give_no_number_twice() {
        // The first run gives 5 and 6; the second, with the same
        // --first-station, goes on from 7.
        StationNumbering first({}, 5, 1);
        QMap<int, int> record;
        for (int id : {101, 102}) {
            // Each number is given back to the numbering before the next is asked for; without
            // that both modules would be offered 5. The record is filled alongside, as the later
            // runs start from it alone.
            const int n = *first.next(id);
            first.give(n, id);
            record[n] = id;
        }
        QCOMPARE(record, (QMap<int, int>{{5, 101}, {6, 102}}));
        // Starting at 5 again, it passes 5 and 6, which the record assigns to 101 and 102, and
        // arrives at 7.
        StationNumbering second(record, 5, 1);
        QCOMPARE(second.next(103), std::optional<int>(7));
        // Without --first-station the way is different, the highest recorded station 6 plus one,
        // but the result must be the same.
        StationNumbering third(record, std::nullopt, 1);
        QCOMPARE(third.next(103), std::optional<int>(7));
    }
};

QTEST_APPLESS_MAIN(StationNumberingTest)
#include "tst_stationnumbering.moc"
