// tq7420-sim --listen as a networked module, in real time on 127.0.0.1: raw
// clients, one client at a time, and Telnet with RFC 2217 through the
// console's own network backend.
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "platform/systemclock.h"
#include "protocol/comportoption.h"
#include "protocol/hextext.h"
#include "serial/global.h"
#include "serial/networkseriallibrary.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/tcpline.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq;
using namespace tq::test;
using Result = tq::QtSerialLibrary::Result;

namespace {

// Upper limit in ms for a connect, a reply or a log line. The waits end as soon as their condition
// holds, so a passing test does not use it up.
constexpr int WaitMs = 2000;

// Function 03 for one register at 0x001E, the station address. The answer is station 01, function
// 03, two data bytes holding 0001, then the CRC: 7 bytes, the count the tests pass to Ask.
const QByteArray ReadStation = WithCrc(QByteArray::fromHex("0103001e0001"));
const QByteArray StationReply = QByteArray::fromHex("01030200017984");

// A raw client: sends and collects until `expected` bytes or the time is up.
QByteArray Ask(QTcpSocket& socket, const QByteArray& request, qsizetype expected) {
    socket.write(request);
    QByteArray got;
    QDeadlineTimer deadline(WaitMs);
    // TCP may deliver a reply in pieces, so one read is not enough. When the time is up, the short
    // result goes back to the caller, whose comparison then fails.
    while (got.size() < expected && !deadline.hasExpired()) {
        // Waits in slices of 50 ms, which drive the socket without an event loop and let the
        // deadline be checked in between.
        socket.waitForReadyRead(50);
        got += socket.readAll();
    }
    return got;
}

// True means only that the TCP handshake is done. The system may complete it before the simulator
// has taken the client, so tests that depend on the order of clients also wait for the log.
bool Connect(QTcpSocket& socket, const QString& url) {
    const QUrl address(url);
    socket.connectToHost(address.host(), static_cast<quint16>(address.port()));
    return socket.waitForConnected(WaitMs);
}

// The simulator's arguments for a port of 127.0.0.1 that the system picks.
const QStringList ListenOnAnyPort{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};

}  // namespace

