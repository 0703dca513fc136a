// The network backend of the serial library against a scripted device server
// on 127.0.0.1, on the virtual clock: the connection and answer bounds run
// out only when the test advances time. Loopback I/O still needs turns of the
// event loop, which `Until` gives, bounded.
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "serial/ccomm.h"
#include "serial/compositeseriallibrary.h"
#include "serial/global.h"
#include "serial/networkseriallibrary.h"
#include "serial/portmap.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::VirtualClock;
using Result = tq::QtSerialLibrary::Result;

// Lets the open-failure table carry the error as a typed column.
Q_DECLARE_METATYPE(tq::SerialLibrary::Error)

namespace {

// The number must match the COM7 entry that the tests put in their port maps.
constexpr int Port = 7;
constexpr int BaudCode9600 = 12;
constexpr int BaudCode19200 = 13;

// Lets the event loop run until `done` holds, at most two seconds.
bool Until(const std::function<bool()>& done) {
    // This deadline runs on real time, not on the virtual clock, so a condition that stays false
    // ends the wait even when no test code advances the clock.
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is asked once more, so one that came true in the last turn still counts after
    // the deadline. It can run many times, so a predicate that reads data must accumulate what it
    // gets.
    return done();
}

// A device server that this test scripts: it records what the client sends
// and answers through `respond`, which sees everything received so far.
class ScriptedServer : public QObject {
public:
    ScriptedServer() {
        // Port 0 lets the system pick a free port, so tests must build their URLs from port()
        // after construction.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied. The
            // counter goes up for each, while client points to the latest one.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                client = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // TCP keeps no message boundaries, so one read may hold part of a message or
                    // several. The respond callback gets just the bytes of this read; the running
                    // total is in got, which is updated first.
                    const QByteArray bytes = s->readAll();
                    got += bytes;
                    if (respond) respond(*s, bytes);
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString url(const char* scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port());
    }
    // The client pointer is set only when the event loop accepts the connection, which can be
    // after the library's open has returned. Tests must wait for it, or for received bytes, before
    // calling this.
    void send(const QByteArray& bytes) { client->write(bytes); }
    // An abort closes at once and discards unsent data, so a test that wants its bytes delivered
    // must first wait for the write buffer to empty.
    void dropClient() { client->abort(); }

    QTcpServer server_;
    // A QPointer turns null when the socket is destroyed, so a test can still check it after a
    // drop.
    QPointer<QTcpSocket> client;
    QByteArray got;
    int connections = 0;
    std::function<void(QTcpSocket&, const QByteArray&)> respond;
};

// An RFC 2217 server's answers: the client's options granted, each SET-*
// answered with its code plus 100 and the value asked for (or `rate`).
void AnswerAsRfc2217(ScriptedServer& server, quint32 rate = 0) {
    // The rate is captured by value because the callback is stored in the server and runs after
    // this function has returned.
    server.respond = [rate](QTcpSocket& s, const QByteArray& bytes) {
        // FF FB 2C is the client's WILL for COM-PORT-OPTION. The reply is DO and WILL for binary
        // transmission, then DO for option 2C.
        if (bytes.contains(QByteArray::fromHex("fffb2c")))
            s.write(QByteArray::fromHex("fffd00fffb00fffd2c"));
        // Several commands can arrive in one read, so the search resumes just past each FF FA 2C
        // start and answers them one by one.
        for (qsizetype at = bytes.indexOf(QByteArray::fromHex("fffa2c")); at >= 0;
             at = bytes.indexOf(QByteArray::fromHex("fffa2c"), at + 1)) {
            const auto command = static_cast<quint8>(bytes[at + 3]);
            // The copy runs through the closing FF F0. For FF FA 2C 02 08 FF F0 the end mark is
            // found at offset 5, so 5 + 2 - 0 gives all 7 bytes.
            QByteArray answer =
                bytes.mid(at, bytes.indexOf(QByteArray::fromHex("fff0"), at) + 2 - at);
            answer[3] = static_cast<char>(command + 100);
            // Command 1 sets the baud rate, and its answer code is 101, written 65 in hex. A rate
            // of 115200 is 1c200 in hex, padded to the four bytes 00 01 C2 00.
            if (command == 1 && rate != 0)
                answer = QByteArray::fromHex("fffa2c65") +
                         QByteArray::fromHex(QByteArray::number(rate, 16).rightJustified(8, '0')) +
                         QByteArray::fromHex("fff0");
            s.write(answer);
        }
    };
}

// A socket that never gets anywhere: the server a technician typed wrongly.
class SilentSocket : public QTcpSocket {
public:
    // With no signal and no change of state, nothing but the clock can end the wait in open().
    void connectToHost(const QString&, quint16, OpenMode, NetworkLayerProtocol) override {}
};

// A socket whose host name does not resolve, as the resolver says it.
class UnknownHostSocket : public QTcpSocket {
public:
    void connectToHost(const QString&, quint16, OpenMode, NetworkLayerProtocol) override {
        // The failure is queued so that it arrives after connectToHost has returned, as a real
        // lookup's would. Using the socket as context drops the call if the socket is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The error and its text are set before the signal goes out, so a slot that
                // queries the socket finds both in place.
                setSocketError(QAbstractSocket::HostNotFoundError);
                setErrorString(QStringLiteral("Host not found"));
                emit errorOccurred(QAbstractSocket::HostNotFoundError);
            },
            Qt::QueuedConnection);
    }
};

