// tq7420-gateway's Modbus TCP face with real clients, in real time: mbpoll
// -m tcp, a libmodbus client (modbus_new_tcp) and pymodbus's client read
// two simulator buses through it. The temperatures are the simulator's own
// words; a register the gateway does not poll goes to the module once; an
// allowed write reaches its module and a refused one never the bus (the
// simulator's log of what it heard); a stopped module earns 0B within an
// interval and its time-outs and answers again by itself; 20 connections
// meet a limit of 16; a frame that is no Modbus closes its connection only.
#include <signal.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include "support/gatewayprocess.h"
#include "support/gatewaytables.h"
#include "support/loopback.h"
#include "support/programrun.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::FreeTcpPort;
using tq::test::GatewayProcess;
using tq::test::HttpGet;
using tq::test::ProgramRun;
using tq::test::RunProgram;
using tq::test::SimProcess;

namespace {

// Goes into the configuration as well as into the limit for 0B further down, so changing it here
// moves both together.
constexpr int kIntervalMs = 500;
constexpr int kTimeoutMs = 200;
// One retry makes two tries, so a silent module costs 2 * (200 + 50) = 500 ms with the 50 ms gap
// the limit below allows per try.
constexpr int kRetries = 1;

QString LineTable(const QString& name, const QString& port, int first, int last) {
    return tq::test::GatewayLineTable(name, port, first, last, kTimeoutMs, kRetries);
}

// The words of the simulator's replies to `request` (hex as it logs it,
// "02 03 00 28 00 08"), the latest last.
QList<QList<quint16>> RepliesTo(const SimProcess& sim, const QString& request) {
    // Pairs each matching RX line with the log line straight after it. A request with no TX there
    // adds nothing, so the size of the list counts answered requests, not requests heard.
    QList<QList<quint16>> replies;
    const QStringList lines = sim.log().split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral(" RX ") + request)) continue;
        const qsizetype tx = lines[i + 1].indexOf(QLatin1String(" TX "));
        if (tx < 0) continue;
        const QStringList bytes =
            lines[i + 1].mid(tx + 4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<quint16> words;
        // Station, function and byte count come first and the two CRC bytes last, so the words
        // start at byte 3. A reply of eight registers has 21 bytes: b runs 3, 5 ... 17 and gives
        // eight words. A five-byte exception reply gives an empty list.
        for (int b = 3; b + 1 < bytes.size() - 2; b += 2)
            words << quint16((bytes[b].toUInt(nullptr, 16) << 8) |
                             bytes[b + 1].toUInt(nullptr, 16));
        replies << words;
    }
    return replies;
}

// Whether `words` are those of one of the simulator's last two replies to
// `request`: a read answered from the readings gives the latest reading's,
// and one more may have come since.
bool AreRecentReplies(const SimProcess& sim, const QString& request, const QList<quint16>& words) {
    const QList<QList<quint16>> replies = RepliesTo(sim, request);
    // value() returns an empty list for an index out of range, -1 included. Without the isEmpty()
    // test a client that printed nothing would match a log that holds no reply.
    return !words.isEmpty() && (replies.value(replies.size() - 1) == words ||
                                replies.value(replies.size() - 2) == words);
}

// Takes words of exactly four hex digits after 0x, so a line such as "exception 0x02" yields none
// and can't pass for data.
QList<quint16> WordsPrinted(const QString& out) {
    QList<quint16> words;
    static const QRegularExpression word(QStringLiteral("0x([0-9A-Fa-f]{4})"));
    for (auto it = word.globalMatch(out); it.hasNext();)
        words << quint16(it.next().captured(1).toUInt(nullptr, 16));
    return words;
}

