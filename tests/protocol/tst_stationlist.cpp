// Station lists as --stations takes them.
#include <QtTest>

#include "protocol/stationlist.h"

using namespace tq;

// Checks both directions between list text and station numbers, and the message for each kind of
// text that is refused.
class StationListTest : public QObject {
    Q_OBJECT

private slots:
    void a_list_reads_as_its_stations_in_ascending_order_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("stations");
        // The text StationListText gives back. It need not equal the input, since order, spaces
        // and grouping are normalised.
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("one") << "7" << QList<int>{7} << "7";
        QTest::newRow("a range and one more")
            << "1-8,12" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 12} << "1-8,12";
        QTest::newRow("out of order") << "12,3-4" << QList<int>{3, 4, 12} << "3-4,12";
        QTest::newRow("spaces around the pieces")
            << " 2 , 5 - 6 " << QList<int>{2, 5, 6} << "2,5-6";
        // A range may start and end on the same station; the short form then drops the hyphen.
        QTest::newRow("a range of one") << "9-9" << QList<int>{9} << "9";
        QTest::newRow("both ends of the range of addresses")
            << "1,255" << QList<int>{1, 255} << "1,255";
        // Runs are found in the sorted numbers, not in the way they were typed: 3,1,2 becomes 1-3.
        QTest::newRow("neighbours join in the short form")
            << "3,1,2" << QList<int>{1, 2, 3} << "1-3";
    }
    void a_list_reads_as_its_stations_in_ascending_order() {
        QFETCH(QString, text);
        QFETCH(QList<int>, stations);
        QFETCH(QString, shortForm);
        QString why;
        // The expected list is wrapped in an optional so that both sides have one type; a refused
        // text would compare as empty.
        QCOMPARE(StationListOf(text, &why), std::optional<QList<int>>(stations));
        QCOMPARE(StationListText(stations), shortForm);
    }

    void a_list_that_does_not_read_says_why_data() {
        QTest::addColumn<QString>("text");
        // Only the beginning of the message, so wording after it can change without touching these
        // rows.
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << ""
                               << "no stations given";
        // One end outside 1..255 refuses the whole piece; 1 to 3 are not kept.
        QTest::newRow("station 0 reaches any module")
            << "0-3"
            << "'0-3' is not a station 1..255 or a range of them";
        QTest::newRow("beyond 255") << "250-256"
                                    << "'250-256' is not a station 1..255";
        // An empty piece is an error even between two good ones, and so is the one after a
        // trailing comma.
        QTest::newRow("an empty piece") << "1,,2"
                                        << "'' is not a station";
        QTest::newRow("a trailing comma") << "1,"
                                          << "'' is not a station";
        QTest::newRow("not a number") << "a-b"
                                      << "'a-b' is not a station";
        QTest::newRow("a fraction") << "1.5"
                                    << "'1.5' is not a station";
        QTest::newRow("a negative number") << "-3"
                                           << "'-3' is not a station";
        QTest::newRow("three ends") << "1-2-3"
                                    << "'1-2-3' is not a station";
        QTest::newRow("backwards") << "8-1"
                                   << "the range 8-1 runs backwards";
        // Duplicates are found across pieces: 5 already lies within 1-8.
        QTest::newRow("named twice") << "1-8,5"
                                     << "station 5 is named twice";
    }
    void a_list_that_does_not_read_says_why() {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QString said;
        QCOMPARE(StationListOf(text, &said), std::nullopt);
        // The message is printed on failure, as a bare startsWith would only report false.
        QVERIFY2(said.startsWith(why), qPrintable(said));
    }
};

QTEST_APPLESS_MAIN(StationListTest)
#include "tst_stationlist.moc"
