/*
 * Checks the telnet layer under a remote serial port with fixed byte strings. Wire bytes go into a
 * codec through receive(), which sorts them into plain data, option replies and subnegotiations;
 * each is then collected with its own take call. The codec keeps its parsing and option state
 * between receive() calls, so tests feed the same bytes in pieces of different sizes and start
 * from a new codec each time. The payload inside a COM-PORT subnegotiation is coded and read
 * separately by the ComPort functions, tested at the end.
 */
#include <QtTest>

#include "protocol/comportoption.h"
#include "protocol/telnetcodec.h"

using tq::TelnetCodec;
using State = tq::TelnetCodec::State;
namespace ComPort = tq::ComPort;

namespace {

// The client's policy: binary and COM-PORT-OPTION on its own side, binary
// and suppress-go-ahead on the server's.
TelnetCodec ClientCodec() {
    // The first set is what this side agrees to do itself, the second what it lets the peer do. So
    // DO 2c is granted and WILL 03 is taken, while echo is in neither set and is refused both
    // ways.
    return TelnetCodec({TelnetCodec::TransmitBinary, TelnetCodec::ComPortOption},
                       {TelnetCodec::TransmitBinary, TelnetCodec::SuppressGoAhead});
}

// Feeds `wire` cut into pieces of `piece` bytes.
void FeedInPieces(TelnetCodec& codec, const QByteArray& wire, int piece) {
    // mid() shortens the last piece when fewer bytes are left: 9 bytes in pieces of 4 go in as 4,
    // 4 and 1. The piece size must be above 0 or the loop never advances.
    for (qsizetype at = 0; at < wire.size(); at += piece) codec.receive(wire.mid(at, piece));
}

}  // namespace

// Makes State usable in addColumn and QFETCH. The macro specialises a Qt template, so it has to
// stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(State)

class tst_TelnetCodec : public QObject {
    Q_OBJECT
private slots:
    void data_bytes_0xff_are_doubled_on_the_wire_data();
    void data_bytes_0xff_are_doubled_on_the_wire();
    void received_data_comes_out_unescaped_in_any_cut_data();
    void received_data_comes_out_unescaped_in_any_cut();
    void each_negotiation_gets_its_rfc1143_answer_data();
    void each_negotiation_gets_its_rfc1143_answer();
    void a_request_already_out_or_granted_is_not_sent_again();
    void a_com_port_answer_split_across_reads_comes_out_whole_data();
    void a_com_port_answer_split_across_reads_comes_out_whole();
    void an_overlong_or_broken_subnegotiation_is_dropped();
    void com_port_payloads_match_rfc2217_data();
    void com_port_payloads_match_rfc2217();
    void com_port_payloads_that_do_not_read_are_refused_data();
    void com_port_payloads_that_do_not_read_are_refused();
};

void tst_TelnetCodec::data_bytes_0xff_are_doubled_on_the_wire_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("no 0xff") << QByteArray::fromHex("0103001e0001e40c")
                             << QByteArray::fromHex("0103001e0001e40c");
    // 0xff is IAC, the byte that opens a telnet command, so each one in the data is sent twice:
    // two become four.
    QTest::newRow("one 0xff") << QByteArray::fromHex("0106002affff")
                              << QByteArray::fromHex("0106002affffffff");
    QTest::newRow("only 0xff") << QByteArray::fromHex("ff") << QByteArray::fromHex("ffff");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_TelnetCodec::data_bytes_0xff_are_doubled_on_the_wire() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, wire);
    QCOMPARE(TelnetCodec::escape(data), wire);
}

void tst_TelnetCodec::received_data_comes_out_unescaped_in_any_cut_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("doubled 0xff") << QByteArray::fromHex("0106002affffffff")
                                  << QByteArray::fromHex("0106002affff");
    // Telnet commands must vanish from the data without leaving a gap or a stray byte. IAC NOP is
    // two bytes, ff f1, and the 02 after it is data again.
    QTest::newRow("NOP between data")
        << QByteArray::fromHex("01ff f102") << QByteArray::fromHex("0102");
    QTest::newRow("negotiation between data")
        << QByteArray::fromHex("01fffb0002") << QByteArray::fromHex("0102");
    QTest::newRow("subnegotiation between data")
        << QByteArray::fromHex("01fffa2c6508fff002") << QByteArray::fromHex("0102");
}

