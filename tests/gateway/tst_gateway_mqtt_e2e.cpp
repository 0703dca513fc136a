// tq7420-gateway publishing to a mosquitto of the test's own, in real time:
// a simulator bus of three stations on a pseudo-terminal, mosquitto_sub as
// the plant's independent subscriber. What a subscriber sees, the last will,
// a broker outage, a kill with readings queued, and commands.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

#include "mosquittorig.h"
#include "support/gatewayprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::GatewayProcess;
using tq::test::MosquittoRig;
using tq::test::Publish;
using tq::test::SimProcess;
using tq::test::Subscriber;

namespace {

// Must agree with the station range in kBus: the configuration lists this many modules and the
// tests expect a topic from each.
constexpr int kStations = 3;
constexpr int kIntervalMs = 1000;
constexpr int kFirstHardwareId = 4660;  // station s has kFirstHardwareId + s - 1
// A module's sensors: eight channels, the device temperature, the hardware ID,
// and each relay's mode, input source and two limits.
constexpr int kDiscoverySensors = 26;
constexpr int kGatewayConfigs = 1;  // the gateway's own device: its status
// Between two readings of one module: an interval, plus a round's own
// transactions and the scheduler's slack.
constexpr qint64 kLongestGapMs = 2500;

// The configuration sets the id "cab-mq" and no topic_prefix, so this is the prefix the gateway
// makes by itself. One test sets another.
const QString kPrefix = QStringLiteral("tq7420/cab-mq");
const QString kStatus = kPrefix + QStringLiteral("/status");
const QStringList kBus{QStringLiteral("--stations"), QStringLiteral("1-3"), QStringLiteral("--id"),
                       QString::number(kFirstHardwareId)};

// Station 2's state is tq7420/cab-mq/bus1/2/state; "bus1" is the name Config gives the line.
QString ModuleTopic(int station, const QString& leaf) {
    return kPrefix + QStringLiteral("/bus1/%1/").arg(station) + leaf;
}

QString Config(quint16 brokerPort, const QString& link, const QString& stateDirectory,
               const QString& commands) {
    // Each call takes a new free port for the metrics page, so a configuration made for a reload
    // may differ from the running one in that port too. An empty `commands` gives an empty list,
    // which allows none.
    QString text = QStringLiteral(
                       "id = \"cab-mq\"\ninterval = \"%1ms\"\nslow_interval = \"2s\"\n"
                       "state_directory = \"%2\"\n"
                       "[metrics]\nlisten = \"127.0.0.1:%3\"\n"
                       "[mqtt]\nurl = \"mqtt://127.0.0.1:%4\"\nkeepalive = \"10s\"\n"
                       "commands = [%5]\n"
                       "[[line]]\nname = \"bus1\"\nport = \"%6\"\nbaud = 9600\n"
                       "parity = \"none\"\nstop_bits = 1\ntimeout = \"200ms\"\nretries = 1\n")
                       .arg(kIntervalMs)
                       .arg(stateDirectory)
                       .arg(tq::test::FreeTcpPort())
                       .arg(brokerPort)
                       .arg(commands, link);
    // In TOML a [[line.module]] belongs to the last [[line]] before it, so these tables must come
    // after the line's own keys.
    for (int s = 1; s <= kStations; ++s)
        text += QStringLiteral("[[line.module]]\nstation = %1\nname = \"boiler-%1\"\n").arg(s);
    return text;
}

// A payload that is not a JSON object gives an empty object, whose values read as 0 or an empty
// string. A missing or broken document so fails a comparison instead of crashing the test.
QJsonObject ObjectOf(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// The times of the state documents among `payloads`, in their order of
// arrival, each taken once (QoS 1 may bring one twice).
QList<qint64> TimesOf(const QList<QByteArray>& payloads) {
    QList<qint64> times;
    for (const QByteArray& payload : payloads) {
        const QDateTime time = QDateTime::fromString(
            ObjectOf(payload).value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        // The first arrival keeps its place and a second delivery is dropped, so a repeat under
        // QoS 1 can't make the replay look out of order. A payload with no readable time is passed
        // over.
        if (time.isValid() && !times.contains(time.toMSecsSinceEpoch()))
            times.append(time.toMSecsSinceEpoch());
    }
    return times;
}

// The widest gap between the readings of `times` from `from` to `to`, and
// how many distinct ones fell in between.
struct Coverage {
    // Counts the stretches at both ends as well, from `from` to the first reading and from the
    // last one to `to`.
    qint64 widestGapMs = 0;
    int readings = 0;
};
// From 0 to 5000 with readings at 1000, 2000 and 4500 the gaps are 1000, 1000, 2500 and 500, so
// the widest is 2500 with 3 readings. With no reading in between, the widest gap is the whole
// span.
Coverage CoverageOf(QList<qint64> times, qint64 from, qint64 to) {
    std::sort(times.begin(), times.end());
    // Callers join the live and the replayed times, and a reading may be in both; it must count
    // once. std::unique removes neighbours only, hence the sort before it.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    Coverage coverage;
    qint64 last = from;
    for (qint64 t : times) {
        if (t < from) continue;
        // Leaving the loop is right because the times are sorted: the rest lie beyond `to` as
        // well.
        if (t > to) break;
        coverage.widestGapMs = qMax(coverage.widestGapMs, t - last);
        last = t;
        ++coverage.readings;
    }
    coverage.widestGapMs = qMax(coverage.widestGapMs, to - last);
    return coverage;
}

// The retained messages under `filters`, as a subscriber that comes now
// receives them: topic to payload.
QMap<QString, QByteArray> Retained(quint16 port, const QStringList& filters) {
    // mosquitto_sub ends by itself through -W after three seconds at most, so one call can block
    // that long. A QTRY macro around it gets only a few tries out of its time-out.
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-v"), QStringLiteral("-W"),
                     QStringLiteral("3"),  QStringLiteral("--retained-only")};
    for (const QString& filter : filters) args << QStringLiteral("-t") << filter;
    const tq::test::ProgramRun sub =
        tq::test::RunProgram(QStringLiteral("mosquitto_sub"), args, 10000);
    QMap<QString, QByteArray> retained;
    for (const QByteArray& line : sub.out.toUtf8().split('\n')) {
        // With -v a line is the topic, a space and the payload. The first space separates them, as
        // these topics have none, while a payload may contain more.
        const qsizetype space = line.indexOf(' ');
        if (space > 0) retained.insert(QString::fromUtf8(line.left(space)), line.mid(space + 1));
    }
    return retained;
}

// The write requests (functions 06 and 10) the bus has heard, as hex text
// from the station on.
QStringList WritesHeard(const SimProcess& bus) {
    // The station must stand right after "RX", so the 06 or 10 is the function and not some data
    // byte. The match runs to the end of the line and takes in the CRC, so callers compare the
    // start.
    static const QRegularExpression write(QStringLiteral("RX ([0-9A-F]{2} (?:06|10) [0-9A-F ]+)"));
    QStringList writes;
    for (auto it = write.globalMatch(bus.log()); it.hasNext();)
        writes << it.next().captured(1).trimmed();
    return writes;
}

// Every module has sent a state document with a time later than `after`.
bool EveryModuleReadSince(Subscriber& sub, qint64 after) {
    for (int s = 1; s <= kStations; ++s) {
        const QList<qint64> times =
            TimesOf(sub.payloadsOf(ModuleTopic(s, QStringLiteral("state"))));
        // The test for an empty list must come first: std::max_element would return end(), which
        // may not be read.
        if (times.isEmpty() || *std::max_element(times.begin(), times.end()) <= after) return false;
    }
    return true;
}

// Every module's retained state is a reading later than `after`.
bool RetainedStatesSince(quint16 port, qint64 after) {
    // The two wildcards stand for the line and the station.
    const QMap<QString, QByteArray> retained =
        Retained(port, {kPrefix + QStringLiteral("/+/+/state")});
    // A module with nothing retained gives an empty payload, hence no time, and value(0) then
    // returns 0, which is never later than `after`. Missing therefore counts as not yet read.
    for (int s = 1; s <= kStations; ++s)
        if (TimesOf({retained.value(ModuleTopic(s, QStringLiteral("state")))}).value(0) <= after)
            return false;
    return true;
}

}  // namespace

// The bus, the broker and the gateway between them, each stopped by its own
// process id when the test ends.
struct Plant {
    // Members are destroyed in reverse order: the gateway goes first, while its broker and its bus
    // are still there.
    SimProcess bus;
    MosquittoRig broker;
    GatewayProcess gateway;

