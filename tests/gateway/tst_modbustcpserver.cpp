// The Modbus TCP face on real sockets of 127.0.0.1, its bounds on virtual
// time, over simulated modules on the fake serial library: frames answered
// with their transaction identifiers and in their order, the connection
// limit, a frame that is no Modbus closing only its connection, a frame not
// whole in time and an idle connection closed.
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtTest>

#include "gateway/modbustcpserver.h"
#include "modbustcprig.h"
#include "rawtcpclient.h"

using namespace tq;
using namespace tq::gateway;
using tq::test::ModbusTcpRig;
using tq::test::RawTcpClient;

namespace {

// A ceiling in real time for what the sockets must do; the rig's clock does not move while a test
// waits.
constexpr int WaitMs = 5000;

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The face on a free port, at most `limit` connections, idle ones closed
// after 5 s.
struct Rig : ModbusTcpRig {
    // Port 0 lets the system pick a free port, which the tests read back with server.port(). The
    // poller gets its configuration and half a second of virtual time before the server starts.
    explicit Rig(int limit = 16) {
        ModbusTcpConfig modbus;
        modbus.port = 0;
        modbus.maxConnections = limit;
        modbus.idleTimeoutMs = 5000;
        config.modbusTcp = modbus;
        poller.apply(config);
        clock.advance(500);
        QString why;
        if (!server.apply(config, &why)) qWarning("%s", qPrintable(why));
    }
    // Declared here and not in the base, so it is built after the clock and poller it refers to
    // and destroyed before them.
    ModbusTcpServer server{clock, poller};
};

// Eight temperatures of unit 1, transaction `id`.
QByteArray TemperatureRead(quint16 id) {
    // Identifier 7 gives 00 07 | 00 00 | 00 06 | 01 | 03 00 28 00 08: protocol 0, six bytes to
    // follow, unit 1, function 3, eight registers from 40. The first byte is wrapped in a
    // QByteArray because adding two chars would add numbers.
    return QByteArray(1, char(id >> 8)) + char(id & 0xFF) + Hex("0000000601") + Hex("0300280008");
}

}  // namespace

class ModbusTcpServerTest : public QObject {
    Q_OBJECT

private slots:
    void frames_sent_together_are_answered_in_order_with_their_transactions() {
        Rig rig;
        RawTcpClient client;
        QVERIFY(client.connectTo(rig.server.port()));
        // Two reads and a unit that names no module, in one segment.
        client.send(TemperatureRead(7) + TemperatureRead(8) + Hex("000900000006090300280008"));
        // A good answer is a 7-byte header, function, byte count and 8 x 2 data bytes, so 7 + 18;
        // an exception is the header, function and code, so 9.
        QVERIFY(client.hasReceivedAtLeast(2 * (7 + 18) + 9));
        const QByteArray answers = client.received();
        QCOMPARE(answers.left(9), Hex("000700000013010310"));
        QCOMPARE(answers.mid(25, 9), Hex("000800000013010310"));
        // 83 is function 03 with its top bit set, and 0b is the exception of a gateway whose
        // target did not respond. Taking all from byte 50 also proves that nothing follows.
        QCOMPARE(answers.mid(50), Hex("00090000000309830b"));
    }