// Binds one port map entry, COM7, to a library on its own clock. Tests that pass no socket factory
// talk to real loopback sockets; the others inject one of the fake sockets above.
struct Rig {
    explicit Rig(const QString& value, NetworkSerialLibrary::SocketFactory sockets = {})
        : library(PortMap::fromText(QStringLiteral("COM7=") + value), clock, std::move(sockets)) {}
    int read() {
        char buffer[256];
        // Only a positive count adds to received. Zero and error codes are returned unchanged, so
        // a test can compare them.
        const int n = library.read(Port, buffer, sizeof buffer);
        if (n > 0) received += QByteArray(buffer, n);
        return n;
    }
    // Members are built in the order declared, so the clock must stand before the library, whose
    // constructor is given it. It is also destroyed after the library.
    VirtualClock clock{1000};
    NetworkSerialLibrary library;
    QByteArray received;
};

}  // namespace

// Client and scripted server share one thread, so the library's own waits have to turn the event
// loop or the server could never answer. The slots build their own objects, so no connection or
// clock time passes from one test to the next.
class tst_NetworkSerial : public QObject {
    Q_OBJECT
private slots:
    void a_tcp_port_carries_the_bytes_both_ways_as_they_are();
    void a_refused_connection_fails_the_open_naming_host_and_port();
    void a_connection_that_never_comes_fails_after_the_connect_bound();
    void a_name_that_does_not_resolve_fails_the_open_as_name_not_found();
    void rfc2217_negotiates_binary_and_com_port_then_sets_the_line();
    void rfc2217_doubles_0xff_on_the_way_out_and_undoes_it_on_the_way_in();
    void rfc2217_fails_the_setting_when_the_server_refuses_the_option();
    void rfc2217_fails_the_setting_when_the_server_answers_another_rate();
    void rfc2217_fails_the_setting_when_the_answers_do_not_come_in_time();
    void a_dropped_connection_is_a_lost_device_until_closed_and_never_reconnected();
    void every_rfc2217_open_failure_names_what_the_server_did_data();
    void every_rfc2217_open_failure_names_what_the_server_did();
    void listing_lists_network_ports_without_connecting();
    void the_programs_library_routes_each_port_to_its_backend();
    void arrivals_are_notified_through_the_programs_library_until_the_notice_is_cleared();
};

void tst_NetworkSerial::a_tcp_port_carries_the_bytes_both_ways_as_they_are() {
    ScriptedServer server;
    Rig rig(server.url("tcp"));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    // A plain tcp port has no channel for line settings: the call succeeds and the rate is
    // remembered, as code 13 giving 19200, but the server must see none of it.
    QCOMPARE(rig.library.ioctl(Port, BaudCode19200, Global::DataBits8 | Global::StopBits2),
             int(Result::Ok));
    QCOMPARE(rig.library.baudRate(Port), 19200);
    // 0xFF is in the data because Telnet would have to escape it; a raw port must not.
    QCOMPARE(rig.library.write(Port, "\x01\xff\x02", 3), 3);
    QVERIFY(Until([&] { return server.got.size() == 3; }));
    QCOMPARE(server.got, QByteArray::fromHex("01ff02"));  // nothing negotiated, nothing doubled
    server.send(QByteArray::fromHex("0103ff"));
    // The three bytes may come in pieces, so reading happens inside the condition and adds up
    // across turns.
    QVERIFY(Until([&] {
        rig.read();
        return rig.received.size() == 3;
    }));
    QCOMPARE(rig.received, QByteArray::fromHex("0103ff"));
    QCOMPARE(rig.library.extraLatencyMs(Port), NetworkSerialLibrary::NetworkLatencyMs);
    QVERIFY(rig.library.isNetwork(Port));
    QVERIFY(!rig.library.isLost(Port));
}

