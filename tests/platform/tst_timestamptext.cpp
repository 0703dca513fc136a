// The timestamps of the temperature logs, the provisioning record and the
// tool's JSON: milliseconds and the offset, always in one shape.
#include <QTimeZone>
#include <QtTest>

#include "platform/timestamptext.h"

using namespace tq;

class TimestampTextTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot of the same name without _data once for each row built here, so the
    // two names have to stay in step.
    void a_time_is_written_with_milliseconds_and_its_offset_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDate day(2026, 12, 31);
        // The offset is given in seconds: 8 * 3600 is 28800, written as +08:00.
        QTest::newRow("east of Greenwich")
            << QDateTime(day, QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 8 * 3600)
            << "2026-12-31T14:03:07.123+08:00";
        // The minus sign covers hours and minutes together: -12600 seconds is -03:30, not -04:30.
        // The 999 milliseconds must stay as they are, since rounding up would move the text into
        // the next day.
        QTest::newRow("west, with half an hour")
            << QDateTime(day, QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -(3 * 3600 + 1800))
            << "2026-12-31T23:59:59.999-03:30";
        // Midnight has zero seconds and milliseconds, yet both are written out, so the text keeps
        // its length.
        QTest::newRow("a quarter hour")
            << QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, 5 * 3600 + 45 * 60)
            << "2026-12-31T00:00:00.000+05:45";
        // Qt's own ISO format ends a UTC time in Z, so the offset has to be written differently
        // here. The 5 milliseconds are padded to 005.
        QTest::newRow("UTC is +00:00, not Z")
            << QDateTime(day, QTime(6, 3, 7, 5), Qt::UTC) << "2026-12-31T06:03:07.005+00:00";
        // A zone built from a number of seconds has a fixed offset, so the row needs no time zone
        // database.
        QTest::newRow("a time zone's offset on that day")
            << QDateTime(QDate(2026, 7, 1), QTime(12, 0), QTimeZone(2 * 3600))
            << "2026-07-01T12:00:00.000+02:00";
    }
    void a_time_is_written_with_milliseconds_and_its_offset() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(TimestampText(time), text);
        // Qt reads it back as the same moment.
        QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs), time);
    }

    // The clock and zone of the machine are unknown, so the test checks the shape of the text and
    // then its offset.
    void a_local_time_carries_the_local_offset() {
        const QDateTime now = QDateTime::currentDateTime();
        const QString text = TimestampText(now);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]"
                                    "\\d\\d:\\d\\d$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs).offsetFromUtc(),
                 now.offsetFromUtc());
    }
};

QTEST_APPLESS_MAIN(TimestampTextTest)
#include "tst_timestamptext.moc"
