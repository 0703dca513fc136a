/*
 * Drives the console window through a simulated serial port and a clock the tests move by hand, so
 * that timing is exact and nothing waits in real time. The sending tests compare the bytes written
 * to the port with the lines added to the monitor. The reply tests first choose a pending reply
 * code, by a button click or by SetPendingReply, then feed in bytes and let the clock run until
 * the reply timer has fired. What happened is read from the station-address box, the monitor and
 * the receive buffer. The code has to be chosen before the bytes arrive, because it decides which
 * decode gets the frame.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "console/replydispatcher.h"
#include "platform/appinfo.h"
#include "protocol/hextext.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

// Requests leave through SendCommand; replies come back through the dispatcher.
class RepliesTest : public QObject {
    Q_OBJECT

    static QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
    // A reply as a module sends it: the bytes and their CRC.

    struct Open {
        // The fixture has to outlive w, which points at the window that open() returns; both live
        // in one struct, so they end together.
        ConsoleFixture f;
        frmMain* w;
        Open() {
            w = &f.open();
            f.openPort();
            // Forgets whatever opening the port wrote, so that written() holds just what the test
            // itself sends.
            f.serial.clearWritten();
        }
    };

private slots:
    // The text gives six bytes and the frame on the wire has eight: the CRC, E4 0C here, is
    // appended low byte first.
    void send_command_writes_the_frame_with_its_crc_and_logs_it() {
        Open o;
        o.w->SendCommand("01 03 00 1E 00 01");
        QCOMPARE(o.f.serial.written(), QList<QByteArray>{hex("0103001e0001e40c")});
        // The first monitor line was there before the send and is skipped. The empty last entry is
        // what follows the closing line break.
        QCOMPARE(o.f.monitorLines().mid(1), QStringList({"发送: ", "01 03 00 1E 00 01 E4 0C", ""}));
    }

    // Only the first six bytes of the frame are compared here; the CRC, 45 C3, is checked through
    // the log line.
    void send_command_reads_lower_case_digits_and_logs_upper_case() {
        Open o;
        o.w->SendCommand("01 03 00 2c 00 01");
        QCOMPARE(o.f.serial.written().value(0).left(6), hex("0103002c0001"));
        QVERIFY(o.f.monitorLines().contains("01 03 00 2C 00 01 45 C3"));
    }

    // Uses the fixture directly, since Open would open the port. The refusal has to show as
    // exactly one message box, with neither a written frame nor a monitor line.
    void send_command_with_the_port_closed_tells_and_sends_nothing() {
        ConsoleFixture f;
        frmMain& w = f.open();
        const QString before = w.monitor().text();
        w.SendCommand("01 03 00 1E 00 01");
        QVERIFY(f.serial.written().isEmpty());
        QCOMPARE(w.monitor().text(), before);
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.shown[0].text, QStringLiteral("串口未打开!"));
        QCOMPARE(f.messages.shown[0].title, ApplicationTitle());
        QCOMPARE(f.messages.shown[0].icon, MessageIcon::Information);
    }

    // Qt Test calls the function ending in _data first and then runs the test once per row. The
    // two spaces in "01  03" leave an empty piece between them, and "100" is hexadecimal for 256,
    // one more than a byte holds.
    void send_command_refuses_text_that_does_not_convert_whole_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces only") << "   ";
        QTest::newRow("empty piece") << "01  03";
        QTest::newRow("not hex") << "01 0G";
        QTest::newRow("above 255") << "01 100";
    }
    // The text is converted as a whole or not at all: "01 0G" must not send its good first byte.
    // The unchanged monitor shows that the check comes before the logging.
    void send_command_refuses_text_that_does_not_convert_whole() {
        QFETCH(QString, text);
        Open o;
        const QString before = o.w->monitor().text();
        o.w->SendCommand(text);
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.w->monitor().text(), before);
        QCOMPARE(o.f.messages.texts(), QStringList{"指令格式错误，未发送"});
    }

    // RegisterDecode answers false for a code that is taken, and also for LogOnly and LinkLent,
    // which accept no decode. The reply afterwards shows that the refusal left the first decode in
    // place.
    void a_code_that_already_has_a_decode_is_refused_and_keeps_its_first() {
        Open o;
        bool secondRan = false;
        QVERIFY(!o.w->dispatcher().RegisterDecode(Reply::StationAddress,
                                                  [&](const QByteArray&) { secondRan = true; }));
        QVERIFY(!o.w->dispatcher().RegisterDecode(Reply::LogOnly, [](const QByteArray&) {}));
        QVERIFY(!o.w->dispatcher().RegisterDecode(Reply::LinkLent, [](const QByteArray&) {}));
        o.f.click("Command20");  // station-address read
        o.f.reply(Framed("0103020005"));
        QVERIFY(!secondRan);
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
    }

    // The frame is the five bytes 01 03 02 00 05 and their CRC; the data bytes 00 05 appear in the
    // box as 5.
    void a_valid_reply_is_decoded_and_logged() {
        Open o;
        o.f.click("Command20");  // station-address read, code 13
        o.f.reply(Framed("0103020005"));
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
        const QStringList lines = o.f.monitorLines();
        // Only the tail is compared, because the request has logged lines of its own before the
        // reply.
        QCOMPARE(lines.mid(lines.size() - 3),
                 QStringList({"接收: ", BytesToHexText(Framed("0103020005")), ""}));
        // The reply timer fires once per burst and must be stopped after it; bytes that come later
        // start it again.
        QVERIFY(!o.w->Timer1().isActive());
    }

    // Pins the delay to the millisecond: 200 ms until the burst counts as ended, then 300 ms of
    // reply timer. At 499 ms the box still holds its single space, at 500 ms the 5.
    void a_reply_is_handled_only_after_the_reply_timer() {
        Open o;
        o.f.click("Command20");
        o.f.serial.arrive(Framed("0103020005"));
        // Polls at +50 (bytes found) and +200 (more than 100 ms of silence).
        o.f.clock.advance(200);
        QVERIFY(o.w->Timer1().isActive());
        o.f.clock.advance(299);
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        o.f.clock.advance(1);
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
    }

    void a_reply_on_a_network_port_waits_its_extra_latency_and_a_local_port_does_not() {
        ConsoleFixture f({2});
        f.serial.addNetworkPort(1, 200);
        frmMain& w = f.open();
        // True only when the 5 appears in exactly the last millisecond of waitMs, so a reply that
        // is too early fails just like one that is too late. The second call relies on the click
        // blanking the box, since a 5 left from the first would count as early.
        const auto replyShownAfter = [&](int waitMs) {
            f.click("Command20");
            f.serial.arrive(Framed("0103020005"));
            f.clock.advance(200);  // the burst has ended: the reply timer runs
            f.clock.advance(waitMs - 1);
            const bool early = f.box("fhGPRSaddr")->text() == QStringLiteral("5");
            f.clock.advance(1);
            return !early && f.box("fhGPRSaddr")->text() == QStringLiteral("5");
        };
        f.openPort();  // COM1, the network port
        QCOMPARE(w.oComm().PortNumber(), 1);
        // The timer's 300 ms plus the 200 ms latency given to addNetworkPort: nothing at 499 ms,
        // the value at 500 ms.
        QVERIFY(replyShownAfter(300 + 200));
        f.click("cmdClosePort");
        f.list("ComboPort")->setCurrentIndex(1);  // COM2
        f.click("cmdOpenPort");
        QCOMPARE(w.oComm().PortNumber(), 2);
        // Back to 300 ms on the local port, so the latency must be taken anew from the port that
        // is open and not kept from the last one.
        QVERIFY(replyShownAfter(300));
    }

    void wrong_crc_and_stray_bytes_are_dropped_with_one_line_data() {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("wrong crc") << hex("0103020005FFFF");
        QTest::newRow("swapped crc") << [] {
            // The body has five bytes, so positions 5 and 6 are the CRC. Swapping them gives a
            // frame whose CRC is right but in the wrong byte order.
            QByteArray b = WithCrc(QByteArray::fromHex("0103020005"));
            std::swap(b[5], b[6]);
            return b;
        }();
        QTest::newRow("one stray byte") << hex("01");
        QTest::newRow("two bytes") << hex("0103");
        // A good reply behind one stray byte is dropped with it: the buffer is tested as one
        // frame, with no search for a start further in.
        QTest::newRow("stray byte before a reply")
            << hex("00") + WithCrc(QByteArray::fromHex("0103020005"));
    }
    void wrong_crc_and_stray_bytes_are_dropped_with_one_line() {
        QFETCH(QByteArray, junk);
        Open o;
        o.f.click("Command20");
        const QString before = o.w->monitor().text();
        o.f.reply(junk);
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        QCOMPARE(o.w->monitor().text(),
                 before + "校验错误，已丢弃: " + BytesToHexText(junk) + "\r\n");
        QCOMPARE(o.w->oComm().DataLen(), 0);  // gone, not left for later

        // No new click comes before this reply, so a dropped frame must leave the pending code as
        // it was.
        o.f.reply(Framed("0103020007"));
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("7"));
    }

    void a_reply_in_two_bursts_is_one_frame_only_when_the_second_comes_before_the_timer_data() {
        QTest::addColumn<int>("splitAt");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("decoded");
        // The first burst ends 100 ms after its bytes; the reply timer fires
        // 300 ms later, so a second part within about 400 ms still counts.
        QTest::newRow("in the data, in time") << 3 << 250 << true;
        // Position 6 cuts the seven-byte frame between its two CRC bytes, so the first part lacks
        // just one byte.
        QTest::newRow("in the CRC, in time") << 6 << 250 << true;
        QTest::newRow("in the data, after the timer") << 3 << 700 << false;
        QTest::newRow("in the CRC, after the timer") << 6 << 700 << false;
    }
    void a_reply_in_two_bursts_is_one_frame_only_when_the_second_comes_before_the_timer() {
        QFETCH(int, splitAt);
        QFETCH(int, gapMs);
        QFETCH(bool, decoded);
        Open o;
        o.f.click("Command20");
        const QByteArray frame = Framed("0103020005");
        const QString before = o.w->monitor().text();
        // Both parts are scheduled from the same tick, so gapMs is the distance between their
        // arrivals whatever the clock shows.
        const quint32 t0 = o.f.clock.tickCount();
        o.f.serial.arriveAt(t0, frame.left(splitAt));
        o.f.serial.arriveAt(t0 + gapMs, frame.mid(splitAt));
        // Long enough for the late rows too: a part arriving at 700 ms is handled about 500 ms
        // later, near 1200 ms.
        o.f.clock.advance(1500);
        if (decoded) {
            QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
            QVERIFY(o.f.monitorLines().contains(BytesToHexText(frame)));
        } else {
            // Each part fails the CRC test on its own.
            QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
            QCOMPARE(o.w->monitor().text(),
                     before + "校验错误，已丢弃: " + BytesToHexText(frame.left(splitAt)) + "\r\n" +
                         "校验错误，已丢弃: " + BytesToHexText(frame.mid(splitAt)) + "\r\n");
        }
    }

    // The second reply comes without a second request, so decoding a frame must not clear the
    // pending code.
    void a_module_that_answers_twice_is_decoded_twice() {
        Open o;
        o.f.click("Command20");
        o.f.reply(Framed("0103020005"));
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
        o.f.reply(Framed("0103020009"));
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("9"));
        QCOMPARE(o.f.monitorLines().count(QStringLiteral("接收: ")), 2);
    }

    void codes_without_a_decode_only_log_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("write, code 0") << 0;
        QTest::newRow("code no panel has") << 26;
        QTest::newRow("unknown code") << 12345;
    }
    void codes_without_a_decode_only_log() {
        QFETCH(int, code);
        Open o;
        o.f.box("fhGPRSaddr")->setText("x");
        // Sets the code directly, as no button asks for these. The box must keep its "x" although
        // the same frame would put 5 there under code 13.
        o.w->SetPendingReply(code);
        o.f.reply(Framed("0103020005"));
        QCOMPARE(o.f.box("fhGPRSaddr")->text(), QStringLiteral("x"));
        QVERIFY(o.f.monitorLines().contains(QStringLiteral("接收: ")));
    }

    void any_frame_with_a_correct_crc_is_decoded_safely_for_every_code() {
        Open o;
        // The fixed seed gives the same bytes on every run, so a failing code and length can be
        // repeated.
        QRandomGenerator random(4242);
        for (const int code : {4, 8, 10, 13, 18, 34, 35}) {
            // Bodies of 1 to 9 bytes make frames of 3 to 11 with the CRC. Many are too short for
            // the value a decode wants or carry a byte count that does not fit, so a decode cannot
            // rely on a right CRC for the shape of its data.
            for (int length = 1; length <= 9; ++length) {
                QByteArray body;
                for (int i = 0; i < length; ++i) body.append(char(random.bounded(256)));
                o.w->SetPendingReply(code);
                o.f.reply(WithCrc(body));
                QVERIFY2(o.f.monitorLines().contains(BytesToHexText(WithCrc(body))),
                         qPrintable(QStringLiteral("code %1, %2 bytes").arg(code).arg(length)));
            }
        }
    }

    // With the link lent, the dispatcher neither reads nor logs: all 7 bytes (5 and the CRC) stay
    // in the buffer. The code also stays LinkLent, so that later bytes are left alone as well.
    void a_lent_link_leaves_the_bytes_for_their_owner() {
        Open o;
        o.w->SetPendingReply(Reply::LinkLent);
        const QString before = o.w->monitor().text();
        o.f.reply(Framed("0103020005"));
        QCOMPARE(o.w->monitor().text(), before);
        QCOMPARE(o.w->oComm().DataLen(), 7);
        QVERIFY(!o.w->Timer1().isActive());
        QCOMPARE(o.w->PendingReply(), Reply::LinkLent);
    }
};

// Widgets need the QApplication that this macro makes. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(RepliesTest)
#include "tst_replies.moc"