void tst_NetworkSerial::a_refused_connection_fails_the_open_naming_host_and_port() {
    quint16 closedPort = 0;
    {
        QTcpServer probe;  // a free port, closed again: nobody listens there
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    Rig rig(QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort));
    QCOMPARE(rig.library.open(Port), int(Result::OpenFailed));
    const QString failure = rig.library.openFailure(Port);
    QVERIFY2(failure.contains(QStringLiteral("127.0.0.1:%1").arg(closedPort)), qPrintable(failure));
    QCOMPARE(rig.library.openFailureReason(Port), QStringLiteral("connection refused"));
    // A failed open leaves the port closed, yet its failure text and reason can still be read
    // afterwards.
    QCOMPARE(rig.library.read(Port, nullptr, 0), int(Result::NotOpen));
}

void tst_NetworkSerial::a_connection_that_never_comes_fails_after_the_connect_bound() {
    Rig rig(QStringLiteral("tcp://127.0.0.1:4001"),
            [] { return std::make_unique<SilentSocket>(); });
    // The clock moves only here, inside open()'s wait.
    QTimer::singleShot(
        0, [&] { rig.clock.advance(NetworkSerialLibrary::NetworkConnectTimeoutMs - 1); });
    // The timers fire in order while open() waits: the first stops one millisecond short of the
    // bound, the second completes it. Giving up early would show as an elapsed time one below the
    // constant.
    QTimer::singleShot(0, [&] { rig.clock.advance(1); });
    const qint64 start = rig.clock.now();
    QCOMPARE(rig.library.open(Port), int(Result::OpenFailed));
    QCOMPARE(rig.clock.now() - start, qint64(NetworkSerialLibrary::NetworkConnectTimeoutMs));
    const QString failure = rig.library.openFailure(Port);
    QVERIFY2(failure.contains(QStringLiteral("127.0.0.1:4001")) &&
                 failure.contains(QStringLiteral("3000 ms")),
             qPrintable(failure));
    QCOMPARE(rig.library.openFailureReason(Port), QStringLiteral("timed out after 3000 ms"));
}

void tst_NetworkSerial::a_name_that_does_not_resolve_fails_the_open_as_name_not_found() {
    // The fake socket makes no lookup, so the result does not depend on the resolver or network of
    // the machine running the test.
    Rig rig(QStringLiteral("tcp://gateway.invalid:4001"),
            [] { return std::make_unique<UnknownHostSocket>(); });
    QCOMPARE(rig.library.open(Port), int(Result::OpenFailed));
    QCOMPARE(rig.library.openFailureReason(Port), QStringLiteral("name not found"));
}

void tst_NetworkSerial::rfc2217_negotiates_binary_and_com_port_then_sets_the_line() {
    ScriptedServer server;
    AnswerAsRfc2217(server);
    Rig rig(server.url("rfc2217"));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    QCOMPARE(rig.library.ioctl(Port, BaudCode9600,
                               Global::ParityEven | Global::DataBits8 | Global::StopBits2),
             int(Result::Ok));
    // WILL and DO TRANSMIT-BINARY, WILL COM-PORT-OPTION; then SET-BAUDRATE
    // 9600, SET-DATASIZE 8, SET-PARITY even, SET-STOPSIZE 2.
    QCOMPARE(server.got, QByteArray::fromHex("fffb00fffd00fffb2c"
                                             "fffa2c0100002580fff0"
                                             "fffa2c0208fff0"
                                             "fffa2c0303fff0"
                                             "fffa2c0402fff0"));
    const std::optional<RemoteLineSettings> line = rig.library.remoteLine(Port);
    QVERIFY(line);
    // The remote line holds the protocol's own values, so the 3 is even parity and the 2 is two
    // stop bits, not the Global flags passed to ioctl.
    QCOMPARE(*line, (RemoteLineSettings{9600, 8, 3, 2}));
    QCOMPARE(rig.library.baudRate(Port), 9600);
}

