// The Modbus TCP face's answers on virtual time, over simulated modules on
// the fake serial library: reads from the readings with no transaction,
// reads and writes in the line's turn with the frames the modules hear
// written by hand, and every refusal with its exception and nothing on the
// line.
#include <QtTest>

#include "gateway/linepoller.h"
#include "gateway/modbustcpanswerer.h"
#include "modbustcprig.h"
#include "protocol/decoders.h"

using namespace tq;
using namespace tq::gateway;
using tq::test::ModbusTcpRig;

namespace {

// Turns hex digits into bytes. A PDU such as 0300280008 is function 03, first register 0x0028 and
// 8 registers; the frame a module hears puts its station before that and a two-byte CRC after it,
// as in 010300280008c404.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The modules' requests as they hear them.
const QByteArray kTemperaturesAt1 = Hex("010300280008c404");
// Eight registers from 0x02F8, which the poller does not read, so the tests use them whenever a
// read has to go to the module.
const QByteArray kOffsetsAt1 = Hex("010302f80008c445");

// Frames to `station` are left unanswered.
std::function<bool(const QByteArray&)> SilentAt(int station) {
    // The cast keeps a station above 127 from comparing as a negative char.
    return [station](const QByteArray& frame) { return quint8(frame.at(0)) == station; };
}

// bus1 polled every second, the slow values every five; [modbus_tcp]
// allowing `writes`. The modules' last reply to each request is kept.
struct Rig : ModbusTcpRig {
    // The callback holds this, so a Rig must stay where it was built; the tests keep theirs as a
    // local. With no writes given, the face is read-only.
    explicit Rig(const QStringList& writes = {}) {
        bus.onReply = [this](const QByteArray& request, const QByteArray& reply) {
            // A later reply to the same request replaces the earlier one, so the entry matches the
            // newest reading.
            replies[request] = reply;
        };
        config.intervalMs = 1000;
        config.slowIntervalMs = 5000;
        ModbusTcpConfig modbus;
        modbus.writes = writes;
        config.modbusTcp = modbus;
    }
    void start() {
        poller.apply(config);
        answerer.configure(config);
        // Every module read once: the first round, the slow values and all.
        for (int t = 0; t < 3000 && line().state().rounds.count == 0; t += 5) clock.advance(5);
    }
    // The answer to `pdu` at `unit`, within `ms` of virtual time.
    QByteArray ask(quint8 unit, const QByteArray& pdu, int ms = 2000) {
        // The optional tells an answer that has not come from one that is empty.
        std::optional<QByteArray> answer;
        answerer.answer(unit, pdu, [&answer](const QByteArray& a) { answer = a; });
        // With ms at 0 the loop never runs and virtual time stands still, so only an answer given
        // during the call above counts. Tests pass 0 to show that nothing had to wait for the
        // line.
        for (int t = 0; t < ms && !answer; t += 5) clock.advance(5);
        return answer.value_or(QByteArray("(no answer)"));
    }
    // What the modules heard from now on.
    QList<QByteArray> heardAfter(int mark) const { return bus.heard.mid(mark); }
    // Dereferences the line without a check, so it may be called only once start() has applied the
    // configuration that holds bus1.
    const LinePoller& line() const { return *poller.line(QStringLiteral("bus1")); }

    // Keyed by the whole request frame, station and CRC included. Tests take their expected words
    // from here, so they need not know the simulated modules' values.
    QMap<QByteArray, QByteArray> replies;
    // The clock and the poller belong to the base, so they are built before the answerer that is
    // given them and outlive it.
    ModbusTcpAnswerer answerer{clock, poller};
};

// A read answer's PDU from a module's reply frame: its function, byte count
// and words, without its station and CRC.
QByteArray PduOf(const QByteArray& reply) {
    // The three bytes dropped are the station in front and the two of the CRC behind. A reply of
    // eight words is 21 bytes long and leaves 18: function, byte count and 16 of data.
    return reply.mid(1, reply.size() - 3);
}

}  // namespace

