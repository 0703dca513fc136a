/*
 * Drives the console window over a scripted serial port and a virtual clock, and checks what the
 * monitor log and the value boxes show when a request fails, goes unanswered or gets a frame that
 * does not answer it. Each test builds its own ConsoleFixture, has a request sent, feeds bytes in
 * and moves the clock by hand, so tests share no state and wait for no real time. A target box
 * holding one space was cleared by the request and had nothing decoded into it. Log lines are
 * compared as text, trailing space included, so a changed wording in the window fails here.
 */
#include <QtTest>

#include "console/replycodes.h"
#include "console/replydispatcher.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

// What the console does when a reply is not the answer it asked for, and
// when a request goes wrong.
class FaultsTest : public QObject {
    Q_OBJECT

    static QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

    // The monitor's last lines, the empty one after the final CR LF left off.
    static QStringList lastLines(const ConsoleFixture& f, int count) {
        QStringList lines = f.monitorLines();
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        // With fewer lines than asked for, the start stays at 0 and the whole log is returned.
        return lines.mid(qMax<qsizetype>(0, lines.size() - count));
    }

    // The ways a request can end: a frame received (an exception reply is
    // one, its name on the line after the frame), a burst dropped, no reply.
    static int notices(const ConsoleFixture& f) {
        // The heading 接收: is matched whole because its frame stands on the next line; the other
        // notices carry their details on the same line and are matched by their start. The line
        // naming an exception is left out, or an exception reply would count twice.
        int count = 0;
        for (const QString& line : f.monitorLines())
            if (line == "接收: " || line.startsWith("校验错误") || line.startsWith("无应答") ||
                line.startsWith("无有效应答"))
                ++count;
        return count;
    }
    static inline const QString NoReply =
        QStringLiteral("无应答 (请检查串口、波特率、校验、站地址)");

private slots:
    // Qt Test calls the slot with the _data suffix first, then runs the test of the same name once
    // for each row. In the first row, 241 is the byte F1 alone, and -1614.3 is C0F1 taken as a
    // signed 16-bit number, -16143, divided by ten.
    void an_exception_reply_fills_no_control_and_names_its_exception_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        // Decoded by position, 01 83 02 C0 F1 showed 241 and -1614.3.
        QTest::newRow("station address, 02")
            << QByteArray("Command20") << QByteArray("fhGPRSaddr") << hex("018302C0F1")
            << "异常应答: 功能码 03, 异常码 02 (非法数据地址)";
        // Function 83 is the request's 03 with the 80 bit set, and the byte after it is the
        // exception code, here 01.
        QTest::newRow("CH1, 01") << QByteArray("Command41") << QByteArray("PT_T1")
                                 << hex("01830180F0")
                                 << "异常应答: 功能码 03, 异常码 01 (非法功能)";
        QTest::newRow("CH1, 04") << QByteArray("Command41") << QByteArray("PT_T1")
                                 << hex("01830440F3")
                                 << "异常应答: 功能码 03, 异常码 04 (从站设备故障)";
        // A code without a name of its own still gets its line: the number is shown and 未知异常
        // stands in for the name.
        QTest::newRow("CH1, unknown code")
            << QByteArray("Command41") << QByteArray("PT_T1") << hex("01830700F2")
            << "异常应答: 功能码 03, 异常码 07 (未知异常)";
    }
    void an_exception_reply_fills_no_control_and_names_its_exception() {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        ConsoleFixture f;
        f.openReady("1");
        f.click(button.constData());
        f.reply(reply);
        // The space is what the click left in the box, so it also proves that the reply wrote
        // nothing there.
        QCOMPARE(f.box(target.constData())->text(), QStringLiteral(" "));
        QCOMPARE(lastLines(f, 3), (QStringList{"接收: ", BytesToHexText(reply), line}));
    }

    // The reset is a write, so its exception comes back as 86, which is 06 with the 80 bit set.
    // The refusal belongs in the monitor only, and no message box may open for it.
    void an_exception_to_the_communication_reset_shows_no_message() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command12");
        f.reply(hex("018602C3A1"));
        QVERIFY(f.messages.shown.isEmpty());
        QCOMPARE(lastLines(f, 1), QStringList{"异常应答: 功能码 06, 异常码 02 (非法数据地址)"});
    }

    // Framed appends a matching CRC, so these frames pass the checksum and can be turned down only
    // for their function or length.
    void a_reply_that_does_not_answer_the_request_is_logged_and_not_decoded_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("why");
        // One register makes a byte count of 02; this reply announces 04 and carries two
        // registers.
        QTest::newRow("a read of one answered with two registers")
            << QByteArray("Command20") << QByteArray("fhGPRSaddr") << Framed("01030400050006")
            << "应答长度不符";
        // The request is function 03 and the frame is function 06, so it must be refused before
        // its bytes are read as a value.
        QTest::newRow("a read answered by a write's echo")
            << QByteArray("Command20") << QByteArray("fhGPRSaddr") << Framed("0106001E0005")
            << "功能码不符";
        QTest::newRow("read-all answered with two registers")
            << QByteArray("Command45") << QByteArray("PT_T3") << Framed("01030400EB010E")
            << "应答长度不符";
    }
    void a_reply_that_does_not_answer_the_request_is_logged_and_not_decoded() {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, reply);
        QFETCH(QString, why);
        ConsoleFixture f;
        f.openReady("1");
        f.click(button.constData());
        f.reply(reply);
        QCOMPARE(f.box(target.constData())->text(), QStringLiteral(" "));
        // The frame is still logged in full under its heading, with the reason on the line after
        // it.
        QCOMPARE(lastLines(f, 3), (QStringList{"接收: ", BytesToHexText(reply), why}));
    }

    // The box starts at 9 and the click clears it before the write is tried, so a failed write
    // must leave the space and not bring the old 9 back.
    void a_failed_write_is_logged_as_failed_and_its_read_target_stays_cleared() {
        ConsoleFixture f;
        f.openReady("1");
        f.box("fhGPRSaddr")->setText("9");
        f.serial.failOn("write");
        f.click("Command20");
        QCOMPARE(lastLines(f, 2), (QStringList{"发送失败: ", "01 03 00 1E 00 01 E4 0C"}));
        QVERIFY(!f.monitorLines().contains(QStringLiteral("发送: ")));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        // A reply that turns up anyway answers nothing that went out.
        f.reply(Framed("0103020005"));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));

        // The failure must leave nothing behind: the same click and the same reply now fill the
        // box with 5.
        f.serial.clearFailures();
        f.click("Command20");
        f.reply(Framed("0103020005"));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
    }

    void bytes_from_before_an_open_are_not_taken_as_a_reply_data() {
        QTest::addColumn<bool>("collected");
        QTest::newRow("collected before the close") << true;
        QTest::newRow("still in the driver") << false;
    }
    // A reply of 9 belongs to the session before the close. Whether the console had already
    // collected it or the driver still held it, opening the port again has to discard it.
    void bytes_from_before_an_open_are_not_taken_as_a_reply() {
        QFETCH(bool, collected);
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");  // station-address read, answered too late
        if (collected) {
            f.serial.arrive(Framed("0103020009"));
            // Long enough for the bytes to be collected, too short for them to be logged as a
            // reply, as the last check shows.
            f.clock.advance(60);
            f.click("cmdClosePort");
        } else {
            f.click("cmdClosePort");
            f.serial.arrive(Framed("0103020009"));
        }
        f.click("cmdOpenPort");
        f.clock.advance(1000);
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        QVERIFY(!f.monitorLines().contains(QStringLiteral("接收: ")));
    }

    // Both reads expect one register, so function and length cannot tell the two replies apart.
    // Only dropping the collected bytes when the second request goes out keeps the station address
    // 5 out of random_ID.
    void a_late_reply_to_the_last_request_is_not_the_answer_to_the_next() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");  // station-address read
        f.serial.arrive(Framed("0103020005"));
        f.clock.advance(120);  // collected, its reply timer still running
        f.click("Command29");  // hardware-ID read, also one register
        f.clock.advance(1000);
        QCOMPARE(f.box("random_ID")->text(), QStringLiteral(" "));
    }

    // 15 characters of 11 bits are 165 bits, which take 17.2 ms at 9600 baud and count as 18. With
    // 100 and 450 added the wait is 568 ms, so the notice is absent at 567 and present one
    // millisecond later.
    void a_request_without_a_reply_is_said_to_have_none_once() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");  // at 9600: (8 + 7) × 11 bits = 18 ms, + 100 + 450
        f.clock.advance(567);
        QVERIFY(!f.monitorLines().contains(NoReply));
        f.clock.advance(1);
        QCOMPARE(lastLines(f, 1), QStringList{NoReply});
        // Far beyond another full wait, to show that the notice does not repeat.
        f.clock.advance(5000);
        QCOMPARE(f.monitorLines().count(NoReply), 1);
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
    }

    void a_write_without_a_reply_is_said_to_have_none_too() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command38");  // restart, PendingReply 0
        f.clock.advance(2000);
        QCOMPARE(lastLines(f, 1), QStringList{NoReply});
    }

    // The first wait would end at 568 ms. The second request goes out at 400, so its own wait ends
    // at 968: nothing is logged at 800, and one notice stands after the last 168 ms.
    void a_new_request_cancels_the_previous_wait() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");
        f.clock.advance(400);
        f.click("Command29");
        f.clock.advance(400);  // past the first request's wait
        QVERIFY(!f.monitorLines().contains(NoReply));
        f.clock.advance(168);
        QCOMPARE(f.monitorLines().count(NoReply), 1);
    }

    void each_request_ends_with_at_most_one_notice_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("atMs");
        QTest::addColumn<QString>("notice");
        QTest::newRow("answered") << Framed("0103020005") << 10 << "接收: ";
        // At 500 ms the frame is inside the 568 ms wait but close to its end, so handling it
        // overlaps the moment when the no-reply notice would fall due.
        QTest::newRow("answered as the wait runs out") << Framed("0103020005") << 500 << "接收: ";
        QTest::newRow("wrong CRC")
            << hex("0103020005FFFF") << 10 << "校验错误，已丢弃: 01 03 02 00 05 FF FF";
        QTest::newRow("exception")
            << hex("018302C0F1") << 10 << "异常应答: 功能码 03, 异常码 02 (非法数据地址)";
        QTest::newRow("nothing") << QByteArray() << 0 << NoReply;
    }
    void each_request_ends_with_at_most_one_notice() {
        QFETCH(QByteArray, reply);
        QFETCH(int, atMs);
        QFETCH(QString, notice);
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");
        // The empty row schedules nothing, and its time of 0 is not used.
        if (!reply.isEmpty()) f.serial.arriveAt(f.clock.tickCount() + atMs, reply);
        f.clock.advance(3000);
        QCOMPARE(notices(f), 1);
        // The list is searched for a whole line, so the wrong-CRC row also pins the bytes printed
        // after the heading.
        QVERIFY(f.monitorLines().contains(notice));
    }

    // 100 bytes of 55 fail the CRC check. The log line keeps the first 64 and gives the full count
    // of 100, so a long burst cannot flood the monitor.
    void a_long_dropped_burst_shows_its_first_64_bytes_and_its_length() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");
        f.reply(QByteArray(100, '\x55'));
        QStringList first64;
        for (int i = 0; i < 64; ++i) first64 << "55";
        QCOMPARE(lastLines(f, 1),
                 QStringList{"校验错误，已丢弃: " + first64.join(' ') + " …(共 100 字节)"});
    }

    // With LinkLent set, the replies belong to the scan: neither the broken frame nor the silence
    // after it may be reported by the window.
    void while_the_scan_owns_the_link_no_notice_is_given() {
        ConsoleFixture f;
        frmMain& w = f.openReady("1");
        // The code is set before the command goes out, because it decides how the window treats
        // that request's reply and its wait.
        w.SetPendingReply(Reply::LinkLent);
        w.SendCommand("01 03 00 1E 00 01");
        f.serial.arrive(hex("0103020005FFFF"));
        f.clock.advance(3000);
        QCOMPARE(notices(f), 0);

        // A request's wait that the scan takes over ends without a notice.
        w.SetPendingReply(Reply::StationAddress);
        w.SendCommand("01 03 00 1E 00 01");
        // Set straight after the send, well inside the 568 ms wait; the 3000 ms that follow would
        // show the notice if the wait were still running.
        w.SetPendingReply(Reply::LinkLent);
        f.clock.advance(3000);
        QCOMPARE(notices(f), 0);
    }

    // Some adapters return what is sent, so the request's own bytes come in ahead of the module's
    // answer. They must be logged as 回显 and must not pass for the reply.
    void an_adapter_echo_is_logged_once_and_the_rest_is_the_reply_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("moduleReply");  // empty: the module stays silent
        QTest::addColumn<QStringList>("lines");
        const QByteArray read = hex("0103001E0001E40C");
        const QByteArray write =
            hex("0106001E0005"
                "29CF");  // station address 5
        QTest::newRow("read, echo and reply")
            << QByteArray("Command20") << Framed("0103020005")
            << QStringList{"发送: ", BytesToHexText(read),  "回显: ", BytesToHexText(read),
                           "接收: ", "01 03 02 00 05 78 47"};
        QTest::newRow("read, echo alone")
            << QByteArray("Command20") << QByteArray()
            << QStringList{"发送: ", BytesToHexText(read), "回显: ", BytesToHexText(read), NoReply};
        // A module answers a single write by repeating it, so the same 8 bytes arrive twice, 16 in
        // one burst: the first copy is the adapter's and the second is the reply.
        QTest::newRow("single write, adapter echo and module echo")
            << QByteArray("Command21") << write
            << QStringList{"发送: ", BytesToHexText(write), "回显: ", BytesToHexText(write),
                           "接收: ", BytesToHexText(write)};
    }
    void an_adapter_echo_is_logged_once_and_the_rest_is_the_reply() {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, moduleReply);
        QFETCH(QStringList, lines);
        ConsoleFixture f;
        f.openReady("1");
        // Command21 sends this 5 as the new address. Command20 clears it, so a 5 seen at the end
        // of a read came from the reply.
        f.box("fhGPRSaddr")->setText("5");
        // The echo and the module's bytes arrive as one piece from inside the write, so the
        // console has to split them itself.
        f.serial.onWrite = [&](const QByteArray& frame) { f.serial.arrive(frame + moduleReply); };
        f.click(button.constData());
        f.clock.advance(3000);
        QCOMPARE(lastLines(f, int(lines.size())), lines);
        if (button == "Command20")
            QCOMPARE(f.box("fhGPRSaddr")->text(), moduleReply.isEmpty() ? " " : "5");
    }

    // Without an adapter echo the one copy is the module's answer. Taking it for an echo would log
    // 回显 and then report a missing reply for a write that succeeded.
    void a_single_write_answered_by_its_echo_alone_is_answered() {
        ConsoleFixture f;
        f.openReady("1");
        f.box("fhGPRSaddr")->setText("5");
        f.click("Command21");
        f.reply(hex("0106001E000529CF"));
        QCOMPARE(lastLines(f, 2), (QStringList{"接收: ", "01 06 00 1E 00 05 29 CF"}));
        QVERIFY(!f.monitorLines().contains(QStringLiteral("回显: ")));
        f.clock.advance(3000);
        QVERIFY(!f.monitorLines().contains(NoReply));
    }

    void a_wait_among_bytes_that_never_pause_ends_with_one_line_noise_verdict_data() {
        QTest::addColumn<int>("everyMs");  // a chunk of noise this often, from the request on
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("forMs");
        QTest::addColumn<QString>("notice");  // a regular expression over the notice line
        // Without a pause the end of a burst never comes.
        QTest::newRow("0xFF without pause")
            << 10 << 10 << 8000 << "^无有效应答 \\(线路噪声 \\d+ 字节\\)$";
        // Bursts 200 ms apart end each time, but each restarts the reply timer.
        QTest::newRow("bursts closer than the reply timer")
            << 200 << 20 << 8000 << "^无有效应答 \\(线路噪声 \\d+ 字节\\)$";
        // Noise that stops in time is a burst like any other: dropped by its CRC.
        QTest::newRow("noise that stops after the wait")
            << 10 << 10 << 700 << "^校验错误，已丢弃: FF FF FF";
    }
    // Noise starts with the request and must still lead to one notice and one RequestEnded,
    // however the bytes are spaced.
    void a_wait_among_bytes_that_never_pause_ends_with_one_line_noise_verdict() {
        QFETCH(int, everyMs);
        QFETCH(int, chunk);
        QFETCH(int, forMs);
        QFETCH(QString, notice);
        ConsoleFixture f;
        f.openReady("1");
        int ended = 0;
        QObject::connect(&f.window->dispatcher(), &ReplyDispatcher::RequestEnded, [&] { ++ended; });
        f.click("Command20");
        const quint32 start = f.clock.tickCount();
        // 8000 ms in steps of 10 gives 800 chunks, in steps of 200 gives 40. The 700 ms row sends
        // its last chunk at 690, after the reply's wait of 568 but before the noise wait is over.
        for (int t = 0; t < forMs; t += everyMs)
            f.serial.arriveAt(start + static_cast<quint32>(t), QByteArray(chunk, '\xFF'));
        // The verdict comes within the reply's wait and the noise wait.
        f.clock.advance(568 + ReplyDispatcher::NoiseWaitMs + 1);
        QCOMPARE(notices(f), 1);
        QCOMPARE(ended, 1);
        const QStringList last = lastLines(f, 1);
        QVERIFY2(QRegularExpression(notice).match(last.value(0)).hasMatch(),
                 qPrintable(last.join('|')));
        if (notice.startsWith("^无有效应答")) {
            // Counted while they came: every byte of the wait, none made up.
            const qint64 counted =
                QRegularExpression("(\\d+)").match(last.first()).captured(1).toLongLong();
            // The bounds are the bytes due in that time. For 10 bytes each 10 ms they are 568 and
            // 1528; for 20 bytes each 200 ms, integer division makes them 56 and 171. The extra
            // chunk covers the one sent at the very start.
            QVERIFY2(counted >= 568 * chunk / everyMs &&
                         counted <= (568 + 900 + 50) * chunk / everyMs + chunk,
                     qPrintable(last.first()));
        }
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        // The request has had its one verdict; noise that ends later is stray bytes.
        f.clock.advance(forMs);
        // The pattern matches both 无应答 and 无有效应答, so a plain no-reply notice added after the
        // verdict would be counted too.
        QCOMPARE(f.monitorLines().filter(QRegularExpression("^无(有效)?应答")).size(),
                 notice.startsWith("^无有效应答") ? 1 : 0);
    }

    // The noise runs on to 1990 ms, past the verdict. After 500 quiet milliseconds none of it may
    // be left in front of the next reply, or that reply's CRC would fail.
    void after_a_noise_verdict_the_next_request_gets_its_reply() {
        ConsoleFixture f;
        f.openReady("1");
        f.click("Command20");
        const quint32 start = f.clock.tickCount();
        for (int t = 0; t < 2000; t += 10) f.serial.arriveAt(start + t, QByteArray(10, '\xFF'));
        f.clock.advance(2000);
        f.clock.advance(500);  // the noise is over
        f.click("Command20");
        f.reply(Framed("0103020005"));
        QCOMPARE(lastLines(f, 2), (QStringList{"接收: ", "01 03 02 00 05 78 47"}));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
    }

    // The window is opened with station 0 and the reply comes from 01, yet its data 00 FE is shown
    // as 254.
    void the_station_byte_of_a_reply_is_not_compared() {
        ConsoleFixture f;
        f.openReady("0");
        f.click("Command20");
        f.reply(Framed("01030200FE"));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral("254"));
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
