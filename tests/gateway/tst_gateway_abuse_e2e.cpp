// tq7420-gateway's listening faces under abuse, in real time: a simulator
// bus of four stations polled every 500 ms while clients of the test's own
// send request heads without end, huge bodies, thousands of slow and idle
// connections (the gateway's files limited as systemd's default would). The
// gateway's memory stays bounded, its rounds keep their pace, its page
// answers, and a lost line reopens as fast as without the abuse.
#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/gatewayprocess.h"
#include "support/loopback.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::FreeTcpPort;
using tq::test::GatewayProcess;
using tq::test::HttpGet;
using tq::test::SimProcess;

namespace {

constexpr int kIntervalMs = 500;
constexpr int kStations = 4;
// The gateway's resident memory stays under this; under AddressSanitizer
// (whose own bookkeeping is large) its growth does.
constexpr qint64 kMemoryBoundKb = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const QStringList kBus{QStringLiteral("--stations"), QStringLiteral("1-%1").arg(kStations)};

// VmRSS of a process, kB; 0 once it is gone.
qint64 ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// The peak of a process's resident memory, sampled every 50 ms.
class MemoryWatch {
public:
    explicit MemoryWatch(qint64 pid) : pid_(pid) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { peakKb_ = qMax(peakKb_, now()); });
        timer_.start(50);
    }
    qint64 now() const { return ResidentKb(pid_); }
    qint64 peakKb() const { return qMax(peakKb_, now()); }

private:
    qint64 pid_;
    qint64 peakKb_ = 0;
    QTimer timer_;
};

// Connections of one kind of abuse, each made again as soon as the gateway
// closes it, so that the pressure lasts.
class Attack : public QObject {
public:
    enum class Kind {
        RequestLineWithoutEnd,  // "GET /aaaa..." as fast as it goes
        HeaderWithoutEnd,       // "X-Long: bbbb..."
        HugeBody,               // a 512 MiB POST
        Slow,                   // a header line a second, never the end
        SlowFrame,              // a Modbus TCP frame of 254 bytes, a byte a second
        Idle,                   // connected, silent
    };
    static constexpr qint64 HugeBodyBytes = 512LL * 1024 * 1024;

    Attack(Kind kind, quint16 port, int connections) : kind_(kind), port_(port) {
        for (int i = 0; i < connections; ++i) {
            auto* socket = new QTcpSocket(this);
            sockets_.push_back(socket);
            connect(socket, &QTcpSocket::connected, this, [this, socket] { begin(socket); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { more(socket); });
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++closedByGateway_;
                again(socket);
            });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
                if (socket->state() != QAbstractSocket::ConnectedState) again(socket);
            });
        }
        connect(&drip_, &QTimer::timeout, this, [this] {
            const QByteArray drop =
                kind_ == Kind::Slow ? QByteArray("X-a: b\r\n") : QByteArray(1, 'x');
            for (QTcpSocket* socket : sockets_)
                if (socket->state() == QAbstractSocket::ConnectedState) socket->write(drop);
        });
    }
    void start() {
        stopped_ = false;
        for (QTcpSocket* socket : sockets_) socket->connectToHost(QHostAddress::LocalHost, port_);
        if (kind_ == Kind::Slow || kind_ == Kind::SlowFrame) drip_.start(1000);
    }
    void stop() {
        stopped_ = true;
        drip_.stop();
        for (QTcpSocket* socket : sockets_) socket->abort();
    }
    quint64 closedByGateway() const { return closedByGateway_; }
    quint64 made() const { return qMax<quint64>(made_, 1); }
    qint64 bytesSent() const { return sent_; }