    void connections_beyond_the_limit_are_refused_and_those_within_answer() {
        Rig rig(16);
        std::vector<std::unique_ptr<RawTcpClient>> clients;
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<RawTcpClient>());
            // All 20 connects succeed, the refused ones too; a refusal shows only as the close
            // that follows.
            QVERIFY(clients.back()->connectTo(rig.server.port()));
        }
        int refused = 0;
        for (auto& c : clients) refused += c->closedWithin(200) ? 1 : 0;
        QCOMPARE(refused, 4);
        QCOMPARE(rig.server.faceFacts().connections, 16);
        QCOMPARE(rig.server.faceFacts().refused, quint64(4));
        for (auto& c : clients) {
            if (c->closedWithin(0)) continue;
            c->send(TemperatureRead(1));
            QVERIFY(c->hasReceivedAtLeast(7 + 18));
        }
    }

    void a_frame_that_is_no_modbus_closes_only_its_connection_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row must fail on its header: protocol 1 instead of 0, a length over the 254 that
        // Modbus TCP allows, a length with no room for a function code, and "T " read as protocol
        // 0x5420.
        QTest::newRow("another protocol identifier") << Hex("000100010006010300280008");
        QTest::newRow("a length of 255") << Hex("0001000000ff01");
        QTest::newRow("a length of 1") << Hex("00010000000101");
        QTest::newRow("an HTTP request") << QByteArray("GET / HTTP/1.1\r\n\r\n");
    }
    void a_frame_that_is_no_modbus_closes_only_its_connection() {
        QFETCH(QByteArray, bytes);
        Rig rig;
        RawTcpClient good;
        RawTcpClient bad;
        QVERIFY(good.connectTo(rig.server.port()));
        QVERIFY(bad.connectTo(rig.server.port()));
        bad.send(bytes);
        // The virtual clock stands still here, so the close comes from the bytes and not from a
        // time-out.
        QVERIFY(bad.closedWithin(WaitMs));
        QVERIFY(bad.received().isEmpty());
        good.send(TemperatureRead(3));
        QVERIFY(good.hasReceivedAtLeast(7 + 18));
        QVERIFY(!good.closedWithin(0));
    }

    void a_frame_not_whole_in_10_s_is_closed_and_an_idle_connection_after_its_time_out() {
        Rig rig;
        RawTcpClient partial;
        RawTcpClient idle;
        QVERIFY(partial.connectTo(rig.server.port()));
        QVERIFY(idle.connectTo(rig.server.port()));
        partial.send(TemperatureRead(1).left(9));
        QTRY_VERIFY(rig.server.faceFacts().connections == 2);
        // Real time for the nine bytes to reach the server, so that the frame's time starts before
        // the clock is advanced.
        QTest::qWait(50);
        rig.clock.advance(4900);
        QVERIFY(!idle.closedWithin(50));
        // This passes the 5 s idle limit and adds one sweep, the step in which overdue connections
        // are found.
        rig.clock.advance(100 + ListeningFace::SweepMs);
        QVERIFY(idle.closedWithin(WaitMs));
        QVERIFY(!partial.closedWithin(50));
        // Now 10 s and one sweep have passed since the partial frame began.
        rig.clock.advance(5000);
        QVERIFY(partial.closedWithin(WaitMs));
        QCOMPARE(rig.server.faceFacts().closedIdle, quint64(1));
        QCOMPARE(rig.server.faceFacts().closedTimeout, quint64(1));
    }

    void at_the_limit_a_stalled_frame_gives_way_to_a_new_connection_not_an_idle_one() {
        Rig rig(2);
        RawTcpClient idle;
        RawTcpClient stalled;
        QVERIFY(idle.connectTo(rig.server.port()));
        QVERIFY(stalled.connectTo(rig.server.port()));
        stalled.send(TemperatureRead(1).left(3));
        QTRY_VERIFY(rig.server.faceFacts().connections == 2);
        QTest::qWait(50);
        // Both connections are now equally old; what sets them apart is the three bytes of an
        // unfinished header.
        rig.clock.advance(ListeningFace::EvictAfterMs);
        RawTcpClient late;
        QVERIFY(late.connectTo(rig.server.port()));
        late.send(TemperatureRead(2));
        QVERIFY(late.hasReceivedAtLeast(7 + 18));
        QVERIFY(stalled.closedWithin(WaitMs));
        QVERIFY(!idle.closedWithin(0));
    }
};

QTEST_GUILESS_MAIN(ModbusTcpServerTest)
#include "tst_modbustcpserver.moc"