// An MBAP read of eight registers at 0x0028 of `unit`, transaction `id`.
QByteArray RawRead(quint16 id, quint8 unit) {
    // Two bytes of transaction, two of protocol identifier 0, then the length 6: the unit and five
    // bytes of request. RawRead(101, 1) gives 00 65 00 00 00 06 01 03 00 28 00 08.
    QByteArray frame = QByteArray::fromHex("000000000006");
    frame[0] = char(id >> 8);
    frame[1] = char(id & 0xFF);
    frame += char(unit);
    frame += QByteArray::fromHex("0300280008");
    return frame;
}

// Waits with qWait so that the event loop runs and the socket can notice the other side closing.
// Returns as soon as it does; a socket that stays open costs the whole of `ms`.
bool ClosedWithin(QTcpSocket& socket, int ms) {
    QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        QTest::qWait(5);
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Returns whatever has come when the time is up, which may be fewer bytes than asked for, or more.
// The callers find a short answer by comparing its contents.
QByteArray ReadAtLeast(QTcpSocket& socket, qsizetype bytes, int ms = 5000) {
    QByteArray got;
    QDeadlineTimer deadline(ms);
    while (got.size() < bytes && !deadline.hasExpired()) {
        socket.waitForReadyRead(20);
        got += socket.readAll();
    }
    return got;
}

}  // namespace

// The tests share one gateway and two buses and run in the order they are declared. What one
// leaves behind meets the next: a relay limit stays written, a stopped simulator must be
// continued, and a connection left open would count towards the limit of 16.
class GatewayModbusTcp : public QObject {
    Q_OBJECT

    SimProcess bus1_;
    // On a process of its own, so that it can be stopped while bus1_ goes on answering.
    SimProcess bus2_;
    // Declared after the buses, hence destroyed before them, while the lines it has open still
    // exist.
    GatewayProcess gateway_;
    quint16 modbusPort_ = 0;
    QString base_;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString port() const { return QString::number(modbusPort_); }
    // Puts host and port before `args`, which are the unit, the operation, the address and a count
    // or value. The tests rely on exit code 0 for an answer and 2 for a Modbus exception, whose
    // code is then printed.
    ProgramRun LibModbus(const QStringList& args) const {
        return RunProgram(QStringLiteral(TQ7420_MODBUS_TCP_CLIENT),
                          QStringList{host(), port()} + args, 15000);
    }

private slots:
    // The simulators start first because the configuration needs the paths of their lines. A
    // failure here keeps Qt Test from running the tests that follow.
    void initTestCase() {
        START_SIM(bus1_, QStringList{QStringLiteral("--stations"), QStringLiteral("1-4")});
        START_SIM(bus2_, QStringList{QStringLiteral("--stations"), QStringLiteral("5-6")});
        // Both ports are picked before the gateway runs, since it reads them from its
        // configuration and the clients must know them too.
        modbusPort_ = FreeTcpPort();
        const quint16 metricsPort = FreeTcpPort();
        const QString config = QStringLiteral(
                                   "id = \"scada\"\ninterval = \"%1ms\"\nstate_directory = \"%2\"\n"
                                   "[metrics]\nlisten = \"127.0.0.1:%3\"\n"
                                   "[modbus_tcp]\nlisten = \"127.0.0.1:%4\"\nmax_connections = 16\n"
                                   "idle_timeout = \"30s\"\nwrites = [\"relay1.upper\"]\n")
                                   .arg(kIntervalMs)
                                   .arg(gateway_.path(QStringLiteral("state")))
                                   .arg(metricsPort)
                                   .arg(modbusPort_) +
                               LineTable(QStringLiteral("bus1"), bus1_.link(), 1, 4) +
                               LineTable(QStringLiteral("bus2"), bus2_.link(), 5, 6);
        QString why;
        QVERIFY2(gateway_.start(config, &why), qPrintable(why));
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(metricsPort);
        // Two lines and six modules, each reported up. The tests after this compare with readings,
        // so every module must have been read once before they start.
        QTRY_VERIFY2_WITH_TIMEOUT(
            HttpGet(QUrl(base_ + QStringLiteral("/api/state"))).body.count("\"up\":true") == 2 + 6,
            qPrintable(gateway_.log()), 20000);
    }