private:
    static constexpr qint64 Chunk = 64 * 1024;

    void begin(QTcpSocket* socket) {
        ++made_;
        switch (kind_) {
            case Kind::RequestLineWithoutEnd:
                send(socket, "GET /");
                return more(socket);
            case Kind::HeaderWithoutEnd:
                send(socket, "GET /metrics HTTP/1.1\r\nX-Long: ");
                return more(socket);
            case Kind::HugeBody:
                bodyLeft_[socket] = HugeBodyBytes;
                send(socket, "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 QByteArray::number(HugeBodyBytes) + "\r\n\r\n");
                return more(socket);
            case Kind::Slow:
                send(socket, "GET /metrics HTTP/1.1\r\n");
                return;
            case Kind::SlowFrame:
                send(socket, QByteArray::fromHex("0001000000fe"));
                return;
            case Kind::Idle:
                return;
        }
    }
    // Keeps a flood's socket full while it stays open.
    void more(QTcpSocket* socket) {
        if (stopped_ || socket->state() != QAbstractSocket::ConnectedState) return;
        if (socket->bytesToWrite() >= Chunk) return;
        switch (kind_) {
            case Kind::RequestLineWithoutEnd:
                return send(socket, QByteArray(Chunk, 'a'));
            case Kind::HeaderWithoutEnd:
                return send(socket, QByteArray(Chunk, 'b'));
            case Kind::HugeBody: {
                qint64& left = bodyLeft_[socket];
                if (left <= 0) return;
                const qint64 n = qMin(left, Chunk);
                left -= n;
                return send(socket, QByteArray(n, 'x'));
            }
            default:
                return;
        }
    }
    void send(QTcpSocket* socket, const QByteArray& bytes) { sent_ += socket->write(bytes); }
    void again(QTcpSocket* socket) {
        if (stopped_) return;
        QTimer::singleShot(10, socket, [this, socket] {
            if (stopped_ || socket->state() != QAbstractSocket::UnconnectedState) return;
            socket->connectToHost(QHostAddress::LocalHost, port_);
        });
    }

    Kind kind_;
    quint16 port_;
    std::vector<QTcpSocket*> sockets_;
    QHash<QTcpSocket*, qint64> bodyLeft_;
    QTimer drip_;
    bool stopped_ = true;
    quint64 made_ = 0;
    quint64 closedByGateway_ = 0;
    qint64 sent_ = 0;
};

// A simulator bus on a link path of the test's own (a simulator started
// again takes the same line), and the gateway polling it.
class Rig {
public:
    bool start(rlim_t fileLimit = 0) {
        link_ = dir_.filePath(QStringLiteral("line"));
        if (!startSim()) return false;
        metricsPort_ = FreeTcpPort();
        modbusPort_ = FreeTcpPort();
        // A quarantine of freed memory as small as its checks allow, so that
        // the sanitizer's own holdings do not pass for the gateway's.
        gateway_.setEnvironmentValue(
            QStringLiteral("ASAN_OPTIONS"),
            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=4"));
        gateway_.setFileLimit(fileLimit);
        QString config = QStringLiteral(
                             "id = \"abused\"\ninterval = \"%1ms\"\nstate_directory = \"%2\"\n"
                             "[metrics]\nlisten = \"127.0.0.1:%3\"\n"
                             "[modbus_tcp]\nlisten = \"127.0.0.1:%4\"\nidle_timeout = \"5s\"\n"
                             "[[line]]\nname = \"bus1\"\n"
                             "port = \"%5\"\nbaud = 9600\ntimeout = \"200ms\"\nretries = 1\n")
                             .arg(kIntervalMs)
                             .arg(gateway_.path(QStringLiteral("state")))
                             .arg(metricsPort_)
                             .arg(modbusPort_)
                             .arg(link_);
        for (int s = 1; s <= kStations; ++s)
            config += QStringLiteral("[[line.module]]\nstation = %1\nname = \"m%1\"\n").arg(s);
        QString why;
        if (!gateway_.start(config, &why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && rounds() < 2) QTest::qWait(100);
        return rounds() >= 2;
    }
    bool startSim() {
        sims_.push_back(std::make_unique<SimProcess>(link_));
        return sims_.back()->start(kBus);
    }
    void stopSim() { sims_.back()->stop(); }

    QByteArray metrics(int timeoutMs = 2000) const {
        return HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort_)),
                       timeoutMs)
            .body;
    }
    int health(int timeoutMs = 2000) const {
        return HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(metricsPort_)),
                       timeoutMs)
            .status;
    }
    // Rounds the line has made; -1 when the page did not come.
    double rounds() const {
        const QByteArray page = metrics();
        if (page.isEmpty()) return -1;
        for (const QByteArray& line : page.split('\n'))
            if (line.startsWith("tq7420_poll_round_seconds_count"))
                return line.mid(line.lastIndexOf(' ') + 1).toDouble();
        return 0;
    }
    bool lineUp() const {
        return metrics(500).contains("tq7420_line_up{gateway=\"abused\",line=\"bus1\"} 1");
    }
    // Rounds a second over `ms` while `during` runs every 200 ms.
    double roundRate(int ms, const std::function<void()>& during = {}) const {
        const double before = rounds();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < ms) {
            if (during) during();
            QTest::qWait(200);
        }
        return (rounds() - before) * 1000.0 / double(elapsed.elapsed());
    }
    // From the moment the line is seen lost to the moment it is seen back,
    // its simulator killed and started again at once.
    qint64 reopenMs() {
        stopSim();
        QDeadlineTimer lost(10000);
        while (lineUp() && !lost.hasExpired()) QTest::qWait(20);
        if (lineUp()) return -1;
        QElapsedTimer sinceLost;
        sinceLost.start();
        if (!startSim()) return -1;
        while (!lineUp() && sinceLost.elapsed() < 30000) QTest::qWait(20);
        return lineUp() ? sinceLost.elapsed() : -1;
    }

    GatewayProcess& gateway() { return gateway_; }
    quint16 metricsPort() const { return metricsPort_; }
    quint16 modbusPort() const { return modbusPort_; }
    // Whether the Modbus TCP face answers unit 1's temperatures.
    bool modbusAnswers() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, modbusPort_);
        if (!socket.waitForConnected(2000)) return false;
        socket.write(QByteArray::fromHex("000100000006010300280008"));
        QByteArray got;
        QDeadlineTimer deadline(2000);
        while (got.size() < 7 + 18 && !deadline.hasExpired()) {
            socket.waitForReadyRead(20);
            got += socket.readAll();
        }
        return got.mid(7, 2) == QByteArray::fromHex("0310");
    }
    QString logs() const { return gateway_.log(); }

