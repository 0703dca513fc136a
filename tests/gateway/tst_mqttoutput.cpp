// The MQTT output of a running gateway on virtual time: the service over
// simulated modules on fake serial libraries, its output's transport a
// broker inside the test that keeps retained messages as a broker does.
// Reloads that keep or replace Home Assistant's devices, commands and their
// results.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "fakebroker.h"
#include "gateway/gatewayservice.h"
#include "gateway/mqttdocuments.h"
#include "gateway/servicelog.h"
#include "gateway/systemdnotifier.h"
#include "support/fakeseriallibrary.h"
#include "support/loopback.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq;
using namespace tq::gateway;
using tq::test::FakeBroker;
using tq::test::FakeSerialLibrary;
using tq::test::FakeTransport;
using tq::test::SimulatedModules;
using tq::test::VirtualClock;

namespace {

// Long enough for every module's slow values and first reading.
constexpr int kSettleMs = 3000;

// Stations 1..4, hardware ID 0x1200 + station.
QList<sim::ModuleSetup> FourStations() {
    QList<sim::ModuleSetup> setups;
    // A plant configures only some of these stations, by default 1 and 2; 3 and 4 still answer on
    // the bus, so a reload can move to station 3 without touching the simulation.
    for (int station = 1; station <= 4; ++station) {
        sim::ModuleSetup setup;
        setup.settings.serial.station = station;
        setup.hardwareId = quint16(0x1200 + station);
        setups << setup;
    }
    return setups;
}

// The service needs a notifier; this one drops its messages and reports both times as zero, so no
// real clock or service manager enters a test on virtual time.
class QuietNotifier final : public ServiceNotifier {
public:
    void notify(const QByteArray&) override {}
    quint64 watchdogUsec() const override { return 0; }
    quint64 monotonicUsec() const override { return 0; }
};

// What a plant's file says, as far as these tests change it.
struct Plant {
    // Goes into topics and device identifiers alike: with line bus1 and station 2, "cab" gives
    // tq7420/cab/bus1/2 and tq7420_cab_bus1_2.
    QString id = QStringLiteral("cab");
    bool mqtt = true;
    QString topicPrefix;  // empty: the default
    QString line = QStringLiteral("bus1");
    QList<int> stations{1, 2};
    QString name = QStringLiteral("boiler");  // module N is "<name>-N"
    // Each entry brings its own quotes, since text() puts the string between the brackets as it
    // stands; empty gives commands = [], which is still valid TOML.
    QString commands;                         // the TOML array's inside

