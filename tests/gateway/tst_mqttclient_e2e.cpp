// The way to the broker against a real mosquitto started by the test, with
// mosquitto_sub as the independent subscriber, in real time: publishing, the
// last will, an outage of the broker, a broker that never answers, TLS and
// a password file.
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "gateway/mqttchannel.h"
#include "gateway/mqttclient.h"
#include "mosquittorig.h"
#include "platform/systemclock.h"
#include "support/teststeps.h"

using tq::gateway::MqttChannel;
using tq::gateway::MqttConfig;
using tq::gateway::MqttMessage;
using tq::test::MosquittoRig;
using tq::test::Subscriber;

namespace {

// The test program starts itself again with this flag, and main() then runs the publisher instead
// of the tests.
constexpr const char* ChildFlag = "--publish-until-killed";
const QString Prefix = QStringLiteral("tq7420/cab");
const QString Status = Prefix + QStringLiteral("/status");
const QString State = Prefix + QStringLiteral("/bus1/1/state");
const QString Replay = Prefix + QStringLiteral("/bus1/1/replay");

// A plain, anonymous connection to this machine, which the TLS tests then change field by field.
// The process id keeps the client identifiers of the test and its child apart: a broker drops the
// older of two connections with the same identifier.
MqttConfig ConfigFor(quint16 port) {
    MqttConfig config;
    config.url = QStringLiteral("mqtt://127.0.0.1:%1").arg(port);
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.clientId =
        QStringLiteral("tq7420-gateway-test-%1").arg(QCoreApplication::applicationPid());
    config.keepaliveS = 10;
    return config;
}

// A retained state document that carries its number, {"n":7} for 7, so that the tests can tell
// which readings came, and in what order.
MqttMessage StateOf(int n) {
    return MqttMessage{State, QByteArrayLiteral("{\"n\":") + QByteArray::number(n) + '}', true, 1};
}

// The state document stands for the whole reading here: it is passed on its own and again as the
// one message of the list.
void Send(MqttChannel& channel, int n) {
    channel.sendReading(StateOf(n), {StateOf(n)});
}

// The numbers of the state documents that came, in their order.
QList<int> NumbersOf(const QList<QByteArray>& payloads) {
    QList<int> numbers;
    // The prefix is five characters long, so {"n":12} becomes 12} and, without its last character,
    // 12. Payloads of another form are left out.
    for (const QByteArray& payload : payloads)
        if (payload.startsWith("{\"n\":")) numbers.append(payload.mid(5).chopped(1).toInt());
    return numbers;
}

// The child's job: connected to the broker at `port`, it says so and waits.
int PublishUntilKilled(quint16 port, const QString& stateDirectory) {
    // main() calls this before it makes an application object, so the child makes its own.
    // QCoreApplication keeps referring to argc and argv, which therefore live as long as it does.
    int argc = 1;
    char name[] = "publisher";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    tq::SystemClock clock;
    MqttChannel channel(ConfigFor(port), Status, stateDirectory, clock);
    QObject::connect(&channel, &MqttChannel::connectedChanged, [](bool connected) {
        if (!connected) return;
        std::printf("connected\n");
        // Standard output into a pipe is buffered in blocks; without the flush the parent would
        // wait in vain for the word.
        std::fflush(stdout);
    });
    // Started after the handler is in place, so the first connect cannot be missed.
    channel.start();
    return app.exec();
}

// Runs `program` to its end: true for exit code 0; what it printed goes to `output`.
bool Run(const QString& program, const QStringList& args, QString* output) {
    // Output is appended, not replaced, so a failure after several steps shows what all of them
    // printed.
    const tq::test::ProgramRun run = tq::test::RunProgram(program, args);
    *output += run.out + run.err;
    return run.exitCode == 0;
}

// An authority of the test's own, and certificates it signs, made by openssl
// in the broker's folder.
class Certificates {
public:
    explicit Certificates(const MosquittoRig& broker) : broker_(broker) {}