void tst_NetworkSerial::rfc2217_doubles_0xff_on_the_way_out_and_undoes_it_on_the_way_in() {
    ScriptedServer server;
    AnswerAsRfc2217(server);
    Rig rig(server.url("rfc2217"));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    QCOMPARE(rig.library.ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::Ok));
    // Drops the negotiation bytes, so that the sizes below count data alone.
    server.got.clear();
    // The result counts the caller's six bytes, not the eight on the wire after both FF bytes are
    // doubled. The length is passed explicitly because the data contains a zero byte.
    QCOMPARE(rig.library.write(Port, "\x01\x06\x00\x2a\xff\xff", 6), 6);
    QVERIFY(Until([&] { return server.got.size() == 8; }));
    QCOMPARE(server.got, QByteArray::fromHex("0106002affffffff"));
    server.send(QByteArray::fromHex("0106002affffffff"));
    // Waiting for at least six lets a failure to undo the doubling show up in the comparison as
    // surplus bytes, not as a timeout.
    QVERIFY(Until([&] {
        rig.read();
        return rig.received.size() >= 6;
    }));
    QCOMPARE(rig.received, QByteArray::fromHex("0106002affff"));
}

void tst_NetworkSerial::rfc2217_fails_the_setting_when_the_server_refuses_the_option() {
    ScriptedServer server;
    server.respond = [](QTcpSocket& s, const QByteArray& bytes) {
        // Binary transmission is granted and only option 2C gets a DONT (FF FE 2C), so the failure
        // can have no other cause.
        if (bytes.contains(QByteArray::fromHex("fffb2c")))
            s.write(QByteArray::fromHex("fffd00fffb00fffe2c"));
    };
    Rig rig(server.url("rfc2217"));
    cComm comm(rig.library, rig.clock);
    // OpenComm takes the rate itself, not its code, and opens the port and sets the line in one
    // call. A refused setting therefore fails the whole open and must leave the port closed.
    QCOMPARE(comm.OpenComm(Port, 9600, 0, 0), int(cComm::OpenFailed));
    const QString failure = rig.library.openFailure(Port);
    QVERIFY2(failure.contains(QStringLiteral("COM-PORT-OPTION")), qPrintable(failure));
    QVERIFY(!comm.PortOpen());
}

void tst_NetworkSerial::rfc2217_fails_the_setting_when_the_server_answers_another_rate() {
    ScriptedServer server;
    AnswerAsRfc2217(server, 115200);
    Rig rig(server.url("rfc2217"));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    // The server's answer is well formed and differs only in its value, so this passes only if the
    // library compares the confirmed rate with the one it asked for.
    QCOMPARE(rig.library.ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::DeviceFailed));
    const QString failure = rig.library.openFailure(Port);
    QVERIFY2(failure.contains(QStringLiteral("115200")), qPrintable(failure));
}

void tst_NetworkSerial::rfc2217_fails_the_setting_when_the_answers_do_not_come_in_time() {
    ScriptedServer server;
    Rig rig(server.url("rfc2217"));
    server.respond = [&](QTcpSocket& s, const QByteArray& bytes) {
        if (bytes.contains(QByteArray::fromHex("fffb2c")))
            s.write(QByteArray::fromHex("fffd00fffb00fffd2c"));
        // The SET-* commands go unanswered, and the clock moves on.
        if (bytes.contains(QByteArray::fromHex("fffa2c")))
            QTimer::singleShot(0, [&] {
                // The clock moves from a timer, after the callback has returned, and stops one
                // millisecond short before the last step, so the elapsed time checked below must
                // be exactly the bound.
                rig.clock.advance(NetworkSerialLibrary::ComPortAnswerTimeoutMs - 1);
                rig.clock.advance(1);
            });
    };
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    // The start is taken after open(), so only the wait inside ioctl is measured.
    const qint64 start = rig.clock.now();
    QCOMPARE(rig.library.ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::DeviceFailed));
    QCOMPARE(rig.clock.now() - start, qint64(NetworkSerialLibrary::ComPortAnswerTimeoutMs));
    const QString failure = rig.library.openFailure(Port);
    QVERIFY2(failure.contains(QStringLiteral("did not answer")), qPrintable(failure));
}

