#include <QCheckBox>
#include <QGroupBox>
#include <QtTest>

#include "protocol/hextext.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

const char* const kBoxes[] = {"PT_T1", "PT_T2", "PT_T3", "PT_T4",
                              "PT_T5", "PT_T6", "PT_T7", "PT_T8"};

}  // namespace

class ChannelTemperaturesTest : public QObject {
    Q_OBJECT

    struct Open {
        ConsoleFixture f;
        frmMain* w;
        explicit Open(const QString& station = "1") { w = &f.openReady(station); }
        QCheckBox* tempHigh() const { return f.child<QCheckBox>("temp_High"); }
        QByteArray sent() const { return f.sentRequest(); }
        QStringList boxTexts() const {
            QStringList texts;
            for (const char* name : kBoxes) texts << f.box(name)->text();
            return texts;
        }
        void fillBoxes(const QString& text) const {
            for (const char* name : kBoxes) f.box(name)->setText(text);
        }
    };

private slots:
    void every_button_sends_its_request_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QByteArray>("request");
        const struct {
            const char* button;
            const char* tenths;
            const char* hundredths;
        } buttons[] = {
            {"Command41", "0300280001", "0302a80002"}, {"Command43", "0300290001", "0302aa0002"},
            {"Command2", "03002a0001", "0302ac0002"},  {"Command3", "03002b0001", "0302ae0002"},
            {"Command18", "03002c0001", "03002c0001"}, {"Command19", "03002d0001", "03002d0001"},
            {"Command22", "03002e0001", "03002e0001"}, {"Command24", "03002f0001", "03002f0001"},
            {"Command45", "0300280008", "0302a80008"},
        };
        const struct {
            const char* box;
            const char* byte;
        } stations[] = {{"1", "01"}, {"254", "fe"}, {"255", "ff"}};
        for (const auto& b : buttons) {
            for (const auto& s : stations) {
                QTest::addRow("%s at %s", b.button, s.box)
                    << b.button << s.box << false
                    << QByteArray::fromHex(QByteArray(s.byte) + b.tenths);
                QTest::addRow("%s at %s with 0.01", b.button, s.box)
                    << b.button << s.box << true
                    << QByteArray::fromHex(QByteArray(s.byte) + b.hundredths);
            }
        }
    }
    void every_button_sends_its_request() {
        QFETCH(QString, button);
        QFETCH(QString, station);
        QFETCH(bool, high);
        QFETCH(QByteArray, request);
        Open o(station);
        o.tempHigh()->setChecked(high);
        o.f.click(button.toLatin1().constData());
        QVERIFY(o.f.messages.shown.isEmpty());
        QCOMPARE(o.sent(), request);
    }

    void a_channel_read_goes_on_the_line_with_its_crc() {
        Open o;
        o.f.click("Command2");
        QCOMPARE(o.f.serial.written(), QList<QByteArray>{QByteArray::fromHex("0103002a0001a5c2")});
        o.tempHigh()->setChecked(true);
        o.f.serial.clearWritten();
        o.f.click("Command41");
        QCOMPARE(o.f.serial.written(), QList<QByteArray>{QByteArray::fromHex("010302a800024453")});
    }

    void reads_set_their_code_and_clear_only_their_box_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("channel");
        QTest::newRow("CH1") << "Command41" << 22 << 0;
        QTest::newRow("CH2") << "Command43" << 23 << 1;
        QTest::newRow("CH3") << "Command2" << 24 << 2;
        QTest::newRow("CH4") << "Command3" << 25 << 3;
        QTest::newRow("CH5") << "Command18" << 14 << 4;
        QTest::newRow("CH6") << "Command19" << 15 << 5;
        QTest::newRow("CH7") << "Command22" << 16 << 6;
        QTest::newRow("CH8") << "Command24" << 17 << 7;
    }
    void reads_set_their_code_and_clear_only_their_box() {
        QFETCH(QString, button);
        QFETCH(int, code);
        QFETCH(int, channel);
        Open o;
        o.fillBoxes("old");
        o.f.click(button.toLatin1().constData());
        QCOMPARE(o.w->PendingReply(), code);
        QStringList expected(8, QStringLiteral("old"));
        expected[channel] = QStringLiteral(" ");
        QCOMPARE(o.boxTexts(), expected);
    }

    void read_all_sets_its_code_and_clears_every_box() {
        Open o;
        o.fillBoxes("old");
        o.f.click("Command45");
        QCOMPARE(o.w->PendingReply(), 26);
        QCOMPARE(o.boxTexts(), QStringList(8, QStringLiteral(" ")));
    }

    void channel_replies_show_their_temperature_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sensor error") << "Command41" << false << Framed("010302f800") << "PT_T1"
                                      << "错误";
        QTest::newRow("one above the sensor error")
            << "Command43" << false << Framed("010302f801") << "PT_T2"
            << "-204.7";
        QTest::newRow("-0.5") << "Command3" << false << Framed("010302fffb") << "PT_T4"
                              << "-0.5";
        QTest::newRow("23.5") << "Command41" << false << Framed("01030200eb") << "PT_T1"
                              << "23.5";
        QTest::newRow("27.0") << "Command2" << false << Framed("010302010e") << "PT_T3"
                              << "27.0";
        QTest::newRow("-10.0") << "Command18" << false << Framed("010302ff9c") << "PT_T5"
                               << "-10.0";
        QTest::newRow("0.0") << "Command24" << false << Framed("0103020000") << "PT_T8"
                             << "0.0";
        QTest::newRow("CH7 sensor error") << "Command22" << false << Framed("010302f800") << "PT_T7"
                                          << "错误";
        QTest::newRow("hundredths sensor error")
            << "Command41" << true << Framed("010304ffffb000") << "PT_T1"
            << "错误";
        QTest::newRow("hundredths 23.45")
            << "Command43" << true << Framed("01030400000929") << "PT_T2"
            << "23.45";
        QTest::newRow("hundredths 27.00")
            << "Command41" << true << Framed("01030400000a8c") << "PT_T1"
            << "27.00";
        QTest::newRow("hundredths -0.01")
            << "Command3" << true << Framed("010304ffffffff") << "PT_T4"
            << "-0.01";
        QTest::newRow("hundredths -2048 is no sensor error")
            << "Command2" << true << Framed("010304fffff800") << "PT_T3"
            << "-20.48";
        QTest::newRow("CH6 stays in tenths with 0.01")
            << "Command19" << true << Framed("01030200eb") << "PT_T6"
            << "23.5";
        QTest::newRow("CH8 sensor error with 0.01")
            << "Command24" << true << Framed("010302f800") << "PT_T8"
            << "错误";
    }
    void channel_replies_show_their_temperature() {
        QFETCH(QString, button);
        QFETCH(bool, high);
        QFETCH(QByteArray, reply);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        Open o;
        o.tempHigh()->setChecked(high);
        o.f.click(button.toLatin1().constData());
        o.f.reply(reply);
        QCOMPARE(o.f.box(target.toLatin1().constData())->text(), shown);
        QVERIFY(o.f.monitorLines().contains(BytesToHexText(reply)));
    }

    void the_resolution_counts_as_the_reply_is_handled_data() {
        QTest::addColumn<bool>("highAtRequest");
        QTest::addColumn<bool>("highAtReply");
        QTest::addColumn<QString>("shown");
        // Four data bytes 00 00 09 29: in tenths only the first two count. A
        // request in tenths asks for one register, so two are not its answer.
        QTest::newRow("ticked after the request") << false << true << " ";
        QTest::newRow("unticked after the request") << true << false << "0.0";
    }
    void the_resolution_counts_as_the_reply_is_handled() {
        QFETCH(bool, highAtRequest);
        QFETCH(bool, highAtReply);
        QFETCH(QString, shown);
        Open o;
        o.tempHigh()->setChecked(highAtRequest);
        o.f.click("Command41");
        o.tempHigh()->setChecked(highAtReply);
        o.f.reply(Framed("01030400000929"));
        QCOMPARE(o.f.box("PT_T1")->text(), shown);
    }

    void read_all_fills_the_eight_boxes_in_channel_order() {
        Open o;
        o.f.click("Command45");
        o.f.reply(
            Framed("010310"
                   "00eb 010e f800 ff9c 0000 fffb f801 7fff"));
        QCOMPARE(o.boxTexts(),
                 (QStringList{"23.5", "27.0", "错误", "-10.0", "0.0", "-0.5", "-204.7", "3276.7"}));
    }

    void read_all_with_0_01_fills_only_the_first_four_boxes() {
        Open o;
        o.tempHigh()->setChecked(true);
        o.f.click("Command45");
        o.f.reply(
            Framed("010310"
                   "00000929 ffffb000 00000a8c ffffffff"));
        QCOMPARE(o.boxTexts(),
                 (QStringList{"23.45", "错误", "27.00", "-0.01", " ", " ", " ", " "}));
    }

    void read_all_answered_short_or_by_an_exception_fills_nothing_data() {
        QTest::addColumn<bool>("high");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("why");
        // Decoded by position, these would show CRC bytes as temperatures.
        QTest::newRow("three registers of eight")
            << false << QByteArray::fromHex("01030600eb010ef800269d") << "应答长度不符";
        QTest::newRow("two hundredths of four")
            << true << QByteArray::fromHex("0103080000092900000a8ccf8d") << "应答长度不符";
        QTest::newRow("exception reply") << false << QByteArray::fromHex("018302c0f1")
                                         << "异常应答: 功能码 03, 异常码 02 (非法数据地址)";
    }
    void read_all_answered_short_or_by_an_exception_fills_nothing() {
        QFETCH(bool, high);
        QFETCH(QByteArray, reply);
        QFETCH(QString, why);
        Open o;
        o.tempHigh()->setChecked(high);
        o.f.click("Command45");
        o.f.reply(reply);
        QCOMPARE(o.boxTexts(), QStringList(8, QStringLiteral(" ")));
        const QStringList lines = o.f.monitorLines();
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{"接收: ", BytesToHexText(reply), why, ""}));
    }

    void failed_replies_leave_the_box_as_the_request_left_it_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("logged");
        QTest::newRow("a stray byte") << QByteArray::fromHex("01") << false;
        QTest::newRow("wrong crc") << QByteArray::fromHex("01030200eb0000") << false;
        QTest::newRow("too short for the data") << Framed("0103") << true;
    }
    void failed_replies_leave_the_box_as_the_request_left_it() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, logged);
        Open o;
        o.f.box("PT_T1")->setText("old");
        o.f.click("Command41");
        o.f.reply(reply);
        QCOMPARE(o.f.box("PT_T1")->text(), QStringLiteral(" "));
        QCOMPARE(o.f.monitorLines().contains(QStringLiteral("接收: ")), logged);
        QVERIFY(o.f.messages.shown.isEmpty());
    }

    void a_read_with_the_port_closed_clears_its_box_and_tells() {
        ConsoleFixture f;
        f.open();
        f.setStation("1");
        f.box("PT_T1")->setText("23.5");
        f.click("Command41");
        QCOMPARE(f.box("PT_T1")->text(), QStringLiteral(" "));
        QCOMPARE(f.window->PendingReply(), 22);
        QCOMPARE(f.messages.texts(), QStringList{"串口未打开!"});
        QVERIFY(f.serial.written().isEmpty());
    }

    void a_station_that_is_not_a_whole_number_sends_nothing() {
        Open o("x");
        o.fillBoxes("old");
        o.w->SetPendingReply(13);
        o.f.click("Command45");
        QVERIFY(o.f.serial.written().isEmpty());
        QCOMPARE(o.f.messages.texts(), QStringList{"地址必须是整数"});
        QCOMPARE(o.boxTexts(), QStringList(8, QStringLiteral("old")));
        QCOMPARE(o.w->PendingReply(), 13);
    }

    void panel_controls_carry_their_captions_and_places() {
        ConsoleFixture f;
        f.open().show();
        const QGroupBox* group = qobject_cast<QGroupBox*>(f.box("PT_T1")->parentWidget());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("四路实时温度"));
        QCOMPARE(group->geometry(), QRect(480, 144, 225, 313));
        QCOMPARE(f.box("PT_T3")->geometry(), QRect(8, 88, 137, 25));
        QCOMPARE(f.box("PT_T8")->geometry(), QRect(8, 248, 137, 25));
        QCOMPARE(f.button("Command2")->text(), QStringLiteral("CH3读取"));
        QCOMPARE(f.button("Command2")->geometry(), QRect(152, 88, 65, 25));
        QCOMPARE(f.button("Command24")->text(), QStringLiteral("CH8读取"));
        QCOMPARE(f.button("Command24")->geometry(), QRect(152, 248, 65, 25));
        QCOMPARE(f.button("Command45")->text(), QStringLiteral("读取全部"));
        QCOMPARE(f.button("Command45")->geometry(), QRect(64, 280, 89, 25));
        for (const char* name : kBoxes) {
            QCOMPARE(f.box(name)->text(), QString());
            QCOMPARE(f.box(name)->toolTip(), QStringLiteral("实时温度"));
            QCOMPARE(f.box(name)->alignment(), Qt::AlignCenter);
            QCOMPARE(f.box(name)->parentWidget(), group);
        }
    }

    void the_resolution_box_exists_unticked_and_is_never_shown() {
        ConsoleFixture f;
        f.open().show();
        auto* tempHigh = f.child<QCheckBox>("temp_High");
        QCOMPARE(tempHigh->text(), QStringLiteral("0.01度"));
        QCOMPARE(tempHigh->geometry(), QRect(136, 0, 81, 19));
        QVERIFY(!tempHigh->isChecked());
        QVERIFY(!tempHigh->isVisible());
        tempHigh->setChecked(true);
        QVERIFY(tempHigh->isChecked());
        QVERIFY(!tempHigh->isVisible());
    }
};

QTEST_MAIN(ChannelTemperaturesTest)
#include "tst_channeltemperatures.moc"
