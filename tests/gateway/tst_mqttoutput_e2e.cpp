// The gateway's MQTT output against a mosquitto of the test's own, with
// mosquitto_sub and mosquitto_pub as the plant's other clients, in real
// time; the poller's writes are a stand-in.
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include "gateway/mqttoutput.h"
#include "mosquittorig.h"
#include "platform/systemclock.h"
#include "support/teststeps.h"

using namespace tq::gateway;
using tq::test::MosquittoRig;
using tq::test::Publish;
using tq::test::Subscriber;

namespace {

// Has to agree with the id in ConfigFor(), which sets no prefix and so gets the default tq7420/
// plus id. Module3 is built from it and must stay below it, as globals of one source are
// initialised in order.
const QString Prefix = QStringLiteral("tq7420/cab");
const QString Module3 = Prefix + QStringLiteral("/bus1/3");

// Filled in by hand without the parser, so what belongs together must be kept together: url, host
// and port name the same broker, and line, station and name match those of Reading().
GatewayConfig ConfigFor(quint16 port, const QString& stateDirectory) {
    GatewayConfig config;
    config.id = QStringLiteral("cab");
    LineConfig bus1;
    bus1.name = QStringLiteral("bus1");
    ModuleConfig boiler;
    boiler.station = 3;
    boiler.name = QStringLiteral("boiler-1");
    bus1.modules = {boiler};
    config.lines = {bus1};
    MqttConfig mqtt;
    mqtt.url = QStringLiteral("mqtt://127.0.0.1:%1").arg(port);
    mqtt.host = QStringLiteral("127.0.0.1");
    mqtt.port = port;
    mqtt.keepaliveS = 10;
    // The only parameter that may be set; the tests rely on every other one being refused.
    mqtt.commands = {QStringLiteral("relay1.switch")};
    config.mqtt = mqtt;
    config.stateDirectory = stateDirectory;
    return config;
}

// A module that is down still carries temperatures here, so the test can show that they are not
// published for it. The first, 21.5, is expected on ch1, and hardware ID 4660 as the serial number
// in discovery.
ModuleState Reading(bool up) {
    ModuleState m;
    m.line = QStringLiteral("bus1");
    m.station = 3;
    m.name = QStringLiteral("boiler-1");
    m.up = up;
    m.temperature = {21.5, 22.0, 23.0, 24.0, 25.0, 26.0, 27.0, 28.0};
    m.hardwareId = 4660;
    m.readAtMs = QDateTime::currentMSecsSinceEpoch();
    return m;
}

struct Written {
    QString line;
    int station = 0;
    QString parameter;
    qint64 raw = 0;
};

}  // namespace

// Each test has its own mosquitto and state directory and shares only the clock. Time is real, so
// checks poll with QTRY for up to 5 s, which also keeps the event loop running for the output.
class TestMqttOutputE2e : public QObject {
    Q_OBJECT

