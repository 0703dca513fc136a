// Another master's register requests as PDUs: each one the four functions
// take, each one refused with the exception the standard gives, and the
// answers as bytes.
#include <QtTest>

#include "protocol/registerpdu.h"

using namespace tq;

// Lets an exception be a column's type: addColumn and QFETCH work through Qt's metatypes.
Q_DECLARE_METATYPE(tq::ModbusException)

class RegisterPduTest : public QObject {
    Q_OBJECT

private slots:
    void a_request_the_four_functions_take_reads_as_its_fields_data() {
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<quint16>>("values");
        QTest::newRow("03, eight temperatures")
            << QByteArray::fromHex("0300280008") << 3 << 0x28 << 8 << QList<quint16>{};
        // 0x7d is 125 registers, or 250 data bytes in the answer, whose byte count is a single
        // byte.
        QTest::newRow("04, the most registers")
            << QByteArray::fromHex("040000007d") << 4 << 0 << 125 << QList<quint16>{};
        // Function 06 carries no count, so the decoder supplies 1 and the one value goes into the
        // list as for function 16.
        QTest::newRow("06, a relay limit")
            << QByteArray::fromHex("0603ac015e") << 6 << 0x3AC << 1 << QList<quint16>{0x015E};
        // The byte count 04 is checked but is not a field of the result; the list's size already
        // tells it.
        QTest::newRow("16, two limits") << QByteArray::fromHex("1003ac000204015e00c8") << 16
                                        << 0x3AC << 2 << QList<quint16>{0x015E, 0x00C8};
        // 0xFFFE and 0xFFFF are the last two registers, so the range ends exactly at the limit.
        QTest::newRow("03, up to the last register")
            << QByteArray::fromHex("03fffe0002") << 3 << 0xFFFE << 2 << QList<quint16>{};
    }
    void a_request_the_four_functions_take_reads_as_its_fields() {
        QFETCH(QByteArray, pdu);
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QList<quint16>, values);
        const DecodedRequest decoded = DecodeRegisterRequest(pdu);
        // Checked first because the lines below read through the request, which a refused PDU does
        // not have.
        QVERIFY(decoded.request);
        QCOMPARE(decoded.exception, ModbusException::None);
        QCOMPARE(int(decoded.request->function), function);
        QCOMPARE(int(decoded.request->address), address);
        QCOMPARE(decoded.request->count, count);
        QCOMPARE(decoded.request->values, values);
    }

    void a_request_outside_the_standard_earns_its_exception_data() {
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<ModbusException>("exception");
        const auto function = ModbusException::IllegalFunction;
        const auto value = ModbusException::IllegalDataValue;
        QTest::newRow("read coils") << QByteArray::fromHex("0100000008") << function;
        QTest::newRow("write single coil") << QByteArray::fromHex("050000ff00") << function;
        // One byte is enough to be refused by function, before any length is looked at.
        QTest::newRow("report server id") << QByteArray::fromHex("11") << function;
        QTest::newRow("read 126 registers") << QByteArray::fromHex("030000007e") << value;
        QTest::newRow("read no register") << QByteArray::fromHex("0300000000") << value;
        QTest::newRow("a read one byte short") << QByteArray::fromHex("03000000") << value;
        QTest::newRow("a read one byte long") << QByteArray::fromHex("030000000100") << value;
        // 0x7c is 124 and 0xf8 is 248, twice as much, with 248 bytes following. All lengths agree,
        // so only the count above the standard's 123 can refuse it.
        QTest::newRow("write 124 registers")
            << QByteArray::fromHex("100000007cf8") + QByteArray(248, '\0') << value;
        // The three bytes after it agree with the byte count 03, but two registers need 04.
        QTest::newRow("a byte count that is not twice the count")
            << QByteArray::fromHex("1003ac000203015e00") << value;
        QTest::newRow("fewer words than the byte count")
            << QByteArray::fromHex("1003ac000204015e") << value;
        // The count 2 is legal by itself; it is the second register, 0x10000, that does not exist,
        // hence an address exception.
        QTest::newRow("registers past 0xFFFF")
            << QByteArray::fromHex("03ffff0002") << ModbusException::IllegalDataAddress;
    }
    void a_request_outside_the_standard_earns_its_exception() {
        QFETCH(QByteArray, pdu);
        QFETCH(ModbusException, exception);
        const DecodedRequest decoded = DecodeRegisterRequest(pdu);
        QVERIFY(!decoded.request);
        QCOMPARE(decoded.exception, exception);
    }

    void answers_are_the_standards_bytes() {
        // The byte count 04 comes from the two words, and each word goes out high byte first.
        QCOMPARE(ReadAnswerPdu(0x04, {0x00D7, 0xFFF1}), QByteArray::fromHex("040400d7fff1"));
        RegisterRequest single{0x06, 0x03AC, 1, {0x015E}};
        QCOMPARE(WriteAnswerPdu(single), QByteArray::fromHex("0603ac015e"));
        RegisterRequest multiple{0x10, 0x03AC, 2, {0x015E, 0x00C8}};
        // Function 16 is answered with start and count only; function 06 above gets its value
        // back.
        QCOMPARE(WriteAnswerPdu(multiple), QByteArray::fromHex("1003ac0002"));
        // An exception answer sets the function's top bit, 0x03 to 0x83, and adds the code as its
        // one other byte.
        QCOMPARE(ExceptionPdu(0x03, ModbusException::GatewayTargetFailedToRespond),
                 QByteArray::fromHex("830b"));
        QCOMPARE(ExceptionPdu(0x10, ModbusException::ServerDeviceBusy),
                 QByteArray::fromHex("9006"));
    }
};

QTEST_GUILESS_MAIN(RegisterPduTest)
#include "tst_registerpdu.moc"
