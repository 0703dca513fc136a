/*
 * Drives the module settings panel through its real widgets and checks both directions: the bytes
 * a button sends, and what a module reply does to the controls and the monitor. The usual path is
 * to open a ready console, set up the controls, click, compare the sent request, then feed a reply
 * and look at the target control. A read click also leaves a pending code in the window, so a
 * reply has to follow its click. Further cases cover refused input, where nothing may be sent, and
 * the messages shown.
 */
#include <QtTest>

#include "console/modulesettingspanel.h"
#include "platform/appinfo.h"
#include "protocol/hextext.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

// A slot whose name ends in _data fills a table for the slot it is named after, which then runs
// once per row. Each run builds its own fixture, so no selection, pending code or message carries
// over between rows.
class ModuleSettingsTest : public QObject {
    Q_OBJECT

    struct Open {
        // f owns the console under test; w is only borrowed from it, so w must not be used after
        // the Open is gone.
        ConsoleFixture f;
        frmMain* w;
        explicit Open(const QString& station = "1") { w = &f.openReady(station); }
        QByteArray sent() const { return f.sentRequest(); }
    };

private slots:
    // Crosses the button table with the station table. A row's request is the station byte
    // followed by the button's tail, without a checksum: Command20 at 254 gives fe 03 00 1e 00 01,
    // a Modbus read (03) of one register at 001e.
    void every_button_sends_its_request_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QByteArray>("request");
        const struct {
            const char* button;
            const char* tail;
        } buttons[] = {
            {"Command29", "0300210001"}, {"Command20", "03001e0001"}, {"Command7", "03001f0001"},
            {"Command65", "0300220001"}, {"Command55", "0300230001"}, {"Command37", "0300200001"},
            {"Command38", "0600255aa5"}, {"Command12", "060109a55a"},
        };
        // 0 and 255 are the ends of the accepted range. "-0" carries a sign but still counts as
        // zero, so it must give station byte 00 and not a refusal.
        const struct {
            const char* box;
            const char* byte;
        } stations[] = {{"0", "00"}, {"1", "01"}, {"254", "fe"}, {"255", "ff"}, {"-0", "00"}};
        // Both parts are still hex text when joined, so they are decoded in one go: "fe" +
        // "0300210001" becomes six bytes.
        for (const auto& b : buttons)
            for (const auto& s : stations)
                QTest::addRow("%s at %s", b.button, s.box)
                    << b.button << s.box << QByteArray::fromHex(QByteArray(s.byte) + b.tail);
    }
    void every_button_sends_its_request() {
        QFETCH(QString, button);
        QFETCH(QString, station);
        QFETCH(QByteArray, request);
        Open o(station);
        o.f.click(button.toLatin1().constData());
        QCOMPARE(o.f.messages.shown.size(), 0);
        QCOMPARE(o.sent(), request);
    }

    // The code is what PendingReply() holds after the click. Two buttons that shared a code could
    // not be told apart when the reply comes, so the codes differ from row to row.
    void reads_set_their_code_and_clear_their_target_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::newRow("ID") << "Command29"
                            << "random_ID" << 8;
        QTest::newRow("address") << "Command20"
                                 << "fhGPRSaddr" << 13;
        QTest::newRow("device temperature") << "Command37"
                                            << "device_Temp" << 18;
        QTest::newRow("baud") << "Command7"
                              << "bt" << 10;
        QTest::newRow("stop bits") << "Command65"
                                   << "usart_stop" << 34;
        QTest::newRow("parity") << "Command55"
                                << "usart_PS" << 35;
    }
    // The target is either a line edit or a combo box, so exactly one of the two casts succeeds
    // and the other pointer stays null.
    void reads_set_their_code_and_clear_their_target() {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(int, code);
        Open o;
        QWidget* control = o.f.child<QWidget>(target.toLatin1().constData());
        auto* box = qobject_cast<QLineEdit*>(control);
        auto* list = qobject_cast<QComboBox*>(control);
        // Puts something in the control first, since a list starts with no selection and would
        // pass the check below even if the click cleared nothing.
        if (box)
            box->setText("old");
        else
            list->setCurrentIndex(1);
        o.f.click(button.toLatin1().constData());
        // No reply has been fed yet, so both the code and the cleared control come from the click
        // alone. A cleared box holds one space, not an empty text.
        QCOMPARE(o.w->PendingReply(), code);
        if (box)
            QCOMPARE(box->text(), QStringLiteral(" "));
        else
            QCOMPARE(list->currentIndex(), -1);
    }

    void replies_land_in_their_controls_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        // The value is the two bytes after the byte count, high byte first: 03 e8 is 1000.
        QTest::newRow("ID 1000") << "Command29" << Framed("01030203e8") << "random_ID"
                                 << "1000";
        QTest::newRow("ID 65535") << "Command29" << Framed("010302ffff") << "random_ID"
                                  << "65535";
        QTest::newRow("address 17") << "Command20" << Framed("0103020011") << "fhGPRSaddr"
                                    << "17";
        // The data is 01 11, which would be 273 as a full register; only the low byte 11 is shown,
        // giving 17.
        QTest::newRow("address ignores byte 3")
            << "Command20" << Framed("0103020111") << "fhGPRSaddr"
            << "17";
        // The register is signed and counts tenths of a degree: ff38 is -200, shown as -20.0.
        QTest::newRow("device -20.0") << "Command37" << Framed("010302ff38") << "device_Temp"
                                      << "-20.0";
        // f800 would be -204.8 by the same scaling, but it is shown as the error text instead of a
        // temperature.
        QTest::newRow("device sensor error") << "Command37" << Framed("010302f800") << "device_Temp"
                                             << "错误";
        QTest::newRow("device 23.5") << "Command37" << Framed("01030200eb") << "device_Temp"
                                     << "23.5";
        QTest::newRow("baud 115200") << "Command7" << Framed("010302000b") << "bt"
                                     << "115200";
        // Codes 9 and 8 are the list positions of 56000 and 43000, which the list does not keep,
        // so the control ends on 9600.
        QTest::newRow("baud 9 shows 9600") << "Command7" << Framed("0103020009") << "bt"
                                           << "9600";
        QTest::newRow("baud 8 shows 9600") << "Command7" << Framed("0103020008") << "bt"
                                           << "9600";
        // 115200 is code 11, so 12 has no entry: the selection stays empty and currentText() is an
        // empty string.
        QTest::newRow("baud 12 selects none") << "Command7" << Framed("010302000c") << "bt"
                                              << "";
        QTest::newRow("stop bits 2.0") << "Command65" << Framed("0103020002") << "usart_stop"
                                       << "2.0";
        QTest::newRow("parity EVEN") << "Command55" << Framed("0103020002") << "usart_PS"
                                     << "EVEN";
        QTest::newRow("parity 3 selects none") << "Command55" << Framed("0103020003") << "usart_PS"
                                               << "";
        // Four bytes with the CRC: byte 4 lies beyond the frame.
        QTest::newRow("too short for ID") << "Command29" << Framed("0103") << "random_ID"
                                          << " ";
        // The box keeps the single space the click wrote, so a short reply neither leaves an old
        // address standing nor shows a made-up one.
        QTest::newRow("too short for address") << "Command20" << Framed("0103") << "fhGPRSaddr"
                                               << " ";
    }
    void replies_land_in_their_controls() {
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        Open o;
        // The click must come first: it sets the pending code for the reply that follows.
        o.f.click(button.toLatin1().constData());
        o.f.reply(reply);
        QWidget* control = o.f.child<QWidget>(target.toLatin1().constData());
        if (auto* box = qobject_cast<QLineEdit*>(control))
            QCOMPARE(box->text(), shown);
        else
            QCOMPARE(qobject_cast<QComboBox*>(control)->currentText(), shown);
        // The raw reply is logged as well, whatever its value, including the rows too short to
        // fill a control.
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(reply)));
    }

    void the_baud_list_never_keeps_43000_or_56000_data() {
        QTest::addColumn<int>("position");
        QTest::newRow("43000") << 8;
        QTest::newRow("56000") << 9;
    }
    // Covers two ways the list drops these rates: at once when the selection changes, and on
    // losing focus. Both fall back to position 5, which is 9600.
    void the_baud_list_never_keeps_43000_or_56000() {
        QFETCH(int, position);
        Open o;
        QComboBox* bt = o.f.list("bt");
        bt->setCurrentIndex(position);  // as a user's choice would
        QCOMPARE(bt->currentIndex(), 5);

        // A selection made while the list's signals were held is caught when
        // the list loses the focus.
        bt->blockSignals(true);
        // With signals blocked no change is announced, so the forbidden position stays selected
        // until the focus event below.
        bt->setCurrentIndex(position);
        bt->blockSignals(false);
        QFocusEvent focusOut(QEvent::FocusOut);
        QCoreApplication::sendEvent(bt, &focusOut);
        QCOMPARE(bt->currentIndex(), 5);

        // Checks that the replacement is also what gets written: register 001f receives 5, not 8
        // or 9.
        o.f.click("Command6");
        QCOMPARE(o.sent(), QByteArray::fromHex("0106001f0005"));
    }

    // The list position itself is the register value, so the order of the entries is part of the
    // protocol: position 11 is sent as 00 0b. Reordering a list would change what the module is
    // told.
    void list_sets_send_the_selected_position_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("baud 115200")
            << "bt" << 11 << "Command6" << QByteArray::fromHex("0106001f000b");
        QTest::newRow("baud 300") << "bt" << 0 << "Command6" << QByteArray::fromHex("0106001f0000");
        QTest::newRow("stop bits 2.0")
            << "usart_stop" << 2 << "Command64" << QByteArray::fromHex("010600220002");
        QTest::newRow("parity EVEN")
            << "usart_PS" << 2 << "Command60" << QByteArray::fromHex("010600230002");
        QTest::newRow("parity ODD")
            << "usart_PS" << 1 << "Command60" << QByteArray::fromHex("010600230001");
    }
    void list_sets_send_the_selected_position() {
        QFETCH(QString, list);
        QFETCH(int, position);
        QFETCH(QString, button);
        QFETCH(QByteArray, request);
        Open o;
        // 13 is the code of the address read. Starting from it shows that a write resets the
        // pending code to 0 instead of leaving an earlier read waiting.
        o.w->SetPendingReply(13);
        o.f.list(list.toLatin1().constData())->setCurrentIndex(position);
        o.f.click(button.toLatin1().constData());
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), 0);
    }

    // No position is chosen here because the lists start at -1, which has no register value to
    // send.
    void list_sets_without_a_selection_ask_for_one_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("baud") << "Command6";
        QTest::newRow("stop bits") << "Command64";
        QTest::newRow("parity") << "Command60";
    }
    void list_sets_without_a_selection_ask_for_one() {
        QFETCH(QString, button);
        Open o;
        o.w->SetPendingReply(13);
        o.f.click(button.toLatin1().constData());
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.shown.size(), 1);
        QCOMPARE(o.f.messages.shown[0].text, QStringLiteral("请先选择\r\n"));
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::None);
        QCOMPARE(o.f.messages.shown[0].title, ApplicationTitle());
        // A refused set leaves the state alone: an earlier read is still pending, unlike after a
        // set that was sent.
        QCOMPARE(o.w->PendingReply(), 13);
    }

    // The typed number fills the whole 16-bit register: 300 is 012c, so both bytes count here,
    // although a read shows only the low one.
    void station_address_set_sends_the_typed_address_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("17") << "17" << QByteArray::fromHex("0106001e0011");
        QTest::newRow("300 keeps its high byte") << "300" << QByteArray::fromHex("0106001e012c");
        QTest::newRow("0") << "0" << QByteArray::fromHex("0106001e0000");
        QTest::newRow("65535") << "65535" << QByteArray::fromHex("0106001effff");
        // Surrounding spaces are accepted, and a half goes to the even neighbour: 2.5 becomes 2
        // while 3.5 in the next row becomes 4. Ordinary rounding up would send 3 for the first.
        QTest::newRow("2.5 rounds to even") << " 2.5 " << QByteArray::fromHex("0106001e0002");
        QTest::newRow("3.5 rounds to even") << "3.5" << QByteArray::fromHex("0106001e0004");
    }
    void station_address_set_sends_the_typed_address() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        Open o;
        o.f.box("fhGPRSaddr")->setText(typed);
        o.f.click("Command21");
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), 0);
        // Sending a new address does not touch the station box, so the next request still goes to
        // station 1.
        QCOMPARE(o.f.box("Slaveaddr")->text(), QStringLiteral("1"));
    }

    // Refusal happens before anything reaches the port. The single space matters because a read
    // that got no answer leaves it in this very box, and it must not be sent as address 0.
    void station_address_set_refuses_what_the_register_cannot_hold_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("the space a read leaves") << " ";
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("above 65535") << "65536";
        QTest::newRow("negative") << "-1";
        // Refused because of its form: 1000 would fit the register.
        QTest::newRow("exponent") << "1e3";
    }
    void station_address_set_refuses_what_the_register_cannot_hold() {
        QFETCH(QString, typed);
        Open o;
        o.f.box("fhGPRSaddr")->setText(typed);
        o.f.click("Command21");
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"站地址请输入0~65535之间的数字"});
    }

    // The station must be whole: "1.5" is refused here, whereas the address box rounds such a
    // value.
    void a_station_that_is_not_a_whole_number_sends_nothing_data() {
        QTest::addColumn<QString>("station");
        QTest::newRow("empty") << "";
        QTest::newRow("decimal") << "1.5";
        QTest::newRow("letters") << "x1";
    }
    void a_station_that_is_not_a_whole_number_sends_nothing() {
        QFETCH(QString, station);
        Open o(station);
        o.f.box("random_ID")->setText("1234");
        o.w->SetPendingReply(13);
        o.f.click("Command29");
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是整数"});
        // The station is checked before the read clears its target or sets its code, so the old
        // text and the pending 13 both survive.
        QCOMPARE(o.f.box("random_ID")->text(), QStringLiteral("1234"));
        QCOMPARE(o.w->PendingReply(), 13);
    }

    void a_station_outside_0_to_255_is_refused_and_nothing_is_sent_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("button");
        // The low byte of each would be station 00 (or FF), which every module answers.
        QTest::newRow("256, set address") << "256"
                                          << "Command21";
        QTest::newRow("65536, restart") << "65536"
                                        << "Command38";
        QTest::newRow("512, communication reset") << "512"
                                                  << "Command12";
        QTest::newRow("300, read") << "300"
                                   << "Command20";
        QTest::newRow("-1, read") << "-1"
                                  << "Command20";
    }
    void a_station_outside_0_to_255_is_refused_and_nothing_is_sent() {
        QFETCH(QString, station);
        QFETCH(QString, button);
        Open o(station);
        // A valid new address, so that in the Command21 row only the station can be the reason for
        // the refusal.
        o.f.box("fhGPRSaddr")->setText("5");
        o.f.click(button.toLatin1().constData());
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是0~255之间的整数"});
        QCOMPARE(o.f.messages.shown[0].title, ApplicationTitle());
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::Warning);
    }

    // The module confirms a reset by echoing the request, 01 06 01 09 a5 5a. The message has to be
    // shown before the reply is logged, and this test pins that order.
    void a_confirmed_reset_tells_before_its_monitor_line() {
        Open o;
        o.f.click("Command12");
        QStringList linesWhileShown;
        // Runs while the message is being shown and copies the monitor lines at that moment;
        // reading them after reply() returns could not reveal the order.
        o.f.messages.onShow = [&](const RecordingMessageSink::Shown&) {
            linesWhileShown = o.f.monitorLines();
        };
        o.f.reply(Framed("010601 09 a55a"));
        QCOMPARE(o.f.messages.texts(), QStringList{"复位成功"});
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::None);
        QCOMPARE(o.f.messages.shown[0].title, ApplicationTitle());
        QVERIFY(!linesWhileShown.contains(QStringLiteral("接收: ")));
        QVERIFY(o.f.monitorLines().contains(QStringLiteral("接收: ")));
    }

    // Only an exact echo counts as confirmation. 86 is function 06 with its top bit set, the
    // Modbus form of an exception, and 5aa5 differs from the expected a55a only in byte order.
    void an_unconfirmed_reset_only_logs_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("exception 04") << Framed("018604");
        QTest::newRow("other value echoed") << Framed("010601091234");
        QTest::newRow("key bytes swapped") << Framed("010601095aa5");
    }
    void an_unconfirmed_reset_only_logs() {
        QFETCH(QByteArray, reply);
        Open o;
        o.f.click("Command12");
        o.f.reply(reply);
        QVERIFY(o.f.messages.shown.isEmpty());
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(reply)));
    }

    // Uses the fixture directly because the port has to stay closed. Here the target is cleared
    // although nothing is sent: unlike a bad station, a closed port is noticed only after the
    // clearing.
    void a_read_with_the_port_closed_clears_its_target_and_tells() {
        ConsoleFixture f;
        f.open();
        f.setStation("1");
        f.box("random_ID")->setText("1000");
        f.click("Command29");
        QCOMPARE(f.box("random_ID")->text(), QStringLiteral(" "));
        QCOMPARE(f.messages.texts(), QStringList{"串口未打开!"});
        QVERIFY(f.serial.written().isEmpty());
    }

    void panel_controls_carry_their_captions_and_tooltips() {
        ConsoleFixture f;
        f.open();
        QCOMPARE(f.button("Command38")->text(), QStringLiteral("重启模块"));
        QCOMPARE(f.button("Command38")->toolTip(), QStringLiteral("远程重启模块"));
        QCOMPARE(f.button("Command12")->geometry(), QRect(536, 80, 73, 41));
        QCOMPARE(f.list("bt")->toolTip(), QStringLiteral("PC端不支持43000 56000"));
        QCOMPARE(f.list("usart_stop")->count(), 3);
        QCOMPARE(f.list("usart_PS")->itemText(2), QStringLiteral("EVEN"));
        QCOMPARE(f.box("fhGPRSaddr")->toolTip(), QStringLiteral("1~254"));
        QCOMPARE(f.box("device_Temp")->toolTip(), QStringLiteral("热电偶的冷端温度"));
        QCOMPARE(f.box("random_ID")->alignment(), Qt::AlignCenter);
        // The tests for sets without a selection rely on this starting state; a preselected entry
        // would be sent without the user having chosen it.
        for (const char* name : {"bt", "usart_stop", "usart_PS"})
            QCOMPARE(f.list(name)->currentIndex(), -1);
    }
};

// Supplies main() and runs the private slots. The class is declared in a .cpp file, so the moc
// output must be included after it.
QTEST_MAIN(ModuleSettingsTest)
#include "tst_modulesettings.moc"
