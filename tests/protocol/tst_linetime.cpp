// The RTU silence between frames, worked out by hand: the one rule the link's
// engine and the simulator's framer both keep.
#include <QtTest>

#include "protocol/linetime.h"

using namespace tq;

class LineTimeTest : public QObject {
    Q_OBJECT

private slots:
    void the_silence_is_three_and_a_half_characters_or_1750_us_above_19200_baud_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("bits");
        QTest::addColumn<qint64>("us");
        // 3.5 characters of 11 bits are 38.5 bits; at 1200 baud they last 32083.3 us, rounded up
        // so that the silence is never too short.
        QTest::newRow("1200 baud") << 1200 << 11 << qint64(32084);  // 38.5 bits
        QTest::newRow("9600 baud") << 9600 << 11 << qint64(4011);
        // 38.5 bits last 2005.2 us, rounded up to 2006. At exactly 19200 baud the time is still
        // calculated; the fixed value starts above it.
        QTest::newRow("19200 baud") << 19200 << 11 << qint64(2006);
        QTest::newRow("38400 baud") << 38400 << 11 << qint64(1750);
        QTest::newRow("115200 baud") << 115200 << 11 << qint64(1750);
        QTest::newRow("9600 8N1, ten bits") << 9600 << 10 << qint64(3646);       // 35 bits: 3645.8
        QTest::newRow("19200 8E2, twelve bits") << 19200 << 12 << qint64(2188);  // 2187.5
        // Ten bits at 38400 baud would give about 912 us, but above 19200 baud the character
        // length no longer counts.
        QTest::newRow("38400 8N1: fixed all the same") << 38400 << 10 << qint64(1750);
        // A rate of 0 gives no silence at all instead of a division by zero.
        QTest::newRow("no rate") << 0 << 11 << qint64(0);
    }
    void the_silence_is_three_and_a_half_characters_or_1750_us_above_19200_baud() {
        QFETCH(int, baud);
        QFETCH(int, bits);
        QFETCH(qint64, us);
        QCOMPARE(SilenceUs(baud, bits), us);
        // Leaving out the bits has to mean the standard character length, so those rows are
        // checked through the shorter call too.
        if (bits == BitsPerCharacter) QCOMPARE(SilenceUs(baud), us);
    }
};

QTEST_GUILESS_MAIN(LineTimeTest)
#include "tst_linetime.moc"
