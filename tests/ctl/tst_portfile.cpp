// Port-file lines, station lists and the log's row times: tables.
#include <QDateTime>
#include <QtTest>

#include "ctl/portfile.h"
#include "ctl/rowtime.h"
#include "protocol/stationlist.h"

using namespace tq;
using namespace tq::ctl;

// The parsers tested here return an optional that is empty on refusal; those for port lines and
// port files also put the reason into the string passed to them. The tables therefore check
// accepted texts by value and refused ones by their exact message.
class PortFileTest : public QObject {
    Q_OBJECT

private slots:
    void a_port_line_carries_its_line_settings_and_stations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("line");  // empty: none of its own
        QTest::addColumn<QList<int>>("stations");
        QTest::newRow("a port alone") << "COM3"
                                      << "COM3"
                                      << "" << QList<int>{};
        QTest::newRow("settings and stations") << "COM3 19200 8E1 stations=1-8"
                                               << "COM3"
                                               << "19200 8E1" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        // After the port the words may come in either order, separated by tabs or several spaces.
        // The stations come back sorted: 12,1-2 is read as 1, 2, 12.
        QTest::newRow("stations first, spaces around")
            << "  /dev/ttyUSB0\tstations=12,1-2   9600 8N2 "
            << "/dev/ttyUSB0"
            << "9600 8N2" << QList<int>{1, 2, 12};
        // The address keeps its colons and its own number; only the words after the first space
        // are read as settings.
        QTest::newRow("a network port") << "tcp://127.0.0.1:4001 38400 8O1"
                                        << "tcp://127.0.0.1:4001"
                                        << "38400 8O1" << QList<int>{};
    }
    void a_port_line_carries_its_line_settings_and_stations() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, line);
        QFETCH(QList<int>, stations);
        QString error;
        const auto port = ParsePortLine(text, &error);
        // Returns from the test when the line was refused, so the optional is not dereferenced
        // empty below.
        QVERIFY2(port, qPrintable(error));
        QCOMPARE(port->word, word);
        // A port without settings of its own has an empty optional, shown as an empty string to
        // match the table. Settings that are present go back through LineSettingsText(), so the
        // row also checks how they are written.
        QCOMPARE(port->line ? LineSettingsText(*port->line) : QString(), line);
        QCOMPARE(port->stations, stations);
    }

    void a_port_line_that_does_not_read_is_refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad settings") << "COM3 19200 8X1"
                                      << "'19200 8X1' is not line settings such as 19200 8E1";
        // The form is right but the rate is not accepted, and the message is the same as for a
        // malformed setting.
        QTest::newRow("a rate the PC lacks")
            << "COM3 43000 8N1"
            << "'43000 8N1' is not line settings such as 19200 8E1";
        // One bad end refuses the whole range; it is not cut down to 1-3.
        QTest::newRow("station 0") << "COM3 stations=0-3"
                                   << "stations=: '0-3' is not a station 1..255 or a range of them";
        // Refused even though the two lists do not overlap; they are not merged.
        QTest::newRow("stations twice") << "COM3 stations=1 stations=2"
                                        << "stations given twice";
    }
    void a_port_line_that_does_not_read_is_refused() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString why;
        QVERIFY(!ParsePortLine(text, &why));
        QCOMPARE(why, error);
    }

    void a_port_file_skips_comments_and_names_the_line_it_refuses() {
        QString error;
        // Four lines give two ports: the comment line and the blank line are skipped, and the
        // comment behind the second port is cut off with the spaces before it.
        const auto ports = ParsePortFile(QStringLiteral("# the hall\nCOM3 stations=1-2\n\n"
                                                        "/dev/ttyUSB1  # the annex\n"),
                                         &error);
        QVERIFY2(ports, qPrintable(error));
        QCOMPARE(ports->size(), 2);
        QCOMPARE(ports->at(1).word, QStringLiteral("/dev/ttyUSB1"));
        // The good COM3 does not save the file: one bad line refuses all of it. The message counts
        // lines from 1.
        QVERIFY(!ParsePortFile(QStringLiteral("COM3\nCOM4 fast\n"), &error));
        QCOMPARE(error, QStringLiteral("line 2: 'fast' is not line settings such as 19200 8E1"));
    }

    void station_lists_read_as_rising_distinct_numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("stations");  // empty: refused
        QTest::newRow("range and one") << "1-8,12" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 12};
        QTest::newRow("out of order") << "5,1-3,9" << QList<int>{1, 2, 3, 5, 9};
        // A station named twice refuses the list; it is not quietly dropped.
        QTest::newRow("named twice") << "5,2,5" << QList<int>{};
        QTest::newRow("the ends") << "1,255" << QList<int>{1, 255};
        QTest::newRow("station 0") << "0-2" << QList<int>{};
        QTest::newRow("256") << "256" << QList<int>{};
        QTest::newRow("backwards") << "8-1" << QList<int>{};
        QTest::newRow("not a number") << "1,x" << QList<int>{};
        QTest::newRow("empty piece") << "1,,2" << QList<int>{};
    }
    void station_lists_read_as_rising_distinct_numbers() {
        QFETCH(QString, text);
        QFETCH(QList<int>, stations);
        const auto list = tq::StationListOf(text);
        // An empty list in the table stands for a refusal, so value_or() turns a refused list into
        // the same value.
        QCOMPARE(list.value_or(QList<int>{}), stations);
    }

    void row_times_read_as_the_local_time_with_milliseconds_and_offset_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("offsetS");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << qint64(1798729387123) << 0 << "2026-12-31T15:03:07.123+00:00";
        // The moment is 23:59:59.999 UTC on 31 December 2026. Eight hours on, the date and the
        // year change as well as the hour.
        QTest::newRow("east, across midnight")
            << qint64(1798761599999) << 8 * 3600 << "2027-01-01T07:59:59.999+08:00";
        // One millisecond before the epoch is 23:59:59.999 UTC on the day before, then five hours
        // back. Rounding toward zero when splitting off the milliseconds would get this wrong.
        QTest::newRow("west, before the epoch")
            << qint64(-1) << -5 * 3600 << "1969-12-31T18:59:59.999-05:00";
        // 5 * 3600 + 1800 seconds is 5:30, so 15:03 becomes 20:33 and the offset is written with
        // its minutes.
        QTest::newRow("half an hour off")
            << qint64(1798729387123) << 5 * 3600 + 1800 << "2026-12-31T20:33:07.123+05:30";
    }
    void row_times_read_as_the_local_time_with_milliseconds_and_offset() {
        QFETCH(qint64, ms);
        QFETCH(int, offsetS);
        QFETCH(QString, text);
        QCOMPARE(RowTime::Text(ms, offsetS), text);
    }

    void a_row_time_is_the_local_time_of_now() {
        RowTime time;
        const QDateTime before = QDateTime::currentDateTime();
        // The clock is read before and after, and the row time must lie between the two. The
        // offset in the text makes this a comparison of moments, and equal milliseconds are
        // allowed because all three reads may fall into one.
        const QDateTime read = QDateTime::fromString(time.now(), Qt::ISODateWithMs);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(read.isValid());
        QVERIFY2(before.msecsTo(read) >= 0 && read.msecsTo(after) >= 0,
                 qPrintable(read.toString(Qt::ISODateWithMs)));
    }
};

QTEST_GUILESS_MAIN(PortFileTest)
#include "tst_portfile.moc"