    // The order of the parts matters: a TOML key belongs to the last table header above it, so id
    // and the intervals come before [metrics], and topic_prefix must follow [mqtt] before the
    // first [[line]]. The metrics port is asked for anew on each call, so two texts of the same
    // plant may differ in it.
    QString text() const {
        QString toml = QStringLiteral(
                           "id = \"%1\"\ninterval = \"1s\"\nslow_interval = \"1m\"\n"
                           "[metrics]\nlisten = \"127.0.0.1:%2\"\n")
                           .arg(id)
                           .arg(test::FreeTcpPort());
        if (mqtt) {
            toml += QStringLiteral("[mqtt]\nurl = \"mqtt://127.0.0.1:1883\"\ncommands = [%1]\n")
                        .arg(commands);
            if (!topicPrefix.isEmpty())
                toml += QStringLiteral("topic_prefix = \"%1\"\n").arg(topicPrefix);
        }
        toml += QStringLiteral("[[line]]\nname = \"%1\"\nport = \"/dev/tq-bus\"\n").arg(line);
        // QString::arg fills the lowest number left, so station takes both %1 and name then takes
        // %2: station 2 of "boiler" becomes station = 2, name = "boiler-2".
        for (int station : stations)
            toml += QStringLiteral("[[line.module]]\nstation = %1\nname = \"%2-%1\"\n")
                        .arg(station)
                        .arg(name);
        return toml;
    }
};

// A gateway service over one bus of modules at stations 1..4, whatever its
// line is called, and the broker its MQTT output reaches.
struct Rig {
    Rig()
        : log([this](const QByteArray& line) { logged << line; }),
          service(
              clock, [this](const LineConfig&) { return open(); }, notifier, log) {
        // Set before start(), so that the first output already gets a fake transport. The status
        // topic comes from the config handed in, so after a reload with a new prefix the new
        // transport carries the new topic.
        service.setMqttTransports([this](const GatewayConfig& config) {
            auto transport =
                std::make_unique<FakeTransport>(broker, MqttTopics(TopicPrefixOf(config)).status());
            // Only a borrowed pointer is kept; ownership leaves with the return. After a reload
            // the earlier entries may dangle, so use none but the last.
            transports.push_back(transport.get());
            return transport;
        });
    }
    // Each opening gets a new library, but its port 1 leads to the rig's one bus. What the modules
    // hold therefore outlives a reload that opens the line again.
    std::unique_ptr<SerialLibrary> open() {
        auto serial = std::make_unique<FakeSerialLibrary>(clock);
        serial->addPort(1);
        bus.attach(*serial, 1);
        return serial;
    }
    // The file is closed when it goes out of scope, so its text is on disk before the service
    // reads it. A failing QVERIFY returns from this helper only: the test is marked failed, but
    // its caller runs on.
    void write(const Plant& plant) {
        QFile file(dir.filePath(QStringLiteral("gateway.toml")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(plant.text().toUtf8());
    }
    void start(const Plant& plant) {
        write(plant);
        // start() hands back an optional error; nullopt means that the file was accepted.
        QCOMPARE(service.start(dir.filePath(QStringLiteral("gateway.toml")), false), std::nullopt);
        clock.advance(kSettleMs);
    }
    // Virtual time stands still unless it is advanced, so the gap between reloads has to be passed
    // by hand before the call, and the settling time after it for the new plant's first readings.
    void reload(const Plant& plant) {
        write(plant);
        clock.advance(GatewayService::ReloadGapMs);
        service.reload();
        clock.advance(kSettleMs);
    }
    // Needs an output to have been made: back() of an empty vector is undefined, so start a plant
    // with mqtt first.
    FakeTransport& transport() { return *transports.back(); }
    QStringList retainedDiscovery() const {
        return broker.retainedUnder(QStringLiteral("homeassistant/"));
    }

    // Members are built from top to bottom and destroyed in reverse, and the order is relied on:
    // the clock comes before the bus that takes it, logged before the log that appends to it, and
    // the service last, so that it goes while the broker, log and notifier it uses still exist.
    QTemporaryDir dir;
    VirtualClock clock;
    SimulatedModules bus{clock, FourStations()};
    QuietNotifier notifier;
    QByteArrayList logged;
    ServiceLog log;
    FakeBroker broker;
    std::vector<FakeTransport*> transports;  // the outputs' in turn; the last is the running one
    GatewayService service;
};

// A payload that is not a JSON object gives an empty one; keys looked up in it then read as empty
// strings or 0, so a bad payload fails the comparison instead of crashing the test.
QJsonObject Parsed(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// The unique ids and device identifiers of the retained discovery configs.
QSet<QString> UniqueIds(const FakeBroker& broker) {
    QSet<QString> ids;
    // A config without unique_id would add an empty string, which shows up as a difference when
    // two sets are compared.
    for (const QString& topic : broker.retainedUnder(QStringLiteral("homeassistant/")))
        ids.insert(Parsed(broker.retained.value(topic))[QStringLiteral("unique_id")].toString());
    return ids;
}

// Entities of one device repeat its identifier, and the set folds them into one entry. Only the
// first identifier is read.
QSet<QString> DeviceIds(const FakeBroker& broker) {
    QSet<QString> ids;
    for (const QString& topic : broker.retainedUnder(QStringLiteral("homeassistant/")))
        ids.insert(Parsed(broker.retained.value(topic))[QStringLiteral("device")]
                       .toObject()[QStringLiteral("identifiers")]
                       .toArray()
                       .at(0)
                       .toString());
    return ids;
}

// Topics alone, so that two brokers can be compared even where the readings on those topics
// differ; the discovery payloads are compared separately.
QSet<QString> TopicsOf(const FakeBroker& broker) {
    QSet<QString> topics;
    for (auto it = broker.retained.constBegin(); it != broker.retained.constEnd(); ++it)
        topics.insert(it.key());
    return topics;
}

}  // namespace

// Each test builds its own Rig, so clock, modules and broker start anew and no test depends on
// another's order.
class MqttOutputOnVirtualTime : public QObject {
    Q_OBJECT

private slots:
    void a_reload_that_adds_mqtt_publishes_discovery_of_every_module_already_identified() {
        Rig rig;
        Plant plant;
        plant.mqtt = false;
        rig.start(plant);
        // Without an [mqtt] table nothing may reach the broker, so all that is found below comes
        // from the reload.
        QVERIFY(rig.broker.published.isEmpty());
        plant.mqtt = true;
        // Rig::reload() spelled out without its settling time: the clock does not move after
        // service.reload(), so no later poll can supply what is checked.
        rig.write(plant);
        rig.clock.advance(GatewayService::ReloadGapMs);
        rig.service.reload();
        // At the first connect, not at the next change of an identity.
        for (int station : {1, 2})
            QVERIFY2(
                !rig.broker
                     .retainedUnder(
                         QStringLiteral("homeassistant/sensor/tq7420_cab_bus1_%1/").arg(station))
                     .isEmpty(),
                qPrintable(rig.retainedDiscovery().join('\n')));
        QCOMPARE(rig.broker.retained.value("tq7420/cab/bus1/1/available"), QByteArray("online"));
    }

    // Qt Test runs the test of the same name without _data once per row. A device is identified by
    // id, line and station, as in tq7420_cab_bus1_2; changing one of these makes another device,
    // while the topic prefix and the module name are no part of it.
    void a_reload_keeps_or_replaces_home_assistants_devices_and_leaves_nothing_stale_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameDevices");
        QTest::newRow("a new topic_prefix keeps the devices") << "topic_prefix" << true;
        QTest::newRow("a new module name keeps the devices") << "name" << true;
        QTest::newRow("a new id is a new device") << "id" << false;
        QTest::newRow("a new line name is a new device") << "line" << false;
        QTest::newRow("a new station is a new device") << "station" << false;
    }
    void a_reload_keeps_or_replaces_home_assistants_devices_and_leaves_nothing_stale() {
        QFETCH(QString, change);
        QFETCH(bool, sameDevices);
        Plant before;
        // A copy in which the row changes a single field, so any difference at the broker is due
        // to that field.
        Plant after = before;
        if (change == "topic_prefix") after.topicPrefix = QStringLiteral("plant/hall2");
        if (change == "name") after.name = QStringLiteral("kettle");
        if (change == "id") after.id = QStringLiteral("cab2");
        if (change == "line") after.line = QStringLiteral("busA");
        // Station 1 stays, 2 goes and 3 is new, so one reload has to keep, remove and add modules.
        if (change == "station") after.stations = {1, 3};

        Rig rig;
        rig.start(before);
        const QSet<QString> devicesBefore = DeviceIds(rig.broker);
        const QSet<QString> entitiesBefore = UniqueIds(rig.broker);
        // Makes sure that the sets are not empty and that the identifier looked for at the end was
        // there to lose.
        QVERIFY(devicesBefore.contains("tq7420_cab_bus1_2"));
        rig.reload(after);

        // The broker holds what a gateway started afresh on the new file
        // gives it, and nothing of the old one.
        Rig fresh;
        fresh.start(after);
        // Works both ways: a topic left from the old plant is one too many here, one not published
        // again is missing.
        QCOMPARE(TopicsOf(rig.broker), TopicsOf(fresh.broker));
        for (const QString& topic : fresh.retainedDiscovery())
            QCOMPARE(rig.broker.retained.value(topic), fresh.broker.retained.value(topic));
        // Where the prefix is unchanged, the old and the new output share this topic, so the new
        // one's "online" must be the last word on it. In the "id" row the default prefix itself
        // moves, to tq7420/cab2.
        QCOMPARE(
            rig.broker.retained.value(
                MqttTopics(after.topicPrefix.isEmpty() ? "tq7420/" + after.id : after.topicPrefix)
                    .status()),
            QByteArray("online"));
        if (sameDevices) {
            QCOMPARE(DeviceIds(rig.broker), devicesBefore);
            QCOMPARE(UniqueIds(rig.broker), entitiesBefore);
        } else {
            // Holds for all three such rows: station 2 becomes tq7420_cab2_bus1_2 or
            // tq7420_cab_busA_2, or is no longer configured.
            QVERIFY(!DeviceIds(rig.broker).contains("tq7420_cab_bus1_2"));
        }
        // Nothing Home Assistant had was taken away and given again: an
        // entity that stays is only replaced.
        if (sameDevices)
            for (const MqttMessage& m : rig.broker.published)
                QVERIFY2(!m.topic.startsWith("homeassistant/") || !m.payload.isEmpty(),
                         qPrintable(m.topic));
    }

    void a_written_limit_is_published_with_a_reading_at_once_and_its_result_named_as_sent() {
        Rig rig;
        Plant plant;
        plant.commands = QStringLiteral("\"relay1.upper\", \"relay1.switch\"");
        rig.start(plant);
        // Takes the latest state published and relay 1, which is index 0. constLast() needs at
        // least one state, which the settling time in start() provides.
        const auto upper = [&rig] {
            const QList<QByteArray> states = rig.broker.payloadsOf("tq7420/cab/bus1/2/state");
            return Parsed(states.constLast())["relays"].toArray()[0].toObject()["upper"].toDouble();
        };
        QCOMPARE(upper(), 30.0);
        rig.transport().deliver("tq7420/cab/bus1/2/set/relay1.upper", "35.5");
        // Well below the plant's interval of 1 s, so the new state need not wait for the regular
        // poll.
        rig.clock.advance(200);  // the write, its read-back and the next reading
        QCOMPARE(upper(), 35.5);
        const QList<QByteArray> results = rig.broker.payloadsOf("tq7420/cab/bus1/2/result");
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0], QByteArray("{\"parameter\":\"relay1.upper\",\"value\":\"35.5\","
                                        "\"result\":\"ok\"}"));