    // `name`.crt and `name`.key, signed by the authority `ca` (made when
    // new), for the names of `altNames` ("IP:127.0.0.1,DNS:localhost").
    bool make(const QString& name, const QString& ca, const QString& altNames, QString* out) {
        // An authority is made once per name and then reused, so two certificates made with the
        // same `ca` share a signer, and different names give authorities that do not know each
        // other.
        if (!QFile::exists(at(ca + ".crt")) &&
            !Run(QStringLiteral("openssl"),
                 QStringList{"req", "-x509"} + Ec() +
                     QStringList{"-keyout", at(ca + ".key"), "-out", at(ca + ".crt"), "-days", "1",
                                 "-subj", "/CN=tq7420 test " + ca},
                 out))
            return false;
        // The alternative names go in through a file at signing, because openssl x509 does not by
        // default carry over extensions from the request.
        QFile ext(at(name + ".cnf"));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write("subjectAltName=" + altNames.toUtf8() + "\n");
        ext.close();
        // First a key and a signing request, then the authority's signature on it; the && leaves
        // out the signing when the request failed.
        return Run(QStringLiteral("openssl"),
                   QStringList{"req"} + Ec() +
                       QStringList{"-keyout", at(name + ".key"), "-out", at(name + ".csr"), "-subj",
                                   "/CN=" + name},
                   out) &&
               Run(QStringLiteral("openssl"),
                   {"x509", "-req", "-in", at(name + ".csr"), "-CA", at(ca + ".crt"), "-CAkey",
                    at(ca + ".key"), "-CAcreateserial", "-out", at(name + ".crt"), "-days", "1",
                    "-extfile", at(name + ".cnf")},
                   out);
    }
    QString at(const QString& name) const { return broker_.file(name); }

private:
    static QStringList Ec() {
        // -nodes leaves the key unencrypted, so neither openssl nor the broker asks for a
        // passphrase.
        return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    }
    // Only a reference: the broker, whose folder holds the files, must outlive this object.
    const MosquittoRig& broker_;
};

}  // namespace

class TestMqttClientE2e : public QObject {
    Q_OBJECT

