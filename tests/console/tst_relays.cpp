/*
 * Presses the buttons of the relay group in a window on a simulated serial port and checks the
 * bytes sent, the messages shown and the controls afterwards. A click turns the chosen relay, the
 * station and a typed or chosen value into a request, and leaves a code in PendingReply. That code
 * decides where the next reply goes, since a read reply doesn't name its register. Most tests
 * therefore set PendingReply to a known value first, to see whether the click replaced it or left
 * it alone. Input checks run in a fixed order, with the relay first, and several tests give two
 * wrong inputs to pin that order.
 */
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "platform/appinfo.h"
#include "protocol/hextext.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

class RelaysTest : public QObject {
    Q_OBJECT

    static QByteArray bytes(const char* text) { return QByteArray::fromHex(text); }

    // A window with the port open, the station box set and a relay chosen (-1: none).
    struct Open {
        ConsoleFixture f;
        // Not owned: it points to the window that openReady returns for f, so it must not be used
        // after this Open is gone.
        frmMain* w;
        explicit Open(int relay = 0, const QString& station = "1") {
            w = &f.openReady(station);
            // The index is the relay number less one, so 0 is RY1 and 3 is RY4. It is set after
            // the window is ready, because the list belongs to that window.
            f.list("DACch")->setCurrentIndex(relay);
        }
        QByteArray sent() const { return f.sentRequest(); }
        // The temporary QByteArray lives until the end of the full expression, so the pointer is
        // valid throughout the call but must not be kept.
        void click(const QString& button) const { f.click(button.toLatin1().constData()); }
        QWidget* control(const QString& name) const {
            return f.child<QWidget>(name.toLatin1().constData());
        }
    };