private:
    QTemporaryDir dir_;
    QString link_;
    std::vector<std::unique_ptr<SimProcess>> sims_;
    GatewayProcess gateway_;
    quint16 metricsPort_ = 0;
    quint16 modbusPort_ = 0;
};

// Whether the memory peak is within the bound: absolute, or under the
// sanitizer as growth over `baselineKb`.
bool MemoryWithinBound(qint64 peakKb, qint64 baselineKb) {
    return kSanitized ? peakKb - baselineKb < kMemoryBoundKb : peakKb < kMemoryBoundKb;
}

}  // namespace

Q_DECLARE_METATYPE(Attack::Kind)

class GatewayAbuse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Thousands of connections of the test's own need as many files.
        struct rlimit files {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < 4096)
            QSKIP("this process may not hold 4096 files");
    }

    void a_flood_keeps_the_memory_bounded_and_the_rounds_on_pace_data() {
        QTest::addColumn<Attack::Kind>("kind");
        QTest::addColumn<int>("connections");
        QTest::newRow("a request line without end") << Attack::Kind::RequestLineWithoutEnd << 16;
        QTest::newRow("a header without end") << Attack::Kind::HeaderWithoutEnd << 16;
        QTest::newRow("a 512 MiB POST body") << Attack::Kind::HugeBody << 16;
    }
    void a_flood_keeps_the_memory_bounded_and_the_rounds_on_pace() {
        QFETCH(Attack::Kind, kind);
        QFETCH(int, connections);
        Rig rig;
        QVERIFY2(rig.start(), qPrintable(rig.logs()));
        const double paced = rig.roundRate(2000);
        MemoryWatch memory(rig.gateway().pid());
        const qint64 baselineKb = memory.now();
        Attack attack(kind, rig.metricsPort(), connections);
        attack.start();
        int answered = 0;
        int asked = 0;
        const double abused = rig.roundRate(6000, [&] {
            ++asked;
            answered += rig.health(1000) == 200 ? 1 : 0;
        });
        attack.stop();
        qInfo(
            "%s: %.2f rounds/s before, %.2f during; %lld MB sent, %llu connections closed; "
            "memory %lld kB before, peak %lld kB; page answered %d of %d",
            QTest::currentDataTag(), paced, abused, attack.bytesSent() >> 20,
            attack.closedByGateway(), baselineKb, memory.peakKb(), answered, asked);
        QVERIFY2(MemoryWithinBound(memory.peakKb(), baselineKb),
                 qPrintable(QString::number(memory.peakKb())));
        QVERIFY2(abused >= 0.9 * paced, qPrintable(QStringLiteral("%1 %2").arg(abused).arg(paced)));
        QCOMPARE(answered, asked);
        // Each connection was closed by the gateway, not by the test.
        QVERIFY(attack.closedByGateway() >= quint64(connections));
        // A body is refused at its head: each connection sent a sliver of it.
        if (kind == Attack::Kind::HugeBody)
            QVERIFY2(attack.bytesSent() / qint64(attack.made()) < 4 * 1024 * 1024,
                     qPrintable(QString::number(attack.bytesSent() / qint64(attack.made()))));
    }

    void two_thousand_slow_connections_leave_the_page_answering_and_the_rounds_on_pace_data() {
        QTest::addColumn<QString>("face");
        QTest::newRow("the page, a header line a second") << "http";
        QTest::newRow("Modbus TCP, a frame's byte a second") << "modbus_tcp";
    }
    void two_thousand_slow_connections_leave_the_page_answering_and_the_rounds_on_pace() {
        QFETCH(QString, face);
        const bool http = face == QLatin1String("http");
        Rig rig;
        QVERIFY2(rig.start(), qPrintable(rig.logs()));
        const double paced = rig.roundRate(2000);
        MemoryWatch memory(rig.gateway().pid());
        const qint64 baselineKb = memory.now();
        Attack attack(http ? Attack::Kind::Slow : Attack::Kind::SlowFrame,
                      http ? rig.metricsPort() : rig.modbusPort(), 2000);
        attack.start();
        int answered = 0;
        int asked = 0;
        // Longer than a request may take: the first of them are closed for it.
        const double abused = rig.roundRate(12000, [&] {
            ++asked;
            answered += rig.health(1000) == 200 ? 1 : 0;
        });
        const QByteArray page = rig.metrics();
        attack.stop();
        qInfo(
            "%s: %.2f rounds/s before, %.2f during; memory %lld kB before, peak %lld kB; page "
            "answered %d of %d",
            qPrintable(face), paced, abused, baselineKb, memory.peakKb(), answered, asked);
        QVERIFY2(MemoryWithinBound(memory.peakKb(), baselineKb),
                 qPrintable(QString::number(memory.peakKb())));
        QVERIFY2(abused >= 0.9 * paced, qPrintable(QStringLiteral("%1 %2").arg(abused).arg(paced)));
        QCOMPARE(answered, asked);
        const QRegularExpression held(
            QStringLiteral("tq7420_listener_connections\\{[^}]*listener=\"%1\"\\} (\\d+)")
                .arg(face));
        const QRegularExpressionMatch count = held.match(QString::fromUtf8(page));
        QVERIFY2(count.hasMatch(), page.constData());
        QVERIFY(count.captured(1).toInt() <= (http ? 32 : 16));
        // The face is itself again once the abuse ends.
        if (!http) QTRY_VERIFY_WITH_TIMEOUT(rig.modbusAnswers(), 15000);
    }

    void
    eleven_hundred_idle_connections_under_1024_files_leave_a_lost_line_reopening_as_fast_data() {
        QTest::addColumn<QString>("face");
        QTest::newRow("the page") << "http";
        QTest::newRow("Modbus TCP") << "modbus_tcp";
    }
    void eleven_hundred_idle_connections_under_1024_files_leave_a_lost_line_reopening_as_fast() {
        QFETCH(QString, face);
        Rig rig;
        QVERIFY2(rig.start(1024), qPrintable(rig.logs()));
        const qint64 unabused = rig.reopenMs();
        QVERIFY2(unabused > 0, qPrintable(rig.logs()));
        Attack attack(Attack::Kind::Idle,
                      face == QLatin1String("http") ? rig.metricsPort() : rig.modbusPort(), 1100);
        attack.start();
        QTest::qWait(2000);
        // The page answers each of ten asks in a second at most.
        int answered = 0;
        qint64 slowestMs = 0;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer asked;
            asked.start();
            answered += rig.health(1000) == 200 ? 1 : 0;
            slowestMs = qMax(slowestMs, asked.elapsed());
        }
        const qint64 abused = rig.reopenMs();
        attack.stop();
        qInfo(
            "%s: a lost line reopened after %lld ms, %lld ms under 1100 idle connections; the "
            "page answered %d of 10, the slowest in %lld ms",
            qPrintable(face), unabused, abused, answered, slowestMs);
        QVERIFY2(abused > 0, qPrintable(rig.logs()));
        QVERIFY2(abused <= unabused + 500, qPrintable(rig.logs()));
        QCOMPARE(answered, 10);
        QVERIFY2(!rig.logs().contains(QLatin1String("too many open files")),
                 qPrintable(rig.logs()));
    }
};

QTEST_GUILESS_MAIN(GatewayAbuse)
#include "tst_gateway_abuse_e2e.moc"
