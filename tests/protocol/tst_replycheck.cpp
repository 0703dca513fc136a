/*
 * Checks how the bytes that come back on a serial line are judged against the request that was
 * sent. The request alone gives the length of its reply and how long to wait before calling it
 * missing. An adapter may repeat the request in front of the reply, so that echo is split off
 * before the rest is compared by function, address and length. A single write is the awkward case
 * throughout: its proper answer has the same bytes as the request, so an echo and a reply cannot
 * be told apart by content.
 */
#include <QTest>

#include "protocol/modbusexception.h"
#include "protocol/replycheck.h"

using namespace tq;

namespace {

// Written out in full, CRC included, so that the tests do not depend on the program's own CRC
// code.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Requests as the console sends them, CRC included.
const QByteArray ReadOne = hex("0103001E0001E40C");                 // one register from 0x001E
const QByteArray ReadThree = hex("0103001E000365CD");               // three registers from 0x001E
const QByteArray WriteOne = hex("0106001E000529CF");                // 0x001E = 5
const QByteArray WriteBlock = hex("0110001E00020400010002006E79");  // two registers

}  // namespace

class TestReplyCheck : public QObject {
    Q_OBJECT

private slots:
    void exception_names_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("01") << 1 << "非法功能";
        QTest::newRow("02") << 2 << "非法数据地址";
        QTest::newRow("03") << 3 << "非法数据值";
        QTest::newRow("04") << 4 << "从站设备故障";
        QTest::newRow("00") << 0 << "未知异常";
        // The standard names code 05, but the Chinese names cover only 01 to 04.
        QTest::newRow("05") << 5 << "未知异常";
        QTest::newRow("FF") << 255 << "未知异常";
    }
    void exception_names() {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(ExceptionChineseName(static_cast<ModbusException>(code)), name);
    }

    void a_reply_is_checked_against_its_request_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");  // empty: it matches
        QTest::newRow("read of one register") << ReadOne << hex("01030200057847") << "";
        // A request to station 00 may be answered by a station with another address, here 01, and
        // still match.
        QTest::newRow("read answered by station 01 to a request to 00")
            << hex("0003001E0001E5DD") << hex("01030200057847") << "";
        QTest::newRow("read of three answered with three")
            << ReadThree << hex("010306000100020003FD74") << "";
        // Three registers need a byte count of 06; this reply is consistent in itself with 04 but
        // too short for the request.
        QTest::newRow("read of three answered with two")
            << ReadThree << hex("010304000100022A32") << "应答长度不符";
        // The byte count 02 fits one register, but the frame has 8 bytes instead of 7, so the byte
        // count alone cannot be relied on.
        QTest::newRow("byte count right, frame longer")
            << ReadOne << hex("0103020005004722") << "应答长度不符";
        QTest::newRow("read answered by a write echo")
            << ReadOne << hex("0106001E000529CF") << "功能码不符";
        QTest::newRow("single write echoed") << WriteOne << hex("0106001E000529CF") << "";
        // The request wrote 5 and the echo says 0, yet it matches: only the register is compared.
        // A match therefore does not prove that the value was taken over.
        QTest::newRow("single write echoed with another value")
            << WriteOne << hex("0106001E0000E9CC") << "";
        QTest::newRow("single write echo of another register")
            << WriteOne << hex("0106001F0005780F") << "应答地址不符";
        QTest::newRow("block write echoed") << WriteBlock << hex("0110001E000221CE") << "";
        QTest::newRow("block write echo of another start")
            << WriteBlock << hex("0110001F0002700E") << "应答地址不符";
        // The frame has the right 8 bytes; it is the count of 3 registers instead of 2 that is
        // reported as a length mismatch.
        QTest::newRow("block write echo of another count")
            << WriteBlock << hex("0110001E0003E00E") << "应答长度不符";
        // 0x83 is function 03 with the top bit set. The text shows the function without that bit,
        // followed by the code and its name.
        QTest::newRow("exception 02 to a read")
            << ReadOne << hex("018302C0F1") << "异常应答: 功能码 03, 异常码 02 (非法数据地址)";
        QTest::newRow("exception 01")
            << ReadOne << hex("01830180F0") << "异常应答: 功能码 03, 异常码 01 (非法功能)";
        QTest::newRow("exception 04")
            << ReadOne << hex("01830440F3") << "异常应答: 功能码 03, 异常码 04 (从站设备故障)";
        QTest::newRow("unknown exception")
            << ReadOne << hex("01830700F2") << "异常应答: 功能码 03, 异常码 07 (未知异常)";
        QTest::newRow("exception to a write")
            << WriteOne << hex("018602C3A1") << "异常应答: 功能码 06, 异常码 02 (非法数据地址)";
        // 0x86 belongs to function 06, not to the 03 that was asked, so its exception code is not
        // reported.
        QTest::newRow("exception for another function")
            << ReadOne << hex("018602C3A1") << "功能码不符";
        // Four bytes, where an exception needs five: address, function, code and two of CRC.
        // Without the length check a CRC byte would be read as the code.
        QTest::newRow("exception without its code") << ReadOne << hex("01834181") << "应答长度不符";
    }
    void a_reply_is_checked_against_its_request() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        const ReplyCheck check = CheckReply(request, reply);
        QCOMPARE(ReplyCheckText(check), text);
        // Ties the verdict to the text: an empty text must mean a match and nothing else.
        QCOMPARE(check.verdict == ReplyVerdict::Matches, text.isEmpty());
    }

    void expected_reply_lengths_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("length");
        // Address, function and byte count, two bytes for each register, and two of CRC: 3 + 2 + 2
        // = 7, and for eight registers 3 + 16 + 2 = 21.
        QTest::newRow("read of one") << ReadOne << 7;
        QTest::newRow("read of eight") << hex("0103001E0008240A") << 21;
        QTest::newRow("single write") << WriteOne << 8;
        // The answer repeats only start and count, not the data, so it is 8 bytes however many
        // registers were written.
        QTest::newRow("block write") << WriteBlock << 8;
    }
    void expected_reply_lengths() {
        QFETCH(QByteArray, request);
        QFETCH(int, length);
        QCOMPARE(ExpectedReplyLength(request), length);
    }

    // The wait is the time on the line of the request and its expected reply, rounded up to a
    // whole millisecond, plus a fixed 100 + 450 ms.
    void the_no_reply_wait_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ms");
        // (8 + 7) characters × 11 bits = 165 bits.
        QTest::newRow("read of one at 9600") << ReadOne << 9600 << 18 + 100 + 450;
        QTest::newRow("read of one at 300") << ReadOne << 300 << 550 + 100 + 450;
        // (8 + 21) × 11 = 319 bits.
        QTest::newRow("read of eight at 115200") << hex("0103001E0008240A") << 115200 << 3 + 550;
        // (14 + 8) × 11 = 242 bits.
        QTest::newRow("block write at 1200") << WriteBlock << 1200 << 202 + 550;
    }
    void the_no_reply_wait() {
        QFETCH(QByteArray, request);
        QFETCH(int, baud);
        QFETCH(int, ms);
        QCOMPARE(NoReplyWaitMs(request, baud), ms);
    }

    // In each row echo and rest put together give the burst again, so no byte is lost or invented
    // by the split.
    void an_adapter_echo_is_split_from_the_reply_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("burst");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QByteArray>("rest");
        const QByteArray reply = hex("01030200057847");
        QTest::newRow("no echo") << ReadOne << reply << QByteArray() << reply;
        QTest::newRow("echo then reply") << ReadOne << ReadOne + reply << ReadOne << reply;
        QTest::newRow("read echoed alone") << ReadOne << ReadOne << ReadOne << QByteArray();
        QTest::newRow("block write echoed alone")
            << WriteBlock << WriteBlock << WriteBlock << QByteArray();
        // One copy of a single write has to count as the reply; taken as an echo, it would leave a
        // successful write looking unanswered.
        QTest::newRow("single write: the echo is its reply")
            << WriteOne << WriteOne << QByteArray() << WriteOne;
        // Only with a second copy behind it is the first one an echo.
        QTest::newRow("single write: adapter echo then module echo")
            << WriteOne << WriteOne + WriteOne << WriteOne << WriteOne;
        // An echo is the whole request or nothing: a part of it stays in the rest.
        QTest::newRow("only part of the request")
            << ReadOne << ReadOne.left(5) << QByteArray() << ReadOne.left(5);
        // The echo is looked for only at the very start, so one stray byte in front keeps the
        // burst in one piece.
        QTest::newRow("a byte before the echo") << ReadOne << hex("00") + ReadOne + reply
                                                << QByteArray() << hex("00") + ReadOne + reply;
        // The split does not judge what follows the echo; a broken reply is passed on for the
        // check to refuse.
        QTest::newRow("echo then a broken reply")
            << ReadOne << ReadOne + hex("0103") << ReadOne << hex("0103");
    }
    void an_adapter_echo_is_split_from_the_reply() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, burst);
        QFETCH(QByteArray, echo);
        QFETCH(QByteArray, rest);
        const EchoSplit split = SplitAdapterEcho(request, burst);
        QCOMPARE(split.echo, echo);
        QCOMPARE(split.rest, rest);
    }

    void bytes_still_coming_may_become_the_echo_only_as_the_requests_beginning_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("may");
        QTest::newRow("nothing yet") << ReadOne << QByteArray() << true;
        QTest::newRow("the request's first bytes") << ReadOne << ReadOne.left(3) << true;
        // Already complete, so there is nothing left to wait for; the bytes can be split as they
        // are.
        QTest::newRow("the whole request is the echo already") << ReadOne << ReadOne << false;
        // The third byte, 02 against the request's 00, settles that this is a reply and not an
        // echo.
        QTest::newRow("another beginning") << ReadOne << hex("0103020005") << false;
        // These bytes may just as well be the reply coming in, so they must not be held back as a
        // possible echo.
        QTest::newRow("a single write's beginning is its answer's")
            << WriteOne << WriteOne.left(3) << false;
        QTest::newRow("a block write's beginning") << WriteBlock << WriteBlock.left(6) << true;
    }
    void bytes_still_coming_may_become_the_echo_only_as_the_requests_beginning() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, may);
        QCOMPARE(MayBecomeAdapterEcho(request, bytes), may);
    }

    // Names the case that the echo rows above treat apart: a request whose correct answer is the
    // same bytes.
    void only_a_whole_single_write_is_answered_by_itself_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("single write") << WriteOne << true;
        QTest::newRow("read") << ReadOne << false;
        QTest::newRow("block write") << WriteBlock << false;
        // The function code alone is not enough: six bytes lack the CRC, so this is not a whole
        // request.
        QTest::newRow("a single write cut short") << WriteOne.left(6) << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void only_a_whole_single_write_is_answered_by_itself() {
        QFETCH(QByteArray, request);
        QFETCH(bool, repeats);
        QCOMPARE(AnswerRepeatsRequest(request), repeats);
    }
};

QTEST_APPLESS_MAIN(TestReplyCheck)
#include "tst_replycheck.moc"