    // A list's current text or a box's text.
    static QString shownIn(QWidget* control) {
        // The control must be a line edit or a combo box, because the second cast is used without
        // a null check. A combo box with index -1 gives an empty text.
        if (auto* box = qobject_cast<QLineEdit*>(control)) return box->text();
        return qobject_cast<QComboBox*>(control)->currentText();
    }

private slots:
    void switches_and_reads_address_the_chosen_relay_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("code");
        // The expected bytes are station, function, register and value, without a CRC. Switches
        // write with function 06 to 03d4 plus the relay index, so RY3 gives 03d4 + 2 = 03d6. The
        // value is 1 for on and 0 for off.
        QTest::newRow("on RY1") << "Command27" << 0 << "1" << bytes("010603d40001") << 0;
        QTest::newRow("off RY1") << "Command28" << 0 << "1" << bytes("010603d40000") << 0;
        QTest::newRow("on RY3") << "Command27" << 2 << "1" << bytes("010603d60001") << 0;
        QTest::newRow("off RY3") << "Command28" << 2 << "1" << bytes("010603d60000") << 0;
        QTest::newRow("on RY4 at 254") << "Command27" << 3 << "254" << bytes("fe0603d70001") << 0;
        QTest::newRow("off RY2 at 0") << "Command28" << 1 << "0" << bytes("000603d50000") << 0;
        // Reads use function 03 and ask for one register. The bases are 0384 for the mode, 0398
        // for the source, 03ac for the upper limit and 03c0 for the lower one, each plus the relay
        // index: the lower limit of RY2 is 03c1.
        QTest::newRow("mode RY1") << "Command9" << 0 << "1" << bytes("010303840001") << 29;
        QTest::newRow("mode RY4") << "Command9" << 3 << "1" << bytes("010303870001") << 29;
        QTest::newRow("source RY1") << "Command46" << 0 << "1" << bytes("010303980001") << 28;
        QTest::newRow("source RY4 at 255")
            << "Command46" << 3 << "255" << bytes("ff03039b0001") << 28;
        QTest::newRow("upper RY1") << "Command50" << 0 << "1" << bytes("010303ac0001") << 30;
        QTest::newRow("upper RY4") << "Command50" << 3 << "1" << bytes("010303af0001") << 30;
        QTest::newRow("lower RY2 at 254")
            << "Command52" << 1 << "254" << bytes("fe0303c10001") << 31;
        QTest::newRow("lower RY4") << "Command52" << 3 << "1" << bytes("010303c30001") << 31;
    }
    void switches_and_reads_address_the_chosen_relay() {
        QFETCH(QString, button);
        QFETCH(int, relay);
        QFETCH(QString, station);
        QFETCH(QByteArray, request);
        QFETCH(int, code);
        Open o(relay, station);
        // None of the rows expects 13, so the check at the end proves that the click itself set
        // the code, also where it is 0.
        o.w->SetPendingReply(13);
        o.click(button);
        // Comes before the byte comparison, so that a click refused with a message fails here and
        // not with a puzzling difference in bytes.
        QCOMPARE(o.f.messages.shown.size(), 0);
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), code);
    }

    void reads_clear_their_target_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::newRow("mode") << "Command9"
                              << "relay_mode";
        QTest::newRow("source") << "Command46"
                                << "DACOUT_Type1";
        QTest::newRow("upper") << "Command50"
                               << "ADCOUT1_H";
        QTest::newRow("lower") << "Command52"
                               << "ADCOUT1_L";
    }
    void reads_clear_their_target() {
        QFETCH(QString, button);
        QFETCH(QString, target);
        Open o;
        // The target is either a box or a list, so exactly one of the two casts below gives a
        // pointer, and the branches test box alone.
        QWidget* control = o.control(target);
        auto* box = qobject_cast<QLineEdit*>(control);
        auto* list = qobject_cast<QComboBox*>(control);
        // The control gets a value that differs from its cleared state; otherwise a click that
        // clears nothing would pass for a list, which starts at -1.
        if (box)
            box->setText("12.5");
        else
            list->setCurrentIndex(1);
        o.click(button);
        // No reply has been given, so the click alone does the clearing. A box is left with one
        // space, not empty, and a list with no selection.
        if (box)
            QCOMPARE(box->text(), QStringLiteral(" "));
        else
            QCOMPARE(list->currentIndex(), -1);
    }

    void list_sets_write_the_chosen_position_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("request");
        // The value written is the position in the list, so the order of the items is part of the
        // protocol. For CH8 on RY4 the register is 0398 + 3 = 039b and the value is 8.
        QTest::newRow("alarm mode RY1") << "Command8"
                                        << "relay_mode" << 0 << "报警模式" << bytes("010603840000");
        QTest::newRow("control mode RY2")
            << "Command8"
            << "relay_mode" << 1 << "温控模式" << bytes("010603850001");
        QTest::newRow("remote control RY1")
            << "Command47"
            << "DACOUT_Type1" << 0 << "远程控制" << bytes("010603980000");
        QTest::newRow("CH1 RY3") << "Command47"
                                 << "DACOUT_Type1" << 2 << "CH1温度" << bytes("0106039a0001");
        QTest::newRow("CH8 RY4") << "Command47"
                                 << "DACOUT_Type1" << 3 << "CH8温度" << bytes("0106039b0008");
    }
    void list_sets_write_the_chosen_position() {
        QFETCH(QString, button);
        QFETCH(QString, list);
        QFETCH(int, relay);
        QFETCH(QString, item);
        QFETCH(QByteArray, request);
        Open o(relay);
        o.w->SetPendingReply(29);
        QComboBox* target = o.f.list(list.toLatin1().constData());
        // findText gives -1 for an item that isn't in the list. The set would then ask for a
        // choice and send nothing, so a renamed item fails the test.
        target->setCurrentIndex(target->findText(item));
        o.click(button);
        QCOMPARE(o.sent(), request);
        // A set expects no value back. If the 29 stayed, the echo of the write would be taken for
        // the reply to a mode read.
        QCOMPARE(o.w->PendingReply(), 0);
    }

    void limit_sets_write_signed_tenths_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        const char* up = "Command51";
        const char* low = "Command53";
        // The register holds tenths as a signed 16-bit number, negative values in two's
        // complement. -3276.8 is -32768, sent as 8000, and 3276.7 is 32767, sent as 7fff.
        QTest::newRow("upper RY4 lowest")
            << up << "ADCOUT1_H" << 3 << "-3276.8" << bytes("010603af8000");
        QTest::newRow("upper RY4 highest")
            << up << "ADCOUT1_H" << 3 << "3276.7" << bytes("010603af7fff");
        QTest::newRow("upper -1") << up << "ADCOUT1_H" << 0 << "-1" << bytes("010603acfff6");
        QTest::newRow("upper 100") << up << "ADCOUT1_H" << 0 << "100" << bytes("010603ac03e8");
        // Halves go to the even neighbour: 1.25 is 12.5 tenths and becomes 12 (000c), while 1.75
        // is 17.5 and becomes 18 (0012). Rounding halves away from zero would give 13 in this row.
        QTest::newRow("upper 1.25 to even")
            << up << "ADCOUT1_H" << 1 << "1.25" << bytes("010603ad000c");
        QTest::newRow("upper 1.75 to even")
            << up << "ADCOUT1_H" << 0 << "1.75" << bytes("010603ac0012");
        // The same rule holds below zero: -12.5 tenths become -12, which is fff4.
        QTest::newRow("upper -1.25 to even")
            << up << "ADCOUT1_H" << 2 << "-1.25" << bytes("010603aefff4");
        QTest::newRow("lower 25.5") << low << "ADCOUT1_L" << 0 << "25.5" << bytes("010603c000ff");
        QTest::newRow("lower 0.25 to even")
            << low << "ADCOUT1_L" << 0 << "0.25" << bytes("010603c00002");
        QTest::newRow("lower -204.8")
            << low << "ADCOUT1_L" << 0 << "-204.8" << bytes("010603c0f800");
        // Spaces around the number, a plus sign and a missing digit before the point are all
        // accepted: " +.5 " is 5 tenths.
        QTest::newRow("lower signs and spaces")
            << low << "ADCOUT1_L" << 1 << " +.5 " << bytes("010603c10005");
        QTest::newRow("lower -0.04 is 0")
            << low << "ADCOUT1_L" << 2 << "-0.04" << bytes("010603c20000");
        // The range is checked after rounding. -3276.84 lies below the lowest value, but its
        // -32768.4 tenths round to -32768, which fits.
        QTest::newRow("lower rounds into the lowest")
            << low << "ADCOUT1_L" << 3 << "-3276.84" << bytes("010603c38000");
        // -32768.5 tenths lie midway between -32769 and -32768. The even one is -32768, so the
        // value is still accepted.
        QTest::newRow("lower half to even stays in range")
            << low << "ADCOUT1_L" << 3 << "-3276.85" << bytes("010603c38000");
        // 32767.4 tenths round down to 32767. At 3276.75 the half would go to the even 32768,
        // which is why that text is among the refused ones below.
        QTest::newRow("lower rounds into the highest")
            << low << "ADCOUT1_L" << 3 << "3276.74" << bytes("010603c37fff");
    }
    void limit_sets_write_signed_tenths() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(int, relay);
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        Open o(relay);
        o.w->SetPendingReply(30);
        o.f.box(box.toLatin1().constData())->setText(typed);
        o.click(button);
        QCOMPARE(o.f.messages.shown.size(), 0);
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), 0);
    }

    void limit_sets_refuse_text_that_is_not_a_number_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pendingAfter");
        // The upper-limit set takes PendingReply 0 before it looks at the text.
        const struct {
            // The 30 is what the test body puts into PendingReply beforehand, so for Command53 it
            // means that the code was left alone. Both sets refuse the text and write nothing.
            const char* button;
            const char* box;
            int pendingAfter;
        } sets[] = {{"Command51", "ADCOUT1_H", 0}, {"Command53", "ADCOUT1_L", 30}};
        // Two sets times eight texts give 16 rows. An exponent and a decimal comma count as not a
        // number, and so does a lone point without digits.
        for (const auto& s : sets)
            for (const char* typed : {"", " ", "abc", "1e3", "1,5", "--1", "1.2.3", "."})
                QTest::addRow("%s '%s'", s.button, typed)
                    << s.button << s.box << typed << s.pendingAfter;
    }
    void limit_sets_refuse_text_that_is_not_a_number() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, pendingAfter);
        Open o;
        o.w->SetPendingReply(30);
        o.f.box(box.toLatin1().constData())->setText(typed);
        o.click(button);
        // written() covers all that went out since the window was made ready, so this also relies
        // on openReady leaving that record empty.
        QVERIFY(o.f.serial.written().isEmpty());
        // The line break at the end belongs to the message and is compared with the rest.
        QCOMPARE(o.f.messages.texts(), QStringList{"请输入正确的数值\r\n"});
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::None);
        QCOMPARE(o.f.messages.shown[0].title, ApplicationTitle());
        QCOMPARE(o.w->PendingReply(), pendingAfter);
    }

    void limit_sets_refuse_values_the_register_cannot_hold_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        // These texts are numbers, so they must get the range message and not the one for bad
        // text. 3276.75 rounds to 32768 and -3276.86 to -32769, each one step outside. The
        // 24-digit number is too large even for a 64-bit integer and must not wrap into the range.
        for (const char* button : {"Command51", "Command53"})
            for (const char* typed :
                 {"3276.8", "3276.75", "-3276.86", "-3276.9", "100000", "123456789012345678901234"})
                QTest::addRow("%s %s", button, typed)
                    << button << (QString(button) == "Command51" ? "ADCOUT1_H" : "ADCOUT1_L")
                    << typed;
    }
    void limit_sets_refuse_values_the_register_cannot_hold() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        Open o;
        o.f.box(box.toLatin1().constData())->setText(typed);
        o.click(button);
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"输入超范围"});
    }

    void every_button_without_a_relay_asks_for_one_first_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("station");
        // Each button gets two rows, one with a good station and one with "x". Both expect the
        // same message, which shows that the relay is checked before the station.
        for (const char* button :
             {"Command27", "Command28", "Command9", "Command8", "Command46", "Command47",
              "Command50", "Command51", "Command52", "Command53"}) {
            QTest::addRow("%s", button) << button << "1";
            // Before the station box is looked at.
            QTest::addRow("%s, station not a number", button) << button << "x";
        }
    }
    void every_button_without_a_relay_asks_for_one_first() {
        QFETCH(QString, button);
        QFETCH(QString, station);
        Open o(-1, station);
        // The lists have a choice, so a list set can't complain about that, and the boxes hold
        // text that a limit set would refuse. The relay message must still be the one shown.
        o.f.list("relay_mode")->setCurrentIndex(1);
        o.f.list("DACOUT_Type1")->setCurrentIndex(8);
        o.f.box("ADCOUT1_H")->setText("abc");
        o.f.box("ADCOUT1_L")->setText("abc");
        o.w->SetPendingReply(13);
        o.click(button);
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"请先选择通道\r\n"});
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::None);
        // The clicks are refused before they touch the code. A reply still awaited from an earlier
        // read would otherwise lose its target.
        QCOMPARE(o.w->PendingReply(), 13);
        // No read cleared its target.
        QCOMPARE(o.f.list("relay_mode")->currentIndex(), 1);
        QCOMPARE(o.f.list("DACOUT_Type1")->currentIndex(), 8);
        QCOMPARE(o.f.box("ADCOUT1_H")->text(), QStringLiteral("abc"));
        QCOMPARE(o.f.box("ADCOUT1_L")->text(), QStringLiteral("abc"));
    }

    void list_sets_without_a_choice_ask_for_one_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("mode") << "Command8";
        QTest::newRow("source") << "Command47";
    }
    void list_sets_without_a_choice_ask_for_one() {
        QFETCH(QString, button);
        Open o(2, "x");  // the choice is checked before the station
        o.w->SetPendingReply(29);
        // A relay is chosen but the list has no choice and the station is bad. The one message
        // shown places the choice check between the relay check and the station check.
        o.click(button);
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"请先选择\r\n"});
        QCOMPARE(o.w->PendingReply(), 29);
    }

    void a_station_that_is_not_a_whole_number_sends_nothing_data() {
        QTest::addColumn<QString>("button");
        for (const char* button : {"Command27", "Command28", "Command9", "Command8", "Command46",
                                   "Command47", "Command50", "Command51", "Command52", "Command53"})
            QTest::addRow("%s", button) << button;
    }
    void a_station_that_is_not_a_whole_number_sends_nothing() {
        QFETCH(QString, button);
        // "1.5" is a number but not a whole one, so a check for digits and a point alone would let
        // it through.
        Open o(0, "1.5");
        // The inputs of all ten buttons are valid apart from the station, so no other check can be
        // the cause of the refusal.
        o.f.list("relay_mode")->setCurrentIndex(1);
        o.f.list("DACOUT_Type1")->setCurrentIndex(8);
        o.f.box("ADCOUT1_H")->setText("12.5");
        o.f.box("ADCOUT1_L")->setText("-3.5");
        o.w->SetPendingReply(13);
        o.click(button);
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是整数"});
        // This holds for Command51 too: it sets the code to 0 before it looks at its text, but
        // after the station check.
        QCOMPARE(o.w->PendingReply(), 13);
        // A read must check the station before it clears its target, or a refused click would lose
        // the value shown.
        QCOMPARE(o.f.list("relay_mode")->currentIndex(), 1);
        QCOMPARE(o.f.box("ADCOUT1_H")->text(), QStringLiteral("12.5"));
    }

    void the_lower_limit_set_looks_at_its_text_before_the_station() {
        // The station and the text are both wrong, so the single message tells which check comes
        // first. The upper limit has the opposite order, pinned by the next test; sharing one
        // routine between the two would break one of them.
        Open o(0, "x");
        o.f.box("ADCOUT1_L")->setText("abc");
        o.click("Command53");
        QCOMPARE(o.f.messages.texts(), QStringList{"请输入正确的数值\r\n"});
    }

    void the_upper_limit_set_looks_at_the_station_before_its_text() {
        Open o(0, "x");
        o.f.box("ADCOUT1_H")->setText("abc");
        o.click("Command51");
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是整数"});
    }

    void replies_land_in_their_controls_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mode 1") << "Command9" << Framed("0103020001") << "relay_mode"
                                << "温控模式";
        // Bytes are counted from 0: in 01 03 02 01 00, byte 3 is 01 and byte 4 is 00. The position
        // comes from byte 4 alone, so this reply selects item 0.
        QTest::newRow("mode ignores byte 3") << "Command9" << Framed("0103020100") << "relay_mode"
                                             << "报警模式";
        // The list has two items, so position 5 doesn't exist. The list is left without a
        // selection and its text is empty.
        QTest::newRow("mode 5 selects none") << "Command9" << Framed("0103020005") << "relay_mode"
                                             << "";
        QTest::newRow("source 0") << "Command46" << Framed("0103020000") << "DACOUT_Type1"
                                  << "远程控制";
        QTest::newRow("source 8") << "Command46" << Framed("0103020008") << "DACOUT_Type1"
                                  << "CH8温度";
        QTest::newRow("source 9 selects none")
            << "Command46" << Framed("0103020009") << "DACOUT_Type1"
            << "";
        // f800 is -2048 as a signed number, hence -204.8. It must be shown like its neighbour
        // f801, which is -204.7, and get no special treatment.
        QTest::newRow("upper F8 00 is a number")
            << "Command50" << Framed("010302f800") << "ADCOUT1_H"
            << "-204.8";
        QTest::newRow("upper -1.0") << "Command50" << Framed("010302fff6") << "ADCOUT1_H"
                                    << "-1.0";
        QTest::newRow("upper 0.0") << "Command50" << Framed("0103020000") << "ADCOUT1_H"
                                   << "0.0";
        QTest::newRow("upper 0.5") << "Command50" << Framed("0103020005") << "ADCOUT1_H"
                                   << "0.5";
        // -5 tenths have a whole part of 0, so the sign must not be taken from the whole part, or
        // the text would read 0.5.
        QTest::newRow("upper -0.5") << "Command50" << Framed("010302fffb") << "ADCOUT1_H"
                                    << "-0.5";
        QTest::newRow("upper lowest") << "Command50" << Framed("0103028000") << "ADCOUT1_H"
                                      << "-3276.8";
        QTest::newRow("upper highest") << "Command50" << Framed("0103027fff") << "ADCOUT1_H"
                                       << "3276.7";
        QTest::newRow("lower F8 00 is a number")
            << "Command52" << Framed("010302f800") << "ADCOUT1_L"
            << "-204.8";
        QTest::newRow("lower -204.7") << "Command52" << Framed("010302f801") << "ADCOUT1_L"
                                      << "-204.7";
        QTest::newRow("lower 25.5") << "Command52" << Framed("01030200ff") << "ADCOUT1_L"
                                    << "25.5";
        // Four bytes with the CRC: byte 4 lies beyond the frame.
        QTest::newRow("too short for mode") << "Command9" << Framed("0103") << "relay_mode"
                                            << "";
        QTest::newRow("too short for upper") << "Command50" << Framed("0103") << "ADCOUT1_H"
                                             << " ";
    }
    void replies_land_in_their_controls() {
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        Open o(3);
        // The click comes first because it sets the code that sends the reply to its target. The
        // same two data bytes mean a list position after Command9 and tenths after Command50.
        o.click(button);
        o.f.reply(reply);
        QCOMPARE(shownIn(o.control(target)), shown);
        // The monitor shows the whole reply with its CRC, also when it was too short to use.
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(reply)));
    }

    void a_switch_reply_is_only_logged() {
        Open o;
        o.f.box("ADCOUT1_H")->setText("7.5");
        o.click("Command50");
        // The switch replaces the limit read's code with 0. If the 30 stayed, bytes 3 and 4 of the
        // echo, d4 00, would land in the box as -1126.4.
        o.click("Command27");
        const QByteArray echo = Framed("010603d40001");
        o.f.reply(echo);
        // The space is from the clearing by Command50; neither the old 7.5 nor a value from the
        // echo may be there.
        QCOMPARE(o.f.box("ADCOUT1_H")->text(), QStringLiteral(" "));
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(echo)));
    }

    void a_limit_read_without_a_reply_leaves_a_space_that_the_set_refuses() {
        Open o;
        o.click("Command52");
        // No reply is given during these 2000 ms, so the old text must not come back and no value
        // may appear.
        o.f.clock.advance(2000);
        QCOMPARE(o.f.box("ADCOUT1_L")->text(), QStringLiteral(" "));
        // Drops the read request from the record, so that the check below sees the set alone.
        o.f.serial.clearWritten();
        o.click("Command53");
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"请输入正确的数值\r\n"});
    }

    void choosing_another_relay_clears_nothing() {
        Open o;
        o.f.list("relay_mode")->setCurrentIndex(1);
        o.f.box("ADCOUT1_H")->setText("12.5");
        // The values shown were entered while RY1 was chosen and stay as they are for RY3. A set
        // pressed now would write them to RY3's registers.
        o.f.list("DACch")->setCurrentIndex(2);
        QCOMPARE(o.f.list("relay_mode")->currentIndex(), 1);
        QCOMPARE(o.f.box("ADCOUT1_H")->text(), QStringLiteral("12.5"));
    }

    void a_read_with_the_port_closed_clears_its_target_and_tells() {
        // Uses the fixture directly, because Open would open the port.
        ConsoleFixture f;
        f.open();
        f.setStation("1");
        f.list("DACch")->setCurrentIndex(0);
        f.list("DACOUT_Type1")->setCurrentIndex(3);
        f.click("Command46");
        // The target is cleared although nothing is sent, so the clearing comes whether or not the
        // port is open.
        QCOMPARE(f.list("DACOUT_Type1")->currentIndex(), -1);
        QCOMPARE(f.messages.texts(), QStringList{"串口未打开!"});
        QVERIFY(f.serial.written().isEmpty());
    }

    void controls_sit_in_the_relay_group_with_their_captions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QRect>("geometry");
        // QtTest wants each value in a row to have exactly its column's type. The sizes are
        // therefore written as 9.0; a plain 9 would be an int and stop the run.
        QTest::addColumn<qreal>("points");
        // Positions are relative to the group box, not to the window. The group is 225 by 209, and
        // the lowest row ends at 176 + 25 = 201, so the controls stay inside it.
        QTest::newRow("Label1") << "Label1"
                                << "通道选择"
                                << "" << QRect(16, 24, 73, 17) << 10.5;
        QTest::newRow("DACch") << "DACch"
                               << ""
                               << "" << QRect(88, 24, 81, 22) << 10.5;
        QTest::newRow("Command27") << "Command27"
                                   << "开"
                                   << "手动开继电器" << QRect(8, 48, 65, 25) << 10.5;
        QTest::newRow("Command28") << "Command28"
                                   << "关"
                                   << "手动关继电器" << QRect(160, 48, 57, 25) << 10.5;
        QTest::newRow("Command8") << "Command8"
                                  << "设置模式"
                                  << "" << QRect(8, 80, 73, 25) << 9.0;
        // The two 65-pixel lists are set in 9 pt: four characters of 10.5 pt do
        // not fit them (tst_textfit).
        QTest::newRow("relay_mode") << "relay_mode"
                                    << ""
                                    << "" << QRect(88, 80, 65, 22) << 9.0;
        QTest::newRow("Command9") << "Command9"
                                  << "读取"
                                  << "" << QRect(160, 80, 57, 25) << 10.5;
        QTest::newRow("Command47") << "Command47"
                                   << "设置输入源"
                                   << "" << QRect(8, 112, 73, 25) << 9.0;
        QTest::newRow("DACOUT_Type1") << "DACOUT_Type1"
                                      << ""
                                      << "" << QRect(88, 112, 65, 22) << 9.0;
        QTest::newRow("Command46") << "Command46"
                                   << "读取"
                                   << "" << QRect(160, 112, 57, 25) << 10.5;
        QTest::newRow("Command51") << "Command51"
                                   << "上限设置"
                                   << "" << QRect(8, 144, 89, 25) << 10.5;
        QTest::newRow("ADCOUT1_H") << "ADCOUT1_H"
                                   << ""
                                   << "-3276.8~3276.7" << QRect(104, 144, 57, 25) << 14.25;
        QTest::newRow("Command50") << "Command50"
                                   << "读取"
                                   << "" << QRect(168, 144, 49, 25) << 10.5;
        QTest::newRow("Command53") << "Command53"
                                   << "下限设置"
                                   << "" << QRect(8, 176, 89, 25) << 10.5;
        QTest::newRow("ADCOUT1_L") << "ADCOUT1_L"
                                   << ""
                                   << "-3276.8~3276.7" << QRect(104, 176, 57, 25) << 14.25;
        QTest::newRow("Command52") << "Command52"
                                   << "读取"
                                   << "" << QRect(168, 176, 49, 25) << 10.5;
    }
    void controls_sit_in_the_relay_group_with_their_captions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        QFETCH(QRect, geometry);
        QFETCH(qreal, points);
        ConsoleFixture f;
        f.open();
        QWidget* control = f.child<QWidget>(name.toLatin1().constData());
        // The group must be the direct parent: a container placed between the two would make the
        // cast fail and shift the geometry. The check for null ends the test before group is used.
        auto* group = qobject_cast<QGroupBox*>(control->parentWidget());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("继电器输出设置"));
        QCOMPARE(group->geometry(), QRect(240, 144, 225, 209));
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->toolTip(), toolTip);
        // QFont::family() gives the family that was asked for, so this passes on a machine without
        // that font as well.
        QCOMPARE(control->font().family(), QStringLiteral("宋体"));
        QCOMPARE(control->font().pointSizeF(), points);
        // Lists and boxes have no caption. Their caption column is empty and isn't compared.
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
    }

    void lists_hold_their_items_and_start_without_a_choice() {
        ConsoleFixture f;
        f.open();
        const auto items = [&](const char* name) {
            QStringList out;
            QComboBox* list = f.list(name);
            for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
            return out;
        };
        // The order counts as well as the texts, because the position is the relay's register
        // offset. The parentheses around the QStringList keep the commas in its braces from
        // splitting the macro's arguments.
        QCOMPARE(items("DACch"), (QStringList{"RY1", "RY2", "RY3", "RY4"}));
        QCOMPARE(items("relay_mode"), (QStringList{"报警模式", "温控模式"}));
        QCOMPARE(items("DACOUT_Type1"),
                 (QStringList{"远程控制", "CH1温度", "CH2温度", "CH3温度", "CH4温度", "CH5温度",
                              "CH6温度", "CH7温度", "CH8温度"}));
        for (const char* name : {"DACch", "relay_mode", "DACOUT_Type1"}) {
            // A QComboBox selects its first item when it is filled, so the window has to reset
            // each list. Otherwise a click could switch RY1 without anyone having chosen it.
            QCOMPARE(f.list(name)->currentIndex(), -1);
            QVERIFY(!f.list(name)->isEditable());
        }
        for (const char* name : {"ADCOUT1_H", "ADCOUT1_L"}) {
            // The boxes start out empty; the single space appears after a read has cleared them. A
            // limit set refuses both.
            QVERIFY(f.box(name)->text().isEmpty());
            QCOMPARE(f.box(name)->alignment(), Qt::AlignCenter);
        }
    }
};

// QTEST_MAIN creates the QApplication that the widgets need before the first test runs;
// QTEST_GUILESS_MAIN would not do.
QTEST_MAIN(RelaysTest)
#include "tst_relays.moc"