    tq::SystemClock clock_;

private slots:
    void a_reading_arrives_at_an_independent_subscriber_and_leaves_the_queue() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        MqttChannel channel(ConfigFor(broker.port()), Status, state.path(), clock_);
        channel.start();
        QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 5000);
        Subscriber sub;
        QVERIFY(sub.start(broker.port(), {Prefix + QStringLiteral("/#")}));
        // The subscriber came after the channel had connected, so seeing "online" also shows that
        // the status is retained.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Status), QList<QByteArray>{"online"}, 5000);

        // Not retained, unlike the state document, so this one is asked of the subscriber that is
        // already there.
        const MqttMessage channel1{Prefix + QStringLiteral("/bus1/1/ch1"), "21.5", false, 1};
        channel.sendReading(StateOf(1), {StateOf(1), channel1});
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(State), QList<QByteArray>{"{\"n\":1}"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(channel1.topic), QList<QByteArray>{"21.5"}, 5000);
        // Arrival at the subscriber does not yet mean that the queue has let go of the reading, so
        // that is awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(channel.queueRows(), 0, 5000);
        // Retained: a subscriber that comes later has it too.
        Subscriber later;
        QVERIFY(later.start(broker.port(), {State}));
        QTRY_COMPARE_WITH_TIMEOUT(later.payloadsOf(State), QList<QByteArray>{"{\"n\":1}"}, 5000);

        bool done = false;
        // stop() reports its end through the callback, and QTRY keeps the event loop running until
        // it does. `done` is captured by reference and has to stay in scope until then.
        channel.stop([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        // An orderly stop leaves the same "offline" as a killed publisher. The list is in
        // parentheses because the preprocessor would otherwise split the macro's arguments at its
        // comma.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Status), (QList<QByteArray>{"online", "offline"}),
                                  5000);
    }

    void the_last_will_says_offline_when_the_publisher_is_killed() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        Subscriber sub;
        // Subscribed before the child exists, so the list holds the whole history of the status:
        // first "online", then "offline".
        QVERIFY(sub.start(broker.port(), {Status}));
        tq::test::ChildProcess child;
        QString why;
        QVERIFY2(child.launch(
                     QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(ChildFlag), QString::number(broker.port()), state.path()},
                     &why),
                 qPrintable(why));
        // The child prints this once its channel is connected; killed earlier, it would have left
        // no will with the broker.
        QTRY_VERIFY_WITH_TIMEOUT(child.out().contains("connected"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Status), QList<QByteArray>{"online"}, 5000);
        child.kill();
        // The broker publishes the will when a connection ends without a DISCONNECT. With a
        // keepalive of 10 s, silence alone would count only after 15 s, so within these 10 s it is
        // the closed socket that sets it off.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Status), (QList<QByteArray>{"online", "offline"}),
                                  10000);
    }

    void every_reading_of_a_broker_outage_arrives_in_order_once_it_is_back() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        MqttChannel channel(ConfigFor(broker.port()), Status, state.path(), clock_);
        channel.start();
        QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 5000);
        auto before = std::make_unique<Subscriber>();
        QVERIFY(before->start(broker.port(), {State}));

        int sent = 0;
        QTimer readings;  // the poller's pace, ten readings a second
        // The timer runs through the whole test, the outage and the reconnect included, so `sent`
        // grows during each wait below that runs the event loop.
        connect(&readings, &QTimer::timeout, this, [&] { Send(channel, ++sent); });
        readings.start(100);
        QTest::qWait(1000);
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!channel.isConnected(), 5000);
        // The first number sent after the channel noticed the outage. Readings between the
        // broker's stop and this point may also have failed to arrive, so it is an upper bound for
        // where the replay begins.
        const int firstOfOutage = sent + 1;
        QTest::qWait(20000);
        // About 200 readings fall into the 20 s. From firstOfOutage to sent there are sent -
        // firstOfOutage + 1 of them, so the check leaves room for one: with 12 and 210, at least
        // 198 of 199.
        QVERIFY(channel.queueRows() >= sent - firstOfOutage);
        QString why;
        QVERIFY2(broker.restart(&why), qPrintable(why));
        Subscriber after;
        // Subscribed before the wait for the channel, since a broker does not hand a new
        // subscriber what was published earlier, apart from retained messages.
        QVERIFY(after.start(broker.port(), {State, Replay}));
        // The pause between attempts may have grown during the outage, hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 40000);
        // New readings still come in while the backlog drains; the timer stops only after the
        // queue has been seen empty.
        QTRY_COMPARE_WITH_TIMEOUT(channel.queueRows(), 0, 10000);
        readings.stop();
        const int last = sent;
        // Live, or replayed when it reached the queue just before the connect did.
        QTRY_VERIFY_WITH_TIMEOUT(NumbersOf(after.payloadsOf(State)).contains(last) ||
                                     NumbersOf(after.payloadsOf(Replay)).contains(last),
                                 5000);

        const QList<int> seenBefore = NumbersOf(before->payloadsOf(State));
        const QList<int> replayed = NumbersOf(after.payloadsOf(Replay));
        const QList<int> live = NumbersOf(after.payloadsOf(State));
        // No reading may be lost, whichever way it came: live before the outage, replayed, or live
        // after it.
        for (int n = 1; n <= last; ++n)
            QVERIFY2(seenBefore.contains(n) || replayed.contains(n) || live.contains(n),
                     qPrintable(QStringLiteral("reading %1 of %2 is missing").arg(n).arg(last)));
        // The outage's readings replayed in order, each one's first arrival
        // after every earlier one's; the live topic carries none of them.
        QList<int> firsts;
        // A message sent again after a broken connection may arrive twice, so only first arrivals
        // count: 11, 12, 11, 12, 13 becomes 11, 12, 13.
        for (int n : replayed)
            if (!firsts.contains(n)) firsts.append(n);
        QVERIFY(!firsts.isEmpty());
        QVERIFY(std::is_sorted(firsts.begin(), firsts.end()));
        // An earlier start is allowed, because readings under way when the broker stopped may be
        // replayed as well.
        QVERIFY(firsts.first() <= firstOfOutage);
        for (int n : live) QVERIFY2(!firsts.contains(n), qPrintable(QString::number(n)));
    }

    void the_main_thread_keeps_its_pace_while_a_broker_never_answers_connect() {
        QTcpServer silent;  // takes the connection and what comes, says nothing
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> peers;
        QByteArray heard;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = silent.nextPendingConnection();
            // One entry per attempt to connect; the number of entries later shows that the client
            // tried again.
            peers.append(peer);
            connect(peer, &QTcpSocket::readyRead, this,
                    [&heard, peer] { heard += peer->readAll(); });
        });
        QTemporaryDir state;
        MqttChannel channel(ConfigFor(silent.serverPort()), Status, state.path(), clock_);
        QStringList log;
        connect(&channel, &MqttChannel::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        channel.start();

        QElapsedTimer elapsed;
        elapsed.start();
        qint64 lastTick = 0, longestGap = 0;
        int ticks = 0;
        QTimer pace;
        // A coarse timer may be off by some percent of its interval; the gaps measured here should
        // come from the thread and not from the timer.
        pace.setTimerType(Qt::PreciseTimer);
        connect(&pace, &QTimer::timeout, this, [&] {
            const qint64 now = elapsed.elapsed();
            // Whatever blocks the main thread delays the next tick, so the longest gap is the
            // longest time it was held up. The first tick is measured from the start of the clock.
            longestGap = qMax(longestGap, now - lastTick);
            lastTick = now;
            Send(channel, ++ticks);
        });
        pace.start(20);
        QTest::qWait(3000);
        pace.stop();
        // Shows that the client got as far as sending its CONNECT and is waiting for the answer,
        // the state this test is about.
        QVERIFY2(!heard.isEmpty() && heard.at(0) == '\x10', heard.toHex().constData());  // CONNECT
        QVERIFY(!channel.isConnected());
        QVERIFY2(longestGap < 200, qPrintable(QString::number(longestGap)));
        // 3000 ms at 20 ms make at most about 150 ticks; 100 leaves room for a loaded machine.
        QVERIFY(ticks >= 100);
        // Every reading is kept meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(channel.queueRows(), ticks, 5000);
        // Given up after its time, said so, and tried again.
        QTRY_VERIFY_WITH_TIMEOUT(peers.size() >= 2,
                                 tq::gateway::MqttClient::ConnackTimeoutMs + 5000);
        // Counted when the second connection has come in, at which point only the first attempt
        // has run out of its time.
        QCOMPARE(log.filter(QStringLiteral("no answer to CONNECT within %1 s")
                                .arg(tq::gateway::MqttClient::ConnackTimeoutMs / 1000))
                     .size(),
                 1);
    }

    void a_broker_with_tls_and_a_password_file_takes_the_right_password_only_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("logged");
        QTest::newRow("the right password")
            << QByteArray("secret\n") << 0600 << true << QStringLiteral("mqtt: connected");
        // The %1 stands for the broker's port, which is not known until the test runs and is
        // filled in there.
        QTest::newRow("a wrong password")
            << QByteArray("guess\n") << 0600 << false
            << QStringLiteral(
                   "mqtt: the broker at 127.0.0.1:%1 refused the user gateway: "
                   "bad user name or password");
        // The password is right in this row, so it is the file's mode alone that keeps the gateway
        // from connecting.
        QTest::newRow("a password file others may read")
            << QByteArray("secret\n") << 0644 << false
            << QStringLiteral("may be read by its group or others: refused");
    }
    void a_broker_with_tls_and_a_password_file_takes_the_right_password_only() {
        QFETCH(QByteArray, password);
        QFETCH(int, mode);
        QFETCH(bool, connects);
        QFETCH(QString, logged);
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("openssl is not installed (scripts/setup.sh installs it)");
        MosquittoRig broker;
        auto at = [&](const char* name) { return broker.file(QString::fromLatin1(name)); };
        QString out;
        const QStringList ec{
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(at("ext.cnf"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        // -x509 makes a self-signed certificate instead of a request: this is the authority that
        // the gateway is told to trust.
        QVERIFY2(
            Run(QStringLiteral("openssl"),
                QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList{QStringLiteral("-keyout"), at("ca.key"), QStringLiteral("-out"),
                                at("ca.crt"), QStringLiteral("-days"), QStringLiteral("1"),
                                QStringLiteral("-subj"), QStringLiteral("/CN=tq7420 test CA")},
                &out),
            qPrintable(out));
        QVERIFY2(Run(QStringLiteral("openssl"),
                     QStringList{QStringLiteral("req")} + ec +
                         QStringList{QStringLiteral("-keyout"), at("server.key"),
                                     QStringLiteral("-out"), at("server.csr"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                     &out),
                 qPrintable(out));
        QVERIFY2(Run(QStringLiteral("openssl"),
                     {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                      at("server.csr"), QStringLiteral("-CA"), at("ca.crt"),
                      QStringLiteral("-CAkey"), at("ca.key"), QStringLiteral("-CAcreateserial"),
                      QStringLiteral("-out"), at("server.crt"), QStringLiteral("-days"),
                      QStringLiteral("1"), QStringLiteral("-extfile"), at("ext.cnf")},
                     &out),
                 qPrintable(out));
        // -c creates the file and -b takes the password from the command line, so nothing is
        // prompted for.
        QVERIFY2(Run(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-b"), QStringLiteral("-c"), at("passwd"),
                      QStringLiteral("gateway"), QStringLiteral("secret")},
                     &out),
                 qPrintable(out));
        // Without anonymous clients the password decides. The files must exist by now, because the
        // broker reads them when it starts.
        START_OR_SKIP(broker,
                      QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n"
                                     "password_file %4\nallow_anonymous false")
                          .arg(at("ca.crt"), at("server.crt"), at("server.key"), at("passwd")));

        QFile secret(at("gateway.password"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(password);
        secret.close();
        // The mode a new file gets depends on the umask, so the row's mode is set explicitly,
        // before the channel starts.
        QCOMPARE(::chmod(QFile::encodeName(secret.fileName()).constData(), mode_t(mode)), 0);

        MqttConfig config = ConfigFor(broker.port());
        config.url = QStringLiteral("mqtts://127.0.0.1:%1").arg(broker.port());
        config.tls = true;
        config.caFile = at("ca.crt");
        config.username = QStringLiteral("gateway");
        config.passwordFile = secret.fileName();
        QTemporaryDir state;
        MqttChannel channel(config, Status, state.path(), clock_);
        QStringList log;
        connect(&channel, &MqttChannel::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        channel.start();
        const QString expected =
            logged.contains(QStringLiteral("%1")) ? logged.arg(broker.port()) : logged;
        auto mentions = [&] {
            return std::count_if(log.begin(), log.end(),
                                 [&](const QString& line) { return line.contains(expected); });
        };
        // Waits for the log line first, in all rows; whether the channel is connected is judged
        // after it.
        QTRY_VERIFY2_WITH_TIMEOUT(mentions() > 0, qPrintable(log.join(QLatin1Char('\n'))), 10000);
        if (connects) {
            QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 5000);
            return;
        }
        // Tried again with backoff, and said once.
        QTest::qWait(3500);
        QVERIFY(!channel.isConnected());
        QCOMPARE(mentions(), 1);
    }

    void a_broker_of_mqtt_3_1_1_is_spoken_to_in_3_1_1_and_what_that_costs_is_said() {
        // Answers a CONNECT of version 5 as a 3.1.1 broker does (return
        // code 1, unacceptable protocol version) and takes one of 3.1.1.
        QTcpServer broker;
        QVERIFY(broker.listen(QHostAddress::LocalHost, 0));
        QList<int> levels;
        QList<QTcpSocket*> peers;
        connect(&broker, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = broker.nextPendingConnection();
            peers.append(peer);
            connect(peer, &QTcpSocket::readyRead, this, [&levels, peer] {
                // The level is found at byte 8: type, length, two bytes of name length and four of
                // "MQTT" come before it. This holds while the rest of the packet is under 128
                // bytes; a longer one has a second length byte.
                const QByteArray connect = peer->readAll();
                // Fixed header, a one-byte length, then "\0\4MQTT" and the level.
                if (connect.size() < 9 || connect.at(0) != '\x10') return;
                // Later packets, such as the subscription, have another first byte and returned
                // above, so just the CONNECTs are recorded, and the others get no answer.
                levels << int(connect.at(8));
                if (connect.at(8) == 5) {
                    peer->write(QByteArray::fromHex("20020001"));
                    peer->flush();
                    peer->disconnectFromHost();
                } else {
                    // The same CONNACK with return code 0: accepted, with no earlier session.
                    peer->write(QByteArray::fromHex("20020000"));
                }
            });
        });
        QTemporaryDir state;
        MqttChannel channel(ConfigFor(broker.serverPort()), Status, state.path(), clock_);
        QStringList log;
        connect(&channel, &MqttChannel::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        channel.setSubscription(Prefix + QStringLiteral("/+/+/set/+"));
        channel.start();
        QTRY_VERIFY2_WITH_TIMEOUT(channel.isConnected(), qPrintable(log.join('\n')), 5000);
        // Exactly one attempt with each version; the level byte of MQTT 3.1.1 is 4.
        QCOMPARE(levels, (QList<int>{5, 4}));
        QCOMPARE(log.filter("speaks MQTT 3.1.1, not 5").size(), 1);
        // The fallback is reported as a difference in version and not as a refusal, although the
        // first CONNECT was turned down.
        QVERIFY2(log.filter("refused").isEmpty(), qPrintable(log.join('\n')));
    }

    void a_connection_that_fails_says_why_in_the_plant_s_words_data() {
        QTest::addColumn<QString>("altNames");  // of the broker's certificate; empty: no TLS
        QTest::addColumn<QString>("clientCa");  // the authority the gateway trusts
        QTest::addColumn<bool>("tls");          // the gateway's url is mqtts://
        QTest::addColumn<QString>("said");
        // CA and PORT in the expected texts are placeholders that the test replaces with the path
        // of the authority's file and the broker's port.
        QTest::newRow("a certificate for another name")
            << "DNS:broker.example"
            << "ca" << true << "the broker's certificate is for broker.example, not for 127.0.0.1";
        QTest::newRow("a certificate of another authority")
            << "IP:127.0.0.1"
            << "other" << true
            << "the broker's certificate is not signed by the authority of ca_file CA";
        QTest::newRow("a broker that does not speak TLS there")
            << ""
            << "ca" << true
            << "no connection to the broker at 127.0.0.1:PORT: it does not speak TLS on that port";
        QTest::newRow("TLS where plain MQTT was asked for")
            << "IP:127.0.0.1"
            << "ca" << false
            << "no connection to the broker at 127.0.0.1:PORT: it speaks TLS on that port: the url "
               "wants mqtts://";
    }
    void a_connection_that_fails_says_why_in_the_plant_s_words() {
        QFETCH(QString, altNames);
        QFETCH(QString, clientCa);
        QFETCH(bool, tls);
        QFETCH(QString, said);
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("openssl is not installed (scripts/setup.sh installs it)");
        MosquittoRig broker;
        Certificates certificates(broker);
        QString out;
        // The certificate itself is not used; making it creates the authority `clientCa`, whose
        // file the gateway is given even where the broker has no TLS.
        QVERIFY2(certificates.make("other-signed", clientCa, "IP:127.0.0.1", &out),
                 qPrintable(out));
        if (altNames.isEmpty()) {
            START_OR_SKIP(broker, QStringLiteral("allow_anonymous true"));
        } else {
            // The broker's certificate is always signed by "ca", so the gateway's trust fails
            // exactly in the row whose clientCa is "other".
            QVERIFY2(certificates.make("server", "ca", altNames, &out), qPrintable(out));
            START_OR_SKIP(broker, QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n"
                                                 "allow_anonymous true")
                                      .arg(certificates.at("ca.crt"), certificates.at("server.crt"),
                                           certificates.at("server.key")));
        }
        MqttConfig config = ConfigFor(broker.port());
        config.tls = tls;
        config.caFile = tls ? certificates.at(clientCa + ".crt") : QString();
        QTemporaryDir state;
        MqttChannel channel(config, Status, state.path(), clock_);
        QStringList log;
        connect(&channel, &MqttChannel::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        channel.start();
        const QString expected = QString(said)
                                     .replace("CA", config.caFile)
                                     .replace("PORT", QString::number(broker.port()));
        // The limit covers a whole wait for CONNACK, in case the failure shows only when no answer
        // comes.
        QTRY_VERIFY2_WITH_TIMEOUT(!log.filter(expected).isEmpty(),
                                  qPrintable(log.join(QLatin1Char('\n'))),
                                  tq::gateway::MqttClient::ConnackTimeoutMs + 5000);
        QVERIFY(!channel.isConnected());
        // The general texts for a TLS or unknown error must not reach the log beside the specific
        // reason.
        QVERIFY(log.filter("A TLS error occurred").isEmpty());
        QVERIFY(log.filter("Unknown error").isEmpty());
    }
};

int main(int argc, char** argv) {
    // Program, flag, port and state directory make four arguments. This must come before the
    // application object below, because the child creates its own and a process may have only one.
    if (argc == 4 && qstrcmp(argv[1], ChildFlag) == 0)
        return PublishUntilKilled(quint16(QByteArray(argv[2]).toUInt()),
                                  QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestMqttClientE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mqttclient_e2e.moc"