        // The switch, which the module cannot tell, named as the payload named it.
        rig.transport().deliver("tq7420/cab/bus1/2/set/relay1.switch", "on");
        rig.clock.advance(200);
        // Results add up over the test, one per command, so the index is the order of sending.
        // value() gives an empty array when the result is missing, where [] would be out of range.
        QCOMPARE(
            rig.broker.payloadsOf("tq7420/cab/bus1/2/result").value(1),
            QByteArray("{\"parameter\":\"relay1.switch\",\"value\":\"on\",\"result\":\"ok\"}"));
        // Node-RED's boolean.
        rig.transport().deliver("tq7420/cab/bus1/2/set/relay1.switch", "false");
        rig.clock.advance(200);
        QCOMPARE(
            rig.broker.payloadsOf("tq7420/cab/bus1/2/result").value(2),
            QByteArray("{\"parameter\":\"relay1.switch\",\"value\":\"false\",\"result\":\"ok\"}"));

        // Finer than the module holds: rounded, and said so.
        rig.transport().deliver("tq7420/cab/bus1/2/set/relay1.upper", "35.05");
        rig.clock.advance(200);
        // The value is the one written, 35.0, not the 35.05 that was sent; the note tells the
        // sender of the difference.
        QCOMPARE(rig.broker.payloadsOf("tq7420/cab/bus1/2/result").value(3),
                 QByteArray("{\"parameter\":\"relay1.upper\",\"value\":\"35.0\",\"result\":\"ok\","
                            "\"note\":\"rounded to 35.0\"}"));
        QCOMPARE(upper(), 35.0);
    }

    // The station of the command's topic is carried into the result's topic, so a sender who
    // mistyped it finds the answer beside the topic used. The clock is not advanced: the refusal
    // needs no bus traffic.
    void a_command_to_a_station_that_is_not_configured_is_answered_on_its_own_result_topic() {
        Rig rig;
        Plant plant;
        plant.commands = QStringLiteral("\"relay1.switch\"");
        rig.start(plant);
        rig.transport().deliver("tq7420/cab/bus1/7/set/relay1.switch", "on");
        const QList<QByteArray> results = rig.broker.payloadsOf("tq7420/cab/bus1/7/result");
        QCOMPARE(results.size(), 1);
        QVERIFY2(results[0].contains("no module at station 7 on bus1"), results[0].constData());
        // A result that lost the topic's station might end up under a default number such as 0.
        QVERIFY(rig.broker.payloadsOf("tq7420/cab/bus1/0/result").isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the class.
QTEST_GUILESS_MAIN(MqttOutputOnVirtualTime)
#include "tst_mqttoutput.moc"
