#include <QtTest>

#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"

using namespace tq;

Q_DECLARE_METATYPE(tq::RegisterId)

class ListTextsTest : public QObject {
    Q_OBJECT

private slots:
    void codes_show_the_texts_of_the_windows_lists_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("baud 0") << RegisterId::BaudCode << -1 << 0 << "300";
        QTest::newRow("baud 5") << RegisterId::BaudCode << -1 << 5 << "9600";
        QTest::newRow("baud 8") << RegisterId::BaudCode << -1 << 8 << "43000";
        QTest::newRow("baud 11") << RegisterId::BaudCode << -1 << 11 << "115200";
        QTest::newRow("stop bits 2") << RegisterId::StopBitsCode << -1 << 2 << "2.0";
        QTest::newRow("parity 2") << RegisterId::ParityCode << -1 << 2 << "EVEN";
        QTest::newRow("enable 1") << RegisterId::ChannelEnable << -1 << 1 << "开启";
        QTest::newRow("relay mode 1") << RegisterId::RelayMode << -1 << 1 << "温控模式";
        QTest::newRow("relay source 0") << RegisterId::RelayInputSource << -1 << 0 << "远程控制";
        QTest::newRow("relay source 3") << RegisterId::RelayInputSource << -1 << 3 << "CH3温度";
        QTest::newRow("relay source 8") << RegisterId::RelayInputSource << -1 << 8 << "CH8温度";
        QTest::newRow("type 11 under R")
            << RegisterId::InputType << ModelTQ7420R << 0x0B << "PT100+(+300mV)";
        QTest::newRow("type 11 under K")
            << RegisterId::InputType << ModelTQ7420K << 0x0B << "±75mV";
        QTest::newRow("type 16 under K")
            << RegisterId::InputType << ModelTQ7420K << 0x10 << "K型热电偶";
    }
    void codes_show_the_texts_of_the_windows_lists() {
        QFETCH(RegisterId, id);
        QFETCH(int, model);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ListText(id, code, model), std::optional<QString>(text));
        QCOMPARE(ListCodeOf(id, text, model), std::optional<int>(code));
        QCOMPARE(ListCodeOf(id, text.toLower(), model), std::optional<int>(code));
    }

    void codes_and_texts_a_list_lacks_give_nothing_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        QTest::newRow("baud 12") << RegisterId::BaudCode << -1 << 12;
        QTest::newRow("parity -1") << RegisterId::ParityCode << -1 << -1;
        QTest::newRow("relay source 9") << RegisterId::RelayInputSource << -1 << 9;
        QTest::newRow("type 16 under R") << RegisterId::InputType << ModelTQ7420R << 0x10;
        QTest::newRow("type 0 without a model") << RegisterId::InputType << -1 << 0;
        QTest::newRow("offset has no list") << RegisterId::ChannelOffset << -1 << 0;
    }
    void codes_and_texts_a_list_lacks_give_nothing() {
        QFETCH(RegisterId, id);
        QFETCH(int, model);
        QFETCH(int, code);
        QCOMPARE(ListText(id, code, model), std::nullopt);
    }

    void texts_not_in_a_list_give_no_code() {
        QCOMPARE(ListCodeOf(RegisterId::BaudCode, QStringLiteral("9601")), std::nullopt);
        QCOMPARE(ListCodeOf(RegisterId::StopBitsCode, QStringLiteral("2")), std::nullopt);
        QCOMPARE(ListCodeOf(RegisterId::InputType, QStringLiteral("K型热电偶"), ModelTQ7420R),
                 std::nullopt);
        QCOMPARE(ListCodeOf(RegisterId::ParityCode, QStringLiteral(" even ")),
                 std::optional<int>(2));
    }
};

QTEST_APPLESS_MAIN(ListTextsTest)
#include "tst_listtexts.moc"