    tq::SystemClock clock_;

private slots:
    void readings_availability_and_discovery_reach_a_subscriber() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        // The empty write function is enough, as no command is sent in this test.
        MqttOutput output(ConfigFor(broker.port(), state.path()), {}, clock_);
        output.start();
        QTRY_VERIFY_WITH_TIMEOUT(output.facts().connected, 5000);
        Subscriber sub;
        QVERIFY(sub.start(broker.port(),
                          {Prefix + QStringLiteral("/#"), QStringLiteral("homeassistant/#")}));
        // Seeing this value proves that the subscription is working before the first reading goes
        // out, so none can be missed.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(output.droppedTopic()), QList<QByteArray>{"0"},
                                  5000);

        output.moduleRead(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Module3 + QStringLiteral("/ch1")),
                                  QList<QByteArray>{"21.5"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Module3 + QStringLiteral("/available")),
                                  QList<QByteArray>{"online"}, 5000);
        // Read without waiting, so the test relies on the state arriving no later than ch1 and
        // available.
        const QList<QByteArray> states = sub.payloadsOf(Module3 + QStringLiteral("/state"));
        QCOMPARE(states.size(), 1);
        QVERIFY2(states.first().contains("\"temperatures\":[21.5,"), states.first().constData());
        QTRY_COMPARE_WITH_TIMEOUT(output.facts().queueRows, 0, 5000);

        // The module's discovery waits for its identity, and carries it; the
        // gateway's own device is there from the connect on.
        QTRY_VERIFY_WITH_TIMEOUT(sub.text().contains("homeassistant/binary_sensor/tq7420_cab/"),
                                 5000);
        // The reading above already held the hardware ID, yet must not bring out the module's
        // sensors; only identityRead() does.
        QVERIFY(!sub.text().contains("homeassistant/sensor/"));
        output.identityRead(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(sub.text().contains("\"serial_number\":\"4660\""), 5000);

        output.moduleRead(Reading(false));
        // The whole list is compared, so "online" must have come once, and before "offline".
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Module3 + QStringLiteral("/available")),
                                  (QList<QByteArray>{"online", "offline"}), 5000);
        QCOMPARE(sub.payloadsOf(Module3 + QStringLiteral("/state")).size(),
                 1);  // nothing unanswered
        bool done = false;
        // stop() reports its end through the callback, which writes to a local variable; the wait
        // keeps that variable alive until then and lets the output finish while the broker still
        // runs.
        output.stop([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }

    void a_command_on_the_list_is_written_and_others_are_refused_with_a_result() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        QList<Written> written;
        MqttOutput output(
            ConfigFor(broker.port(), state.path()),
            [&](const QString& line, int station, const tq::ModuleParameter& parameter, qint64 raw,
                GatewayPoller::WriteDone done) {
                // Records the call and answers at once with success and "1" as the value, in place
                // of a poller that would write to the module.
                written.append({line, station, parameter.name, raw});
                done(true, QStringLiteral("1"));
            },
            clock_);
        QStringList log;
        // Connected before start(), so that no line is lost.
        connect(&output, &MqttOutput::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        output.start();
        QTRY_VERIFY_WITH_TIMEOUT(output.facts().connected, 5000);
        Subscriber sub;
        QVERIFY(sub.start(broker.port(), {Module3 + QStringLiteral("/result")}));

        Publish(broker.port(), Module3 + QStringLiteral("/set/relay1.switch"),
                QStringLiteral("on"));
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Module3 + QStringLiteral("/result")).size(), 1,
                                  5000);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().line, QStringLiteral("bus1"));
        QCOMPARE(written.first().station, 3);
        // The payload "on" has become the raw value 1 by the time it reaches the writer.
        QCOMPARE(written.first().raw, 1);
        QVERIFY(sub.payloadsOf(Module3 + QStringLiteral("/result"))
                    .first()
                    .contains("\"result\":\"ok\""));

        // Neither parameter is on the list of ConfigFor(), so both must end in a result without
        // ever reaching the writer: three results in all, but still one write.
        Publish(broker.port(), Module3 + QStringLiteral("/set/relay2.upper"),
                QStringLiteral("45.5"));
        Publish(broker.port(), Module3 + QStringLiteral("/set/baud"), QStringLiteral("9600"));
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(Module3 + QStringLiteral("/result")).size(), 3,
                                  5000);
        QCOMPARE(written.size(), 1);
        const QList<QByteArray> results = sub.payloadsOf(Module3 + QStringLiteral("/result"));
        QVERIFY2(!results.at(1).contains("\"ok\"") && !results.at(2).contains("\"ok\""),
                 results.join('\n').constData());
        // Each refusal is logged as well as answered, once per command.
        QCOMPARE(std::count_if(log.begin(), log.end(),
                               [](const QString& line) { return line.contains("refused"); }),
                 2);
    }

    void a_retained_command_is_refused_whenever_it_arrives() {
        MosquittoRig broker;
        START_OR_SKIP(broker, QString());
        QTemporaryDir state;
        int written = 0;
        // Shared by both outputs below, as is the log, so the counts run on from one to the other.
        const auto write = [&](const QString&, int, const tq::ModuleParameter&, qint64,
                               GatewayPoller::WriteDone done) {
            ++written;
            done(true, QStringLiteral("1"));
        };
        const QString topic = Module3 + QStringLiteral("/set/relay1.switch");
        QStringList log;
        {
            // The block ends the first output before the second is made on the same config and
            // state directory.
            MqttOutput output(ConfigFor(broker.port(), state.path()), write, clock_);
            connect(&output, &MqttOutput::logLine, this,
                    [&](int, const QString& line) { log.append(line); });
            output.start();
            QTRY_VERIFY_WITH_TIMEOUT(output.facts().connected, 5000);
            // Being connected does not yet mean being subscribed, and a fixed wait covers the
            // rest. Sent too early, the command would arrive as one the broker held, which is the
            // case of the second half.
            QTest::qWait(500);  // subscribed
            // Published retained while the gateway listens: a broker hands it
            // over at once, and to every later subscription again.
            QProcess::execute(
                QStringLiteral("mosquitto_pub"),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                 QString::number(broker.port()), QStringLiteral("-r"), QStringLiteral("-t"), topic,
                 QStringLiteral("-m"), QStringLiteral("on")});
            QTRY_COMPARE_WITH_TIMEOUT(log.filter("a retained command is not run").size(), 1, 5000);
            QCOMPARE(written, 0);
            bool done = false;
            output.stop([&] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        }
        // At the next connect it comes as one the broker held: refused again.
        MqttOutput again(ConfigFor(broker.port(), state.path()), write, clock_);
        connect(&again, &MqttOutput::logLine, this,
                [&](int, const QString& line) { log.append(line); });
        again.start();
        // Nothing is published again: the second line can only come from the message mosquitto
        // kept, and the first is the earlier output's.
        QTRY_COMPARE_WITH_TIMEOUT(log.filter("a retained command is not run").size(), 2, 5000);
        QCOMPARE(written, 0);
    }
};

QTEST_GUILESS_MAIN(TestMqttOutputE2e)
#include "tst_mqttoutput_e2e.moc"
