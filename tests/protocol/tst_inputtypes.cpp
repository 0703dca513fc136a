/*
 * Checks the tables of sensor input types, which differ by device model. A type has a position in
 * its model's list and a code, and the tests translate in both directions between the two. They
 * also pin down what unknown models, positions and codes give, and which codes stand for voltage
 * or current ranges instead of temperature sensors.
 */
#include <QtTest>

#include "protocol/inputtypes.h"

using namespace tq;

class InputTypesTest : public QObject {
    Q_OBJECT

private slots:
    void each_model_lists_its_entries_in_order() {
        auto entries = [](int model) {
            QStringList out;
            // The entries are stored as UTF-8 bytes, so they have to be decoded as such before the
            // Chinese texts compare equal.
            for (const InputType& type : InputTypesOf(model)) out << QString::fromUtf8(type.entry);
            return out;
        };
        QCOMPARE(entries(ModelTQ7420R),
                 QStringList({"PT100三线", "PT1000三线", "PT100+(+300mV)", "PT1000+2V(20MA)"}));
        QCOMPARE(entries(ModelTQ7420P), QStringList({"PT100两线", "PT1000两线"}));
        QCOMPARE(entries(ModelTQ7420K).size(), 10);
        QCOMPARE(entries(ModelTQ7420K).first(), QStringLiteral("K型热电偶"));
        QCOMPARE(entries(ModelTQ7420K).at(8), QStringLiteral("±75mV"));
        // Model numbers on either side of the valid ones give an empty list; -1 is also what the
        // tests pass when no model is known.
        QVERIFY(InputTypesOf(-1).empty());
        QVERIFY(InputTypesOf(3).empty());
        QCOMPARE(ModelName(ModelTQ7420K), QStringLiteral("TQ7420K"));
    }

    void list_positions_and_codes_translate_by_model_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        // Positions and codes are separate numbers: position 2 of this list has code 0x0B, so
        // neither can be used in place of the other.
        QTest::newRow("R PT100+(+300mV)") << ModelTQ7420R << 2 << 0x0B;
        QTest::newRow("R PT1000+2V(20MA)") << ModelTQ7420R << 3 << 0x0C;
        QTest::newRow("P PT1000两线") << ModelTQ7420P << 1 << 0x01;
        QTest::newRow("K K型热电偶") << ModelTQ7420K << 0 << 0x10;
        QTest::newRow("K N型热电偶") << ModelTQ7420K << 7 << 0x17;
        // Code 0x0B again, but at position 8 and with another meaning than under the R model. A
        // code can be read only together with its model.
        QTest::newRow("K ±75mV") << ModelTQ7420K << 8 << 0x0B;
        QTest::newRow("K +2V") << ModelTQ7420K << 9 << 0x0C;
    }
    void list_positions_and_codes_translate_by_model() {
        QFETCH(int, model);
        QFETCH(int, index);
        QFETCH(int, code);
        QCOMPARE(int(InputTypeCodeAt(model, index)), code);
        QCOMPARE(InputTypeListIndexOf(model, code), index);
    }

    void codes_a_model_lacks_have_no_position() {
        QCOMPARE(InputTypeListIndexOf(ModelTQ7420R, 0x10), -1);
        QCOMPARE(InputTypeListIndexOf(ModelTQ7420P, 0x0C), -1);
        QCOMPARE(InputTypeListIndexOf(-1, 0x00), -1);
        // A position outside the list gives code 0, which is also the code of a real sensor type.
        // A caller can't recognise the failure from the result and has to check the position
        // first.
        QCOMPARE(int(InputTypeCodeAt(ModelTQ7420P, 2)), 0);
        QCOMPARE(int(InputTypeCodeAt(ModelTQ7420K, -1)), 0);
    }

    void voltage_and_current_ranges_are_told_from_sensors_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("range");
        QTest::newRow("R PT100") << ModelTQ7420R << 0x00 << false;
        QTest::newRow("R +300mV") << ModelTQ7420R << 0x0B << true;
        QTest::newRow("R 2V (20mA)") << ModelTQ7420R << 0x0C << true;
        QTest::newRow("P PT1000") << ModelTQ7420P << 0x01 << false;
        QTest::newRow("K thermocouple") << ModelTQ7420K << 0x10 << false;
        QTest::newRow("K ±75mV") << ModelTQ7420K << 0x0B << true;
        QTest::newRow("K +2V") << ModelTQ7420K << 0x0C << true;
        // Without a model the answer comes from the code alone, so 0x0C still counts as a range; a
        // code that no model has does not.
        QTest::newRow("no model, a range code") << -1 << 0x0C << true;
        QTest::newRow("no model, a sensor code") << -1 << 0x00 << false;
        QTest::newRow("a code no model has") << -1 << 0x30 << false;
    }
    void voltage_and_current_ranges_are_told_from_sensors() {
        QFETCH(int, model);
        QFETCH(int, code);
        QFETCH(bool, range);
        QCOMPARE(IsMeasuringRange(model, code), range);
    }
};

QTEST_MAIN(InputTypesTest)
#include "tst_inputtypes.moc"