    // Needs the broker's port and the bus's link, so both must have been started. `commands` is
    // put between the brackets of a TOML list as it stands and must bring its own quotes.
    QString config(const QString& commands = QString()) const {
        return Config(broker.port(), bus.link(), gateway.path(QStringLiteral("state")), commands);
    }
    QString logs() const {
        // Keeps the last 4000 characters of the bus's log, since every request and reply of the
        // run is in it.
        return QStringLiteral("gateway:\n") + gateway.log() + QStringLiteral("\nbus:\n") +
               bus.log().right(4000);
    }
};

// Starts the plant's simulator and broker (or skips without mosquitto), then
// its gateway; the optional argument lists the commands it allows.
#define START_PLANT(plant, ...)                                                                    \
    do {                                                                                           \
        START_SIM((plant).bus, kBus);                                                              \
        START_OR_SKIP((plant).broker, QString());                                                  \
        QString whyNot;                                                                            \
        QVERIFY2((plant).gateway.start((plant).config(__VA_ARGS__), &whyNot), qPrintable(whyNot)); \
    } while (false)

// Each test starts a Plant of its own, so retained messages, queued readings and written limits
// don't pass from one test to the next. The tests read the gateway's work from outside: from what
// subscribers receive, what the bus logged and what the gateway logged.
class GatewayMqttEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void every_module_state_channels_and_discovery_arrive_and_a_kill_leaves_offline() {
        Plant plant;
        START_PLANT(plant);
        Subscriber sub;
        // The gateway is already running, so its status may arrive either live or as the retained
        // message; both are "online".
        QVERIFY(sub.start(plant.broker.port(),
                          {kPrefix + QStringLiteral("/#"), QStringLiteral("homeassistant/#")}));
        QTRY_VERIFY2_WITH_TIMEOUT(sub.payloadsOf(kStatus).value(0) == "online",
                                  qPrintable(plant.logs()), 10000);