// Each test builds its own Rig, so no clock, module or count is shared between tests.
class ModbusTcpAnswererTest : public QObject {
    Q_OBJECT

private slots:
    void a_read_of_polled_registers_is_answered_from_the_reading_with_no_transaction_data() {
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QByteArray>("read");  // the reading's request whose reply it is
        QTest::addColumn<int>("from");         // the first word of that reply
        QTest::newRow("03, the eight temperatures") << Hex("0300280008") << kTemperaturesAt1 << 0;
        // Function 04 is answered from the same reading, although the poller fetched it with 03.
        QTest::newRow("04, the same") << Hex("0400280008") << kTemperaturesAt1 << 0;
        // The first register asked is 0x002A and the reply begins at 0x0028, so the answer starts
        // at word 2 and takes words 2, 3 and 4.
        QTest::newRow("03, CH3 to CH5") << Hex("03002a0003") << kTemperaturesAt1 << 2;
        QTest::newRow("04, the device temperature")
            << Hex("0400200001") << Hex("01030020000185c0") << 0;
        QTest::newRow("03, the enables") << Hex("0302580008") << Hex("010302580008c467") << 0;
    }
    void a_read_of_polled_registers_is_answered_from_the_reading_with_no_transaction() {
        QFETCH(QByteArray, pdu);
        QFETCH(QByteArray, read);
        QFETCH(int, from);
        Rig rig;
        rig.start();
        // Frames heard up to here belong to the polling; the tests look only at those after this
        // mark.
        const int mark = int(rig.bus.heard.size());
        const QByteArray answer = rig.ask(1, pdu, 0);
        QCOMPARE(rig.heardAfter(mark), QList<QByteArray>{});
        // The low byte of the register count, which is enough because no row asks for more than 8.
        const int count = quint8(pdu.at(4));
        const QList<quint16> words = ReplyWords(rig.replies.value(read)).mid(from, count);
        // A read answer opens with the function and the number of data bytes, two to a register:
        // three registers give 6.
        QByteArray expected = pdu.left(1) + char(2 * count);
        // Modbus sends each word high byte first.
        for (const quint16 w : words) expected += char(w >> 8), expected += char(w & 0xFF);
        QCOMPARE(answer, expected);
        QCOMPARE(rig.answerer.counts().cacheHits, quint64(1));
    }

    void a_read_of_registers_not_polled_goes_to_the_module_as_asked() {
        Rig rig;
        rig.start();
        const int mark = int(rig.bus.heard.size());
        const QByteArray answer = rig.ask(1, Hex("0302f80008"));
        // The forwarded frame is the PDU unchanged, with station 01 before it and the CRC after
        // it. value(0) gives an empty array when nothing was heard, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(rig.heardAfter(mark).value(0), kOffsetsAt1);
        QCOMPARE(answer, PduOf(rig.replies.value(kOffsetsAt1)));
        // 0x10 is 16, the data bytes of eight registers.
        QCOMPARE(answer.left(2), Hex("0310"));
        QCOMPARE(rig.answerer.counts().lineSeconds.count, quint64(1));
    }

    void a_read_that_spans_a_register_not_polled_goes_to_the_module() {
        Rig rig;
        rig.start();
        const int mark = int(rig.bus.heard.size());
        // 0x0027 is not polled, 0x0028.. are.
        rig.ask(1, Hex("0300270002"));
        // The request goes out whole: it is not split into a polled part answered from the reading
        // and a part asked of the module.
        QCOMPARE(rig.heardAfter(mark).value(0), WithCrc(Hex("010300270002")));
    }

    void the_modules_exception_to_a_forwarded_read_comes_back() {
        Rig rig;
        rig.start();
        rig.bus.instead = [](const QByteArray& frame) -> std::optional<QByteArray> {
            // Only the offsets' request gets the exception; for every other frame nothing is put
            // in place of the reply, so polling is not disturbed.
            if (frame != kOffsetsAt1) return std::nullopt;
            // An exception carries the function with its top bit set, 0x03 + 0x80 = 0x83, and then
            // the code, here 02. The client must get both without the station and CRC of the
            // frame.
            return WithCrc(frame.left(1) + QByteArray::fromHex("8302"));
        };
        QCOMPARE(rig.ask(1, Hex("0302f80008")), Hex("8302"));
    }

