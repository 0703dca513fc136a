// The transaction engine on virtual time over the fake serial library.
#include <QtTest>

#include "enginerig.h"

using namespace tq;
using tq::test::kReadStation;
using tq::test::kStationReply;
using Status = TransactionResult::Status;

// Needed for Status, and lists of it, to serve as columns of the data tables below.
Q_DECLARE_METATYPE(tq::TransactionResult::Status)

namespace {

// A write of a single register is answered by a copy of the request, so on a line that echoes, the
// echo and the reply are the same eight bytes.
const QByteArray kWriteRestart = QByteArray::fromHex("010600255aa562da");

using Rig = tq::test::EngineRig;

}  // namespace

// Each test builds its own rig, whose clock starts at 0, so the times checked are absolute
// milliseconds. A test scripts the bytes of the line, starts a transaction, moves the clock and
// reads the result left by the callback. The fake's onWrite hook stands in where an answer depends
// on when the request really goes out. A rig's done flag stays set until the test clears it, which
// has to happen before a second run.
class TransactionEngineTest : public QObject {
    Q_OBJECT

private slots:
    void replies_are_framed_by_their_expected_length_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<QByteArray>>("bursts");  // 10 ms apart, from 10 ms on
        QTest::addColumn<Status>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("whole at once")
            << kReadStation << QList<QByteArray>{kStationReply} << Status::Ok << kStationReply;
        QTest::newRow("byte by byte")
            << kReadStation
            << QList<QByteArray>{QByteArray::fromHex("01"), QByteArray::fromHex("03"),
                                 QByteArray::fromHex("02"), QByteArray::fromHex("00"),
                                 QByteArray::fromHex("05"), QByteArray::fromHex("78"),
                                 QByteArray::fromHex("47")}
            << Status::Ok << kStationReply;
        QTest::newRow("split inside the CRC")
            << kReadStation
            << QList<QByteArray>{QByteArray::fromHex("0103020005"), QByteArray::fromHex("78"),
                                 QByteArray::fromHex("47")}
            << Status::Ok << kStationReply;
        // The function code comes back with its top bit set, 0x83 for 0x03, and the frame is five
        // bytes long. Waiting for the seven of a normal reply would end it as incomplete.
        QTest::newRow("exception by its own length")
            << kReadStation << QList<QByteArray>{QByteArray::fromHex("018302c0f1")}
            << Status::Exception << QByteArray::fromHex("018302c0f1");
        // The last byte is 0x48 where 0x47 would be right. The bytes are still handed over, so
        // that a caller can show them.
        QTest::newRow("wrong CRC")
            << kReadStation << QList<QByteArray>{QByteArray::fromHex("01030200057848")}
            << Status::BadCrc << QByteArray::fromHex("01030200057848");
        // The reply must end after its seven bytes; the two behind it are not part of the result.
        QTest::newRow("bytes after the reply are left over")
            << kReadStation << QList<QByteArray>{kStationReply + QByteArray::fromHex("0103")}
            << Status::Ok << kStationReply;
        QTest::newRow("echo of the request skipped")
            << kReadStation << QList<QByteArray>{kReadStation, kStationReply} << Status::Ok
            << kStationReply;
        QTest::newRow("echo and reply in one burst")
            << kReadStation << QList<QByteArray>{kReadStation + kStationReply} << Status::Ok
            << kStationReply;
        // The second burst holds the last five bytes of the echo and the first two of the reply,
        // so neither can be told by where a burst begins or ends.
        QTest::newRow("echo split across bursts")
            << kReadStation
            << QList<QByteArray>{kReadStation.left(3), kReadStation.mid(3) + kStationReply.left(2),
                                 kStationReply.mid(2)}
            << Status::Ok << kStationReply;
        // With one copy on the line, it must count as the reply and not be skipped as an echo.
        QTest::newRow("a single write's reply repeats the request")
            << kWriteRestart << QList<QByteArray>{kWriteRestart} << Status::Ok << kWriteRestart;
        QTest::newRow("a single write's echo and its module's echo in one burst")
            << kWriteRestart << QList<QByteArray>{kWriteRestart + kWriteRestart} << Status::Ok
            << kWriteRestart;
        // Taking the first eight bytes for the reply would report a refused write as done; what
        // follows them decides.
        QTest::newRow("a single write's echo and an exception in one burst")
            << kWriteRestart << QList<QByteArray>{kWriteRestart + QByteArray::fromHex("01860443a3")}
            << Status::Exception << QByteArray::fromHex("01860443a3");
        // 15 bytes and then 6 make the 21 expected for eight registers.
        QTest::newRow("block read of eight temperatures")
            << QByteArray::fromHex("010300280008c404")
            << QList<QByteArray>{QByteArray::fromHex("010310000000010002000300040005"),
                                 QByteArray::fromHex("00060007d193")}
            << Status::Ok << QByteArray::fromHex("01031000000001000200030004000500060007d193");
    }
    void replies_are_framed_by_their_expected_length() {
        QFETCH(QByteArray, request);
        QFETCH(QList<QByteArray>, bursts);
        QFETCH(Status, status);
        QFETCH(QByteArray, reply);
        Rig rig;
        rig.run(request);
        // Even seven single bytes, at 10 to 70 ms, leave gaps of 10 ms, well inside the 50 ms
        // allowed.
        for (int i = 0; i < bursts.size(); ++i) rig.replyAfter(10 * (i + 1), bursts[i]);
        rig.clock.advance(2000);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, status);
        QCOMPARE(rig.result.reply, reply);
        // The rig hands over the request without its CRC, so equality here also proves the
        // appended one, and that nothing was sent twice.
        QCOMPARE(rig.serial.written(), QList<QByteArray>{request});
    }

    void a_whole_reply_ends_the_transaction_at_its_last_byte() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(18, kStationReply);
        rig.clock.advance(18);
        QVERIFY(rig.done);
        // The expected length is reached at 18 ms, so the engine does not wait for a pause to be
        // sure of the end.
        QCOMPARE(rig.finishedAt, qint64(18));
    }

    void a_pause_inside_the_reply_shorter_than_50_ms_at_9600_baud_is_part_of_it() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(10, kStationReply.left(3));
        // A gap of 49 ms, one less than the limit.
        rig.replyAfter(59, kStationReply.mid(3));
        rig.clock.advance(1000);
        QCOMPARE(rig.result.status, Status::Ok);
    }

    void a_pause_inside_the_reply_longer_than_50_ms_ends_it_as_incomplete() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(10, kStationReply.left(3));
        rig.replyAfter(61, kStationReply.mid(3));
        rig.clock.advance(1000);
        QCOMPARE(rig.result.status, Status::Incomplete);
        // 50 ms after the bytes at 10. The rest, due at 61, comes too late and is not in the reply
        // kept.
        QCOMPARE(rig.finishedAt, qint64(60));
        QCOMPARE(rig.result.reply, kStationReply.left(3));
    }

    void without_a_byte_the_first_byte_time_out_ends_the_attempt_data() {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<qint64>("endsAt");
        // 8 + 7 characters of 11 bits at 9600 baud: 17.2 ms, so 18 + the
        // window's 550.
        QTest::newRow("default from the line time") << 0 << qint64(568);
        QTest::newRow("given") << 75 << qint64(75);
    }
    void without_a_byte_the_first_byte_time_out_ends_the_attempt() {
        QFETCH(int, timeout);
        QFETCH(qint64, endsAt);
        Rig rig;
        rig.run(kReadStation, TransactionOptions{timeout, 0});
        rig.clock.advance(endsAt - 1);
        QVERIFY(!rig.done);
        rig.clock.advance(1);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::NoReply);
        QCOMPARE(rig.result.attempts, 1);
    }

    void an_echo_alone_is_no_reply() {
        Rig rig;
        rig.run(kReadStation, TransactionOptions{100, 0});
        rig.replyAfter(1, kReadStation);
        // The request's own eight bytes do not count as the start of a reply: the result is a
        // missing reply, not an incomplete one.
        rig.clock.advance(100);
        QCOMPARE(rig.result.status, Status::NoReply);
    }

    void a_retry_sends_the_request_again_and_takes_its_reply() {
        Rig rig;
        // The hook runs with the new frame already in written(), so a size of 2 means the retry.
        // The first attempt is left without an answer.
        rig.serial.onWrite = [&rig](const QByteArray&) {
            if (rig.serial.written().size() == 2)
                rig.serial.arriveAt(rig.clock.tickCount() + 5, kStationReply);
        };
        rig.run(kReadStation, TransactionOptions{100, 1});
        rig.clock.advance(400);
        QCOMPARE(rig.result.status, Status::Ok);
        QCOMPARE(rig.result.attempts, 2);
        QCOMPARE(rig.serial.written().size(), 2);
        // Time-out at 100, then 100 ms of quiet for a late reply, the retry
        // at 200 and its reply 5 ms later.
        QCOMPARE(rig.finishedAt, qint64(205));
    }

    void retries_end_with_the_last_attempts_failure() {
        Rig rig;
        rig.run(kReadStation, TransactionOptions{100, 2});
        rig.clock.advance(1000);
        QCOMPARE(rig.result.status, Status::NoReply);
        // The number given in the options is that of the retries, so 2 of them make 3 attempts.
        QCOMPARE(rig.result.attempts, 3);
        // Each retry after 100 ms of quiet for the last one's reply.
        QCOMPARE(rig.finishedAt, qint64(500));
    }

    void an_exception_is_not_retried() {
        Rig rig;
        // Queued ahead of the run, which is harmless because the rig's start time is 0 in both
        // cases.
        rig.replyAfter(5, QByteArray::fromHex("018302c0f1"));
        rig.run(kReadStation, TransactionOptions{100, 3});
        rig.clock.advance(1000);
        // An exception is an answer from the module, so asking again is no use: three retries are
        // allowed and one frame is written.
        QCOMPARE(rig.result.status, Status::Exception);
        QCOMPARE(rig.result.exceptionCode, 2);
        QCOMPARE(rig.serial.written().size(), 1);
    }

    void stale_input_is_discarded_before_the_request() {
        Rig rig;
        // These bytes have the shape of a reply's beginning. Left in the input, they would be put
        // together with the real reply.
        rig.serial.arrive(QByteArray::fromHex("0103020009"));  // the tail of an earlier reply
        rig.clock.advance(5);
        rig.run(kReadStation);
        rig.replyAfter(10, kStationReply);
        rig.clock.advance(1000);
        QCOMPARE(rig.result.status, Status::Ok);
        QCOMPARE(rig.result.reply, kStationReply);
    }

    void a_closed_port_fails_at_once_without_retries() {
        Rig rig;
        rig.transport.close();
        rig.run(kReadStation, TransactionOptions{100, 3});
        // No advance comes before this: the callback can run inside start(), so whatever it
        // touches must be ready before the call.
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::PortError);
    }

    void a_request_right_after_a_reply_waits_for_the_silence_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("writtenAt");  // the last byte came at 18 ms
        // 38.5 bits take 4.011 ms at 9600; the timer counts whole milliseconds, so 5 after the
        // byte at 18. At 19200 it is 3 after it.
        QTest::newRow("9600 baud: 4.011 ms, whole ms on the timer") << 9600 << qint64(23);
        QTest::newRow("19200 baud: 2.006 ms") << 19200 << qint64(21);
        // 38.5 bits would be about a third of a millisecond here; the silence is held at 1.75 ms,
        // so 2 on the timer.
        QTest::newRow("115200 baud: 1.75 ms") << 115200 << qint64(20);
    }
    void a_request_right_after_a_reply_waits_for_the_silence() {
        QFETCH(int, baud);
        QFETCH(qint64, writtenAt);
        Rig rig;
        rig.engine->setBaud(baud);
        rig.run(kReadStation);
        rig.replyAfter(18, kStationReply);
        rig.clock.advance(18);
        QVERIFY(rig.done);
        qint64 wroteAt = -1;
        // Hooked up after the first transaction, so that it records the second request alone.
        rig.serial.onWrite = [&](const QByteArray&) { wroteAt = rig.clock.now(); };
        rig.done = false;
        rig.run(kReadStation);
        QCOMPARE(wroteAt, qint64(-1));
        // Goes to the millisecond before the expected one; the step after it must bring the write.
        rig.clock.advance(writtenAt - 18 - 1);
        QCOMPARE(wroteAt, qint64(-1));
        rig.clock.advance(1);
        QCOMPARE(wroteAt, writtenAt);
    }

    void a_request_long_after_the_last_byte_goes_at_once() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(18, kStationReply);
        rig.clock.advance(30);
        QVERIFY(rig.done);
        rig.done = false;
        rig.run(kReadStation);
        // 12 ms have passed since the last byte, more than the 5 needed, so the request is written
        // within the call.
        QCOMPARE(rig.serial.written().size(), 2);
    }

    void bytes_in_the_silence_are_dropped_and_start_it_again() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(10, kStationReply);
        rig.clock.advance(10);
        QVERIFY(rig.done);
        // A module answering twice, its copy in two pieces.
        rig.serial.arriveAt(12, kStationReply.left(3));
        rig.serial.arriveAt(14, kStationReply.mid(3));
        rig.done = false;
        rig.run(QByteArray::fromHex("010300280008c404"));
        // The line is looked at when the silence would have ended (15): the
        // pieces found then count from then, so the request waits till 20.
        rig.clock.advance(9);
        QCOMPARE(rig.serial.written().size(), 1);
        rig.clock.advance(1);
        QCOMPARE(rig.serial.written().size(), 2);
        rig.serial.arriveAt(25, QByteArray::fromHex("01031000000001000200030004000500060007d193"));
        rig.clock.advance(100);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::Ok);
        QCOMPARE(rig.result.reply,
                 QByteArray::fromHex("01031000000001000200030004000500060007d193"));
    }

    void a_module_answering_twice_in_pieces_stays_in_step() {
        Rig rig;
        // Each reply comes twice, each copy in two pieces 2 ms apart, as
        // tq7420-sim --twice --split 2 sends it.
        rig.serial.onWrite = [&rig](const QByteArray&) {
            const quint32 now = rig.clock.tickCount();
            for (quint32 copy = 0; copy < 2; ++copy) {
                // The pieces of a copy come 1 and 3 ms after the request, those of the second at 5
                // and 7. The transaction is done at 3, so the next one is started with the second
                // copy still on its way.
                rig.serial.arriveAt(now + 1 + 4 * copy, kStationReply.left(3));
                rig.serial.arriveAt(now + 3 + 4 * copy, kStationReply.mid(3));
            }
        };
        QList<Status> statuses;
        // Twenty rounds without retries: if one reply were once taken for the next, a later status
        // would show it.
        for (int round = 0; round < 20; ++round) {
            rig.done = false;
            rig.run(kReadStation, TransactionOptions{100, 0});
            while (!rig.done) rig.clock.advance(1);
            statuses << rig.result.status;
        }
        QCOMPARE(statuses, QList<Status>(20, Status::Ok));
    }

    void a_late_tail_of_the_last_reply_ahead_of_the_reply_is_skipped_data() {
        QTest::addColumn<QList<QByteArray>>("bursts");  // 1 ms, then 10 ms on
        QTest::addColumn<Status>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("endsAt");
        // The five bytes of the tail and the first two of the reply make seven, the expected
        // length, with a wrong CRC. The engine must not settle on that, but look for a whole frame
        // further on.
        QTest::newRow("a tail, then the reply")
            << QList<QByteArray>{QByteArray::fromHex("0005007847"), kStationReply} << Status::Ok
            << kStationReply << qint64(10);
        QTest::newRow("a tail, then an exception")
            << QList<QByteArray>{QByteArray::fromHex("0005007847"),
                                 QByteArray::fromHex("018302c0f1")}
            << Status::Exception << QByteArray::fromHex("018302c0f1") << qint64(10);
        // Nothing whole follows: the wrong CRC stands once the line pauses.
        QTest::newRow("a wrong CRC alone")
            << QList<QByteArray>{QByteArray::fromHex("01030200057848")} << Status::BadCrc
            << QByteArray::fromHex("01030200057848") << qint64(51);
    }
    void a_late_tail_of_the_last_reply_ahead_of_the_reply_is_skipped() {
        QFETCH(QList<QByteArray>, bursts);
        QFETCH(Status, status);
        QFETCH(QByteArray, reply);
        QFETCH(qint64, endsAt);
        Rig rig;
        rig.run(kReadStation, TransactionOptions{100, 0});
        rig.replyAfter(1, bursts.first());
        // The third row has a single burst, so nothing more is queued for it.
        if (bursts.size() > 1) rig.replyAfter(10, bursts.at(1));
        rig.clock.advance(1000);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, status);
        QCOMPARE(rig.result.reply, reply);
        QCOMPARE(rig.finishedAt, endsAt);
    }

    void a_line_that_never_falls_quiet_ends_as_line_busy_without_a_request_data() {
        QTest::addColumn<int>("retries");
        QTest::addColumn<qint64>("endsAt");
        // The run starts at 1 ms, so the time-out of 100 falls at 101, and a retry takes 100 more.
        QTest::newRow("at the first-byte time-out") << 0 << qint64(101);
        QTest::newRow("retried as a missing reply") << 1 << qint64(201);
    }
    void a_line_that_never_falls_quiet_ends_as_line_busy_without_a_request() {
        QFETCH(int, retries);
        QFETCH(qint64, endsAt);
        Rig rig;
        // A byte each 2 ms is closer together than the 5 ms of silence wanted at 9600, so the
        // request never gets its turn.
        for (quint32 t = 0; t < 1000; t += 2) rig.serial.arriveAt(t, QByteArray::fromHex("ff"));
        rig.clock.advance(1);
        rig.run(kReadStation, TransactionOptions{100, retries});
        rig.clock.advance(endsAt - 2);  // noise all along: still held back
        QVERIFY(!rig.done);
        rig.clock.advance(1);
        QVERIFY(rig.done);
        QCOMPARE(rig.finishedAt, endsAt);
        QCOMPARE(rig.result.status, Status::LineBusy);
        // An attempt counts even though its request was never written, as the next line shows.
        QCOMPARE(rig.result.attempts, retries + 1);
        QCOMPARE(rig.serial.written().size(), 0);
        QCOMPARE(DescribeResult(rig.result), QStringLiteral("line busy, never quiet"));
    }

    void bytes_that_never_pause_after_the_request_end_it_as_line_busy_at_its_deadline() {
        Rig rig;
        rig.run(kReadStation, TransactionOptions{100, 0});
        QCOMPARE(rig.serial.written().size(), 1);
        // Chatter 2 ms apart from 5 ms on, none of it the reply; the
        // deadline: 100 ms, the 7 bytes of the reply (8.02 ms) and a pause.
        for (quint32 t = 5; t < 1000; t += 2) rig.serial.arriveAt(t, QByteArray::fromHex("01"));
        // 100 + 8.02 + 50 is 158.02 ms, which the timer reaches at 159. Without this deadline each
        // new byte would put off the end of the transaction.
        rig.clock.advance(158);
        QVERIFY(!rig.done);
        rig.clock.advance(1);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::LineBusy);
        QCOMPARE(rig.finishedAt, qint64(159));
    }

    void halt_ends_the_transaction_in_flight_and_refuses_the_next() {
        Rig rig;
        rig.run(kReadStation, TransactionOptions{100, 3});
        rig.clock.advance(10);
        rig.engine->halt();
        // The callback has run inside halt(), with no advance in between, and the three retries
        // are given up.
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::Cancelled);
        QCOMPARE(rig.finishedAt, qint64(10));
        rig.done = false;
        rig.run(kReadStation);
        // Halting is lasting: a later start is answered at once as cancelled and writes nothing.
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::Cancelled);
        QCOMPARE(rig.serial.written().size(), 1);
    }

    void the_request_goes_with_its_crc_appended_and_each_attempt_is_told() {
        Rig rig;
        QSignalSpy sending(rig.engine.get(), &TransactionEngine::sending);
        // Started directly, without the rig's run(), to show that six bytes without a CRC are what
        // the engine takes.
        rig.engine->start(QByteArray::fromHex("0103001e0001"), TransactionOptions{100, 1},
                          [&rig](const TransactionResult& r) {
                              rig.result = r;
                              rig.done = true;
                          });
        // Just enough for a time-out, the quiet before the retry and the second time-out.
        rig.clock.advance(300);
        QVERIFY(rig.done);
        QCOMPARE(rig.result.status, Status::NoReply);
        QCOMPARE(rig.serial.written(), (QList<QByteArray>{kReadStation, kReadStation}));
        QCOMPARE(sending.size(), 2);
        // What the signal tells is the frame as sent, CRC included, here that of the second
        // attempt.
        QCOMPARE(sending.at(1).at(0).toByteArray(), kReadStation);
    }

    void a_reply_later_than_its_time_out_is_dropped_as_late_not_taken_for_the_next_data() {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QList<Status>>("statuses");
        QTest::addColumn<quint64>("late");
        // The module answers each request 150 ms after it.
        QTest::newRow("a time-out shorter than the module")
            << 100 << QList<Status>{Status::NoReply, Status::NoReply} << quint64(1);
        QTest::newRow("a time-out longer than the module")
            << 200 << QList<Status>{Status::Ok, Status::Ok} << quint64(0);
    }
    void a_reply_later_than_its_time_out_is_dropped_as_late_not_taken_for_the_next() {
        QFETCH(int, timeout);
        QFETCH(QList<Status>, statuses);
        QFETCH(quint64, late);
        Rig rig;
        // Two reads of one register each, with replies of the same shape:
        // the station address (5) and the hardware ID (0x1234).
        const QByteArray readId = QByteArray::fromHex("010300210001d400");
        // A reply does not name the register it was read from. The engine can therefore not tell
        // this one from a station's by its content, only by when it comes.
        const QByteArray idReply = QByteArray::fromHex("0103021234b533");
        QList<qint64> writtenAt;
        // Answers by the frame really written, so a reply taken for the wrong request shows up as
        // the wrong bytes.
        rig.serial.onWrite = [&](const QByteArray& frame) {
            writtenAt << rig.clock.now();
            rig.serial.arriveAt(rig.clock.tickCount() + 150,
                                frame == readId ? idReply : kStationReply);
        };
        QList<QByteArray> dropped;
        QObject::connect(rig.engine.get(), &TransactionEngine::dropped,
                         [&dropped](const QByteArray& bytes, TransactionEngine::Owed why) {
                             // Bytes may be dropped for other reasons too; those kept here belong
                             // to a request that had timed out.
                             if (why == TransactionEngine::Owed::Missed) dropped << bytes;
                         });
        QList<Status> got;
        QList<QByteArray> replies;
        for (const QByteArray& request : {readId, kReadStation}) {
            rig.done = false;
            rig.run(request, TransactionOptions{timeout, 0});
            while (!rig.done) rig.clock.advance(1);
            got << rig.result.status;
            if (rig.result.ok()) replies << rig.result.reply;
        }
        QCOMPARE(got, statuses);
        // With the longer time-out both succeed, and each must have its own register's reply.
        if (timeout > 150) QCOMPARE(replies, (QList<QByteArray>{idReply, kStationReply}));
        QCOMPARE(rig.engine->lateReplies(), late);
        QCOMPARE(dropped, late ? QList<QByteArray>{idReply} : QList<QByteArray>{});
        // The second request waited for 100 ms of quiet after the late reply
        // that came 50 ms after the time-out: written at 250. Without one, the
        // silence after the first reply: 155.
        QCOMPARE(writtenAt.size(), 2);
        QCOMPARE(writtenAt.last(), late ? qint64(250) : qint64(155));
    }

    void after_opening_the_first_request_waits_its_reply_time_and_drops_a_reply_from_before() {
        Rig rig;
        // Has to be called before the first request, which it makes wait.
        rig.engine->settleAfterOpening();
        // Another program's request, given up before it ended, answered now.
        const QByteArray before = QByteArray::fromHex("0103021234b533");
        // Arrives in the middle of the first 100 ms and so starts the quiet again from 50.
        rig.serial.arriveAt(50, before);
        QList<QByteArray> dropped;
        QObject::connect(rig.engine.get(), &TransactionEngine::dropped,
                         [&dropped](const QByteArray& bytes, TransactionEngine::Owed why) {
                             if (why == TransactionEngine::Owed::Opened) dropped << bytes;
                         });
        qint64 wroteAt = -1;
        rig.serial.onWrite = [&](const QByteArray&) {
            wroteAt = rig.clock.now();
            rig.serial.arriveAt(rig.clock.tickCount() + 10, kStationReply);
        };
        rig.run(kReadStation, TransactionOptions{100, 0});
        rig.clock.advance(400);
        QCOMPARE(wroteAt, qint64(150));  // 100 ms of quiet after it
        QCOMPARE(rig.result.status, Status::Ok);
        QCOMPARE(rig.result.reply, kStationReply);
        QCOMPARE(dropped, QList<QByteArray>{before});
        QCOMPARE(rig.engine->lateReplies(), quint64(0));  // not a reply of this program
        // Only once: the next request goes after the silence alone.
        rig.done = false;
        wroteAt = -1;
        rig.run(kReadStation, TransactionOptions{100, 0});
        // Started at 400, and the last byte came at 160, so the request goes at once.
        rig.clock.advance(50);
        QCOMPARE(wroteAt, qint64(400));
    }

    void the_quiet_after_opening_lasts_no_longer_than_the_windows_reply_time() {
        Rig rig;
        rig.engine->settleAfterOpening();
        qint64 wroteAt = -1;
        rig.serial.onWrite = [&](const QByteArray&) { wroteAt = rig.clock.now(); };
        // A long time-out for a slow module: the quiet after the opening is
        // still the window's 568 ms for this read, so that a command due
        // soon after power-on goes in time.
        rig.run(kReadStation, TransactionOptions{3000, 0});
        // The test before this one had a time-out of 100 and waited 100 ms of quiet; here the 3000
        // is cut to 568, 18 of line time and 550.
        rig.clock.advance(1000);
        QCOMPARE(wroteAt, qint64(568));
    }

    void bytes_already_there_when_the_request_is_due_hold_it_back_and_are_never_its_reply() {
        Rig rig;
        rig.run(kReadStation);
        rig.replyAfter(18, kStationReply);
        rig.clock.advance(18);
        QVERIFY(rig.done);
        // A stale frame of the same shape comes as the silence ends (23),
        // unseen yet when the request is due.
        const QByteArray stale = QByteArray::fromHex("0103021234b533");
        rig.serial.arriveAt(23, stale);
        qint64 wroteAt = -1;
        // The real reply is sent 10 ms after the write, so an engine that wrote at 23 without
        // looking at its input first would have the stale frame waiting as an answer.
        rig.serial.onWrite = [&](const QByteArray&) {
            wroteAt = rig.clock.now();
            rig.serial.arriveAt(rig.clock.tickCount() + 10, kStationReply);
        };
        rig.done = false;
        rig.run(kReadStation);
        rig.clock.advance(200);
        QVERIFY(rig.done);
        QCOMPARE(wroteAt, qint64(28));  // the silence again, from 23
        QCOMPARE(rig.result.status, Status::Ok);
        QCOMPARE(rig.result.reply, kStationReply);
    }

    void expected_reply_lengths_follow_the_function_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("length");
        // A read's reply is 3 bytes of head, 2 for each register and 2 of CRC: 7 for one, 15 for
        // five, 21 for eight.
        QTest::newRow("read 1") << kReadStation << 7;
        QTest::newRow("read 8") << QByteArray::fromHex("010300280008c404") << 21;
        QTest::newRow("probe of 5") << QByteArray::fromHex("0003000000058418") << 15;
        QTest::newRow("single write") << kWriteRestart << 8;
        // The reply to a multiple write repeats address and count but not the data, so its length
        // does not grow with the request's.
        QTest::newRow("multiple write")
            << QByteArray::fromHex("011000dc000810000000000000000000000000000000000000") << 8;
        // 0 stands for a function whose reply length is not known, so a caller must not take it
        // for a length.
        QTest::newRow("unknown function") << QByteArray::fromHex("01040000000131ca") << 0;
    }
    void expected_reply_lengths_follow_the_function() {
        QFETCH(QByteArray, request);
        QFETCH(int, length);
        QCOMPARE(FramedReplyLength(request), length);
    }
};

QTEST_GUILESS_MAIN(TransactionEngineTest)
#include "tst_transactionengine.moc"
