// The times of one transaction on a line at a few rates, worked out by hand
// at 11 bits a character, and the engine keeping them on virtual time.
#include <QtTest>
#include <memory>

#include "enginerig.h"
#include "link/linetiming.h"

using namespace tq;
using tq::test::kReadStation;  // 8 characters, reply 7
using tq::test::kStationReply;
using Status = TransactionResult::Status;

// Lets Status be a column of a data table and be fetched from it; it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(tq::TransactionResult::Status)

namespace {

// Holds its CRC, which the rig cuts off again before the engine appends its own. The reply has 3
// bytes of head, 16 of data and 2 of CRC.
const QByteArray kReadTemperatures = QByteArray::fromHex("010300280008C404");  // 8, reply 21

using Rig = tq::test::EngineRig;

}  // namespace

// The first three tests check LineTiming's sums alone; the last two run an engine at the same
// rates and check that it ends at exactly those times. A wrong sum thus shows in the first group,
// a wrong use of it in the second.
class LineTimingTest : public QObject {
    Q_OBJECT

private slots:
    void line_time_is_eleven_bits_a_character_rounded_up_to_the_microsecond_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("us");
        QTest::newRow("one character at 9600") << 1 << 9600 << qint64(1146);        // 1145.8
        QTest::newRow("a request at 9600") << 8 << 9600 << qint64(9167);            // 9166.7
        QTest::newRow("request and reply at 9600") << 15 << 9600 << qint64(17188);  // 17187.5
        QTest::newRow("one character at 300") << 1 << 300 << qint64(36667);         // 36666.7
        QTest::newRow("a request at 300") << 8 << 300 << qint64(293334);            // 293333.3
        QTest::newRow("a request at 1200") << 8 << 1200 << qint64(73334);           // 73333.3
        // 21 characters are 231 bits, 12031.25 us at 19200. Rounding to the nearest would give
        // 12031, so this row tells rounding up from rounding.
        QTest::newRow("a block reply at 19200") << 21 << 19200 << qint64(12032);    // 12031.25
        QTest::newRow("a request at 115200") << 8 << 115200 << qint64(764);         // 763.9
        // 132 bits at 4800 are exactly 27500 us: rounding up must not add one to a whole result.
        QTest::newRow("a whole number of microseconds") << 12 << 4800 << qint64(27500);
        QTest::newRow("no characters") << 0 << 9600 << qint64(0);
        // A rate of zero gives no time at all instead of a division by zero.
        QTest::newRow("no rate") << 8 << 0 << qint64(0);
    }
    void line_time_is_eleven_bits_a_character_rounded_up_to_the_microsecond() {
        QFETCH(int, characters);
        QFETCH(int, baud);
        QFETCH(qint64, us);
        QCOMPARE(LineTiming::LineTimeUs(characters, baud), us);
    }

    void inter_character_time_out_is_three_and_a_half_characters_never_under_50_ms_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ms");
        // 3.5 characters are 38.5 bits.
        QTest::newRow("300 baud") << 300 << 129;  // 128.33 ms
        QTest::newRow("600 baud") << 600 << 65;   // 64.17 ms
        // 38.5 bits at 700 baud are exactly 55 ms, so nothing is added.
        QTest::newRow("whole milliseconds") << 700 << 55;
        // This row and the next sit on either side of the floor: 38500 / 769 is 50.07 and rounds
        // up to 51, 38500 / 770 is 50 and meets it.
        QTest::newRow("just over 50 ms") << 769 << 51;  // 50.07 ms
        QTest::newRow("exactly 50 ms") << 770 << 50;
        QTest::newRow("1200 baud") << 1200 << 50;  // 32.08 ms
        QTest::newRow("2400 baud") << 2400 << 50;
        QTest::newRow("9600 baud") << 9600 << 50;
        QTest::newRow("115200 baud") << 115200 << 50;
        // Without a rate the floor of 50 ms is what remains.
        QTest::newRow("no rate") << 0 << 50;
    }
    void inter_character_time_out_is_three_and_a_half_characters_never_under_50_ms() {
        QFETCH(int, baud);
        QFETCH(int, ms);
        QCOMPARE(LineTiming::InterCharacterTimeoutMs(baud), ms);
    }

    void first_byte_time_out_is_the_line_time_of_request_and_reply_and_the_windows_550_ms_data() {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ms");
        // The window's 100 ms for the module and 450 ms of its reply chain.
        QTest::newRow("a read of one at 9600") << 8 << 7 << 9600 << 568;      // 17.19 ms
        QTest::newRow("a block read at 9600") << 8 << 21 << 9600 << 584;      // 33.23 ms
        QTest::newRow("a read of one at 300") << 8 << 7 << 300 << 1100;       // 550 ms
        QTest::newRow("a block read at 1200") << 8 << 21 << 1200 << 816;      // 265.83 ms
        QTest::newRow("a block write at 19200") << 25 << 8 << 19200 << 569;   // 18.91 ms
        QTest::newRow("a read of one at 38400") << 8 << 7 << 38400 << 555;    // 4.30 ms
        QTest::newRow("a read of one at 115200") << 8 << 7 << 115200 << 552;  // 1.43 ms
        // No line time can be worked out, so the fixed part stands alone.
        QTest::newRow("no rate") << 8 << 7 << 0 << 550;
    }
    void first_byte_time_out_is_the_line_time_of_request_and_reply_and_the_windows_550_ms() {
        QFETCH(int, request);
        QFETCH(int, reply);
        QFETCH(int, baud);
        QFETCH(int, ms);
        QCOMPARE(LineTiming::FirstByteTimeoutMs(request, reply, baud), ms);
    }

    void the_engine_gives_up_at_the_first_byte_time_out_of_its_rate_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("endsAt");
        QTest::newRow("300 baud") << kReadStation << 300 << qint64(1100);
        QTest::newRow("9600 baud") << kReadStation << 9600 << qint64(568);
        // 29 characters at 19200 take 16.61 ms, so 17 + 550.
        QTest::newRow("a block read at 19200") << kReadTemperatures << 19200 << qint64(567);
        QTest::newRow("115200 baud") << kReadStation << 115200 << qint64(552);
    }
    void the_engine_gives_up_at_the_first_byte_time_out_of_its_rate() {
        QFETCH(QByteArray, request);
        QFETCH(int, baud);
        QFETCH(qint64, endsAt);
        Rig rig(baud);
        rig.run(request);
        // Stopping one millisecond short and then taking the last one pins the time-out to its
        // exact tick; a single long advance would let an early end pass.
        rig.clock.advance(endsAt - 1);
        QVERIFY(!rig.done);
        rig.clock.advance(1);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::NoReply);
    }

    void a_pause_inside_a_reply_ends_it_only_past_the_inter_character_time_out_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("pause");  // after the first three bytes, 10 ms in
        QTest::addColumn<Status>("status");
        // Each pair lies one millisecond either side of the limit: 129 ms at 300 baud, 65 at 600
        // and the floor of 50 at 115200.
        QTest::newRow("128 ms at 300 baud") << 300 << 128 << Status::Ok;
        QTest::newRow("130 ms at 300 baud") << 300 << 130 << Status::Incomplete;
        QTest::newRow("64 ms at 600 baud") << 600 << 64 << Status::Ok;
        QTest::newRow("66 ms at 600 baud") << 600 << 66 << Status::Incomplete;
        QTest::newRow("49 ms at 115200 baud") << 115200 << 49 << Status::Ok;
        QTest::newRow("51 ms at 115200 baud") << 115200 << 51 << Status::Incomplete;
    }
    void a_pause_inside_a_reply_ends_it_only_past_the_inter_character_time_out() {
        QFETCH(int, baud);
        QFETCH(int, pause);
        QFETCH(Status, status);
        Rig rig(baud);
        rig.run(kReadStation);
        rig.serial.arriveAt(10, kStationReply.left(3));
        // The rest is sent in both cases. Where the pause is too long it comes one millisecond
        // after the engine has given up: at 300 baud the end is at 139, the rest at 140.
        rig.serial.arriveAt(static_cast<quint32>(10 + pause), kStationReply.mid(3));
        rig.clock.advance(2000);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, status);
        // The limit counts from the last byte received, at 10 ms, not from the request.
        if (status == Status::Incomplete)
            QCOMPARE(rig.finishedAt, qint64(10 + LineTiming::InterCharacterTimeoutMs(baud)));
    }
};

QTEST_GUILESS_MAIN(LineTimingTest)
#include "tst_linetiming.moc"
