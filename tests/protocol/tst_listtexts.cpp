/*
 * Checks the lists that give register codes their readable forms. A code has a display text,
 * partly Chinese, and a plain ASCII name, and the tests look up both from the code and find the
 * code again from each. The input type list depends on the device model, while the others are
 * asked with model -1. Further tests make sure that texts and names stay separate, that names are
 * unique within a list, and that unknown codes or words give nothing.
 */
#include <QtTest>

#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"

using namespace tq;

// Lets Qt's meta-type system carry RegisterId, as the columns of the test tables need. It has to
// stand outside any namespace and before the first use of the type in a table.
Q_DECLARE_METATYPE(tq::RegisterId)

class ListTextsTest : public QObject {
    Q_OBJECT

private slots:
    void codes_show_the_texts_of_the_windows_lists_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Model -1 means that no model is given; this list needs none.
        QTest::newRow("baud 0") << RegisterId::BaudCode << -1 << 0 << "300";
        QTest::newRow("baud 5") << RegisterId::BaudCode << -1 << 5 << "9600";
        QTest::newRow("baud 8") << RegisterId::BaudCode << -1 << 8 << "43000";
        QTest::newRow("baud 11") << RegisterId::BaudCode << -1 << 11 << "115200";
        // The display text is 2.0, while the ASCII name of the same code is 2.
        QTest::newRow("stop bits 2") << RegisterId::StopBitsCode << -1 << 2 << "2.0";
        QTest::newRow("parity 2") << RegisterId::ParityCode << -1 << 2 << "EVEN";
        QTest::newRow("enable 1") << RegisterId::ChannelEnable << -1 << 1 << "开启";
        QTest::newRow("relay mode 1") << RegisterId::RelayMode << -1 << 1 << "温控模式";
        QTest::newRow("relay source 0") << RegisterId::RelayInputSource << -1 << 0 << "远程控制";
        // Code 0 is the remote control, so channel numbers and codes agree from 1 on: code 3 is
        // channel 3.
        QTest::newRow("relay source 3") << RegisterId::RelayInputSource << -1 << 3 << "CH3温度";
        QTest::newRow("relay source 8") << RegisterId::RelayInputSource << -1 << 8 << "CH8温度";
        // The same code 0x0B gives another text under the K model in the next row, so the lookup
        // must get the right model.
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
        // Lookup by text ignores case, so even finds EVEN. Chinese characters have no case and
        // stay as they are.
        QCOMPARE(ListCodeOf(id, text.toLower(), model), std::optional<int>(code));
    }

    void codes_and_texts_a_list_lacks_give_nothing_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        // The last baud code is 11, so 12 is the first one past the end of the list.
        QTest::newRow("baud 12") << RegisterId::BaudCode << -1 << 12;
        QTest::newRow("parity -1") << RegisterId::ParityCode << -1 << -1;
        QTest::newRow("relay source 9") << RegisterId::RelayInputSource << -1 << 9;
        QTest::newRow("type 16 under R") << RegisterId::InputType << ModelTQ7420R << 0x10;
        // Code 0 exists under the R and P models with different meanings, so without a model there
        // is no answer, not even a default.
        QTest::newRow("type 0 without a model") << RegisterId::InputType << -1 << 0;
        // An offset is a number, not a choice from a list, so even code 0 has no text.
        QTest::newRow("offset has no list") << RegisterId::ChannelOffset << -1 << 0;
    }
    void codes_and_texts_a_list_lacks_give_nothing() {
        QFETCH(RegisterId, id);
        QFETCH(int, model);
        QFETCH(int, code);
        QCOMPARE(ListText(id, code, model), std::nullopt);
    }

    void codes_have_ascii_names_beside_their_texts_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("baud 5") << RegisterId::BaudCode << -1 << 5 << "9600";
        // The name leaves out the decimal when it is zero: 1 and 2, but 1.5 for the code between
        // them.
        QTest::newRow("stop bits 0") << RegisterId::StopBitsCode << -1 << 0 << "1";
        QTest::newRow("stop bits 1") << RegisterId::StopBitsCode << -1 << 1 << "1.5";
        QTest::newRow("stop bits 2") << RegisterId::StopBitsCode << -1 << 2 << "2";
        QTest::newRow("parity 0") << RegisterId::ParityCode << -1 << 0 << "none";
        QTest::newRow("parity 1") << RegisterId::ParityCode << -1 << 1 << "odd";
        QTest::newRow("parity 2") << RegisterId::ParityCode << -1 << 2 << "even";
        QTest::newRow("enable 0") << RegisterId::ChannelEnable << -1 << 0 << "off";
        QTest::newRow("enable 1") << RegisterId::ChannelEnable << -1 << 1 << "on";
        QTest::newRow("relay mode 0") << RegisterId::RelayMode << -1 << 0 << "alarm";
        QTest::newRow("relay mode 1") << RegisterId::RelayMode << -1 << 1 << "temperature";
        QTest::newRow("relay source 0") << RegisterId::RelayInputSource << -1 << 0 << "remote";
        QTest::newRow("relay source 3") << RegisterId::RelayInputSource << -1 << 3 << "ch3";
        QTest::newRow("relay source 8") << RegisterId::RelayInputSource << -1 << 8 << "ch8";
        QTest::newRow("type 0 under R")
            << RegisterId::InputType << ModelTQ7420R << 0x00 << "pt100-3wire";
        QTest::newRow("type 1 under R")
            << RegisterId::InputType << ModelTQ7420R << 0x01 << "pt1000-3wire";
        QTest::newRow("type 11 under R")
            << RegisterId::InputType << ModelTQ7420R << 0x0B << "pt100-300mv";
        // The name is built from letters, digits and hyphens, where the display text of this type
        // has a plus sign and brackets.
        QTest::newRow("type 12 under R")
            << RegisterId::InputType << ModelTQ7420R << 0x0C << "pt1000-2v-20ma";
        QTest::newRow("type 0 under P")
            << RegisterId::InputType << ModelTQ7420P << 0x00 << "pt100-2wire";
        QTest::newRow("type 16 under K")
            << RegisterId::InputType << ModelTQ7420K << 0x10 << "k-thermocouple";
        QTest::newRow("type 23 under K")
            << RegisterId::InputType << ModelTQ7420K << 0x17 << "n-thermocouple";
        QTest::newRow("type 11 under K") << RegisterId::InputType << ModelTQ7420K << 0x0B << "75mv";
        QTest::newRow("type 12 under K") << RegisterId::InputType << ModelTQ7420K << 0x0C << "2v";
    }
    void codes_have_ascii_names_beside_their_texts() {
        QFETCH(RegisterId, id);
        QFETCH(int, model);
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(ListName(id, code, model), std::optional<QString>(name));
        // Name and code have to lead to each other under the same model, so a name that was
        // written out can be read back.
        QCOMPARE(ListCodeOfName(id, name, model), std::optional<int>(code));
        QCOMPARE(ListCodeOfName(id, name.toUpper(), model), std::optional<int>(code));
    }

    void every_list_has_one_plain_ascii_name_per_text() {
        const QList<RegisterId> lists{RegisterId::BaudCode,   RegisterId::StopBitsCode,
                                      RegisterId::ParityCode, RegisterId::ChannelEnable,
                                      RegisterId::RelayMode,  RegisterId::RelayInputSource,
                                      RegisterId::InputType};
        // A name begins with a small letter or a digit. Dots, plus signs and hyphens may follow,
        // but no spaces, capitals or other characters.
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9][a-z0-9.+-]*$"));
        for (RegisterId id : lists) {
            // Starts at -1 to include the case without a model, then goes through the models.
            for (int model = -1; model < ModelCount; ++model) {
                // Only the input types depend on the model; the other lists are checked once, with
                // -1, and skipped for the rest.
                if (id != RegisterId::InputType && model >= 0) continue;
                const QStringList names = ListNames(id, model);
                // Names and texts run in parallel, so a list that gains a text without a name
                // fails here.
                QCOMPARE(names.size(), ListTexts(id, model).size());
                // A set drops duplicates, so equal sizes prove that no name occurs twice. With a
                // repeated name, looking up its code could not give back both codes.
                QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
                for (const QString& name : names)
                    QVERIFY2(plain.match(name).hasMatch(), qPrintable(name));
            }
        }
        // Without a model the input types have no names, so the loop above had nothing to compare
        // for that case; the empty list is checked here.
        QCOMPARE(ListNames(RegisterId::InputType, -1), QStringList());
        QCOMPARE(ListNames(RegisterId::ChannelOffset), QStringList());
    }

    void names_and_texts_are_looked_up_apart() {
        // The name on is no display text, and the next check shows that the display text is no
        // name. Each function searches its own kind only.
        QCOMPARE(ListCodeOf(RegisterId::ChannelEnable, QStringLiteral("on")), std::nullopt);
        QCOMPARE(ListCodeOfName(RegisterId::ChannelEnable, QStringLiteral("开启")), std::nullopt);
        // The name exists under the K model but not under R, so it must not be found by searching
        // the lists of other models.
        QCOMPARE(
            ListCodeOfName(RegisterId::InputType, QStringLiteral("k-thermocouple"), ModelTQ7420R),
            std::nullopt);
        QCOMPARE(ListName(RegisterId::BaudCode, 12), std::nullopt);
    }

    void texts_not_in_a_list_give_no_code() {
        QCOMPARE(ListCodeOf(RegisterId::BaudCode, QStringLiteral("9601")), std::nullopt);
        // Here 2 is the ASCII name of the code, not its display text 2.0, so the search by text
        // finds nothing. Numbers are compared as text, not by value.
        QCOMPARE(ListCodeOf(RegisterId::StopBitsCode, QStringLiteral("2")), std::nullopt);
        QCOMPARE(ListCodeOf(RegisterId::InputType, QStringLiteral("K型热电偶"), ModelTQ7420R),
                 std::nullopt);
        // Spaces around the text are ignored as well as its case, so this input finds EVEN with
        // code 2.
        QCOMPARE(ListCodeOf(RegisterId::ParityCode, QStringLiteral(" even ")),
                 std::optional<int>(2));
    }
};

QTEST_APPLESS_MAIN(ListTextsTest)
#include "tst_listtexts.moc"
