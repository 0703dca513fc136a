// What the gateway says over MQTT: its topics, a module's state document,
// Home Assistant's discovery configs and the commands it takes.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "gateway/mqttdocuments.h"
#include "platform/appinfo.h"

using namespace tq;
using namespace tq::gateway;

// QTest::addColumn and QFETCH carry a ModuleState through a QVariant, which needs the type
// declared to the meta-type system. The macro specializes a Qt template, so it stands outside any
// namespace, names the type in full and comes before the first use.
Q_DECLARE_METATYPE(tq::gateway::ModuleState)

namespace {

// 2026-12-31T14:03:07.123 at +08:00.
qint64 NewYearsEveMs() {
    // The time is given in UTC so that the result does not depend on the time zone of the machine
    // running the test: 06:03:07.123 plus the eight hours of the offset is the 14:03:07.123 that
    // the documents show.
    return QDateTime(QDate(2026, 12, 31), QTime(6, 3, 7, 123), Qt::UTC).toMSecsSinceEpoch();
}

// A module whose every value has been read: CH2 in hundredths, CH3 in
// sensor error, CH8 never read.
ModuleState ReadModule() {
    // The arrays count from 0 and the channels and relays from 1, so temperature[2] and
    // sensorError[2] both belong to CH3. Line and station match the first module of Config(),
    // which lets the two fixtures be used together. Tests change their own copy, so one test's
    // edits do not reach another.
    ModuleState m;
    m.line = QStringLiteral("bus1");
    m.station = 3;
    m.name = QStringLiteral("boiler-1");
    m.up = true;
    m.temperature = {261 / 10.0, 2345 / 100.0, -204.8,     -5 / 10.0,
                     0.0,        1002 / 10.0,  187 / 10.0, std::nullopt};
    // The flag, not the number, marks the reading as bad: CH3 keeps its -204.8 in the state, yet
    // goes out as null with an entry under errors.
    m.sensorError[2] = true;
    m.deviceTemperature = 310 / 10.0;
    m.relayUpper = {300 / 10.0, 455 / 10.0, 1000 / 10.0, 0.0};
    m.relayLower = {205 / 10.0, -100 / 10.0, 999 / 10.0, 0.0};
    // Without a hardware id DiscoveryMessages returns an empty list, so the discovery tests depend
    // on this value being set. It also comes back as the serial number "4660" of the device.
    m.hardwareId = 4660;
    m.readAtMs = NewYearsEveMs();
    // The offset is in seconds: 8 * 3600 = 28800 is written as +08:00 in the document's time.
    m.readAtOffsetS = 8 * 3600;
    return m;
}

// Holds one line with two modules, at stations 3 and 5, so any other station on bus1 is one
// without a module. The optional MQTT part is filled with its defaults, because the tests reach
// through config.mqtt to change single settings.
GatewayConfig Config() {
    GatewayConfig config;
    config.id = QStringLiteral("cabinet-1");
    LineConfig bus1;
    bus1.name = QStringLiteral("bus1");
    ModuleConfig boiler;
    boiler.station = 3;
    boiler.name = QStringLiteral("boiler-1");
    ModuleConfig oven;
    oven.station = 5;
    oven.name = QStringLiteral("oven");
    // The oven has its model set and the boiler does not. The command rows rely on this
    // difference: a type given as text is taken at station 5 and refused at station 3.
    oven.model = 0;
    bus1.modules = {boiler, oven};
    config.lines = {bus1};
    config.mqtt = MqttConfig{};
    return config;
}

// A parse error gives a warning and an empty object instead of stopping the test. The comparisons
// that follow then fail on missing keys, and the warning shows the payload that caused it.
QJsonObject Parsed(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) qWarning() << error.errorString() << payload;
    return document.object();
}

}  // namespace