        // Each module's state with its identity, and its eight channels.
        static const QRegularExpression timeShape(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        for (int s = 1; s <= kStations; ++s) {
            const QString state = ModuleTopic(s, QStringLiteral("state"));
            // Looks at the latest document, because the hardware ID may be missing from the first
            // ones. While there is no document, index -1 gives an empty payload and so 0, and the
            // wait goes on.
            QTRY_VERIFY2_WITH_TIMEOUT(
                ObjectOf(sub.payloadsOf(state).value(sub.payloadsOf(state).size() - 1))
                        .value(QStringLiteral("hardware_id"))
                        .toInt() == kFirstHardwareId + s - 1,
                qPrintable(plant.logs()), 10000);
            const QJsonObject document = ObjectOf(sub.payloadsOf(state).constLast());
            QVERIFY2(timeShape.match(document.value(QStringLiteral("time")).toString()).hasMatch(),
                     qPrintable(document.value(QStringLiteral("time")).toString()));
            QCOMPARE(document.value(QStringLiteral("model")).toString(), QStringLiteral("TQ7420"));
            const QJsonArray temperatures =
                document.value(QStringLiteral("temperatures")).toArray();
            QCOMPARE(temperatures.size(), 8);
            for (int c = 1; c <= 8; ++c) {
                // A channel without a number would be null in the JSON and fail here.
                QVERIFY(temperatures.at(c - 1).isDouble());
                const QString channel = ModuleTopic(s, QStringLiteral("ch%1").arg(c));
                QTRY_VERIFY_WITH_TIMEOUT(!sub.payloadsOf(channel).isEmpty(), 5000);
                bool number = false;
                sub.payloadsOf(channel).constLast().toDouble(&number);
                QVERIFY2(number, qPrintable(channel));
            }
            QTRY_COMPARE_WITH_TIMEOUT(
                sub.payloadsOf(ModuleTopic(s, QStringLiteral("available"))).value(0),
                QByteArray("online"), 5000);
        }

        // What a subscriber that comes later finds: the state, availability
        // and discovery retained, no channel's number.
        QMap<QString, QByteArray> retained;
        // That is 1 + 1 + 3 * (2 + 26) = 86 topics. The condition stores its result, so the checks
        // below use the very copy that satisfied it; the parentheses around the assignment also
        // keep the commas in the braces from splitting the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT(
            (retained = Retained(plant.broker.port(), {kPrefix + QStringLiteral("/#"),
                                                       QStringLiteral("homeassistant/#")}))
                    .size() >= 1 + kGatewayConfigs + kStations * (2 + kDiscoverySensors),
            10000);
        QCOMPARE(retained.value(kStatus), QByteArray("online"));
        for (int s = 1; s <= kStations; ++s) {
            QCOMPARE(ObjectOf(retained.value(ModuleTopic(s, QStringLiteral("state"))))
                         .value(QStringLiteral("hardware_id"))
                         .toInt(),
                     kFirstHardwareId + s - 1);
            QCOMPARE(retained.value(ModuleTopic(s, QStringLiteral("available"))),
                     QByteArray("online"));
            // A channel's number carries no time, so a retained one could be taken for a current
            // value by a subscriber that comes later.
            QVERIFY(!retained.contains(ModuleTopic(s, QStringLiteral("ch1"))));
            const QString device = QStringLiteral("tq7420_cab-mq_bus1_%1").arg(s);
            int configs = 0;
            for (auto it = retained.constBegin(); it != retained.constEnd(); ++it) {
                // The slash after the device keeps station 1 from matching a station 10.
                if (!it.key().startsWith(QStringLiteral("homeassistant/sensor/") + device + '/'))
                    continue;
                QVERIFY(it.key().endsWith(QStringLiteral("/config")));
                const QJsonObject sensor = ObjectOf(it.value());
                const QJsonObject deviceObject = sensor.value(QStringLiteral("device")).toObject();
                // The serial number is the module's hardware ID as text: "4661" for station 2.
                QCOMPARE(deviceObject.value(QStringLiteral("serial_number")).toString(),
                         QString::number(kFirstHardwareId + s - 1));
                QCOMPARE(deviceObject.value(QStringLiteral("identifiers")).toArray().at(0),
                         QJsonValue(device));
                QCOMPARE(sensor.value(QStringLiteral("state_topic")).toString(),
                         ModuleTopic(s, QStringLiteral("state")));
                // With "all", Home Assistant shows an entity as available only while every
                // availability topic listed for it says so.
                QCOMPARE(sensor.value(QStringLiteral("availability_mode")).toString(),
                         QStringLiteral("all"));
                ++configs;
            }
            QCOMPARE(configs, kDiscoverySensors);
        }