    void mbpoll_reads_the_temperatures_the_simulator_gave() {
        const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
        if (mbpoll.isEmpty()) QSKIP("mbpoll is not installed (scripts/setup.sh installs it)");
        // mbpoll numbers registers from 1, so -r 41 is address 40, 0x28. With -1 it polls once and
        // ends instead of repeating until the time runs out.
        const ProgramRun run = RunProgram(
            mbpoll, {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), port(),
                     QStringLiteral("-a"), QStringLiteral("2"), QStringLiteral("-t"),
                     QStringLiteral("4:hex"), QStringLiteral("-r"), QStringLiteral("41"),
                     QStringLiteral("-c"), QStringLiteral("8"), QStringLiteral("-1"), host()});
        QCOMPARE(run.exitCode, 0);
        const QList<quint16> words = WordsPrinted(run.out);
        QCOMPARE(words.size(), 8);
        // Matches because the gateway itself reads these eight registers in a single request; were
        // its poll split or widened, this request text would no longer be found in the log.
        QVERIFY2(AreRecentReplies(bus1_, QStringLiteral("02 03 00 28 00 08"), words),
                 qPrintable(run.out));
    }

    void libmodbus_reads_them_too_and_a_register_not_polled_goes_to_the_module_once() {
        ProgramRun run = LibModbus({QStringLiteral("3"), QStringLiteral("read"),
                                    QStringLiteral("0x28"), QStringLiteral("8")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QVERIFY(
            AreRecentReplies(bus1_, QStringLiteral("03 03 00 28 00 08"), WordsPrinted(run.out)));
        // 04 answers from the same reading.
        run = LibModbus({QStringLiteral("3"), QStringLiteral("input"), QStringLiteral("0x28"),
                         QStringLiteral("8")});
        // The request looked for still has function 03: the input read is met from the holding
        // registers already read, with no 04 on the bus.
        QVERIFY(
            AreRecentReplies(bus1_, QStringLiteral("03 03 00 28 00 08"), WordsPrinted(run.out)));
        // The offsets are not polled: one request on the bus, as asked.
        const QString offsets = QStringLiteral("03 03 02 F8 00 08");
        // The log covers the whole run, so the count before the read is the base and not zero.
        const qsizetype before = RepliesTo(bus1_, offsets).size();
        run = LibModbus({QStringLiteral("3"), QStringLiteral("read"), QStringLiteral("0x2F8"),
                         QStringLiteral("8")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // The parentheses matter: this is eight words of 0, where braces would make a list of the
        // two words 8 and 0.
        QCOMPARE(WordsPrinted(run.out), QList<quint16>(8, 0));
        // Tried repeatedly because the client may have its answer before the simulator's log has
        // reached the test.
        QTRY_COMPARE(RepliesTo(bus1_, offsets).size(), before + 1);
        // 04 of them is answered from the readings alone: 02.
        run = LibModbus({QStringLiteral("3"), QStringLiteral("input"), QStringLiteral("0x2F8"),
                         QStringLiteral("8")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out.trimmed(), QStringLiteral("exception 0x02"));
        QCOMPARE(RepliesTo(bus1_, offsets).size(), before + 1);
    }

    void pymodbus_reads_them_as_well() {
        // The system's interpreter comes first because a package of the distribution is installed
        // for that one; another python3 earlier on the PATH might not find it.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Running the import alone tells a missing package, which skips the test, from a failed
        // read, which must fail it.
        if (RunProgram(python, {QStringLiteral("-c"),
                                QStringLiteral("from pymodbus.client import ModbusTcpClient")})
                .exitCode != 0)
            QSKIP("pymodbus is missing (scripts/setup.sh installs python3-pymodbus)");
        const ProgramRun run =
            RunProgram(python,
                       {QStringLiteral(TQ7420_PYMODBUS_SCRIPT), host(), port(), QStringLiteral("5"),
                        QStringLiteral("0x28"), QStringLiteral("8")},
                       15000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        QList<quint16> words;
        // Output that is not JSON, or has no "words", leaves the list empty, and AreRecentReplies
        // refuses an empty list.
        for (const QJsonValue& w : QJsonDocument::fromJson(run.out.toUtf8())
                                       .object()
                                       .value(QLatin1String("words"))
                                       .toArray())
            words << quint16(w.toInt());
        QVERIFY2(AreRecentReplies(bus2_, QStringLiteral("05 03 00 28 00 08"), words),
                 qPrintable(run.out));
        // A unit that names no module: 0B, as pymodbus reads it.
        const ProgramRun none =
            RunProgram(python,
                       {QStringLiteral(TQ7420_PYMODBUS_SCRIPT), host(), port(), QStringLiteral("9"),
                        QStringLiteral("0x28"), QStringLiteral("8")},
                       15000);
        // 11 is 0x0B; the script prints the code as a JSON number under "exception".
        QCOMPARE(
            QJsonDocument::fromJson(none.out.toUtf8()).object().value(QLatin1String("exception")),
            QJsonValue(11));
    }

    void an_allowed_write_reaches_its_module_and_a_refused_one_never_the_bus() {
        // relay1.upper to 35.5 (355 tenths) at unit 4.
        ProgramRun run = LibModbus({QStringLiteral("4"), QStringLiteral("write"),
                                    QStringLiteral("0x3AC"), QStringLiteral("355")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));
        // 355 is 0x0163, so the request is station 04, function 06, register 03 AC, value 01 63.
        // No wait is needed if the write is answered only once the module has replied.
        QVERIFY(bus1_.log().contains(QLatin1String(" RX 04 06 03 AC 01 63")));
        // The reading shows it at once, answered from it.
        run = LibModbus({QStringLiteral("4"), QStringLiteral("read"), QStringLiteral("0x3AC"),
                         QStringLiteral("1")});
        // Read without waiting for a round: the write itself must have updated the reading, or the
        // old limit would still be seen here.
        QCOMPARE(WordsPrinted(run.out), QList<quint16>{0x0163});
        QVERIFY(HttpGet(QUrl(base_ + QStringLiteral("/metrics")))
                    .body.contains("tq7420_relay_limit_celsius{gateway=\"scada\",line=\"bus1\","
                                   "station=\"4\",module=\"bus1-m4\",relay=\"1\",bound=\"upper\"} "
                                   "35.5"));
        // relay1.lower is not allowed, a temperature is only read: 01, and
        // the module hears nothing of either.
        for (const QString& address : {QStringLiteral("0x3C0"), QStringLiteral("0x28")}) {
            run = LibModbus(
                {QStringLiteral("4"), QStringLiteral("write"), address, QStringLiteral("100")});
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.out.trimmed(), QStringLiteral("exception 0x01"));
        }
        // The 06 in the text keeps the gateway's own polling of these registers, done with 03,
        // from being taken for a write.
        QVERIFY(!bus1_.log().contains(QLatin1String(" RX 04 06 03 C0")));
        QVERIFY(!bus1_.log().contains(QLatin1String(" RX 04 06 00 28")));
    }

    void a_stopped_module_earns_0B_within_an_interval_and_its_time_outs_and_answers_again() {
        const auto read5 = [this] {
            return LibModbus({QStringLiteral("5"), QStringLiteral("read"), QStringLiteral("0x28"),
                              QStringLiteral("8")});
        };
        // Shows that unit 5 answers before the stop, so that the 0B awaited below comes from the
        // stop and not from a module that was never up.
        QCOMPARE(read5().exitCode, 0);
        // The simulator stopped, not killed: its line stays open and silent.
        QVERIFY(::kill(pid_t(bus2_.pid()), SIGSTOP) == 0);
        QElapsedTimer stopped;
        stopped.start();
        ProgramRun run;
        // A read may still be answered from the last reading for a while, so it is repeated until
        // the first 0B. `run` keeps the last answer for the check after the loop.
        while (stopped.elapsed() < 10000) {
            run = read5();
            if (run.out.contains(QLatin1String("exception 0x0B"))) break;
            QTest::qWait(50);
        }
        // Taken before bus1 is asked, so that this read's time does not count. The checks wait
        // until after SIGCONT: a failing one returns at once and would leave bus2 stopped for the
        // later tests.
        const qint64 downAfter = stopped.elapsed();
        // bus1's modules answer meanwhile.
        const ProgramRun other = LibModbus({QStringLiteral("1"), QStringLiteral("read"),
                                            QStringLiteral("0x28"), QStringLiteral("8")});
        ::kill(pid_t(bus2_.pid()), SIGCONT);
        QVERIFY2(run.out.contains(QLatin1String("exception 0x0B")), qPrintable(run.describe()));
        // An interval and the reading's tries of its time-out and gap, and a
        // round of the other station's.
        const int limitMs = kIntervalMs + 2 * (kRetries + 1) * (kTimeoutMs + 50) + 500;
        qInfo("0B after %lld ms (limit %d ms)", downAfter, limitMs);
        QVERIFY(downAfter <= limitMs);
        QCOMPARE(other.exitCode, 0);
        QTRY_VERIFY2_WITH_TIMEOUT(read5().exitCode == 0, qPrintable(gateway_.log()), 15000);
    }

    void twenty_connections_meet_a_limit_of_16_and_those_taken_answer() {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // All 20 connect, the refused ones too: the system completes the connection before the
        // gateway can turn it away. The refusal shows only as a close afterwards.
        for (int i = 0; i < 20; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, modbusPort_);
            QVERIFY(sockets.back()->waitForConnected(5000));
        }
        int refused = 0;
        // Each socket that stays open costs the full 300 ms, about 16 * 300 = 4800 ms together,
        // well inside the idle time-out of 30 s that would otherwise close some of them.
        for (auto& s : sockets) refused += ClosedWithin(*s, 300) ? 1 : 0;
        QCOMPARE(refused, 4);
        quint16 id = 100;
        for (auto& s : sockets) {
            if (s->state() != QAbstractSocket::ConnectedState) continue;
            s->write(RawRead(++id, 1));
            // Seven bytes of header, then function, byte count and 16 bytes of data: 25 in all.
            const QByteArray answer = ReadAtLeast(*s, 7 + 18);
            // Each socket asks with its own transaction number, 101 upwards, so an answer sent to
            // the wrong connection would show here.
            QCOMPARE(answer.left(2), QByteArray(1, char(id >> 8)) + char(id & 0xFF));
            QCOMPARE(answer.mid(7, 2), QByteArray::fromHex("0310"));
        }
    }

    void a_frame_that_is_no_modbus_closes_only_its_connection() {
        QTcpSocket good;
        QTcpSocket bad;
        good.connectToHost(QHostAddress::LocalHost, modbusPort_);
        bad.connectToHost(QHostAddress::LocalHost, modbusPort_);
        QVERIFY(good.waitForConnected(5000) && bad.waitForConnected(5000));
        // Apart from the protocol identifier this is a well-formed read of unit 1, so nothing else
        // can be the reason for the close.
        bad.write(QByteArray::fromHex("000100070006010300280008"));  // protocol identifier 7
        QVERIFY(ClosedWithin(bad, 5000));
        // This connection was open before the bad frame came, so it shows that an existing client
        // survives it, not just that a new one is accepted.
        good.write(RawRead(1, 2));
        QCOMPARE(ReadAtLeast(good, 7 + 18).mid(7, 2), QByteArray::fromHex("0310"));
        // One gateway process served the whole run, so its log covers the earlier tests as well.
        QVERIFY(!gateway_.log().contains(QLatin1String("AddressSanitizer")));
    }
};

QTEST_GUILESS_MAIN(GatewayModbusTcp)
#include "tst_gateway_modbus_e2e.moc"