class tst_SimTcp : public QObject {
    Q_OBJECT
private slots:
    // Port -1 marks a text that must be rejected; the host column is then not compared. Port 0 is
    // valid and leaves the choice to the system.
    void listen_addresses_read_as_host_and_port_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("port alone") << "4001"
                                    << "127.0.0.1" << 4001;
        QTest::newRow("IPv4 and port") << "0.0.0.0:2217"
                                       << "0.0.0.0" << 2217;
        QTest::newRow("localhost") << "localhost:0"
                                   << "127.0.0.1" << 0;
        QTest::newRow("IPv6 in brackets") << "[::1]:4001"
                                          << "::1" << 4001;
        QTest::newRow("no port") << "127.0.0.1:"
                                 << "" << -1;
        // 65536 is one more than a 16-bit port can hold.
        QTest::newRow("port too big") << "65536"
                                      << "" << -1;
        // Host names are refused, apart from localhost, which the row above expects as 127.0.0.1.
        QTest::newRow("a name") << "gw-line2:4001"
                                << "" << -1;
    }
    void listen_addresses_read_as_host_and_port() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto address = tq::sim::ParseListenAddress(text);
        QCOMPARE(address.has_value(), port >= 0);
        // A rejected text has no address to look into, and the comparison above has already
        // checked that the rejection was expected.
        if (!address) return;
        QCOMPARE(address->first.toString(), host);
        QCOMPARE(int(address->second), port);
    }

    // A plain TCP connection carries no baud rate or parity, so the client sets none and must
    // still be answered.
    void a_raw_client_is_answered_at_any_line_settings() {
        SimProcess sim;
        START_OR_SKIP(sim, ListenOnAnyPort);
        QVERIFY2(sim.lineAddress().startsWith(QStringLiteral("tcp://127.0.0.1:")),
                 qPrintable(sim.log()));
        QTcpSocket client;
        QVERIFY(Connect(client, sim.lineAddress()));
        const QByteArray reply = Ask(client, ReadStation, StationReply.size());
        QVERIFY2(reply == StationReply, qPrintable(sim.log()));
    }

    void a_bus_behind_the_port_answers_each_station_with_its_own_module() {
        SimProcess sim;
        QString why;
        // IDs count up from --id in station order: stations 1, 2 and 3 get 7, 8 and 9. Hence 0009
        // from station 3 and 0007 from station 1 below.
        if (!sim.start({"--listen", "127.0.0.1:0", "--stations", "1-3", "--id", "7"}, &why))
            QSKIP(qPrintable(why));
        QTcpSocket client;
        QVERIFY(Connect(client, sim.lineAddress()));
        // The hardware IDs of stations 3 and 1.
        QCOMPARE(Ask(client, QByteArray::fromHex("030300210001d5e2"), 7).toHex(' '),
                 QByteArray::fromHex("03030200090182").toHex(' '));
        QCOMPARE(Ask(client, QByteArray::fromHex("010300210001d400"), 7).toHex(' '),
                 QByteArray::fromHex("0103020007f986").toHex(' '));
    }

    void a_second_client_waits_a_third_is_refused_with_a_log_line_and_the_first_goes_on() {
        SimProcess sim;
        START_OR_SKIP(sim, ListenOnAnyPort);
        QTcpSocket first;
        QVERIFY(Connect(first, sim.lineAddress()));
        // Fixes who is first. Without this wait the second client could connect before the
        // simulator has registered this one.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral("connected")), WaitMs);
        QTcpSocket second;
        QVERIFY(Connect(second, sim.lineAddress()));
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral(" waits: ")), WaitMs);
        QTcpSocket third;
        QVERIFY(Connect(third, sim.lineAddress()));
        // The third client does get connected, as its handshake succeeds, and is then closed by
        // the simulator. The test therefore waits for the state to fall back to unconnected.
        QTRY_VERIFY_WITH_TIMEOUT(third.state() == QAbstractSocket::UnconnectedState, WaitMs);
        QVERIFY2(sim.log().contains(QStringLiteral("refused 127.0.0.1:")), qPrintable(sim.log()));
        QCOMPARE(Ask(first, ReadStation, StationReply.size()), StationReply);
        // Waiting means held open without service, not closed.
        QCOMPARE(second.state(), QAbstractSocket::ConnectedState);
        // Once the first has gone, the one waiting is served.
        first.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral("gone")), WaitMs);
        QCOMPARE(Ask(second, ReadStation, StationReply.size()), StationReply);
    }

    void a_silent_client_is_dropped_for_a_waiting_one_after_the_idle_timeout() {
        SimProcess sim;
        START_OR_SKIP(sim, ListenOnAnyPort + QStringList{"--idle-timeout", "1"});
        QTcpSocket silent;
        QVERIFY(Connect(silent, sim.lineAddress()));
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QStringLiteral("connected")), WaitMs);
        QTcpSocket waiting;
        QVERIFY(Connect(waiting, sim.lineAddress()));
        // Allows more than WaitMs, because the 1 s limit has to run out in real time first.
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::UnconnectedState, 3000);
        // A pattern, because the system picks the clients' port numbers anew in each run.
        QVERIFY2(
            QRegularExpression(QStringLiteral("dropped 127.0.0.1:\\d+: nothing received for 1 s "
                                              "while 127.0.0.1:\\d+ waits"))
                .match(sim.log())
                .hasMatch(),
            qPrintable(sim.log()));
        QCOMPARE(Ask(waiting, ReadStation, StationReply.size()), StationReply);
    }

    void a_client_that_keeps_asking_or_has_nobody_waiting_is_not_dropped() {
        SimProcess sim;
        START_OR_SKIP(sim, ListenOnAnyPort + QStringList{"--idle-timeout", "1"});
        QTcpSocket asking;
        QVERIFY(Connect(asking, sim.lineAddress()));
        QTest::qWait(1500);  // silent past the limit, but nobody waits
        // Asking before the second client connects ends the long silence, so the first client's
        // last request is fresh when somebody starts to wait.
        QCOMPARE(Ask(asking, ReadStation, StationReply.size()), StationReply);
        QTcpSocket waiting;
        QVERIFY(Connect(waiting, sim.lineAddress()));
        for (int i = 0; i < 6; ++i) {  // one request each 400 ms, for 2.4 s
            QTest::qWait(400);
            QCOMPARE(Ask(asking, ReadStation, StationReply.size()), StationReply);
        }
        // The loop lasted more than twice the 1 s limit, but each pause in it was only about 400
        // ms.
        QVERIFY2(!sim.log().contains(QStringLiteral("dropped")), qPrintable(sim.log()));
        QCOMPARE(waiting.state(), QAbstractSocket::ConnectedState);
    }

    void a_telnet_client_gets_rfc2217_and_0xff_bytes_cross_intact() {
        SimProcess sim;
        // Started with the same arguments as for a raw client, so the simulator has to notice by
        // itself that this one speaks Telnet.
        START_OR_SKIP(sim, ListenOnAnyPort);
        const QString url =
            sim.lineAddress().replace(QStringLiteral("tcp://"), QStringLiteral("rfc2217://"));
        SystemClock clock;
        NetworkSerialLibrary library(PortMap::fromText(QStringLiteral("COM1=") + url), clock);
        QCOMPARE(library.open(1), int(Result::Ok));
        // 13 is the code of the baud rate, which comes back as 19200 from remoteLine below.
        QCOMPARE(library.ioctl(1, 13, Global::DataBits8 | Global::ParityEven | Global::StopBits2),
                 int(Result::Ok));
        QCOMPARE(*library.remoteLine(1),
                 (RemoteLineSettings{19200, 8, ComPort::ParityEven, ComPort::StopTwo}));
        QVERIFY2(sim.log().contains(QStringLiteral("the client set the line to 19200 8E2")),
                 qPrintable(sim.log()));
        // RY1's lower limit -0.1 (FF FF), echoed, then read back.
        const QByteArray write = WithCrc(QByteArray::fromHex("010603c0ffff"));
        // In Telnet the byte FF starts a command, so a data byte FF must be doubled on the wire
        // and made single again at the other end. This frame tests that towards the simulator, its
        // echo the way back.
        library.write(1, write.constData(), static_cast<int>(write.size()));
        QByteArray got;
        // Adds to `got` until it holds `size` bytes or WaitMs has passed. read() is polled, and
        // qWait runs the event loop in between so that the network can make progress. Clear `got`
        // before the next exchange.
        const auto collect = [&](qsizetype size) {
            QDeadlineTimer deadline(WaitMs);
            while (got.size() < size && !deadline.hasExpired()) {
                QTest::qWait(10);
                char buffer[64];
                const int n = library.read(1, buffer, sizeof buffer);
                if (n > 0) got += QByteArray(buffer, n);
            }
        };
        collect(write.size());
        QCOMPARE(got, write);
        got.clear();
        const QByteArray read = WithCrc(QByteArray::fromHex("010303c00001"));
        library.write(1, read.constData(), static_cast<int>(read.size()));
        collect(7);
        QCOMPARE(got, WithCrc(QByteArray::fromHex("010302ffff")));
        QVERIFY2(sim.log().contains(QStringLiteral("RX 01 06 03 C0 FF FF")), qPrintable(sim.log()));
    }
};

// No window is needed, but qWait and the QTRY macros need the event loop of the QCoreApplication
// made here.
QTEST_GUILESS_MAIN(tst_SimTcp)
#include "tst_sim_tcp_e2e.moc"