        // Killed, the gateway says goodbye through its last will.
        plant.gateway.kill();
        // A killed process can't publish anything, so this message comes from the broker.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(kStatus).constLast(), QByteArray("offline"),
                                  10000);
        // The will is retained too: a subscriber that comes after the death must not find the old
        // "online".
        QCOMPARE(Retained(plant.broker.port(), {kStatus}).value(kStatus), QByteArray("offline"));
    }

    void a_reload_starts_the_mqtt_output_and_another_ends_it() {
        Plant plant;
        START_SIM(plant.bus, kBus);
        START_OR_SKIP(plant.broker, QString());
        // The same file without its [mqtt] table.
        const auto withoutMqtt = [&plant] {
            // Cuts from [mqtt] up to the first [[line]], so Config must keep the two tables next
            // to each other; a table placed between them would vanish as well.
            QString config = plant.config();
            const qsizetype from = config.indexOf(QLatin1String("[mqtt]"));
            return config.remove(from, config.indexOf(QLatin1String("[[line]]")) - from);
        };
        QString why;
        QVERIFY2(plant.gateway.start(withoutMqtt(), &why), qPrintable(why));
        Subscriber sub;
        QVERIFY(sub.start(plant.broker.port(), {kPrefix + QStringLiteral("/#")}));
        // 2500 ms, time for at least two rounds, so that the emptiness checked next means
        // something.
        QTest::qWait(2 * kIntervalMs + 500);  // rounds go by with nothing published
        QVERIFY2(sub.payloadsOf(kStatus).isEmpty(), qPrintable(plant.logs()));
        QVERIFY(sub.payloadsOf(ModuleTopic(1, QStringLiteral("state"))).isEmpty());

        // The gateway has been polling all along; the reload adds the output to a running process.
        QVERIFY(plant.gateway.reload(plant.config()));
        QTRY_VERIFY2_WITH_TIMEOUT(sub.payloadsOf(kStatus).value(0) == "online",
                                  qPrintable(plant.logs()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            !sub.payloadsOf(ModuleTopic(1, QStringLiteral("state"))).isEmpty(),
            qPrintable(plant.logs()), 10000);
        // Every module identified before the reload is discovered at once.
        QTRY_COMPARE_WITH_TIMEOUT(
            Retained(plant.broker.port(), {QStringLiteral("homeassistant/sensor/#")}).size(),
            kStations * kDiscoverySensors, 10000);

        QVERIFY(plant.gateway.reload(withoutMqtt()));
        // This "offline" comes from an orderly end of the output: the process is still running, as
        // the next check shows.
        QTRY_VERIFY2_WITH_TIMEOUT(sub.payloadsOf(kStatus).constLast() == "offline",
                                  qPrintable(plant.logs()), 10000);
        QVERIFY2(plant.gateway.isRunning(), qPrintable(plant.logs()));
        // One log line for each of the two reloads, so neither was rejected or done twice.
        QCOMPARE(plant.gateway.log().count(QLatin1String("reloaded")), 2);
    }

    void a_reload_to_another_topic_prefix_moves_every_retained_topic_and_keeps_the_devices() {
        Plant plant;
        START_PLANT(plant);
        const QStringList everything{QStringLiteral("#")};
        // Waits for the complete set, since a copy taken too early would lack topics and the
        // comparison of the two lists would fail for no good reason.
        QTRY_VERIFY2_WITH_TIMEOUT(
            Retained(plant.broker.port(), {QStringLiteral("homeassistant/sensor/#")}).size() ==
                kStations * kDiscoverySensors,
            qPrintable(plant.logs()), 15000);
        const QMap<QString, QByteArray> before = Retained(plant.broker.port(), everything);

        const QString moved = QStringLiteral("plant/hall2");
        QString config = plant.config();
        // Puts the new key directly under the table's heading, so that it belongs to [mqtt].
        config.replace(QStringLiteral("[mqtt]\n"),
                       QStringLiteral("[mqtt]\ntopic_prefix = \"%1\"\n").arg(moved));
        QVERIFY(plant.gateway.reload(config));
        QTRY_COMPARE_WITH_TIMEOUT(Retained(plant.broker.port(), {moved + QStringLiteral("/status")})
                                      .value(moved + QStringLiteral("/status")),
                                  QByteArray("online"), 15000);
        // The new status alone is not enough: the copy below must be taken once every module has
        // published under the new prefix.
        QTRY_VERIFY2_WITH_TIMEOUT(
            Retained(plant.broker.port(), {moved + QStringLiteral("/+/+/state")}).size() ==
                kStations,
            qPrintable(plant.logs()), 10000);
        const QMap<QString, QByteArray> after = Retained(plant.broker.port(), everything);
        // Nothing left under the old prefix, not even an "offline".
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            QVERIFY2(!it.key().startsWith(kPrefix), qPrintable(it.key() + "\n" + plant.logs()));
        // The same discovery topics, hence the same devices and entities,
        // now reading the new topics.
        QStringList discoveryBefore;
        QStringList discoveryAfter;
        // QMap returns its keys sorted, so both lists are in the same order and can be compared as
        // they are.
        for (const QString& topic : before.keys())
            if (topic.startsWith(QLatin1String("homeassistant/"))) discoveryBefore << topic;
        for (const QString& topic : after.keys())
            if (topic.startsWith(QLatin1String("homeassistant/"))) {
                discoveryAfter << topic;
                // The payloads must have moved too: a state or availability topic left under the
                // old prefix would leave the entity without values. The device's identifier has an
                // underscore where the prefix has a slash, so it doesn't match.
                QVERIFY2(!after.value(topic).contains(kPrefix.toUtf8()), qPrintable(topic));
            }
        QCOMPARE(discoveryAfter, discoveryBefore);
        QVERIFY(after.value(QStringLiteral("homeassistant/sensor/tq7420_cab-mq_bus1_1/ch1/config"))
                    .contains("\"state_topic\":\"plant/hall2/bus1/1/state\""));
    }

    void a_listed_command_is_written_and_read_back_and_others_are_refused_unwritten() {
        Plant plant;
        START_PLANT(plant, QStringLiteral("\"relay1.upper\""));
        Subscriber sub;
        QVERIFY(sub.start(plant.broker.port(), {kPrefix + QStringLiteral("/#")}));
        const QString state = ModuleTopic(2, QStringLiteral("state"));
        const QString result = ModuleTopic(2, QStringLiteral("result"));
        // Two documents show that rounds are running before the first command is sent.
        QTRY_VERIFY2_WITH_TIMEOUT(sub.payloadsOf(state).size() >= 2, qPrintable(plant.logs()),
                                  10000);
        // Polling by itself writes nothing, so whatever is found later was caused by a command.
        QCOMPARE(WritesHeard(plant.bus), QStringList());

        // 42.5 °C is 425 tenths, 0x01A9, at relay 1's upper limit (0x03AC).
        Publish(plant.broker.port(), ModuleTopic(2, QStringLiteral("set/relay1.upper")),
                QStringLiteral("42.5"), {QStringLiteral("-q"), QStringLiteral("1")});
        QTRY_VERIFY2_WITH_TIMEOUT(!sub.payloadsOf(result).isEmpty(), qPrintable(plant.logs()),
                                  10000);
        const QJsonObject done = ObjectOf(sub.payloadsOf(result).constFirst());
        QCOMPARE(done.value(QStringLiteral("parameter")).toString(),
                 QStringLiteral("relay1.upper"));
        QCOMPARE(done.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
        // Going through a variant gives the text "42.5" whether the document holds a number or a
        // string.
        QCOMPARE(done.value(QStringLiteral("value")).toVariant().toString(),
                 QStringLiteral("42.5"));
        // Kept to compare with at the end, when the refused commands must have added nothing.
        const QStringList writes = WritesHeard(plant.bus);
        QCOMPARE(writes.size(), 1);
        // Compares the start only, since the CRC follows in the log.
        QVERIFY2(writes.first().startsWith(QStringLiteral("02 06 03 AC 01 A9")),
                 qPrintable(writes.first()));
        // The module keeps it: the next read of its limits shows it.
        const auto relay1Upper = [&] {
            return ObjectOf(sub.payloadsOf(state).constLast())
                .value(QStringLiteral("relays"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("upper"))
                .toDouble();
        };
        // The limits belong to the values read every slow_interval, 2 s here, so the next state
        // document may still show the old one.
        QTRY_COMPARE_WITH_TIMEOUT(relay1Upper(), 42.5, 10000);

        // Off the list, and a serial setting: refused with a result and a
        // log line, and nothing reaches the line.
        Publish(plant.broker.port(), ModuleTopic(2, QStringLiteral("set/relay1.lower")),
                QStringLiteral("10.0"), {QStringLiteral("-q"), QStringLiteral("1")});
        Publish(plant.broker.port(), ModuleTopic(2, QStringLiteral("set/station")),
                QStringLiteral("9"), {QStringLiteral("-q"), QStringLiteral("1")});
        // One result for the accepted command and one for each of the two refused.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloadsOf(result).size(), 3, 10000);
        // Skips the accepted one. The log is searched for the parameter each result names, so the
        // order of the two refusals doesn't matter.
        for (const QByteArray& payload : sub.payloadsOf(result).mid(1)) {
            const QJsonObject refused = ObjectOf(payload);
            QVERIFY2(refused.value(QStringLiteral("result")).toString() != QStringLiteral("ok"),
                     payload.constData());
            QVERIFY2(plant.gateway.log().contains(
                         QStringLiteral("set/%1 is refused")
                             .arg(refused.value(QStringLiteral("parameter")).toString())),
                     qPrintable(plant.gateway.log()));
        }
        // A write that slipped through might reach the bus late. More than three further requests
        // must be heard before the list of writes is compared again, which gives it time to show.
        const int heard = plant.bus.requestsHeard();
        QTRY_VERIFY_WITH_TIMEOUT(plant.bus.requestsHeard() > heard + kStations, 5000);
        QCOMPARE(WritesHeard(plant.bus), writes);

        // SIGTERM ends it at a clean point, its MQTT output stopped too.
        plant.gateway.stop();
        QVERIFY2(plant.gateway.endedCleanly(), qPrintable(plant.logs()));
        // "Sanitizer" appears in the reports of the address, leak and thread sanitizers, "runtime
        // error" in those of the undefined-behaviour one. Looked for after the stop, as leaks are
        // reported when the process ends.
        QVERIFY2(!plant.gateway.log().contains(QStringLiteral("Sanitizer")) &&
                     !plant.gateway.log().contains(QStringLiteral("runtime error")),
                 qPrintable(plant.gateway.log()));
    }

    void every_reading_of_a_twenty_second_broker_outage_is_replayed_in_order_with_its_time() {
        Plant plant;
        START_PLANT(plant);
        const QStringList states{kPrefix + QStringLiteral("/+/+/state")};
        const QStringList replays{kPrefix + QStringLiteral("/+/+/replay")};
        auto before = std::make_unique<Subscriber>();
        QVERIFY(before->start(plant.broker.port(), states));
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        // A reading later than a second after the subscription has gone all the way through the
        // broker, so the plant is known to work before the outage begins.
        QTRY_VERIFY2_WITH_TIMEOUT(EveryModuleReadSince(*before, started + kIntervalMs),
                                  qPrintable(plant.logs()), 15000);

        // Taken before the broker stops, and backAt before it is restarted, so the span covers the
        // whole outage and no live reading of the new broker can be older than backAt.
        const qint64 stoppedAt = QDateTime::currentMSecsSinceEpoch();
        plant.broker.stop();
        QTest::qWait(20000);
        const qint64 backAt = QDateTime::currentMSecsSinceEpoch();
        QString why;
        QVERIFY2(plant.broker.restart(&why), qPrintable(why));
        // Subscribed before the gateway is back: its retry has backed off
        // to several seconds by now.
        Subscriber after;
        // Replayed readings are not retained, so a subscriber that came after the replay would
        // miss them.
        QVERIFY(after.start(plant.broker.port(), states + replays));
        QTRY_VERIFY2_WITH_TIMEOUT(EveryModuleReadSince(after, backAt + kIntervalMs),
                                  qPrintable(plant.logs()), 45000);

        for (int s = 1; s <= kStations; ++s) {
            const QString state = ModuleTopic(s, QStringLiteral("state"));
            // The outage's readings on the replay topic, in order; the live
            // state topic carries only readings taken once the broker is back.
            QTRY_VERIFY_WITH_TIMEOUT(
                !after.payloadsOf(ModuleTopic(s, QStringLiteral("replay"))).isEmpty(), 10000);
            // TimesOf keeps the order of arrival, so checking that the list is sorted checks the
            // order in which the readings were sent.
            const QList<qint64> replayed =
                TimesOf(after.payloadsOf(ModuleTopic(s, QStringLiteral("replay"))));
            QVERIFY2(std::is_sorted(replayed.begin(), replayed.end()),
                     qPrintable(QStringLiteral("station %1 out of order").arg(s)));
            for (qint64 live : TimesOf(after.payloadsOf(state)))
                QVERIFY2(live >= backAt, qPrintable(QStringLiteral("station %1: a reading of the "
                                                                   "outage on the live topic")
                                                        .arg(s)));
            // The first replayed reading must lie close to the stop; a queue that had dropped its
            // oldest readings would begin later.
            QVERIFY(!replayed.isEmpty() && replayed.first() <= stoppedAt + kLongestGapMs);
            // A reading taken just after stoppedAt may still have gone out live before the broker
            // ended, so the first subscriber's times are added to the replayed ones.
            const Coverage outage =
                CoverageOf(TimesOf(before->payloadsOf(state)) + replayed, stoppedAt, backAt);
            QVERIFY2(
                outage.widestGapMs <= kLongestGapMs,
                qPrintable(
                    QStringLiteral("station %1: a gap of %2 ms").arg(s).arg(outage.widestGapMs)));
            QVERIFY2(
                outage.readings >= (backAt - stoppedAt) / kIntervalMs - 2,
                qPrintable(QStringLiteral("station %1: %2 readings").arg(s).arg(outage.readings)));
        }
        // Live again after the replay: the retained state is a reading of
        // after the outage (the replayed ones are not retained).
        QTRY_VERIFY_WITH_TIMEOUT(RetainedStatesSince(plant.broker.port(), backAt), 15000);
        // The broker came back without its retained messages: the gateway
        // gives its status and discovery again.
        const QMap<QString, QByteArray> retained =
            Retained(plant.broker.port(), {kStatus, QStringLiteral("homeassistant/#")});
        QCOMPARE(retained.value(kStatus), QByteArray("online"));
        // 1 + 1 + 3 * 26 = 80, an exact count: the states are outside these filters.
        QCOMPARE(retained.size(), 1 + kGatewayConfigs + kStations * kDiscoverySensors);
    }

    void readings_queued_when_the_gateway_is_killed_arrive_after_it_starts_again() {
        Plant plant;
        START_PLANT(plant);
        const QStringList states{kPrefix + QStringLiteral("/+/+/state"),
                                 kPrefix + QStringLiteral("/+/+/replay")};
        Subscriber before;
        QVERIFY(before.start(plant.broker.port(), states));
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY2_WITH_TIMEOUT(EveryModuleReadSince(before, started + kIntervalMs),
                                  qPrintable(plant.logs()), 15000);

        const qint64 stoppedAt = QDateTime::currentMSecsSinceEpoch();
        plant.broker.stop();
        // Six rounds or so go into the queue with no broker to take them.
        QTest::qWait(6000);
        // Killed, so it has no chance to save anything on the way out: what arrives later was
        // already stored.
        plant.gateway.kill();
        const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();

        QString why;
        QVERIFY2(plant.broker.restart(&why), qPrintable(why));
        Subscriber after;
        // The subscriber must be there before the gateway starts again, or the replay could pass
        // unseen.
        QVERIFY(after.start(plant.broker.port(), states));
        QVERIFY2(plant.gateway.startAgain(&why), qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(EveryModuleReadSince(after, killedAt), qPrintable(plant.logs()),
                                  20000);
        // The new process found the queue its predecessor left, so the readings below come from
        // there and not from the broker.
        QVERIFY2(plant.gateway.log().contains(QStringLiteral("readings wait in the queue")),
                 qPrintable(plant.logs()));
        QTRY_COMPARE_WITH_TIMEOUT(Retained(plant.broker.port(), {kStatus}).value(kStatus),
                                  QByteArray("online"), 5000);

        // The last reading before the kill may not have reached the disk.
        for (int s = 1; s <= kStations; ++s) {
            const QString state = ModuleTopic(s, QStringLiteral("state"));
            const QString replay = ModuleTopic(s, QStringLiteral("replay"));
            // The span ends an interval before the kill, which leaves the last reading out of the
            // account.
            const Coverage queued =
                CoverageOf(TimesOf(before.payloadsOf(state)) + TimesOf(after.payloadsOf(replay)),
                           stoppedAt, killedAt - kIntervalMs);
            QVERIFY2(
                queued.widestGapMs <= kLongestGapMs,
                qPrintable(
                    QStringLiteral("station %1: a gap of %2 ms").arg(s).arg(queued.widestGapMs)));
            QVERIFY2(
                queued.readings >= 3,
                qPrintable(QStringLiteral("station %1: %2 readings").arg(s).arg(queued.readings)));
        }
    }
};

// Runs without a display: QCoreApplication gives the event loop that the waits and the child
// processes need.
QTEST_GUILESS_MAIN(GatewayMqttEndToEnd)
#include "tst_gateway_mqtt_e2e.moc"