void tst_TelnetCodec::received_data_comes_out_unescaped_in_any_cut() {
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, data);
    // Runs from one byte per call up to everything in one call, so each possible first cut occurs,
    // including one between an IAC and the byte after it. A new codec per size keeps leftovers of
    // one run out of the next.
    for (int piece = 1; piece <= wire.size(); ++piece) {
        TelnetCodec codec = ClientCodec();
        FeedInPieces(codec, wire, piece);
        QCOMPARE(codec.takeData(), data);
    }
}

// In the commands, fb is WILL, fc WONT, fd DO and fe DONT, each followed by the option. The asked
// column holds a word, not wire bytes; the test turns it into a call to enableLocal or
// enableRemote.
void tst_TelnetCodec::each_negotiation_gets_its_rfc1143_answer_data() {
    QTest::addColumn<QByteArray>("asked");     // what this side asked for first, if anything
    QTest::addColumn<QByteArray>("received");  // the peer's commands
    QTest::addColumn<QByteArray>("reply");     // what this side sends back
    QTest::addColumn<int>("option");
    QTest::addColumn<State>("local");
    QTest::addColumn<State>("remote");

    QTest::newRow("DO binary is granted")
        << QByteArray() << QByteArray::fromHex("fffd00") << QByteArray::fromHex("fffb00") << 0
        << State::Yes << State::No;
    QTest::newRow("DO com-port is granted")
        << QByteArray() << QByteArray::fromHex("fffd2c") << QByteArray::fromHex("fffb2c") << 44
        << State::Yes << State::No;
    QTest::newRow("DO echo is refused")
        << QByteArray() << QByteArray::fromHex("fffd01") << QByteArray::fromHex("fffc01") << 1
        << State::No << State::No;
    QTest::newRow("WILL echo is refused")
        << QByteArray() << QByteArray::fromHex("fffb01") << QByteArray::fromHex("fffe01") << 1
        << State::No << State::No;
    QTest::newRow("WILL binary is taken")
        << QByteArray() << QByteArray::fromHex("fffb00") << QByteArray::fromHex("fffd00") << 0
        << State::No << State::Yes;
    QTest::newRow("WILL suppress-go-ahead is taken")
        << QByteArray() << QByteArray::fromHex("fffb03") << QByteArray::fromHex("fffd03") << 3
        << State::No << State::Yes;
    // A DO that answers our own WILL only settles the state. Replying to it as well could keep the
    // two sides acknowledging each other without end.
    QTest::newRow("DO answering our WILL is not answered")
        << QByteArray("will") << QByteArray::fromHex("fffd00") << QByteArray() << 0 << State::Yes
        << State::No;
    QTest::newRow("DONT answering our WILL is not answered")
        << QByteArray("will") << QByteArray::fromHex("fffe2c") << QByteArray() << 44 << State::No
        << State::No;
    QTest::newRow("WILL answering our DO is not answered")
        << QByteArray("do") << QByteArray::fromHex("fffb00") << QByteArray() << 0 << State::No
        << State::Yes;
    QTest::newRow("WONT answering our DO is not answered")
        << QByteArray("do") << QByteArray::fromHex("fffc00") << QByteArray() << 0 << State::No
        << State::No;
    // Both answers wait in order in one reply: WILL for the DO, then WONT for the DONT, which
    // leaves the option off.
    QTest::newRow("DONT after a granted DO is acknowledged")
        << QByteArray() << QByteArray::fromHex("fffd00fffe00")
        << QByteArray::fromHex("fffb00fffc00") << 0 << State::No << State::No;
    // The second DO asks for what is already on, so it changes nothing and gets no answer.
    QTest::newRow("a repeated DO is answered once")
        << QByteArray() << QByteArray::fromHex("fffd00fffd00") << QByteArray::fromHex("fffb00") << 0
        << State::Yes << State::No;
    QTest::newRow("WONT for an option that is off is ignored")
        << QByteArray() << QByteArray::fromHex("fffc00") << QByteArray() << 0 << State::No
        << State::No;
}

