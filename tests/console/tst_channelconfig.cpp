/*
 * Drives the channel settings of the console window through their buttons and lists, over a fake
 * serial library, and compares the request bytes, messages, pending reply code and control states
 * that result. A test opens its own window, fills the controls, clicks, and reads back what was
 * written; reply tests click a read button first and then feed the answer in. Model has to be
 * chosen before an input type, because a new model refills the type list. Tests that preset the
 * pending code use 13, a value none of the clicks sets, so a change or its absence can be told
 * apart.
 */
#include <QGroupBox>
#include <QtTest>

#include "console/channelconfigpanel.h"
#include "platform/appinfo.h"
#include "protocol/hextext.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

// The index Qt gives a combo box without a selection, so it can be passed straight to
// setCurrentIndex.
constexpr int None = -1;
// Positions in the Model list, not codes sent to the module. The order R, P, K is checked in
// controls_start_as_the_window_opens.
constexpr int ModelR = 0;
constexpr int ModelP = 1;
constexpr int ModelK = 2;

// What the user has chosen and typed before pressing a button.
struct Choice {
    // Every argument has a default, so a row names just the leading choices it needs: Choice{7} is
    // CH8 with nothing else chosen and an empty offset. It also serves as the default constructor
    // that the metatype requires. Being non-explicit, it lets choose() take a bare brace list.
    Choice(int channel = None, int model = None, int type = None, int enable = None,
           QString offset = {})
        : channel(channel), model(model), type(type), enable(enable), offset(std::move(offset)) {}
    int channel;
    int model;
    int type;
    int enable;
    QString offset;
};

}  // namespace

// The macro specialises a template of Qt's, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Choice)

class ChannelConfigTest : public QObject {
    Q_OBJECT