    void a_refused_request_earns_its_exception_and_nothing_on_the_line_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("a unit that names no module") << 9 << Hex("0300280008") << Hex("830b");
        QTest::newRow("a function not served") << 1 << Hex("0100000008") << Hex("8101");
        // 0x7E is 126, one more than the 125 registers that a Modbus read may ask for.
        QTest::newRow("more registers than Modbus reads") << 1 << Hex("030028007e") << Hex("8303");
        // Where 03 would be passed on to the module, 04 is not: outside the reading it earns 02,
        // even when just one of its registers is missing there.
        QTest::newRow("04 of registers not polled") << 1 << Hex("0402f80008") << Hex("8402");
        QTest::newRow("04 partly not polled") << 1 << Hex("0400270002") << Hex("8402");
    }
    void a_refused_request_earns_its_exception_and_nothing_on_the_line() {
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.start();
        const int mark = int(rig.bus.heard.size());
        // Asked with no virtual time, so the refusal must come from the call itself.
        QCOMPARE(rig.ask(quint8(unit), pdu, 0), answer);
        QCOMPARE(rig.heardAfter(mark), QList<QByteArray>{});
    }

    void a_module_marked_down_earns_0B_and_answers_again_once_back() {
        Rig rig;
        rig.start();
        rig.bus.silent = SilentAt(2);
        // Within its interval and its time-outs (two tries of 100 ms).
        rig.clock.advance(1000 + 2 * (100 + 50) + 100);
        QCOMPARE(rig.ask(2, Hex("0300280008"), 0), Hex("830b"));
        // Being down belongs to the module and not to its line: module 1 on the same bus still
        // answers from its reading.
        QCOMPARE(rig.ask(1, Hex("0300280008"), 0).left(2), Hex("0310"));
        rig.bus.silent = nullptr;
        // Longer than the 1 s interval, so module 2 is polled again and has a fresh reading before
        // it is asked for without waiting.
        rig.clock.advance(1500);
        QCOMPARE(rig.ask(2, Hex("0300280008"), 0).left(2), Hex("0310"));
    }

    void a_line_down_earns_0A() {
        Rig rig;
        // Set before start(), so the line is down from the beginning.
        rig.absent = true;
        rig.start();
        QCOMPARE(rig.ask(1, Hex("0300280008"), 0), Hex("830a"));
        // This Rig allows no writes, and still the answer is 0A and not 01: the state of the line
        // is judged before the permission.
        QCOMPARE(rig.ask(2, Hex("0603ac015e"), 0), Hex("860a"));
    }

    void an_allowed_write_goes_to_the_modules_own_station_read_back_and_echoed_data() {
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QList<QByteArray>>("heard");
        QTest::addColumn<QByteArray>("answer");
        // 0x015E is 350, a limit of 35.0 in tenths. The write goes to station 02, then a read of
        // that one register checks it, and the answer repeats the request.
        QTest::newRow("a relay limit")
            << Hex("0603ac015e")
            << QList<QByteArray>{Hex("020603ac015ec9f4"), Hex("020303ac0001445c")}
            << Hex("0603ac015e");
        // In tenths at its own register, never the window's station-00 write.
        QTest::newRow("a channel offset")
            << Hex("0602f9fff6")
            << QList<QByteArray>{Hex("020602f9fff699c6"), Hex("020302f9000155b0")}
            << Hex("0602f9fff6");
        // Function 0x10 on two registers becomes two single writes with 06, each read back before
        // the next begins. The answer holds only the function, first register and count.
        QTest::newRow("two relay limits at once")
            << Hex("1003ac000204015e015e")
            << QList<QByteArray>{Hex("020603ac015ec9f4"), Hex("020303ac0001445c"),
                                 Hex("020603ad015e9834"), Hex("020303ad0001159c")}
            << Hex("1003ac0002");
        // The restart is expected as a write alone, with no read-back named after it.
        QTest::newRow("the restart key")
            << Hex("0600255aa5") << QList<QByteArray>{Hex("020600255aa562e9")} << Hex("0600255aa5");
    }
    void an_allowed_write_goes_to_the_modules_own_station_read_back_and_echoed() {
        QFETCH(QByteArray, pdu);
        QFETCH(QList<QByteArray>, heard);
        QFETCH(QByteArray, answer);
        Rig rig({QStringLiteral("relay1.upper"), QStringLiteral("relay2.upper"),
                 QStringLiteral("offset2"), QStringLiteral("restart")});
        rig.start();
        const int mark = int(rig.bus.heard.size());
        QCOMPARE(rig.ask(2, pdu), answer);
        // The write's frames, one after another (a reading may come between two).
        QList<QByteArray> written;
        // Keeps the frames for station 2 and drops its polled temperature read, which may fall
        // between a write and its read-back.
        for (const QByteArray& frame : rig.heardAfter(mark))
            if (frame.at(0) == '\x02' && frame != Hex("020300280008c437")) written << frame;
        // Only as many frames as the row names are compared, since other polling of station 2 may
        // follow them.
        QCOMPARE(written.mid(0, heard.size()), heard);
    }

    void a_written_limit_shows_in_the_reading_at_once() {
        Rig rig({QStringLiteral("relay1.upper")});
        rig.start();
        QCOMPARE(rig.ask(2, Hex("0603ac015e")), Hex("0603ac015e"));
        // The register's 350 tenths appear as 35.0. No virtual time passes after the write's
        // answer, so the value must come from the write and not from a later poll.
        QCOMPARE(rig.line().module(2)->relayUpper[0], std::optional<double>(35.0));
        const int mark = int(rig.bus.heard.size());
        // The client sees it as well: two data bytes, 0x015E, straight from the reading with
        // nothing on the line.
        QCOMPARE(rig.ask(2, Hex("0303ac0001"), 0), Hex("0302015e"));
        QCOMPARE(rig.heardAfter(mark), QList<QByteArray>{});
    }

    void a_refused_write_never_reaches_the_line_data() {
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QByteArray>("answer");
        // Code 01 refuses the register, whatever the value; code 03 refuses the value of a
        // parameter that may be written.
        QTest::newRow("a parameter not allowed") << Hex("0603c000c8") << Hex("8601");
        QTest::newRow("a value only read") << Hex("0600280010") << Hex("8601");
        QTest::newRow("the station address") << Hex("06001e0005") << Hex("8601");
        QTest::newRow("a register of no parameter") << Hex("0605000001") << Hex("8601");
        // 0x0082 is 130, above the 127 that a signed byte can hold.
        QTest::newRow("an offset beyond its byte") << Hex("0602f90082") << Hex("8603");
        QTest::newRow("an enable of no code") << Hex("0602590002") << Hex("8603");
        QTest::newRow("the restart with another key") << Hex("0600251234") << Hex("8603");
        // Register 0x03AD is allowed and 0x03AE is not, so the whole block is refused before its
        // first write; a block is never half carried out. 0x90 is 0x10 with the top bit set.
        QTest::newRow("a block with one register not allowed")
            << Hex("1003ad000204015e00c8") << Hex("9001");
    }
    void a_refused_write_never_reaches_the_line() {
        QFETCH(QByteArray, pdu);
        QFETCH(QByteArray, answer);
        // The parameters of the 03 rows are allowed here on purpose; without that they would be
        // refused with 01 and their values never looked at.
        Rig rig({QStringLiteral("relay2.upper"), QStringLiteral("offset2"),
                 QStringLiteral("enable2"), QStringLiteral("restart")});
        rig.start();
        const int mark = int(rig.bus.heard.size());
        QCOMPARE(rig.ask(2, pdu, 0), answer);
        QCOMPARE(rig.heardAfter(mark), QList<QByteArray>{});
    }

    void a_read_only_face_refuses_every_write() {
        Rig rig;
        rig.start();
        // The same write that is carried out when relay1.upper is allowed.
        QCOMPARE(rig.ask(1, Hex("0603ac015e"), 0), Hex("8601"));
    }

    void beyond_32_waiting_requests_a_read_earns_06() {
        Rig rig;
        rig.start();
        QList<QByteArray> answers;
        // The clock stands still during the loop, so the line finishes nothing and the requests
        // pile up.
        for (int i = 0; i < 40; ++i)
            rig.answerer.answer(1, Hex("0302f80008"),
                                [&answers](const QByteArray& a) { answers << a; });
        const qsizetype busy = answers.count(Hex("8306"));
        // One request may already be on the line besides those waiting, hence the further 1. With
        // the 32 of the test's name, at least 40 - 32 - 1 = 7 must be refused at once.
        QVERIFY2(busy >= 40 - LinePoller::MaxQueuedWrites - 1, qPrintable(QString::number(busy)));
        // 8 s of virtual time, 200 ms for each request, lets all the accepted ones finish.
        rig.clock.advance(40 * 200);
        // Each request is answered exactly once, and the next check shows that no accepted one is
        // turned into a refusal later.
        QCOMPARE(answers.size(), 40);
        QCOMPARE(answers.count(Hex("8306")), busy);
    }

    void requests_are_counted_by_function_and_outcome() {
        Rig rig;
        rig.start();
        rig.ask(1, Hex("0300280008"), 0);
        rig.ask(1, Hex("0302f80008"));
        rig.ask(9, Hex("0400280008"), 0);
        const auto& requests = rig.answerer.counts().requests;
        // The key is the function in two digits with the outcome: from the reading, from the line,
        // or an exception named by its code.
        QCOMPARE(requests.at({QStringLiteral("03"), QStringLiteral("cached")}), quint64(1));
        QCOMPARE(requests.at({QStringLiteral("03"), QStringLiteral("line")}), quint64(1));
        QCOMPARE(requests.at({QStringLiteral("04"), QStringLiteral("exception_0B")}), quint64(1));
        // The total equals the three requests, so none was counted under two outcomes.
        QCOMPARE(rig.answerer.counts().total(), quint64(3));
    }
};

QTEST_GUILESS_MAIN(ModbusTcpAnswererTest)
#include "tst_modbustcpanswerer.moc"