void tst_NetworkSerial::a_dropped_connection_is_a_lost_device_until_closed_and_never_reconnected() {
    ScriptedServer server;
    Rig rig(server.url("tcp"));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    // The library can finish connecting before the server has accepted, and send needs the
    // accepted socket.
    QVERIFY(Until([&] { return server.client != nullptr; }));
    server.send(QByteArray::fromHex("0103"));
    // The two bytes must have left the server's buffer before the abort, which would otherwise
    // throw them away and make the read below find nothing.
    QVERIFY(Until([&] { return !server.client || server.client->bytesToWrite() == 0; }));
    server.dropClient();
    QVERIFY(Until([&] { return rig.library.isLost(Port); }));
    QCOMPARE(rig.read(), 2);  // what came before the drop is still read
    QCOMPARE(rig.read(), 0);
    // Once the connection is lost the calls differ: a read of the emptied buffer gives 0, a write
    // gives DeviceLost and ioctl gives NotOpen.
    QCOMPARE(rig.library.write(Port, "\x01", 1), int(Result::DeviceLost));
    QCOMPARE(rig.library.ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::NotOpen));
    QTest::qWait(50);  // a turn or two in which a reconnection would show
    QCOMPARE(server.connections, 1);
    QVERIFY(rig.library.isLost(Port));
    // Only close() ends the lost state. The open that follows makes a fresh connection, which the
    // server counts as its second.
    rig.library.close(Port);
    QVERIFY(!rig.library.isLost(Port));
    QCOMPARE(rig.library.open(Port), int(Result::Ok));
    QVERIFY(Until([&] { return server.connections == 2; }));
}

void tst_NetworkSerial::every_rfc2217_open_failure_names_what_the_server_did_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<SerialLibrary::Error>("error");
    QTest::addColumn<QString>("failure");  // "%1" is the server's HOST:PORT
    using E = SerialLibrary::Error;
    // The first column names the script that the test slot installs; the error and the exact text
    // are what that script must lead to.
    QTest::newRow("another baud rate answered")
        << "rate" << E::RemoteRateDiffers
        << "the server at %1 answered 115200 baud for its line, not 9600";
    QTest::newRow("the option refused")
        << "refuse" << E::RemoteRefused
        << "the server at %1 does not take the line settings (it refuses the RFC 2217 "
           "COM-PORT-OPTION)";
    QTest::newRow("the option never answered")
        << "silent" << E::RemoteSilent
        << "the server at %1 did not answer the RFC 2217 COM-PORT-OPTION within 1000 ms";
    QTest::newRow("the connection closed at once")
        << "close" << E::RemoteClosed << "the server at %1 closed the connection";
}

void tst_NetworkSerial::every_rfc2217_open_failure_names_what_the_server_did() {
    QFETCH(QString, server);
    QFETCH(SerialLibrary::Error, error);
    QFETCH(QString, failure);
    ScriptedServer scripted;
    // The rig has to exist before the scripts are installed, because the silent one captures it to
    // advance its clock.
    Rig rig(scripted.url("rfc2217"));
    if (server == "rate") AnswerAsRfc2217(scripted, 115200);
    if (server == "refuse")
        scripted.respond = [](QTcpSocket& s, const QByteArray& bytes) {
            if (bytes.contains(QByteArray::fromHex("fffb2c")))
                s.write(QByteArray::fromHex("fffd00fffb00fffe2c"));
        };
    if (server == "silent")
        scripted.respond = [&](QTcpSocket&, const QByteArray&) {
            // The full bound passes on the virtual clock as soon as the client's bytes arrive, so
            // the timeout is reached without real waiting.
            QTimer::singleShot(
                0, [&] { rig.clock.advance(NetworkSerialLibrary::ComPortAnswerTimeoutMs); });
        };
    // The server hangs up on the first bytes it receives, so the connection itself succeeds and
    // the loss falls in the negotiation.
    if (server == "close")
        scripted.respond = [](QTcpSocket& s, const QByteArray&) { s.disconnectFromHost(); };
    cComm comm(rig.library, rig.clock);
    QCOMPARE(comm.OpenComm(Port, 9600, 0, 0), int(cComm::OpenFailed));
    QCOMPARE(comm.OpenError(), error);
    // The system picks a new server port in each run, so the expected text is completed here with
    // the actual address.
    QCOMPARE(rig.library.openFailure(Port),
             failure.arg(QStringLiteral("127.0.0.1:%1").arg(scripted.port())));
    QVERIFY(!comm.PortOpen());
}