    struct Open {
        // Opening happens in the constructor body, once the fixture is complete; w then refers to
        // the window that the fixture opened.
        ConsoleFixture f;
        frmMain* w;
        explicit Open(const QString& station = "1") { w = &f.openReady(station); }
        // findChild searches the whole widget tree and gives null when there is no match, so this
        // relies on the window having its panel.
        ChannelConfigPanel& panel() const { return *w->findChild<ChannelConfigPanel*>(); }
        // Sets all five controls, including those left at their defaults, so earlier selections do
        // not survive. Model goes before IN_Type: choosing a model empties the type selection, and
        // a type set first would be lost. Without a model the type list is empty and no type can
        // be selected.
        void choose(const Choice& c) const {
            f.list("CHx")->setCurrentIndex(c.channel);
            f.list("Model")->setCurrentIndex(c.model);
            f.list("IN_Type")->setCurrentIndex(c.type);
            f.list("CH_EN")->setCurrentIndex(c.enable);
            f.box("TM_User_revise")->setText(c.offset);
        }
        // Finds the type by its text instead of its position, so a row stays readable and a
        // missing entry is noticed. findText gives -1 for no match.
        void chooseType(int model, const char* entry) const {
            f.list("Model")->setCurrentIndex(model);
            QComboBox* types = f.list("IN_Type");
            types->setCurrentIndex(types->findText(QString::fromUtf8(entry)));
            // Inside a helper this returns from the helper alone. The failure is recorded with the
            // entry's text, but the calling test runs on.
            QVERIFY2(types->currentIndex() >= 0, entry);
        }
        // The set-all button of the input type is hidden: it can only be clicked from code.
        void press(const char* name) const {
            QPushButton* button = f.button(name);
            // isHidden tells of an explicit hide of the button itself, not of a parent that is not
            // shown, so a button that is merely covered or disabled still goes through the
            // fixture's click.
            if (button->isHidden())
                button->click();
            else
                f.click(name);
        }
        QByteArray sent() const { return f.sentRequest(); }
    };

private slots:
    // Builds 36 rows, nine buttons at four stations, from a table of request tails. The tails hold
    // function, register and data; the station byte is put in front. The expected bytes are
    // written without a checksum.
    void every_button_sends_its_request_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QByteArray>("request");
        // CH2, TQ7420K "J型热电偶" (code 11), "开启", offset -1.
        const struct {
            // In the writes to all channels, 0008 is the number of registers and the following 10
            // is the byte count in hex, 16 bytes for eight registers. fromHex skips the spaces.
            const char* button;
            const char* tail;
        } buttons[] = {
            {"Command30", "03 00dc 0001"},
            {"Command31", "06 00dc 0011"},
            {"Command17", "10 00dc 0008 10 0011 0011 0011 0011 0011 0011 0011 0011"},
            {"Command15", "03 0259 0001"},
            {"Command16", "06 0259 0001"},
            {"Command14", "10 0258 0008 10 0001 0001 0001 0001 0001 0001 0001 0001"},
            {"Command11", "03 02f9 0001"},
            {"Command13", "10 01f4 0008 10 00f6 00f6 00f6 00f6 00f6 00f6 00f6 00f6"},
        };
        // Both ends of the address byte are covered, 0 and 255, with a neighbour of each.
        const struct {
            const char* box;
            const char* byte;
        } stations[] = {{"0", "00"}, {"1", "01"}, {"254", "fe"}, {"255", "ff"}};
        for (const auto& s : stations) {
            for (const auto& b : buttons)
                QTest::addRow("%s at %s", b.button, s.box)
                    << b.button << s.box << QByteArray::fromHex(QByteArray(s.byte) + b.tail);
            // The single offset write stands apart from the table because its first byte is 00
            // whatever station is typed. Offset -1 is -10 tenths, fff6 as a signed register, and
            // CH2 is one register past 02f8.
            QTest::addRow("Command10 at %s", s.box)
                << "Command10" << s.box << QByteArray::fromHex("00 06 02f9 fff6");
        }
    }
    void every_button_sends_its_request() {
        QFETCH(QString, button);
        QFETCH(QString, station);
        QFETCH(QByteArray, request);
        Open o(station);
        // One set of choices serves all the buttons, so a button that looked at the wrong control
        // would send other bytes. Index 1 is CH2, the second input type and the "on" item in their
        // lists.
        o.choose({1, ModelK, 1, 1, "-1"});
        o.press(button.toLatin1().constData());
        // Checked before the bytes, so a refusal shows up as a message rather than as an empty
        // request.
        QCOMPARE(o.f.messages.shown.size(), 0);
        QCOMPARE(o.sent(), request);
    }

    // The first and last channels and two in between all expect register 00dc, unlike enables and
    // offsets, whose register moves with the channel.
    void input_type_requests_use_one_register_for_every_channel_data() {
        QTest::addColumn<int>("channel");
        QTest::newRow("CH1") << 0;
        QTest::newRow("CH5") << 4;
        QTest::newRow("CH6") << 5;
        QTest::newRow("CH8") << 7;
    }
    void input_type_requests_use_one_register_for_every_channel() {
        QFETCH(int, channel);
        Open o;
        o.f.list("CHx")->setCurrentIndex(channel);
        o.chooseType(ModelK, "+2V");
        o.f.click("Command30");
        QCOMPARE(o.sent(), QByteArray::fromHex("01 03 00dc 0001"));
        // Drops the read request, so the next comparison sees the write alone.
        o.f.serial.clearWritten();
        // The read has just cleared the type selection. Without choosing again, the write would be
        // refused for lack of a type.
        o.chooseType(ModelK, "+2V");
        o.f.click("Command31");
        QCOMPARE(o.sent(), QByteArray::fromHex("01 06 00dc 000c"));
    }

    // The register is a base plus the channel's index: enables start at 0258 and offsets at 02f8,
    // so CH8 with index 7 gives 025f and 02ff.
    void enable_and_offset_requests_address_the_selected_channel_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("enable read CH1")
            << "Command15" << Choice{0} << QByteArray::fromHex("01 03 0258 0001");
        QTest::newRow("enable read CH8")
            << "Command15" << Choice{7} << QByteArray::fromHex("01 03 025f 0001");
        QTest::newRow("enable off CH8")
            << "Command16" << Choice{7, None, None, 0} << QByteArray::fromHex("01 06 025f 0000");
        QTest::newRow("offset read CH1")
            << "Command11" << Choice{0} << QByteArray::fromHex("01 03 02f8 0001");
        QTest::newRow("offset read CH8")
            << "Command11" << Choice{7} << QByteArray::fromHex("01 03 02ff 0001");
        // The write goes to station 00 although the window is set to station 1, while the offset
        // reads above keep 01. 2.5 is 25 tenths, 0019.
        QTest::newRow("offset set CH8") << "Command10" << Choice{7, None, None, None, "2.5"}
                                        << QByteArray::fromHex("00 06 02ff 0019");
    }
    void enable_and_offset_requests_address_the_selected_channel() {
        QFETCH(QString, button);
        QFETCH(Choice, choice);
        QFETCH(QByteArray, request);
        Open o;
        o.choose(choice);
        o.f.click(button.toLatin1().constData());
        QCOMPARE(o.sent(), request);
    }

    // The item's position is the value written: 0 for off and 1 for on, repeated in eight
    // registers.
    void all_enables_send_the_selection_to_every_channel_data() {
        QTest::addColumn<int>("enable");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("开启") << 1
                              << QByteArray::fromHex(
                                     "01 10 0258 0008 10 0001 0001 0001 0001 0001 0001 0001 0001");
        QTest::newRow("关闭") << 0
                              << QByteArray::fromHex(
                                     "01 10 0258 0008 10 0000 0000 0000 0000 0000 0000 0000 0000");
    }
    void all_enables_send_the_selection_to_every_channel() {
        QFETCH(int, enable);
        QFETCH(QByteArray, request);
        Open o;
        // Without a nonzero code beforehand, the final check for 0 could not show that the click
        // reset it.
        o.w->SetPendingReply(13);
        // No channel is chosen, and the write to all channels goes out all the same.
        o.choose({None, None, None, enable});
        o.f.click("Command14");
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), 0);
    }

    // The code depends on the model as well as on the position. 0b is the ninth entry of ModelK
    // but the third of ModelR, and 0c likewise stands for a different entry in each.
    void input_type_set_writes_the_code_of_the_entry_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("K +2V") << ModelK << "+2V" << QByteArray("0c");
        QTest::newRow("K K型") << ModelK << "K型热电偶" << QByteArray("10");
        QTest::newRow("K ±75mV") << ModelK << "±75mV" << QByteArray("0b");
        QTest::newRow("K N型") << ModelK << "N型热电偶" << QByteArray("17");
        QTest::newRow("R PT100+") << ModelR << "PT100+(+300mV)" << QByteArray("0b");
        QTest::newRow("R PT1000+2V") << ModelR << "PT1000+2V(20MA)" << QByteArray("0c");
        QTest::newRow("R PT100三线") << ModelR << "PT100三线" << QByteArray("00");
        QTest::newRow("P PT1000两线") << ModelP << "PT1000两线" << QByteArray("01");
    }
    void input_type_set_writes_the_code_of_the_entry() {
        QFETCH(int, model);
        QFETCH(QString, entry);
        QFETCH(QByteArray, code);
        Open o;
        o.w->SetPendingReply(13);
        o.f.list("CHx")->setCurrentIndex(2);
        o.chooseType(model, entry.toUtf8().constData());
        o.f.click("Command31");
        // The pieces are joined as hex text before conversion: "00" and "0c" become the register
        // value 000c.
        QCOMPARE(o.sent(), QByteArray::fromHex("01 06 00dc 00" + code));
        QCOMPARE(o.w->PendingReply(), 0);

        // The single write leaves the type selected, so the write to all channels can follow
        // without choosing again. The pending code is set anew because the first click has already
        // reset it to 0.
        o.f.serial.clearWritten();
        o.w->SetPendingReply(13);
        o.press("Command17");
        // The code fills the low byte of eight registers, which makes the 16 bytes announced by
        // the byte count 10.
        QCOMPARE(o.sent(), QByteArray::fromHex("01 10 00dc 0008 10" + ("00" + code).repeated(8)));
        QCOMPARE(o.w->PendingReply(), 0);
    }

    // The typed number is taken times ten, rounded with halves to the even neighbour, and sent as
    // a signed 16-bit value.
    void offset_set_sends_signed_tenths_to_station_00_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("-1 on CH3 at station 5")
            << "5" << 2 << "-1" << QByteArray::fromHex("00 06 02fa fff6");
        QTest::newRow("-1.0 on CH1")
            << "1" << 0 << "-1.0" << QByteArray::fromHex("00 06 02f8 fff6");
        // 12.5 tenths lies between 12 and 13 and goes to the even 12, 000c. The next row's 17.5
        // goes to 18, 0012, so plain truncation or rounding up would fail one of the two.
        QTest::newRow("1.25 halves to even")
            << "1" << 0 << "1.25" << QByteArray::fromHex("00 06 02f8 000c");
        QTest::newRow("1.75 halves to even")
            << "1" << 0 << "1.75" << QByteArray::fromHex("00 06 02f8 0012");
        QTest::newRow("-1.25 halves to even")
            << "1" << 0 << "-1.25" << QByteArray::fromHex("00 06 02f8 fff4");
        // The single write is bounded by the register and not by the tooltip: 130 tenths is 0082.
        QTest::newRow("13 beyond the tooltip's range")
            << "1" << 0 << "13" << QByteArray::fromHex("00 06 02f8 0082");
        QTest::newRow("-204.8") << "1" << 0 << "-204.8" << QByteArray::fromHex("00 06 02f8 f800");
        QTest::newRow("3276.7") << "1" << 0 << "3276.7" << QByteArray::fromHex("00 06 02f8 7fff");
        QTest::newRow("-3276.8") << "1" << 0 << "-3276.8" << QByteArray::fromHex("00 06 02f8 8000");
        // -32768.5 tenths rounds to the even -32768, the lowest value a signed register holds. The
        // range is therefore judged after rounding here, unlike in the write to all channels.
        QTest::newRow("-3276.85 rounds into the register")
            << "1" << 0 << "-3276.85" << QByteArray::fromHex("00 06 02f8 8000");
        // Surrounding spaces, a leading plus and a missing digit before the point are accepted; 5
        // tenths is 0005.
        QTest::newRow("spaces and a plus")
            << "1" << 0 << " +.5 " << QByteArray::fromHex("00 06 02f8 0005");
        QTest::newRow("a trailing point")
            << "1" << 0 << "7." << QByteArray::fromHex("00 06 02f8 0046");
        QTest::newRow("0") << "1" << 0 << "0" << QByteArray::fromHex("00 06 02f8 0000");
    }
    void offset_set_sends_signed_tenths_to_station_00() {
        QFETCH(QString, station);
        QFETCH(int, channel);
        QFETCH(QString, typed);
        QFETCH(QByteArray, request);
        Open o(station);
        o.w->SetPendingReply(13);
        o.choose({channel, None, None, None, typed});
        o.f.click("Command10");
        QCOMPARE(o.sent(), request);
        QCOMPARE(o.w->PendingReply(), 0);
        // Sending to station 00 must not touch the address the user typed.
        QCOMPARE(o.f.box("Slaveaddr")->text(), station);
    }

    // Here the offset is a signed byte, so the ends are 12.7 (127 tenths, 7f) and -12.8 (-128
    // tenths, 80). Trailing zeros do not put a number out of range.
    void all_offsets_send_the_offset_byte_to_every_channel_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("offsetByte");
        QTest::newRow("12.7") << "12.7" << QByteArray("7f");
        QTest::newRow("12.70") << "12.70" << QByteArray("7f");
        QTest::newRow("-12.8") << "-12.8" << QByteArray("80");
        QTest::newRow("-12.80000") << "-12.80000" << QByteArray("80");
        // -127.5 tenths goes to the even -128, 80. 12.65 in the next row is 126.5 tenths and goes
        // down to 126, 7e.
        QTest::newRow("-12.75 halves to even") << "-12.75" << QByteArray("80");
        QTest::newRow("12.65 halves to even") << "12.65" << QByteArray("7e");
        QTest::newRow("-1.0") << "-1.0" << QByteArray("f6");
        // Half a tenth below zero rounds to the even 0, so no sign is left; 0.6 of a tenth in the
        // next row rounds up to 1.
        QTest::newRow("-0.05") << "-0.05" << QByteArray("00");
        QTest::newRow("0.06") << "0.06" << QByteArray("01");
    }
    void all_offsets_send_the_offset_byte_to_every_channel() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, offsetByte);
        Open o;
        o.w->SetPendingReply(13);
        o.choose({None, None, None, None, typed});
        o.f.click("Command13");
        QCOMPARE(o.f.messages.shown.size(), 0);
        // High byte 00, then the offset byte, in each of the eight registers.
        QCOMPARE(o.sent(),
                 QByteArray::fromHex("01 10 01f4 0008 10" + ("00" + offsetByte).repeated(8)));
        QCOMPARE(o.w->PendingReply(), 0);
    }

    // The last column is the pending code after the refusal, starting from 13. It shows how far a
    // button gets before it refuses: 7 or 9 means the read's code was already set, 0 that it was
    // already reset, and 13 that the refusal came first.
    void refusals_tell_and_send_nothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("pending");
        const QString noChannel = QStringLiteral("请先选择通道");
        const QString noType = QStringLiteral("请先选择\r\n");
        const QString noItem = QStringLiteral("请先选择类型\r\n");
        const QString notNumber = QStringLiteral("请输入正确的数值\r\n");
        const QString outOfRange = QStringLiteral("输入超范围");
        QTest::newRow("type read without a channel")
            << "Command30" << Choice{None, ModelK, 0} << noChannel << 7;
        QTest::newRow("type set without a channel")
            << "Command31" << Choice{None, ModelK, 0} << noChannel << 13;
        // A missing model and a missing entry under a chosen model give the same message, since in
        // both cases the type list has no selection.
        QTest::newRow("type set without a model") << "Command31" << Choice{0} << noType << 13;
        QTest::newRow("type set without an entry")
            << "Command31" << Choice{0, ModelR} << noType << 13;
        // The write to all channels words a missing type differently from the single write, and by
        // then has already reset the pending code.
        QTest::newRow("all types without an entry")
            << "Command17" << Choice{0, ModelR} << noItem << 0;
        QTest::newRow("enable read without a channel")
            << "Command15" << Choice{None, None, None, 1} << noChannel << 13;
        QTest::newRow("enable set without a channel")
            << "Command16" << Choice{None, None, None, 1} << noChannel << 0;
        QTest::newRow("enable set without an item") << "Command16" << Choice{0} << noItem << 0;
        QTest::newRow("all enables without an item") << "Command14" << Choice{0} << noItem << 0;
        QTest::newRow("offset read without a channel")
            << "Command11" << Choice{None, None, None, None, "1"} << noChannel << 9;
        // Channel and number are both wrong here, and the channel's message is the one shown, so
        // the channel is checked first.
        QTest::newRow("offset set without a channel")
            << "Command10" << Choice{None, None, None, None, "abc"} << noChannel << 13;
        QTest::newRow("offset set with letters")
            << "Command10" << Choice{0, None, None, None, "abc"} << notNumber << 13;
        QTest::newRow("offset set with an empty box")
            << "Command10" << Choice{0, None, None, None, ""} << notNumber << 13;
        // The common string-to-double conversions would accept an exponent; this box takes plain
        // decimals only.
        QTest::newRow("offset set with an exponent")
            << "Command10" << Choice{0, None, None, None, "1e1"} << notNumber << 13;
        QTest::newRow("offset set with a comma")
            << "Command10" << Choice{0, None, None, None, "1,5"} << notNumber << 13;
        // 32768 tenths is one above the largest signed register value. Below, -32769 is one under
        // the smallest.
        QTest::newRow("offset set above the register")
            << "Command10" << Choice{0, None, None, None, "3276.8"} << outOfRange << 13;
        QTest::newRow("offset set below the register")
            << "Command10" << Choice{0, None, None, None, "-3276.9"} << outOfRange << 13;
        QTest::newRow("all offsets with letters")
            << "Command13" << Choice{None, None, None, None, "abc"} << notNumber << 13;
        QTest::newRow("all offsets with an empty box")
            << "Command13" << Choice{None, None, None, None, ""} << notNumber << 13;
        // The byte range is judged on the exact decimal before rounding: 12.71 would round to 127
        // tenths and still fit, yet it is refused. The long fraction would equal 12.7 as a double,
        // so the comparison cannot go through one, and the long whole number must not wrap into
        // the range.
        for (const char* typed : {"12.71", "12.75", "12.7000000000000000000001", "13", "-12.81",
                                  "-12.8000001", "-13", "3276.8", "99999999999999999999999"})
            QTest::addRow("all offsets at %s", typed)
                << "Command13" << Choice{None, None, None, None, typed} << outOfRange << 13;
    }
    void refusals_tell_and_send_nothing() {
        QFETCH(QString, button);
        QFETCH(Choice, choice);
        QFETCH(QString, message);
        QFETCH(int, pending);
        Open o;
        o.choose(choice);
        // Set after the choices and right before the click, so the code found at the end is the
        // work of the button alone.
        o.w->SetPendingReply(13);
        o.press(button.toLatin1().constData());
        QVERIFY(o.f.serial.written().isEmpty());
        // Comparing the whole list also proves that a refusal shows one message and not several.
        QCOMPARE(o.f.messages.texts(), QStringList{message});
        QCOMPARE(o.f.messages.shown[0].icon, MessageIcon::None);
        QCOMPARE(o.f.messages.shown[0].title, ApplicationTitle());
        QCOMPARE(o.w->PendingReply(), pending);
    }

    // Type and offset reads set their code and clear their control before looking at the channel,
    // so they do so even when refused. The enable read checks the channel first and, when refused,
    // leaves both the control and the code 13 alone.
    void reads_clear_their_target_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("type") << "Command30" << 0 << 7 << true;
        QTest::newRow("type, refused for no channel") << "Command30" << None << 7 << true;
        QTest::newRow("enable") << "Command15" << 0 << 21 << true;
        QTest::newRow("enable, refused for no channel") << "Command15" << None << 13 << false;
        QTest::newRow("offset") << "Command11" << 0 << 9 << true;
        QTest::newRow("offset, refused for no channel") << "Command11" << None << 9 << true;
    }
    void reads_clear_their_target() {
        QFETCH(QString, button);
        QFETCH(int, channel);
        QFETCH(int, code);
        QFETCH(bool, cleared);
        Open o;
        // All three targets are filled, so the checks below can also see a button that clears a
        // control belonging to another.
        o.choose({channel, ModelK, 3, 1, "2.5"});
        o.w->SetPendingReply(13);
        o.f.click(button.toLatin1().constData());
        QCOMPARE(o.w->PendingReply(), code);
        const bool typeCleared = o.f.list("IN_Type")->currentIndex() == -1;
        const bool enableCleared = o.f.list("CH_EN")->currentIndex() == -1;
        const bool offsetCleared = o.f.box("TM_User_revise")->text().isEmpty();
        // These three comparisons work both ways: the button's own control is empty exactly when
        // the row says so, and the other two must have kept their values. For the refused enable
        // read all three expect false.
        QCOMPARE(typeCleared, cleared && button == "Command30");
        QCOMPARE(enableCleared, cleared && button == "Command15");
        QCOMPARE(offsetCleared, cleared && button == "Command11");
    }

    // After station, function and byte count, the code is the low byte of the register, at index
    // 4. The entry is looked up in the list of the model chosen in the window, because the reply
    // itself does not tell the model.
    void an_input_type_reply_selects_the_entry_of_the_chosen_model_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("11 under TQ7420R") << ModelR << Framed("010302000b") << "PT100+(+300mV)";
        QTest::newRow("11 under TQ7420K") << ModelK << Framed("010302000b") << "±75mV";
        QTest::newRow("12 under TQ7420K") << ModelK << Framed("010302000c") << "+2V";
        // 0x10 is a code of ModelK alone, so under ModelR nothing is selected instead of the
        // nearest entry.
        QTest::newRow("16 under TQ7420R") << ModelR << Framed("0103020010") << "";
        QTest::newRow("12 under TQ7420P") << ModelP << Framed("010302000c") << "";
        QTest::newRow("1 under TQ7420P") << ModelP << Framed("0103020001") << "PT1000两线";
        QTest::newRow("0 under TQ7420R") << ModelR << Framed("0103020000") << "PT100三线";
        QTest::newRow("23 under TQ7420K") << ModelK << Framed("0103020017") << "N型热电偶";
        // The high byte ff, at index 3, is ignored, and the low byte 01 selects the entry.
        QTest::newRow("byte 3 is not used") << ModelR << Framed("010302ff01") << "PT1000三线";
        QTest::newRow("no model, empty list") << None << Framed("0103020000") << "";
        QTest::newRow("too short") << ModelR << Framed("0103") << "";
    }
    void an_input_type_reply_selects_the_entry_of_the_chosen_model() {
        QFETCH(int, model);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        Open o;
        o.choose({0, model});
        // The click makes the window expect an input type and clears the list, which is why a
        // reply that selects nothing leaves the text empty.
        o.f.click("Command30");
        o.f.reply(reply);
        QCOMPARE(o.f.list("IN_Type")->currentText(), shown);
        // The monitor shows the reply even when it is too short or its code is unknown.
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(reply)));
    }

    // A second reply is handled without another click, so the window still expects an input type
    // after the first one. Code 0x01 is not in ModelK's list, and the entry selected before must
    // not stay as if it had been confirmed.
    void an_unknown_code_in_a_later_reply_removes_the_selection() {
        Open o;
        o.choose({0, ModelK});
        o.f.click("Command30");
        o.f.reply(Framed("0103020010"));
        QCOMPARE(o.f.list("IN_Type")->currentText(), QStringLiteral("K型热电偶"));
        o.f.reply(Framed("0103020001"));
        QCOMPARE(o.f.list("IN_Type")->currentIndex(), -1);
    }

    // The value is the item's position, 0 or 1. Other values select nothing, and as with the input
    // type the high byte is ignored: 0101 reads as 1.
    void an_enable_reply_selects_its_item_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1") << Framed("0103020001") << "开启";
        QTest::newRow("0") << Framed("0103020000") << "关闭";
        QTest::newRow("2 selects nothing") << Framed("0103020002") << "";
        QTest::newRow("byte 3 is not used") << Framed("0103020101") << "开启";
        QTest::newRow("too short") << Framed("0103") << "";
    }
    void an_enable_reply_selects_its_item() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        Open o;
        // The item is selected beforehand, so the empty results show that the old choice is gone.
        o.choose({7, None, None, 1});
        o.f.click("Command15");
        o.f.reply(reply);
        QCOMPARE(o.f.list("CH_EN")->currentText(), shown);
    }

    // The register is signed tenths, shown without a needless decimal: 0064 is 100 tenths and
    // appears as "10", while fffb is -5 tenths and keeps its leading zero as "-0.5".
    void an_offset_reply_shows_the_shortest_text_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("-1") << Framed("010302fff6") << "-1";
        QTest::newRow("0.5") << Framed("0103020005") << "0.5";
        QTest::newRow("-0.5") << Framed("010302fffb") << "-0.5";
        QTest::newRow("12.7") << Framed("010302007f") << "12.7";
        QTest::newRow("-12.8") << Framed("010302ff80") << "-12.8";
        QTest::newRow("10") << Framed("0103020064") << "10";
        QTest::newRow("0") << Framed("0103020000") << "0";
        // f800 is -2048 tenths and is shown as an ordinary number, with no special meaning for an
        // offset.
        QTest::newRow("no sensor error") << Framed("010302f800") << "-204.8";
        QTest::newRow("too short") << Framed("0103") << "";
    }
    void an_offset_reply_shows_the_shortest_text() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        Open o;
        // The box starts with another number; after a reply that is too short it must be empty and
        // not show this one.
        o.choose({0, None, None, None, "3"});
        o.f.click("Command11");
        o.f.reply(reply);
        QCOMPARE(o.f.box("TM_User_revise")->text(), shown);
    }

    // The order of the entries matters as much as their text, since the position is what gets
    // converted into the code sent.
    void choosing_a_model_refills_the_input_types_without_a_selection() {
        Open o;
        QComboBox* types = o.f.list("IN_Type");
        QCOMPARE(types->count(), 0);
        o.f.list("Model")->setCurrentIndex(ModelK);
        QStringList entries;
        for (int i = 0; i < types->count(); ++i) entries << types->itemText(i);
        QCOMPARE(entries,
                 (QStringList{"K型热电偶", "J型热电偶", "R型热电偶", "S型热电偶", "T型热电偶",
                              "E型热电偶", "B型热电偶", "N型热电偶", "±75mV", "+2V"}));
        QCOMPARE(types->currentIndex(), -1);

        // The last of ten entries is selected before changing to a model with four, so an index
        // carried over would be out of range. Switching has to end with no selection, or a type
        // nobody chose could be sent.
        types->setCurrentIndex(9);
        o.f.list("Model")->setCurrentIndex(ModelR);
        entries.clear();
        for (int i = 0; i < types->count(); ++i) entries << types->itemText(i);
        QCOMPARE(entries,
                 (QStringList{"PT100三线", "PT1000三线", "PT100+(+300mV)", "PT1000+2V(20MA)"}));
        QCOMPARE(types->currentIndex(), -1);

        o.f.list("Model")->setCurrentIndex(ModelP);
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->itemText(1), QStringLiteral("PT1000两线"));
        QCOMPARE(types->currentIndex(), -1);
    }

    // In an editable combo box, Return would by default select a matching item or add the text as
    // a new one. Here it must do neither: the index, the three items and the type list stay as
    // they were.
    void typing_into_the_model_box_changes_neither_model_nor_types() {
        Open o;
        QComboBox* model = o.f.list("Model");
        QTest::keyClicks(model->lineEdit(), "TQ7420K");
        QTest::keyClick(model->lineEdit(), Qt::Key_Return);
        QCOMPARE(model->currentIndex(), -1);
        QCOMPARE(model->count(), 3);
        QCOMPARE(o.f.list("IN_Type")->count(), 0);

        model->setCurrentIndex(ModelR);
        model->lineEdit()->selectAll();
        QTest::keyClicks(model->lineEdit(), "TQ7420K");
        QTest::keyClick(model->lineEdit(), Qt::Key_Return);
        // Text and index disagree on purpose: the box shows what was typed while the chosen model
        // is still ModelR, so code that went by the text would use the wrong table.
        QCOMPARE(model->currentText(), QStringLiteral("TQ7420K"));
        QCOMPARE(model->currentIndex(), ModelR);
        QCOMPARE(o.f.list("IN_Type")->count(), 4);
        // Starts at a value the conversion does not give, so the result is known to be written.
        // 0x0B is position 2 under ModelR but 8 under ModelK, which proves the index decides.
        int position = 7;
        o.panel().type_to_ListIndex(0x0B, position);
        QCOMPARE(position, 2);
    }

    // Both conversions write through a reference and look at the Model list at the moment of the
    // call. Without a model they leave the argument alone, so a caller has to give it a starting
    // value.
    void conversions_go_by_the_model_chosen_now() {
        Open o;
        ChannelConfigPanel& panel = o.panel();
        // Starting values that neither conversion returns in this test, so an untouched argument
        // can be told from a written one.
        quint8 code = 0x55;
        int position = 7;
        panel.ListIndex_to_type(0, code);
        panel.type_to_ListIndex(0x10, position);
        QCOMPARE(code, quint8(0x55));  // no model: left as it was
        QCOMPARE(position, 7);

        o.f.list("Model")->setCurrentIndex(ModelK);
        panel.ListIndex_to_type(9, code);
        QCOMPARE(code, quint8(0x0C));
        // Position 9 is ModelK's last, so 10 is one past the end and gives 0x00. In the other
        // direction, an unknown code gives -1, which a combo box takes as no selection.
        panel.ListIndex_to_type(10, code);
        QCOMPARE(code, quint8(0x00));  // a position the model lacks
        panel.type_to_ListIndex(0x0B, position);
        QCOMPARE(position, 8);
        panel.type_to_ListIndex(0x00, position);
        QCOMPARE(position, -1);

        o.f.list("Model")->setCurrentIndex(ModelP);
        panel.ListIndex_to_type(1, code);
        QCOMPARE(code, quint8(0x01));
        panel.type_to_ListIndex(0x01, position);
        QCOMPARE(position, 1);
        // 0x0C was valid under ModelK a moment ago; under ModelP it is unknown, so nothing is kept
        // from the earlier model.
        panel.type_to_ListIndex(0x0C, position);
        QCOMPARE(position, -1);
    }

    // Type, enable and offset stay when the channel changes, so the same settings can be sent to
    // one channel after another. The controls therefore do not tell what the newly chosen channel
    // holds.
    void changing_the_channel_clears_nothing() {
        Open o;
        o.choose({0, ModelK, 4, 1, "1.5"});
        o.f.list("CHx")->setCurrentIndex(6);
        QCOMPARE(o.f.list("IN_Type")->currentIndex(), 4);
        QCOMPARE(o.f.list("CH_EN")->currentIndex(), 1);
        QCOMPARE(o.f.box("TM_User_revise")->text(), QStringLiteral("1.5"));
    }

    // The single offset write goes to station 00 and does not need the address box, so a bad
    // address does not stop it.
    void a_station_that_is_not_a_whole_number_stops_all_but_the_single_offset_write() {
        Open o(QStringLiteral("x1"));
        o.choose({3, None, None, 1, "-1"});
        o.f.click("Command15");
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是整数"});
        QVERIFY(o.f.serial.written().isEmpty());
        // The selection is still there, so the address is checked before the enable read clears
        // its control.
        QCOMPARE(o.f.list("CH_EN")->currentIndex(), 1);

        // Removes the first click's message, so that the next check speaks for the offset write
        // alone.
        o.f.messages.shown.clear();
        o.f.click("Command10");
        QVERIFY(o.f.messages.shown.isEmpty());
        // Channel index 3 gives 02f8 + 3 = 02fb.
        QCOMPARE(o.sent(), QByteArray::fromHex("00 06 02fb fff6"));
    }

    void a_read_with_the_port_closed_clears_its_target_and_tells() {
        // Uses the bare fixture with open() instead of openReady(), which leaves the port closed;
        // the station is then set by hand so that the address is not what stops the read.
        ConsoleFixture f;
        f.open();
        f.setStation("1");
        f.list("CHx")->setCurrentIndex(0);
        f.box("TM_User_revise")->setText("1.5");
        f.click("Command11");
        // The box is cleared before the closed port is noticed, so a failed read leaves it empty
        // rather than with an old value.
        QCOMPARE(f.box("TM_User_revise")->text(), QString());
        QCOMPARE(f.messages.texts(), QStringList{"串口未打开!"});
        QVERIFY(f.serial.written().isEmpty());
    }

    // Rectangles are relative to the group box that holds the control. The caption is compared for
    // buttons only; rows of lists and the text box leave it empty.
    void controls_carry_their_names_places_and_fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<qreal>("points");
        const QString setAll = QStringLiteral("一键设置所有通道");
        QTest::newRow("CHx") << "CHx"
                             << "通道选择" << QRect(8, 24, 57, 22) << ""
                             << "" << 10.5;
        QTest::newRow("Model") << "Model"
                               << "型号选择" << QRect(8, 16, 73, 20) << ""
                               << "" << 9.0;
        QTest::newRow("Command31") << "Command31"
                                   << "输入类型" << QRect(8, 24, 49, 25) << "设置"
                                   << "" << 14.25;
        QTest::newRow("IN_Type") << "IN_Type"
                                 << "输入类型" << QRect(64, 24, 121, 22) << ""
                                 << "" << 10.5;
        QTest::newRow("Command30") << "Command30"
                                   << "输入类型" << QRect(192, 24, 49, 25) << "读取"
                                   << "" << 14.25;
        // This button is hidden when the window opens, but its place, caption and tooltip are
        // still checked like those of the visible ones.
        QTest::newRow("Command17")
            << "Command17"
            << "输入类型" << QRect(160, 0, 73, 19) << "set all CH" << setAll << 9.0;
        QTest::newRow("Command16") << "Command16"
                                   << "通道使能" << QRect(8, 24, 49, 25) << "设置"
                                   << "" << 14.25;
        QTest::newRow("CH_EN") << "CH_EN"
                               << "通道使能" << QRect(64, 24, 81, 22) << ""
                               << "" << 10.5;
        QTest::newRow("Command15") << "Command15"
                                   << "通道使能" << QRect(152, 24, 49, 25) << "读取"
                                   << "" << 14.25;
        QTest::newRow("Command14")
            << "Command14"
            << "通道使能" << QRect(128, 0, 73, 19) << "set all CH" << setAll << 9.0;
        QTest::newRow("Command10") << "Command10"
                                   << "偏移值" << QRect(8, 24, 49, 25) << "设置"
                                   << "" << 14.25;
        QTest::newRow("TM_User_revise") << "TM_User_revise"
                                        << "偏移值" << QRect(72, 24, 57, 25) << ""
                                        << "-12.8~12.7" << 14.25;
        QTest::newRow("Command11") << "Command11"
                                   << "偏移值" << QRect(136, 24, 49, 25) << "读取"
                                   << "" << 14.25;
        QTest::newRow("Command13")
            << "Command13"
            << "偏移值" << QRect(128, 0, 73, 19) << "set all CH" << setAll << 9.0;
    }
    void controls_carry_their_names_places_and_fonts() {
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        QFETCH(qreal, points);
        ConsoleFixture f;
        f.open();
        QWidget* control = f.child<QWidget>(name.toLatin1().constData());
        // The control has to sit directly in its group box: a widget in between would make this
        // cast null and shift the geometry.
        auto* box = qobject_cast<QGroupBox*>(control->parentWidget());
        QVERIFY(box);
        QCOMPARE(box->title(), group);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->toolTip(), toolTip);
        QCOMPARE(control->font().pointSizeF(), points);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    }

    void controls_start_as_the_window_opens() {
        ConsoleFixture f;
        f.open();
        QComboBox* model = f.list("Model");
        QVERIFY(model->isEditable());
        QCOMPARE(model->currentIndex(), -1);
        // An editable box can show text without a selection, so the prompt is neither an item nor
        // a chosen model, and the count stays 3.
        QCOMPARE(model->currentText(), QStringLiteral("请先选择"));
        QCOMPARE(model->count(), 3);
        QCOMPARE(model->itemText(0), QStringLiteral("TQ7420R"));
        QCOMPARE(model->itemText(1), QStringLiteral("TQ7420P"));
        QCOMPARE(model->itemText(2), QStringLiteral("TQ7420K"));
        QCOMPARE(f.list("CHx")->count(), 8);
        QCOMPARE(f.list("CHx")->itemText(7), QStringLiteral("CH8"));
        QCOMPARE(f.list("CH_EN")->itemText(0), QStringLiteral("关闭"));
        QCOMPARE(f.list("CH_EN")->itemText(1), QStringLiteral("开启"));
        QCOMPARE(f.list("IN_Type")->count(), 0);
        // These lists are not editable, so unlike Model they cannot show a text that is not one of
        // their items.
        for (const char* name : {"CHx", "IN_Type", "CH_EN"}) {
            QVERIFY(!f.list(name)->isEditable());
            QCOMPARE(f.list(name)->currentIndex(), -1);
        }
        QCOMPARE(f.box("TM_User_revise")->text(), QString());
        QCOMPARE(f.box("TM_User_revise")->alignment(), Qt::AlignCenter);
        QVERIFY(f.button("Command17")->isHidden());
        QVERIFY(!f.button("Command14")->isHidden());
        QVERIFY(!f.button("Command13")->isHidden());
        // The group boxes are reached through a control inside them, and their rectangles are
        // relative to their own parent.
        QCOMPARE(f.list("CHx")->parentWidget()->geometry(), QRect(280, 72, 73, 54));
        QCOMPARE(f.list("Model")->parentWidget()->geometry(), QRect(616, 80, 89, 41));
        QCOMPARE(f.list("IN_Type")->parentWidget()->geometry(), QRect(240, 464, 249, 57));
        QCOMPARE(f.list("CH_EN")->parentWidget()->geometry(), QRect(496, 464, 209, 61));
        QCOMPARE(f.box("TM_User_revise")->parentWidget()->geometry(), QRect(16, 464, 209, 57));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(ChannelConfigTest)
#include "tst_channelconfig.moc"