void tst_TelnetCodec::each_negotiation_gets_its_rfc1143_answer() {
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, reply);
    QFETCH(int, option);
    QFETCH(State, local);
    QFETCH(State, remote);

    TelnetCodec codec = ClientCodec();
    const auto o = static_cast<quint8>(option);
    // The request comes back as the return value and is not queued as a reply. That is why
    // takeReply() below is empty in the rows where the peer merely answers it.
    if (asked == "will") QCOMPARE(codec.enableLocal(o), TelnetCodec::command(TelnetCodec::Will, o));
    if (asked == "do") QCOMPARE(codec.enableRemote(o), TelnetCodec::command(TelnetCodec::Do, o));
    codec.receive(received);
    QCOMPARE(codec.takeReply(), reply);
    QCOMPARE(codec.local(o), local);
    QCOMPARE(codec.remote(o), remote);
    QVERIFY(codec.takeData().isEmpty());
}

// The second call finds a WILL still waiting for its answer, the third finds the option on; both
// return nothing to send. Callers can therefore ask again without checking the state first.
void tst_TelnetCodec::a_request_already_out_or_granted_is_not_sent_again() {
    TelnetCodec codec = ClientCodec();
    QCOMPARE(codec.enableLocal(TelnetCodec::ComPortOption), QByteArray::fromHex("fffb2c"));
    QCOMPARE(codec.enableLocal(TelnetCodec::ComPortOption), QByteArray());
    codec.receive(QByteArray::fromHex("fffd2c"));
    QCOMPARE(codec.enableLocal(TelnetCodec::ComPortOption), QByteArray());
    QCOMPARE(codec.local(TelnetCodec::ComPortOption), State::Yes);
}

void tst_TelnetCodec::a_com_port_answer_split_across_reads_comes_out_whole_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("SET-BAUDRATE 9600 answered")
        << QByteArray::fromHex("fffa2c6500002580fff0") << QByteArray::fromHex("6500002580");
    // Doubling applies inside a subnegotiation too. The four rate bytes 00 00 ff 00 travel as
    // five, and the payload must come out with the single ff.
    QTest::newRow("a rate with an 0xff byte, doubled")
        << QByteArray::fromHex("fffa2c650000ffff00fff0") << QByteArray::fromHex("650000ff00");
    QTest::newRow("SET-STOPSIZE 2 answered")
        << QByteArray::fromHex("fffa2c6802fff0") << QByteArray::fromHex("6802");
}

void tst_TelnetCodec::a_com_port_answer_split_across_reads_comes_out_whole() {
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, payload);
    for (int piece = 1; piece <= wire.size(); ++piece) {
        TelnetCodec codec = ClientCodec();
        // A data byte on each side shows that the subnegotiation takes nothing from its
        // neighbours. With the 9600 row, 12 bytes are fed; in pieces of 10 the cut falls between
        // the closing IAC and its SE.
        FeedInPieces(codec, QByteArray::fromHex("07") + wire + QByteArray::fromHex("08"), piece);
        const QList<TelnetCodec::Subnegotiation> got = codec.takeSubnegotiations();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().option, TelnetCodec::ComPortOption);
        QCOMPARE(got.first().payload, payload);
        QCOMPARE(codec.takeData(), QByteArray::fromHex("0708"));
    }
}