void tst_NetworkSerial::listing_lists_network_ports_without_connecting() {
    ScriptedServer server;
    const PortMap map = PortMap::fromText(QStringLiteral("COM7=") + server.url("tcp"));
    VirtualClock clock;
    CompositeSerialLibrary library(map, clock);
    cComm comm(library, clock);
    QList<int> ports;
    // The call returns the count and fills the list with port numbers. COM7 appears although
    // nothing has opened it.
    QCOMPARE(comm.GetComPortList(ports), 1);
    QCOMPARE(ports, QList<int>{Port});
    // A stray connection would be accepted only in the event loop, so it gets real time to show
    // before the count is checked.
    QTest::qWait(50);
    QCOMPARE(server.connections, 0);
}

void tst_NetworkSerial::the_programs_library_routes_each_port_to_its_backend() {
    ScriptedServer server;
    VirtualClock clock;
    const QTemporaryDir dir;
    // A path inside a fresh temporary directory has nothing behind it, so opening COM3 fails on
    // any machine.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const std::unique_ptr<SerialLibrary> library = MakeSerialLibrary(
        PortMap::fromText(QStringLiteral("COM3=%1;COM7=%2").arg(missing, server.url("tcp"))),
        clock);
    // The kind of port and its extra latency are known before any open, so they follow from the
    // form of the map entry: a path for COM3, a URL for COM7.
    QVERIFY(!library->isNetwork(3));
    QVERIFY(library->isNetwork(Port));
    QCOMPARE(library->extraLatencyMs(3), 0);
    QCOMPARE(library->extraLatencyMs(Port), NetworkSerialLibrary::NetworkLatencyMs);
    QCOMPARE(library->open(3), int(Result::OpenFailed));
    // The text must name the local path, which shows that the failure came from COM3's own
    // backend.
    QVERIFY2(library->openFailure(3).contains(missing), qPrintable(library->openFailure(3)));
    QCOMPARE(library->open(Port), int(Result::Ok));
    QVERIFY(Until([&] { return server.connections == 1; }));
    library->close(Port);
}

void tst_NetworkSerial::
    arrivals_are_notified_through_the_programs_library_until_the_notice_is_cleared() {
    ScriptedServer server;
    VirtualClock clock;
    const std::unique_ptr<SerialLibrary> library = MakeSerialLibrary(
        PortMap::fromText(QStringLiteral("COM7=%1").arg(server.url("tcp"))), clock);
    QCOMPARE(library->open(Port), int(Result::Ok));
    QVERIFY(Until([&] { return server.client != nullptr; }));
    int notices = 0;
    QCOMPARE(library->setArrivalNotifier(Port, [&notices] { ++notices; }), int(Result::Ok));
    server.send(QByteArray::fromHex("010302"));
    // One notice may cover several bytes, so the test asks for at least one and not for an exact
    // count.
    QVERIFY(Until([&] { return notices > 0; }));
    char buffer[8] = {};
    QCOMPARE(library->read(Port, buffer, sizeof buffer), 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray::fromHex("010302"));
    // An empty function removes the notifier while the port stays open.
    QCOMPARE(library->setArrivalNotifier(Port, {}), int(Result::Ok));
    // The count is taken after clearing, so notices for the earlier bytes do not matter.
    const int before = notices;
    server.send(QByteArray::fromHex("04"));
    QByteArray late;
    // With no notices left, polling is the way to learn that the byte came. Reading it first makes
    // the unchanged count below meaningful, as data did arrive in the meantime.
    QVERIFY(Until([&] {
        const int n = library->read(Port, buffer, sizeof buffer);
        if (n > 0) late += QByteArray(buffer, n);
        return late.size() == 1;
    }));
    QCOMPARE(notices, before);
    library->close(Port);
    // A notifier belongs to an open port, so setting one after close() is refused.
    QCOMPARE(library->setArrivalNotifier(Port, [] {}), int(Result::NotOpen));
}

// Sockets and timers need an application object and its event loop but no display, which this main
// provides.
QTEST_GUILESS_MAIN(tst_NetworkSerial)
#include "tst_networkserial.moc"
