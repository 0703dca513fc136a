// Modbus TCP's frames split off a connection's bytes: whole, in pieces, two
// at once, and the headers that are no Modbus frame.
#include <QtTest>

#include "protocol/mbap.h"

using namespace tq;
using Status = MbapReader::Status;

Q_DECLARE_METATYPE(tq::MbapReader::Status)

class MbapTest : public QObject {
    Q_OBJECT

private slots:
    void a_frame_gives_its_transaction_unit_and_pdu() {
        MbapReader reader;
        // The length field 0006 counts the unit byte and the five PDU bytes. With the six bytes
        // before the unit, the frame takes 12 of the 13 bytes fed.
        QCOMPARE(reader.feed(QByteArray::fromHex("00150000000611030028000800")), Status::Frame);
        const MbapFrame frame = reader.take();
        QCOMPARE(frame.transaction, quint16(0x0015));
        QCOMPARE(frame.unit, quint8(0x11));
        QCOMPARE(frame.pdu, QByteArray::fromHex("0300280008"));
        // One byte after the frame waits for the next one.
        QCOMPARE(reader.status(), Status::Incomplete);
        QVERIFY(reader.begun());
    }

    void a_frame_in_pieces_is_whole_at_its_last_byte() {
        MbapReader reader;
        const QByteArray bytes = QByteArray::fromHex("000100000006010300280008");
        // The loop stops one byte short, so each of the first 11 bytes must leave the reader
        // Incomplete with room for more.
        for (int i = 0; i + 1 < bytes.size(); ++i) {
            QCOMPARE(reader.feed(bytes.mid(i, 1)), Status::Incomplete);
            QVERIFY(reader.room() > 0);
        }
        QCOMPARE(reader.feed(bytes.right(1)), Status::Frame);
        // A whole frame waiting to be taken leaves no room.
        QCOMPARE(reader.room(), 0);
        QCOMPARE(reader.take().pdu, QByteArray::fromHex("0300280008"));
        QVERIFY(!reader.begun());
    }

    void two_frames_at_once_are_taken_one_after_the_other() {
        MbapReader reader;
        reader.feed(
            QByteArray::fromHex("000100000006010300280008"
                                "000200000006020602580000"));
        // Taking the first frame must uncover the second without another feed.
        QCOMPARE(reader.take().transaction, quint16(1));
        QCOMPARE(reader.status(), Status::Frame);
        const MbapFrame second = reader.take();
        QCOMPARE(second.unit, quint8(2));
        QCOMPARE(second.pdu, QByteArray::fromHex("0602580000"));
    }

    void a_header_that_is_no_modbus_frame_is_malformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Four bytes are enough to refuse: the protocol identifier is 0001 instead of 0, whatever
        // length would follow.
        QTest::newRow("another protocol identifier") << QByteArray::fromHex("00010001");
        // A length of 1 covers the unit byte but leaves no function code.
        QTest::newRow("a length of 1") << QByteArray::fromHex("000100000001");
        QTest::newRow("a length of 0") << QByteArray::fromHex("000100000000");
        QTest::newRow("a length of 255") << QByteArray::fromHex("0001000000ff");
        // Bytes three and four, "T" and a space, read as protocol identifier 0x5420.
        QTest::newRow("an HTTP request") << QByteArray("GET / HTTP/1.1\r\n");
    }
    void a_header_that_is_no_modbus_frame_is_malformed() {
        QFETCH(QByteArray, bytes);
        MbapReader reader;
        QCOMPARE(reader.feed(bytes), Status::Malformed);
    }

    void the_longest_frame_is_taken() {
        MbapReader reader;
        // 0xfe is 254: the unit byte and 253 PDU bytes. The malformed row with 0xff is one past
        // this limit.
        QByteArray bytes = QByteArray::fromHex("0001000000fe01");
        bytes += QByteArray(253, '\x10');
        QCOMPARE(reader.feed(bytes), Status::Frame);
        QCOMPARE(reader.take().pdu.size(), 253);
    }

    void an_answer_carries_the_header_before_its_pdu() {
        MbapFrame frame;
        frame.transaction = 0xABCD;
        frame.unit = 7;
        frame.pdu = QByteArray::fromHex("830b");
        // The length 0003 is worked out from the PDU: two bytes and the unit 07.
        QCOMPARE(MbapBytes(frame), QByteArray::fromHex("abcd0000000307830b"));
    }
};

QTEST_GUILESS_MAIN(MbapTest)
#include "tst_mbap.moc"