void tst_TelnetCodec::an_overlong_or_broken_subnegotiation_is_dropped() {
    TelnetCodec codec = ClientCodec();
    // This payload is longer than the limit. The codec must drop it whole, keep its bytes out of
    // the data and still be able to read what follows, as the next call uses the same codec.
    codec.receive(QByteArray::fromHex("fffa2c") +
                  QByteArray(TelnetCodec::MaxSubnegotiation + 1, '\x01') +
                  QByteArray::fromHex("fff0"));
    // IAC DO inside a subnegotiation ends it; the DO is handled as a command.
    codec.receive(QByteArray::fromHex("fffa2c6508fffd00") + QByteArray::fromHex("05"));
    // Covers both feeds at once: neither the overlong subnegotiation nor the broken one may be
    // handed out.
    QVERIFY(codec.takeSubnegotiations().isEmpty());
    QCOMPARE(codec.takeReply(), QByteArray::fromHex("fffb00"));
    QCOMPARE(codec.takeData(), QByteArray::fromHex("05"));
}

// Answers use the request's command number plus 100, so SET-BAUDRATE is 1 when asked and 101, or
// 65 in hex, when answered.
void tst_TelnetCodec::com_port_payloads_match_rfc2217_data() {
    QTest::addColumn<quint8>("command");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("payload");
    // A rate takes four bytes, high byte first: 9600 is 00 00 25 80. Data size, parity, stop size
    // and control take one byte.
    QTest::newRow("SET-BAUDRATE 9600")
        << quint8(1) << quint32(9600) << QByteArray::fromHex("0100002580");
    QTest::newRow("SET-BAUDRATE 115200")
        << quint8(1) << quint32(115200) << QByteArray::fromHex("010001c200");
    QTest::newRow("SET-DATASIZE 8") << quint8(2) << quint32(8) << QByteArray::fromHex("0208");
    QTest::newRow("SET-PARITY even")
        << quint8(3) << quint32(ComPort::ParityEven) << QByteArray::fromHex("0303");
    QTest::newRow("SET-STOPSIZE 2")
        << quint8(4) << quint32(ComPort::StopTwo) << QByteArray::fromHex("0402");
    QTest::newRow("SET-CONTROL no flow control")
        << quint8(5) << quint32(1) << QByteArray::fromHex("0501");
    QTest::newRow("answer SET-BAUDRATE 19200")
        << quint8(101) << quint32(19200) << QByteArray::fromHex("6500004b00");
    QTest::newRow("answer SET-PARITY even")
        << quint8(103) << quint32(3) << QByteArray::fromHex("6703");
    QTest::newRow("answer SET-STOPSIZE 1")
        << quint8(104) << quint32(1) << QByteArray::fromHex("6801");
    // This command has no value, so its payload is the command byte alone and Decode must report
    // the value as 0.
    QTest::newRow("FLOWCONTROL-SUSPEND") << quint8(8) << quint32(0) << QByteArray::fromHex("08");
}

void tst_TelnetCodec::com_port_payloads_match_rfc2217() {
    QFETCH(quint8, command);
    QFETCH(quint32, value);
    QFETCH(QByteArray, payload);
    QCOMPARE(ComPort::Payload({command, value}), payload);
    const std::optional<ComPort::Message> decoded = ComPort::Decode(payload);
    // QVERIFY leaves the test on failure, so the lines below never read an empty optional.
    QVERIFY(decoded);
    QCOMPARE(decoded->command, command);
    QCOMPARE(decoded->value, value);
}

// A payload must have a known command and exactly the length that command calls for. The short
// rate has three value bytes instead of four, the long stop size two instead of one.
void tst_TelnetCodec::com_port_payloads_that_do_not_read_are_refused_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a short rate") << QByteArray::fromHex("65002580");
    QTest::newRow("a long stop size") << QByteArray::fromHex("680101");
    QTest::newRow("an unknown command") << QByteArray::fromHex("0d01");
    // 0x71 is 113, or 13 + 100: the answer form of the unknown command in the row above is refused
    // as well.
    QTest::newRow("an unknown answer") << QByteArray::fromHex("7101");
}

void tst_TelnetCodec::com_port_payloads_that_do_not_read_are_refused() {
    QFETCH(QByteArray, payload);
    QVERIFY(!ComPort::Decode(payload));
}

QTEST_APPLESS_MAIN(tst_TelnetCodec)
#include "tst_telnetcodec.moc"