// Checks the MQTT texts in both directions without a broker: a ModuleState and a GatewayConfig go
// in and topics and payloads come out, or a topic and payload go in and a CommandRequest comes
// out. The class has no fields, so each slot builds what it needs from ReadModule() and Config()
// and the slots can run in any order. Slots ending in _data fill the table for the slot they are
// named after.
class MqttDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void the_state_document_holds_the_reading_in_the_modules_resolution_data() {
        QTest::addColumn<ModuleState>("module");
        QTest::addColumn<QByteArray>("document");
        // CH3 and CH8 are both null, but only CH3 has an entry under errors: one reading failed,
        // the other was not made. Whole numbers keep their decimal, as in 0.0 and 31.0. With every
        // channel present there is no "channels" key, and with mode and source unread the relays
        // show their limits alone.
        QTest::newRow("sensor error, hundredths and relays")
            << ReadModule()
            << QByteArray(
                   "{\"time\":\"2026-12-31T14:03:07.123+08:00\",\"hardware_id\":4660,"
                   "\"model\":\"TQ7420\","
                   "\"temperatures\":[26.1,23.45,null,-0.5,0.0,100.2,18.7,null],"
                   "\"errors\":{\"ch3\":\"sensor\"},\"device_temperature\":31.0,"
                   "\"relays\":[{\"upper\":30.0,\"lower\":20.5},{\"upper\":45.5,\"lower\":-10.0},"
                   "{\"upper\":100.0,\"lower\":99.9},{\"upper\":0.0,\"lower\":0.0}]}");
        ModuleState shown = ReadModule();
        // CH6 and CH8 leave by different ways, the module's own setting and the configuration,
        // with the same effect: both drop out of "channels". The temperatures array still has
        // eight places, so place n-1 stays channel n, which the value templates of the discovery
        // configs count on.
        shown.channelEnabled[5] = false;  // disabled in the module: its 0.0 is no reading
        shown.temperature[5] = 0.0;
        shown.channelListed[7] = false;  // left out by the configuration
        // Mode 1 is written as "temperature" and 0 as "alarm"; source 3 becomes "ch3" and 0
        // becomes "remote". Giving either array a value makes the keys appear on all four relays,
        // not just on the first.
        shown.relayMode = {1, 0, 0, 0};
        shown.relaySource = {3, 0, 0, 0};
        QTest::newRow("channels that do not exist, and the relays' mode and source")
            << shown
            << QByteArray(
                   "{\"time\":\"2026-12-31T14:03:07.123+08:00\",\"hardware_id\":4660,"
                   "\"model\":\"TQ7420\","
                   "\"temperatures\":[26.1,23.45,null,-0.5,0.0,null,18.7,null],"
                   "\"channels\":[1,2,3,4,5,7],"
                   "\"errors\":{\"ch3\":\"sensor\"},\"device_temperature\":31.0,"
                   "\"relays\":[{\"upper\":30.0,\"lower\":20.5,\"mode\":\"temperature\","
                   "\"source\":\"ch3\"},{\"upper\":45.5,\"lower\":-10.0,\"mode\":\"alarm\","
                   "\"source\":\"remote\"},{\"upper\":100.0,\"lower\":99.9,\"mode\":\"alarm\","
                   "\"source\":\"remote\"},{\"upper\":0.0,\"lower\":0.0,\"mode\":\"alarm\","
                   "\"source\":\"remote\"}]}");
        // A state filled in only so far: the hardware id is an explicit null, while errors,
        // device_temperature and relays are left out altogether. The offset was not set, so the
        // time ends in +00:00 and shows the UTC hour, 06.
        ModuleState early;
        early.model = 1;
        early.temperature[0] = 261 / 10.0;
        early.readAtMs = NewYearsEveMs();
        QTest::newRow("before the identity and the slow values are read, at UTC")
            << early
            << QByteArray(
                   "{\"time\":\"2026-12-31T06:03:07.123+00:00\",\"hardware_id\":null,"
                   "\"model\":\"TQ7420P\","
                   "\"temperatures\":[26.1,null,null,null,null,null,null,null]}");
    }
    void the_state_document_holds_the_reading_in_the_modules_resolution() {
        QFETCH(ModuleState, module);
        QFETCH(QByteArray, document);
        // The bytes are compared, not the parsed objects, so the order of the keys and the number
        // of decimals count too; 31 in place of 31.0 would fail.
        QCOMPARE(StateDocument(module), document);
        // Guards the table itself: an expected text with a slip in its quoting would be caught
        // here as invalid JSON.
        QVERIFY(!QJsonDocument::fromJson(document).isNull());
    }

    void every_topic_stands_under_the_prefix_data() {
        QTest::addColumn<QString>("topicPrefix");
        QTest::addColumn<QString>("prefix");
        // An empty setting stands for "tq7420/" followed by the gateway's id, here cabinet-1.
        QTest::newRow("the default names the gateway") << ""
                                                       << "tq7420/cabinet-1";
        // Were the slash kept, joining would give "plant/hall2//status", and MQTT counts the empty
        // part between two slashes as a level of its own.
        QTest::newRow("a configured one, its trailing slash left out") << "plant/hall2/"
                                                                       << "plant/hall2";
    }
    void every_topic_stands_under_the_prefix() {
        QFETCH(QString, topicPrefix);
        QFETCH(QString, prefix);
        GatewayConfig config = Config();
        config.mqtt->topicPrefix = topicPrefix;
        const MqttTopics topics(TopicPrefixOf(config));
        QCOMPARE(topics.prefix(), prefix);
        QCOMPARE(topics.status(), prefix + "/status");
        // The line's name goes into the topic as it is, point included, unlike in the discovery
        // ids, where a point is replaced. Station and channel are plain decimal numbers, the
        // channel counted from 1.
        QCOMPARE(topics.state("bus.2", 17), prefix + "/bus.2/17/state");
        QCOMPARE(topics.channel("bus.2", 17, 8), prefix + "/bus.2/17/ch8");
        QCOMPARE(topics.available("bus.2", 17), prefix + "/bus.2/17/available");
        QCOMPARE(topics.result("bus.2", 17), prefix + "/bus.2/17/result");
        // Each + matches exactly one level, so the three stand for line, station and parameter. A
        // parameter name may hold a point but not a slash.
        QCOMPARE(topics.setFilter(), prefix + "/+/+/set/+");
    }

    void a_reading_goes_out_as_the_retained_state_and_a_number_per_channel_in_service() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const ModuleState module = ReadModule();
        const QList<MqttMessage> messages = LiveMessages(topics, module, 2);
        // The last argument, 2, comes back as the QoS of every message. The state is retained, so
        // a new subscriber gets it at once; the single numbers are not. CH3, in sensor error, and
        // CH8, without a reading, have no message, as a bare number has no way to say null. The
        // numbers have the same decimals as in the state document.
        QList<MqttMessage> expected{
            {"tq7420/cabinet-1/bus1/3/state", StateDocument(module), true, 2},
            {"tq7420/cabinet-1/bus1/3/ch1", "26.1", false, 2},
            {"tq7420/cabinet-1/bus1/3/ch2", "23.45", false, 2},
            {"tq7420/cabinet-1/bus1/3/ch4", "-0.5", false, 2},
            {"tq7420/cabinet-1/bus1/3/ch5", "0.0", false, 2},
            {"tq7420/cabinet-1/bus1/3/ch6", "100.2", false, 2},
            {"tq7420/cabinet-1/bus1/3/ch7", "18.7", false, 2},
        };
        QCOMPARE(messages, expected);
    }

    void a_channel_that_does_not_exist_has_no_number_topic_and_no_entity() {
        ModuleState module = ReadModule();
        // CH1 is switched off in the module and CH4 is not listed. CH3 and CH8 have no usable
        // reading in the fixture either, which leaves 2, 5, 6 and 7 for the number topics.
        module.channelEnabled[0] = false;
        module.channelListed[3] = false;
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        QStringList channels;
        for (const MqttMessage& m : LiveMessages(topics, module, 1))
            if (!m.topic.endsWith("/state")) channels << m.topic.section('/', -1);
        QCOMPARE(channels, QStringList({"ch2", "ch5", "ch6", "ch7"}));
        GatewayConfig config = Config();
        // The configuration has its own channel list beside the one in the state, and CH4 is taken
        // out of both here, so the two fixtures agree on it.
        config.lines[0].modules[0].channels[3] = false;
        config.lines[0].modules[0].channelNames[1] = QStringLiteral("supply");
        QStringList objects;
        QString ch2;
        for (const MqttMessage& m : DiscoveryMessages(config, module)) {
            // A discovery topic reads prefix/component/device/object/config, so counting from 0
            // the object is part 3. This holds as long as the discovery prefix is a single level,
            // as the default "homeassistant" is.
            const QString object = m.topic.section('/', 3, 3);
            if (object.startsWith("ch")) objects << object;
            if (object == "ch2") ch2 = Parsed(m.payload)["name"].toString();
        }
        // CH3 and CH8 are here although they had no number topic above: an entity depends on the
        // channel existing, not on its having a good reading now, so a sensor fault does not take
        // the entity away.
        QCOMPARE(objects, QStringList({"ch2", "ch3", "ch5", "ch6", "ch7", "ch8"}));
        QCOMPARE(ch2, "supply");
    }

    void the_relays_are_sensors_numbers_a_switch_and_a_button_as_commands_allow_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("entities");  // component/object of relay 1 and restart
        // Without commands the relay's four values can still be seen as sensors, but nothing that
        // writes is offered, neither the switch nor the restart button.
        QTest::newRow("no commands") << QStringList{}
                                     << QStringList{"sensor/relay1_mode", "sensor/relay1_source",
                                                    "sensor/relay1_upper", "sensor/relay1_lower"};
        // Listing a limit moves it from sensor to number under the same object name; it does not
        // appear as both. Mode and source are not on this list and stay sensors.
        QTest::newRow("limits, the switch and restart listed")
            << QStringList{"relay1.upper", "relay1.lower", "relay1.switch", "restart"}
            << QStringList{"sensor/relay1_mode",  "sensor/relay1_source", "number/relay1_upper",
                           "number/relay1_lower", "switch/relay1_switch", "button/restart"};
    }
    void the_relays_are_sensors_numbers_a_switch_and_a_button_as_commands_allow() {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, entities);
        GatewayConfig config = Config();
        config.mqtt->commands = commands;
        QStringList found;
        QMap<QString, QJsonObject> configs;
        for (const MqttMessage& m : DiscoveryMessages(config, ReadModule())) {
            // Joins the component and the object, so
            // homeassistant/number/<device>/relay1_upper/config becomes "number/relay1_upper". The
            // component has to be part of the key, since a limit has the same object name as a
            // sensor and as a number.
            const QString entity = m.topic.section('/', 1, 1) + '/' + m.topic.section('/', 3, 3);
            if (entity.contains("relay1") || entity.endsWith("restart")) found << entity;
            configs.insert(entity, Parsed(m.payload));
        }
        // Lists are compared in order, so the order in which the configs are published is fixed by
        // this test as well.
        QCOMPARE(found, entities);
        const QJsonObject mode = configs["sensor/relay1_mode"];
        QCOMPARE(mode["device_class"].toString(), "enum");
        QCOMPARE(mode["options"].toArray(), (QJsonArray{"alarm", "temperature"}));
        // Relay 1 is element 0 of the array in the state document. The options above are the words
        // that document writes for the mode; an enum sensor in Home Assistant takes no state
        // outside its options.
        QCOMPARE(mode["value_template"].toString(), "{{ value_json.relays[0].mode }}");
        QCOMPARE(configs["sensor/relay1_source"]["options"].toArray().size(), 9);
        // The rest looks at entities that exist only when commands are listed. Looking them up in
        // this row would give empty objects and failures that mean nothing.
        if (commands.isEmpty()) return;
        const QJsonObject upper = configs["number/relay1_upper"];
        QCOMPARE(upper["command_topic"].toString(), "tq7420/cabinet-1/bus1/3/set/relay1.upper");
        // The number shows the limit from the module's state document rather than what was last
        // sent, so Home Assistant follows what has been read back.
        QCOMPARE(upper["state_topic"].toString(), "tq7420/cabinet-1/bus1/3/state");
        QCOMPARE(upper["value_template"].toString(), "{{ value_json.relays[0].upper }}");
        QCOMPARE(upper["step"].toDouble(), 0.1);
        // The bounds are those of a signed 16-bit number counted in tenths: -32768 / 10 and 32767
        // / 10. ParseCommand names the same range when it refuses a limit, so the slider and the
        // parser agree.
        QCOMPARE(upper["min"].toDouble(), -3276.8);
        QCOMPARE(upper["max"].toDouble(), 3276.7);
        // The module cannot tell the manual switch: Home Assistant keeps
        // what it sent, with no state topic to wait on.
        const QJsonObject manual = configs["switch/relay1_switch"];
        QCOMPARE(manual["optimistic"].toBool(), true);
        QVERIFY(!manual.contains("state_topic"));
        QCOMPARE(manual["command_topic"].toString(), "tq7420/cabinet-1/bus1/3/set/relay1.switch");
        QCOMPARE(manual["payload_on"].toString(), "on");
        QCOMPARE(manual["payload_off"].toString(), "off");
        QCOMPARE(configs["button/restart"]["command_topic"].toString(),
                 "tq7420/cabinet-1/bus1/3/set/restart");
    }

    void each_channel_and_the_device_temperature_is_a_sensor_of_the_modules_device() {
        const QList<MqttMessage> messages = DiscoveryMessages(Config(), ReadModule());
        // This id serves three purposes that have to agree: the device level of the topic, the
        // start of each unique_id and the device's identifier. It keeps the hyphen of cabinet-1,
        // while default_entity_id below has an underscore there, since an entity id may not hold a
        // hyphen.
        const QString device = QStringLiteral("tq7420_cabinet-1_bus1_3");
        int sensors = 0;
        for (const MqttMessage& m : messages) {
            const QString object = m.topic.section('/', 3, 3);
            const bool channel = object.startsWith("ch");
            // The relay sensors come in the same list and are passed over here; they have a test
            // of their own.
            if (!channel && object != "device_temperature") continue;
            ++sensors;
            QCOMPARE(m.topic, "homeassistant/sensor/" + device + "/" + object + "/config");
            QVERIFY(m.retain);
            QCOMPARE(m.qos, 1);
            const QJsonObject c = Parsed(m.payload);
            // "ch7" gives 7 - 1 = 6, the place in the temperatures array. The -1 of the device
            // temperature is not used, because each expression below asks for the channel first.
            const int i = channel ? object.mid(2).toInt() - 1 : -1;
            QCOMPARE(c["unique_id"].toString(), device + "_" + object);
            QCOMPARE(c["default_entity_id"].toString(), "sensor.tq7420_cabinet_1_bus1_3_" + object);
            QVERIFY(!c.contains("object_id"));
            QCOMPARE(c["name"].toString(), channel ? QStringLiteral("CH%1").arg(i + 1)
                                                   : QStringLiteral("Device temperature"));
            QCOMPARE(c["state_topic"].toString(), "tq7420/cabinet-1/bus1/3/state");
            QCOMPARE(c["value_template"].toString(),
                     channel ? QStringLiteral("{{ value_json.temperatures[%1] }}").arg(i)
                             : QStringLiteral("{{ value_json.device_temperature }}"));
            QCOMPARE(c["device_class"].toString(), "temperature");
            QCOMPARE(c["state_class"].toString(), "measurement");
            // The degree sign is spelled as its two UTF-8 bytes. The C stands in a literal of its
            // own because a hex escape takes every hex digit that follows: "\xB0C" would be read
            // as one escape.
            QCOMPARE(c["unit_of_measurement"].toString(), QString::fromUtf8("\xC2\xB0"
                                                                            "C"));
            QCOMPARE(c["suggested_display_precision"].toInt(), 1);
            // The device temperature is filed under an entity category, which sets it apart from
            // the measurements; the channels have none.
            QCOMPARE(c.contains("entity_category"), !channel);
            // With "all", Home Assistant shows the entity as available only while both topics say
            // so: the gateway's status and the module's own. Either one going offline is enough to
            // mark the reading as unavailable.
            QCOMPARE(c["availability_mode"].toString(), "all");
            QCOMPARE(c["availability"].toArray(),
                     (QJsonArray{QJsonObject{{"topic", "tq7420/cabinet-1/status"}},
                                 QJsonObject{{"topic", "tq7420/cabinet-1/bus1/3/available"}}}));
            const QJsonObject d = c["device"].toObject();
            QCOMPARE(d["identifiers"].toArray(), QJsonArray{device});
            QCOMPARE(d["name"].toString(), "boiler-1");
            QCOMPARE(d["model"].toString(), "TQ7420");
            QCOMPARE(d["serial_number"].toString(), "4660");
            QCOMPARE(d["manufacturer"].toString(), "Lanyu Measurement & Control Co.");
            // Has to equal the identifier that the gateway's own discovery message gives its
            // device; Home Assistant joins the two by this text.
            QCOMPARE(d["via_device"].toString(), "tq7420_cabinet-1");
        }
        // Eight channels and the device temperature. CH3 and CH8 are counted in spite of their
        // missing readings, and the count also stops the loop from passing when it has found
        // nothing to check.
        QCOMPARE(sensors, 9);
        // The unit goes as UTF-8, not as an escape.
        QVERIFY(
            messages[0].payload.contains("\"unit_of_measurement\":\"\xC2\xB0"
                                         "C\""));
    }

    void the_gateway_is_a_device_of_its_own_whose_status_is_a_connectivity_sensor() {
        const QList<MqttMessage> messages = GatewayDiscoveryMessages(Config());
        // The gateway's device needs no module state, so it can be announced before any module has
        // answered.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].topic, "homeassistant/binary_sensor/tq7420_cabinet-1/status/config");
        QVERIFY(messages[0].retain);
        const QJsonObject c = Parsed(messages[0].payload);
        QCOMPARE(c["state_topic"].toString(), "tq7420/cabinet-1/status");
        QCOMPARE(c["payload_on"].toString(), "online");
        QCOMPARE(c["payload_off"].toString(), "offline");
        QCOMPARE(c["device_class"].toString(), "connectivity");
        // As with the modules, the hyphen of the gateway's id survives in the topic and the
        // identifier but turns into an underscore in the entity id.
        QCOMPARE(c["default_entity_id"].toString(), "binary_sensor.tq7420_cabinet_1_status");
        const QJsonObject d = c["device"].toObject();
        QCOMPARE(d["identifiers"].toArray(), QJsonArray{"tq7420_cabinet-1"});
        QCOMPARE(d["sw_version"].toString(), tq::ProgramVersion());
        QCOMPARE(d["model"].toString(), "tq7420-gateway");
        GatewayConfig off = Config();
        off.mqtt->discovery = false;
        QVERIFY(GatewayDiscoveryMessages(off).isEmpty());
    }

    // Home Assistant's MQTT discovery schema as its documentation gives it
    // (the MQTT sensor, binary sensor, number, switch and button pages, and
    // the device map): the keys each platform takes, those it requires, and
    // the values a few of them may have. Every config the gateway publishes,
    // with every command listed, keeps to it.
    void every_discovery_config_keeps_to_home_assistants_schema_data() {
        // Compared with the second level of each discovery topic, so that every row looks at the
        // configs of one component and passes over the others.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("keys");      // beyond those every entity takes
        QTest::addColumn<QStringList>("required");  // beyond unique_id and device
        QTest::addColumn<QStringList>("deviceClasses");
        // The keys are those the platform may take, whether or not the gateway sends them, so a
        // newly used key passes if it is in this list and a misspelt one fails.
        QTest::newRow("sensor") << "sensor" << QStringList{"device_class",
                                                           "expire_after",
                                                           "force_update",
                                                           "last_reset_value_template",
                                                           "options",
                                                           "payload_available",
                                                           "payload_not_available",
                                                           "suggested_display_precision",
                                                           "state_class",
                                                           "state_topic",
                                                           "unit_of_measurement",
                                                           "value_template"}
                                << QStringList{"state_topic"} << QStringList{"temperature", "enum"};
        // The row is met by one message, the gateway's status, as the modules publish no binary
        // sensor.
        QTest::newRow("binary_sensor")
            << "binary_sensor"
            << QStringList{"device_class",  "expire_after",      "force_update",
                           "off_delay",     "payload_available", "payload_not_available",
                           "payload_off",   "payload_on",        "state_topic",
                           "value_template"}
            << QStringList{"state_topic"} << QStringList{"connectivity"};
        QTest::newRow("number") << "number"
                                << QStringList{"command_template",
                                               "command_topic",
                                               "device_class",
                                               "max",
                                               "min",
                                               "mode",
                                               "optimistic",
                                               "payload_available",
                                               "payload_not_available",
                                               "payload_reset",
                                               "retain",
                                               "state_topic",
                                               "step",
                                               "unit_of_measurement",
                                               "value_template"}
                                << QStringList{"command_topic"} << QStringList{"temperature"};
        // A state topic is allowed but not required: the relay's manual switch goes without one.
        QTest::newRow("switch")
            << "switch"
            << QStringList{"command_template", "command_topic",     "device_class",
                           "optimistic",       "payload_available", "payload_not_available",
                           "payload_off",      "payload_on",        "retain",
                           "state_off",        "state_on",          "state_topic",
                           "value_template"}
            << QStringList{"command_topic"} << QStringList{"outlet", "switch"};
        // A button has no state, so neither state_topic nor value_template is allowed here.
        QTest::newRow("button") << "button" << QStringList{"command_template",
                                                           "command_topic",
                                                           "device_class",
                                                           "payload_available",
                                                           "payload_not_available",
                                                           "payload_press",
                                                           "retain"}
                                << QStringList{"command_topic"}
                                << QStringList{"identify", "restart", "update"};
    }
    void every_discovery_config_keeps_to_home_assistants_schema() {
        QFETCH(QString, platform);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, required);
        QFETCH(QStringList, deviceClasses);
        // These keys are allowed on every platform and are added to the row's own. Being allowed
        // here does not settle it: object_id is in the list and is refused separately below.
        const QStringList everyEntity{"availability",
                                      "availability_mode",
                                      "availability_template",
                                      "availability_topic",
                                      "default_entity_id",
                                      "device",
                                      "enabled_by_default",
                                      "encoding",
                                      "entity_category",
                                      "entity_picture",
                                      "icon",
                                      "json_attributes_template",
                                      "json_attributes_topic",
                                      "name",
                                      "object_id",
                                      "origin",
                                      "platform",
                                      "qos",
                                      "unique_id"};
        const QStringList deviceKeys{"configuration_url", "connections",  "hw_version",
                                     "identifiers",       "manufacturer", "model",
                                     "model_id",          "name",         "serial_number",
                                     "suggested_area",    "sw_version",   "via_device"};
        // homeassistant/core's valid entity id: lower case, digits, single
        // underscores inside.
        static const QRegularExpression entityId(
            QStringLiteral("^(?!.+__)(?!_)[\\da-z_]+(?<!_)\\.(?!_)[\\da-z_]+(?<!_)$"));
        GatewayConfig config = Config();
        // Chosen so that each row has something to check: the limits give numbers, relay1.switch
        // the switch and restart the button. The sensors come without commands.
        config.mqtt->commands = {"relay1.upper", "relay1.lower", "relay1.switch", "relay2.upper",
                                 "restart"};
        config.lines[0].modules[0].hires = true;
        QList<MqttMessage> messages = DiscoveryMessages(config, ReadModule());
        // Adds the binary sensor of the gateway, without which the row of that name would check
        // nothing.
        messages += GatewayDiscoveryMessages(config);
        int checked = 0;
        for (const MqttMessage& m : messages) {
            if (m.topic.section('/', 1, 1) != platform) continue;
            ++checked;
            const QJsonObject c = Parsed(m.payload);
            // Looks from the config to the lists, so an unknown key is found; the next loop looks
            // the other way, so a missing one is found too.
            for (const QString& key : c.keys())
                QVERIFY2(everyEntity.contains(key) || keys.contains(key),
                         qPrintable(m.topic + ": " + key));
            for (const QString& key : required + QStringList{"unique_id", "device"})
                QVERIFY2(c.contains(key), qPrintable(m.topic + " lacks " + key));
            QVERIFY(!c.contains("object_id"));  // deprecated since 2025.10
            // The pattern wants a domain and a name with one point between them. An id such as
            // "sensor.tq7420_cabinet-1" fails on its hyphen, and one with a double underscore or
            // with an underscore at either end of a part fails on the lookarounds.
            QVERIFY2(entityId.match(c["default_entity_id"].toString()).hasMatch(),
                     qPrintable(c["default_entity_id"].toString()));
            QVERIFY(c["default_entity_id"].toString().startsWith(platform + '.'));
            if (c.contains("device_class"))
                QVERIFY2(deviceClasses.contains(c["device_class"].toString()), qPrintable(m.topic));
            if (c.contains("entity_category"))
                QVERIFY(QStringList({"config", "diagnostic"})
                            .contains(c["entity_category"].toString()));
            if (c.contains("availability_mode"))
                QVERIFY(QStringList({"all", "any", "latest"})
                            .contains(c["availability_mode"].toString()));
            // A config without an availability list passes, since the loop then has no turns;
            // where there are entries, each has to name its topic.
            for (const QJsonValue& a : c["availability"].toArray())
                QVERIFY(a.toObject().contains("topic"));
            // Home Assistant takes a list of options just for a sensor of the device class enum.
            if (c.contains("options")) QCOMPARE(c["device_class"].toString(), "enum");
            if (c.contains("state_class"))
                QVERIFY(QStringList({"measurement", "total", "total_increasing"})
                            .contains(c["state_class"].toString()));
            if (c.contains("suggested_display_precision"))
                QVERIFY(c["suggested_display_precision"].isDouble() &&
                        c["suggested_display_precision"].toInt() >= 0);
            if (c.contains("mode"))
                QVERIFY(QStringList({"auto", "box", "slider"}).contains(c["mode"].toString()));
            if (platform == "number") {
                // A missing key reads as 0, so a config without both bounds fails, 0 < 0 being
                // false, and so does one without a step.
                QVERIFY(c["min"].toDouble() < c["max"].toDouble());
                QVERIFY(c["step"].toDouble() > 0);
            }
            const QJsonObject d = c["device"].toObject();
            for (const QString& key : d.keys())
                QVERIFY2(deviceKeys.contains(key), qPrintable(m.topic + ": device " + key));
            // Home Assistant cannot register a device that it has no way to identify; an empty
            // array would be as useless as none.
            QVERIFY(d["identifiers"].isArray() && !d["identifiers"].toArray().isEmpty());
            QVERIFY(d.contains("name"));
            QVERIFY(c["origin"].toObject().contains("name"));
        }
        // A platform whose configs had all gone, or whose topic had changed, would otherwise pass
        // with no check made.
        QVERIFY2(checked > 0, qPrintable(platform));
    }

    void a_high_resolution_channel_is_shown_in_hundredths() {
        GatewayConfig config = Config();
        // The setting is made once for the module, yet it does not reach every channel: CH4 gets
        // two decimals while CH5 and the device temperature stay at one.
        config.lines[0].modules[0].hires = true;
        QMap<QString, int> precision;
        // Keyed by the object name. Entities without the key, such as the relay's mode, go in as
        // 0, which does no harm as just three names are looked up.
        for (const MqttMessage& m : DiscoveryMessages(config, ReadModule()))
            precision.insert(m.topic.section('/', 3, 3),
                             Parsed(m.payload)["suggested_display_precision"].toInt());
        QCOMPARE(precision["ch4"], 2);
        QCOMPARE(precision["ch5"], 1);
        QCOMPARE(precision["device_temperature"], 1);
    }

    void nothing_is_discovered_before_the_hardware_id_is_read_or_with_discovery_off() {
        ModuleState unread = ReadModule();
        // The id is part of what the device is announced with. Waiting for it keeps a retained
        // config without a serial number off the broker.
        unread.hardwareId.reset();
        QVERIFY(DiscoveryMessages(Config(), unread).isEmpty());
        GatewayConfig off = Config();
        // The module has been fully read here, so it is the setting alone that leaves the list
        // empty.
        off.mqtt->discovery = false;
        QVERIFY(DiscoveryMessages(off, ReadModule()).isEmpty());
    }

    void a_removal_empties_each_retained_config_under_the_configured_prefix() {
        GatewayConfig config = Config();
        config.mqtt->discoveryPrefix = QStringLiteral("ha");
        config.mqtt->commands = {"relay1.upper", "relay2.switch", "restart"};
        const QList<MqttMessage> configs = DiscoveryMessages(config, ReadModule());
        // The removals are made from line and station, without a module state: they must also work
        // for a module that no longer answers.
        const QList<MqttMessage> removals = DiscoveryRemovals(config, "bus1", 3);
        QSet<QString> removed;
        for (const MqttMessage& removal : removals) {
            removed.insert(removal.topic);
            QVERIFY(removal.topic.startsWith("ha/"));
            // An empty retained payload tells the broker to drop what it kept under that topic,
            // and tells Home Assistant to remove the entity. Without the retain flag the old
            // config would stay on the broker and return at the next subscription.
            QVERIFY(removal.payload.isEmpty());
            QVERIFY(removal.retain);
            QCOMPARE(removal.qos, 1);
        }
        // Checked in one direction: every topic that was published must be among the removed ones.
        // There may be more removals than configs, since emptying a topic that holds nothing
        // changes nothing.
        for (const MqttMessage& m : configs)
            QVERIFY2(removed.contains(m.topic), qPrintable(m.topic));
    }

    void a_name_becomes_an_id_of_home_assistants_characters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("letters and digits stand") << "bus1"
                                                  << "bus1";
        QTest::newRow("an underscore stands") << "bus_1"
                                              << "bus_1";
        QTest::newRow("a hyphen stands") << "bus-1"
                                         << "bus-1";
        // The point becomes an underscore, which alone would make "bus.1" and "bus_1" the same id.
        // The four hex digits added at the end keep them apart.
        QTest::newRow("a point is mapped and marked") << "bus.1"
                                                      << "bus_1_634d";
        QTest::newRow("a point beside a hyphen") << "plant.a-b"
                                                 << "plant_a-b_3374";
        // Nothing in this name needs replacing, but it already ends in an underscore and four hex
        // digits, the very form of a mark. Left as it is, it could equal the id of some other name
        // that was mapped.
        QTest::newRow("a name ending as a mark does is marked too") << "bus_beef"
                                                                    << "bus_beef_d712";
    }
    void a_name_becomes_an_id_of_home_assistants_characters() {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QCOMPARE(HomeAssistantId(name), id);
    }

    void names_that_map_alike_stay_distinct() {
        // The hard pair is "bus.1" and "bus_1_634d": the second is, letter for letter, the id made
        // from the first, so it has to be marked itself. "bus_1_5103x" has a character too many to
        // look marked.
        const QStringList names{"bus_1", "bus-1", "bus.1", "bus1",  "bus_1_5103",  "bus_1_634d",
                                "a.b-c", "a-b.c", "a_b_c", "a.b.c", "bus_1_5103x", "bus.1_634d"};
        QSet<QString> ids;
        for (const QString& name : names) ids.insert(HomeAssistantId(name));
        // A set keeps equal ids once, so two names sharing an id would leave it smaller than the
        // list.
        QCOMPARE(ids.size(), names.size());
        GatewayConfig config = Config();
        QCOMPARE(DiscoveryDeviceId(config, "bus-1", 7), "tq7420_cabinet-1_bus-1_7");
        QVERIFY(DiscoveryDeviceId(config, "bus.1", 7) != DiscoveryDeviceId(config, "bus_1", 7));
        // The topic's node id of a device whose line holds a point.
        const QList<MqttMessage> dotted = DiscoveryRemovals(config, "bus.1", 7);
        QVERIFY(dotted.first().topic.startsWith("homeassistant/sensor/" +
                                                HomeAssistantId("tq7420_cabinet-1_bus.1_7") + "/"));
        // Home Assistant takes no point in the device level of a discovery topic, so a raw line
        // name there would get the message ignored.
        QVERIFY(!dotted.first().topic.contains("bus.1"));
    }

    void a_command_is_taken_only_within_its_bounds_data() {
        QTest::addColumn<QString>("topic");  // under the prefix
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("retained");
        QTest::addColumn<QStringList>("allowlist");
        // Empty means that the command is taken. An accepted row then gives either a raw value or
        // a command name; a refused one has -1 and an empty name.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("raw");  // -1: none
        QTest::addColumn<QString>("command");
        const QStringList relays{"relay1.switch", "relay2.upper"};
        QTest::newRow("a listed switch by its name")
            << "bus1/3/set/relay1.switch" << QByteArray("on") << false << relays << "" << 1LL << "";
        // Blanks and the newline around the number are dropped, and the raw value counts tenths:
        // 45.5 * 10 = 455.
        QTest::newRow("a listed limit in tenths")
            << "bus1/3/set/relay2.upper" << QByteArray(" 45.5\n") << false << relays << "" << 455LL
            << "";
        // Case does not matter in three places at once: the parameter in the topic, the entry on
        // the list and the value's word.
        QTest::newRow("a listed name in another case")
            << "bus1/3/set/Relay1.Switch" << QByteArray("OFF") << false
            << QStringList{"RELAY1.switch"} << "" << 0LL << "";
        // Station 5 is the module with a model, which is what gives meaning to the name of a type:
        // here it becomes code 11. The next row sends the same text to station 3, where no model
        // is configured, and the refusal says which form would do.
        QTest::newRow("an input type by its name under the configured model")
            << "bus1/5/set/type1" << QByteArray("pt100-300mv") << false << QStringList{"type1"}
            << "" << 11LL << "";
        QTest::newRow("an input type by its name without a model")
            << "bus1/3/set/type1" << QByteArray("pt100-300mv") << false << QStringList{"type1"}
            << "type1: 'pt100-300mv' is not accepted; accepted: #0..#255 (a code; give --model for "
               "the texts)"
            << -1LL << "";
        // The code itself needs no model, so the same type can be set at station 3 in this form.
        QTest::newRow("a code by #N") << "bus1/3/set/type1" << QByteArray("#11") << false
                                      << QStringList{"type1"} << "" << 11LL << "";
        QTest::newRow("not on the list")
            << "bus1/3/set/relay1.mode" << QByteArray("alarm") << false << relays
            << "relay1.mode is not on the command list" << -1LL << "";
        // An empty list permits nothing; it does not mean that there is no restriction.
        QTest::newRow("no list at all")
            << "bus1/3/set/relay1.switch" << QByteArray("on") << false << QStringList{}
            << "relay1.switch is not on the command list" << -1LL << "";
        // A changed station number or serial setting could leave the module out of the gateway's
        // reach, so the list cannot open these four. The refusal gives that reason and not a
        // missing entry on the list.
        for (const char* serial : {"station", "baud", "parity", "stop-bits"})
            QTest::addRow("the serial setting %s, though listed", serial)
                << QStringLiteral("bus1/3/set/%1").arg(serial) << QByteArray("#1") << false
                << QStringList{serial}
                << QStringLiteral("%1 is a serial setting and is not written by command")
                       .arg(serial)
                << -1LL << "";
        // In Modbus a write to station 0 goes to every module on the line and is not answered. It
        // is refused with words of its own, not as a station without a module.
        QTest::newRow("station 0") << "bus1/0/set/relay1.switch" << QByteArray("on") << false
                                   << relays << "station 0 (broadcast) is refused" << -1LL << "";
        QTest::newRow("a station with no module")
            << "bus1/4/set/relay1.switch" << QByteArray("on") << false << relays
            << "no module at station 4 on bus1" << -1LL << "";
        // There is a module at station 3, but the level is taken as written: "03" is not turned
        // into 3, so each module has a single command topic.
        QTest::newRow("a station written otherwise")
            << "bus1/03/set/relay1.switch" << QByteArray("on") << false << relays
            << "no station 03 on bus1" << -1LL << "";
        QTest::newRow("an unknown line") << "bus9/3/set/relay1.switch" << QByteArray("on") << false
                                         << relays << "no line named bus9" << -1LL << "";
        // The broker hands a retained message to each new subscription, so such a command would
        // run again whenever the gateway connected anew.
        QTest::newRow("a retained command")
            << "bus1/3/set/relay1.switch" << QByteArray("on") << true << relays
            << "a retained command is not run" << -1LL << "";
        // These words are taken beside "on", in any case, and give the same raw 1. The loop that
        // follows does the same for off and 0.
        for (const char* word : {"1", "true", "TRUE"})
            QTest::addRow("a switch by Node-RED's %s", word)
                << "bus1/3/set/relay1.switch" << QByteArray(word) << false << relays << "" << 1LL
                << "";
        for (const char* word : {"0", "false"})
            QTest::addRow("a switch off by Node-RED's %s", word)
                << "bus1/3/set/relay1.switch" << QByteArray(word) << false << relays << "" << 0LL
                << "";
        QTest::newRow("a value the parameter does not take")
            << "bus1/3/set/relay1.switch" << QByteArray("maybe") << false << relays
            << "relay1.switch: 'maybe' is not accepted; accepted: on, off" << -1LL << "";
        // 4000 would be 40000 tenths, above the 32767 that a signed 16-bit value can hold. The
        // range in the message is given in degrees, as the sender wrote it.
        QTest::newRow("a number out of range")
            << "bus1/3/set/relay2.upper" << QByteArray("4000") << false << relays
            << "relay2.upper: '4000' is not accepted; accepted: -3276.8..3276.7" << -1LL << "";
        // At 65 bytes this is one over the limit of 64. The refusal does not repeat the value, as
        // those for short values do.
        QTest::newRow("a value too long to be one")
            << "bus1/3/set/relay1.switch" << QByteArray(65, 'o') << false << relays
            << "relay1.switch: a value of more than 64 bytes is refused" << -1LL << "";
        // Being on the list is not enough: the parameter must exist and must be one that can be
        // written. The next row shows the same for a name that is not known at all.
        QTest::newRow("a value that cannot be written, though listed")
            << "bus1/3/set/temp1" << QByteArray("20") << false << QStringList{"temp1"}
            << "temp1 cannot be written" << -1LL << "";
        QTest::newRow("an unknown parameter")
            << "bus1/3/set/bogus" << QByteArray("1") << false << QStringList{"bogus"}
            << "unknown parameter bogus" << -1LL << "";
        // A command of this kind carries no value, so the payload may be empty; the name comes
        // back in command while raw stays unset.
        QTest::newRow("restart listed") << "bus1/3/set/restart" << QByteArray() << false
                                        << QStringList{"restart"} << "" << -1LL << "restart";
        QTest::newRow("restart unlisted") << "bus1/3/set/restart" << QByteArray() << false << relays
                                          << "restart is not on the command list" << -1LL << "";
        QTest::newRow("reset-comm listed")
            << "bus1/3/set/reset-comm" << QByteArray() << false << QStringList{"reset-comm"} << ""
            << -1LL << "reset-comm";
        // Each command needs its own entry: having restart on the list does not let reset-comm
        // through.
        QTest::newRow("reset-comm unlisted")
            << "bus1/3/set/reset-comm" << QByteArray() << false << QStringList{"restart"}
            << "reset-comm is not on the command list" << -1LL << "";
        // The setFilter would not deliver this topic, but the parser does not lean on that and
        // refuses a wrong number of levels itself.
        QTest::newRow("a level too many")
            << "bus1/3/set/relay1.switch/x" << QByteArray("on") << false << relays
            << "not a command topic: tq7420/cabinet-1/bus1/3/set/relay1.switch/x" << -1LL << "";
    }
    void a_command_is_taken_only_within_its_bounds() {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(bool, retained);
        QFETCH(QStringList, allowlist);
        QFETCH(QString, refusal);
        QFETCH(qint64, raw);
        QFETCH(QString, command);
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const CommandRequest request = ParseCommand(topics, topics.prefix() + "/" + topic, payload,
                                                    retained, allowlist, Config());
        QCOMPARE(request.refusal, refusal);
        // A negative number in the table stands for no value, so a refused request is also checked
        // for not carrying a raw value that someone might write.
        QCOMPARE(request.raw, raw < 0 ? std::nullopt : std::optional<RawValue>(raw));
        QCOMPARE(request.command, command);
        if (refusal.isEmpty() && command.isEmpty()) {
            QVERIFY(request.parameter.has_value());
            // The parameter's name comes back in its own lower-case spelling even when the topic
            // had "Relay1.Switch". Part 3 is what follows line, station and "set".
            QCOMPARE(request.parameter->name, topic.section('/', 3).toLower());
        }
        if (refusal.isEmpty()) {
            // Checked for accepted commands here; which fields a refusal fills in depends on how
            // far the topic could be read, and other tests look at that.
            QCOMPARE(request.line, topic.section('/', 0, 0));
            QCOMPARE(request.station, topic.section('/', 1, 1).toInt());
        }
    }

    void a_command_names_its_value_as_sent_and_says_when_it_was_rounded_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("readBack");  // as the poller gives it
        QTest::addColumn<QString>("value");     // as the result names it
        QTest::addColumn<QString>("note");
        QTest::newRow("a switch by its word") << "relay1.switch" << QByteArray("on") << "1"
                                              << "on"
                                              << "";
        QTest::newRow("a mode by its name") << "relay1.mode" << QByteArray(" temperature\n") << "1"
                                            << "temperature"
                                            << "";
        // The answer gives what the module holds, in its own resolution, and not the "45.50" that
        // was sent. Since the value is the same, there is no note.
        QTest::newRow("a limit as read back") << "relay2.upper" << QByteArray("45.50") << "45.5"
                                              << "45.5"
                                              << "";
        // The module counts in tenths, so 35.05 cannot be kept. The command is still taken, at
        // 35.0, and the note tells the sender that the value changed.
        QTest::newRow("a limit finer than tenths")
            << "relay2.upper" << QByteArray("35.05") << "35.0"
            << "35.0"
            << "rounded to 35.0";
    }
    void a_command_names_its_value_as_sent_and_says_when_it_was_rounded() {
        QFETCH(QString, parameter);
        QFETCH(QByteArray, payload);
        QFETCH(QString, readBack);
        QFETCH(QString, value);
        QFETCH(QString, note);
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const CommandRequest request =
            ParseCommand(topics, topics.command("bus1", 3, parameter), payload, false,
                         {"relay1.switch", "relay1.mode", "relay2.upper"}, Config());
        QVERIFY2(request.refusal.isEmpty(), qPrintable(request.refusal));
        QCOMPARE(request.note, note);
        // A value with a name is answered by its word, "on" for a read-back "1", while a number is
        // answered as read back. The text that request.value holds is already trimmed, so the
        // newline after "temperature" is gone.
        QCOMPARE(ResultValue(*request.parameter, request.value, readBack), value);
    }

    void a_refusal_for_a_station_without_a_module_names_that_station() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const CommandRequest request = ParseCommand(topics, "tq7420/cabinet-1/bus1/9/set/restart",
                                                    "", false, {"restart"}, Config());
        QCOMPARE(request.refusal, "no module at station 9 on bus1");
        // Although refused, the request says where it was sent. Line and station are what
        // topics.result needs, so the refusal can be answered on the topic of the station that the
        // sender used.
        QCOMPARE(request.line, "bus1");
        QCOMPARE(request.station, 9);
    }

    void a_command_from_elsewhere_is_no_command() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const CommandRequest request =
            ParseCommand(topics, "tq7420/cabinet-2/bus1/3/set/relay1.switch", "on", false,
                         {"relay1.switch"}, Config());
        // The whole topic is named, as no part of it can be trusted to mean a line or a station
        // under a foreign prefix. The line stays empty, which tells the caller that there is no
        // module to answer for.
        QCOMPARE(request.refusal, "not a command topic: tq7420/cabinet-2/bus1/3/set/relay1.switch");
        QVERIFY(request.line.isEmpty());
    }

    void a_refusal_repeats_a_long_name_cut_short() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const QString name(100000, QLatin1Char('x'));
        const CommandRequest request =
            ParseCommand(topics, "tq7420/cabinet-1/bus1/3/set/" + name, "on", false, {}, Config());
        // A name of 100000 characters is cut to 80 and three points, so a sender cannot make the
        // answer as long as the request. The command list is empty here, yet the refusal says
        // unknown: the name is looked up before the list.
        QCOMPARE(request.refusal, "unknown parameter " + name.left(80) + "...");
    }

    void a_refusal_still_names_the_module_it_was_for() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const CommandRequest request = ParseCommand(topics, "tq7420/cabinet-1/bus1/3/set/baud",
                                                    "9600", false, {"baud"}, Config());
        QVERIFY(!request.refusal.isEmpty());
        QCOMPARE(request.line, "bus1");
        QCOMPARE(request.station, 3);
        // The name is filled in as well, so the answer to a refused command can still say which
        // parameter it was about.
        QCOMPARE(request.parameterName, "baud");
    }

    void a_result_is_one_compact_object() {
        QCOMPARE(
            CommandResultDocument("relay1.switch", "on", "ok"),
            QByteArray("{\"parameter\":\"relay1.switch\",\"value\":\"on\",\"result\":\"ok\"}"));
        // The quotes in the value and in the result have to be escaped, or the object would break
        // off at the first of them. Reading the document back gives the value as it was sent.
        QCOMPARE(Parsed(CommandResultDocument("relay2.upper", "4\"0", "refused: \"x\""))["value"]
                     .toString(),
                 "4\"0");
    }
};

// Makes a main with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(MqttDocumentsTest)
#include "tst_mqttdocuments.moc"
