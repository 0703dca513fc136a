// The metrics page and the health answer, from a gateway's state.
#include <QFileInfo>
#include <QtTest>

#include "gateway/metricspage.h"
#include "protocol/inputtypes.h"
#include "support/programrun.h"

using namespace tq;
using namespace tq::gateway;

// For the `enabled` column further down, whose third value, unset, a plain bool couldn't carry.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The page is given its tick as an argument, so a reading's age is exact here and doesn't depend
// on a clock: Now - 400 is 400 ms old in every run.
constexpr quint32 Now = 100000;  // the tick of the page in every test

// A module as configured but never read. The interval of 1000 ms puts the limit of a fresh reading
// at 3000 ms.
ModuleState Module(const QString& line, int station, const QString& name) {
    ModuleState module;
    module.line = line;
    module.station = station;
    module.name = name;
    module.intervalMs = 1000;
    return module;
}

// A module answering this round: eight channels, its device temperature
// and one relay's limits.
ModuleState Answering(const QString& line, int station, const QString& name) {
    ModuleState module = Module(line, station, name);
    module.up = true;
    // CH1 reads 20.5, CH2 21.5 and so on to 27.5 for CH8, so a value under the wrong channel
    // shows.
    for (int c = 0; c < 8; ++c) module.temperature[size_t(c)] = 20.5 + c;
    module.deviceTemperature = 31.25;
    // Relay 1 alone gets limits; the other relays stay unread, which the rows for absent limits
    // rely on.
    module.relayUpper[0] = 80;
    module.relayLower[0] = -5.5;
    module.readAtMs = 1767160987123;  // 2025-12-31T06:03:07.123Z
    // 400 ms is well within three intervals, so the temperatures count as fresh. The page judges
    // age by this tick and shows the wall time above as the last reading's timestamp.
    module.readAtTick = Now - 400;
    // The place in the list is the outcome: the first is "ok", the sixth "port_error", as the
    // expected rows show. A change in the enum's order changes what these numbers mean.
    module.transactions = {120, 3, 1, 0, 0, 0};
    return module;
}

// bus1 is up: boiler-1 answers, with a sensor error on CH3 and its identity
// read; boiler-2 answered long ago (stale, no model configured). bus2 is
// down and its module was never read.
GatewayState Fixture() {
    GatewayState state;
    state.id = QStringLiteral("cabinet-1");

    LineState bus1;
    bus1.name = QStringLiteral("bus1");
    bus1.port = QStringLiteral("/dev/ttyUSB0");
    bus1.up = true;
    // 0.2 and 0.3 fall within the bound 0.5 and 1.5 within 2, so the cumulative buckets give 2 and
    // 3, and the sum is 2.
    bus1.rounds.observe(0.2);
    bus1.rounds.observe(0.3);
    bus1.rounds.observe(1.5);
    bus1.lateReplies = 2;
    ModuleState boiler1 = Answering(bus1.name, 1, QStringLiteral("boiler-1"));
    // Index 2 is CH3. Its temperature stays set at 22.5, so the page has to hide it because of the
    // error, not for want of a value.
    boiler1.sensorError[2] = true;
    boiler1.transactions[static_cast<int>(TransactionOutcome::LineBusy)] = 4;
    // Written as a decimal label: 0x12AB is 4779, and boiler-2's 0x0042 is 66.
    boiler1.hardwareId = 0x12AB;
    boiler1.model = ModelTQ7420P;
    boiler1.channelNames[0] = QStringLiteral("supply");
    boiler1.relayMode[0] = 1;
    // The source 3 comes out as "ch3" and the mode 1 above as "temperature".
    boiler1.relaySource[0] = 3;
    // Stores a copy, so a field set on `boiler1` after this line wouldn't reach the state.
    bus1.modules.push_back(boiler1);
    ModuleState boiler2 = Answering(bus1.name, 2, QStringLiteral("boiler-2"));
    boiler2.up = false;
    // One millisecond past the three intervals of 1000 ms. The readings themselves stay in the
    // state; the page leaves them out by age.
    boiler2.readAtTick = Now - 3001;
    boiler2.hardwareId = 0x0042;
    bus1.modules.push_back(boiler2);
    state.lines.push_back(bus1);

    // `up` isn't set here, and the tests take the line as down by default.
    LineState bus2;
    bus2.name = QStringLiteral("bus2");
    bus2.port = QStringLiteral("tcp://10.0.0.7:4001");
    bus2.reason = QStringLiteral("Connection refused");
    ModuleState never = Module(bus2.name, 7, QStringLiteral("tank"));
    // Nine port errors and nothing else: a line that can't be opened still counts its attempts
    // under the module.
    never.transactions = {0, 0, 0, 0, 0, 9};
    bus2.modules.push_back(never);
    state.lines.push_back(bus2);
    return state;
}

// MQTT and Modbus TCP stay unset, which means these parts aren't in use; their families must then
// be missing from the page. Tests that want them set them on the result.
ServiceFacts Facts() {
    ServiceFacts facts;
    facts.version = QStringLiteral("1.0");
    facts.lastReloadOk = false;
    // Ends in 005 so that the seconds on the page must keep their zeros: 1767160900.005.
    facts.lastReloadAtMs = 1767160900005;
    FaceFacts http;
    http.name = QStringLiteral("http");
    // The counters all differ, so two of them swapped on the page would fail a row.
    http.limit = 32;
    http.connections = 3;
    http.accepted = 1200;
    http.refused = 17;
    http.closedIdle = 900;
    http.closedTimeout = 4;
    http.closedEvicted = 11;
    facts.faces.push_back(http);
    return facts;
}

// The page's samples: "name{labels}" to its value.
QMap<QString, QString> Samples(const QByteArray& page) {
    QMap<QString, QString> samples;
    for (const QByteArray& line : page.split('\n')) {
        // Skips the HELP and TYPE lines and the empty piece after the last line feed.
        if (line.isEmpty() || line.startsWith('#')) continue;
        // The value follows the last space; an earlier one may belong to a label value, as in a
        // module named "the big one".
        const int space = line.lastIndexOf(' ');
        samples.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    return samples;
}

// `more` brings its own leading comma. Series are compared as text, so the labels must stand in
// the order the page writes them: gateway, line, station, module, then the rest.
QString Boiler1(const QString& more = QString()) {
    return QStringLiteral("gateway=\"cabinet-1\",line=\"bus1\",station=\"1\",module=\"boiler-1\"") +
           more;
}
QString Boiler2(const QString& more = QString()) {
    return QStringLiteral("gateway=\"cabinet-1\",line=\"bus1\",station=\"2\",module=\"boiler-2\"") +
           more;
}
QString Tank(const QString& more = QString()) {
    return QStringLiteral("gateway=\"cabinet-1\",line=\"bus2\",station=\"7\",module=\"tank\"") +
           more;
}

}  // namespace

// Each test starts from a new Fixture() and changes only what it is about, so the tests can run in
// any order.
class MetricsPageTest : public QObject {
    Q_OBJECT

private slots:
    void each_series_is_present_with_its_value_or_absent_data() {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("value");  // empty: absent
        // An empty expected value means that the series must not be there; a series that reads
        // zero is written as "0".
        const QString absent;
        auto row = [](const char* name, const QString& series, const QString& value) {
            QTest::newRow(name) << series << value;
        };
        // The two-argument arg() fills both places in one pass, so a percent sign in the labels
        // wouldn't be taken for a place to fill.
        auto in = [](const char* family, const QString& labels) {
            return QStringLiteral("%1{%2}").arg(QLatin1String(family), labels);
        };
        const QString ch1 = QStringLiteral(",channel=\"1\"");
        const QString ch3 = QStringLiteral(",channel=\"3\"");

        row("a fresh channel's temperature", in("tq7420_temperature_celsius", Boiler1(ch1)),
            "20.5");
        row("no temperature for a channel in sensor error",
            in("tq7420_temperature_celsius", Boiler1(ch3)), absent);
        row("the sensor error of that channel", in("tq7420_sensor_error", Boiler1(ch3)), "1");
        row("no sensor error on a good channel", in("tq7420_sensor_error", Boiler1(ch1)), "0");
        // A stale module loses its temperatures, because an old value would pass for a current
        // one, but keeps its last sensor state in the next row.
        row("no temperature once stale", in("tq7420_temperature_celsius", Boiler2(ch1)), absent);
        row("a stale module's last sensor state", in("tq7420_sensor_error", Boiler2(ch1)), "0");
        row("no temperature never read", in("tq7420_temperature_celsius", Tank(ch1)), absent);
        row("no sensor state never read", in("tq7420_sensor_error", Tank(ch1)), absent);

        row("the device temperature", in("tq7420_device_temperature_celsius", Boiler1()), "31.25");
        row("no device temperature once stale", in("tq7420_device_temperature_celsius", Boiler2()),
            absent);
        row("an upper relay limit",
            in("tq7420_relay_limit_celsius", Boiler1(",relay=\"1\",bound=\"upper\"")), "80");
        row("a lower relay limit",
            in("tq7420_relay_limit_celsius", Boiler1(",relay=\"1\",bound=\"lower\"")), "-5.5");
        row("no limit of a relay not read",
            in("tq7420_relay_limit_celsius", Boiler1(",relay=\"2\",bound=\"upper\"")), absent);

        row("a channel's info with its name",
            in("tq7420_channel_info", Boiler1(ch1 + ",channel_name=\"supply\"")), "1");
        // A channel with no configured name is called by its number, so the label is never empty:
        // CH2 here.
        row("a channel's info without a name",
            in("tq7420_channel_info", Boiler1(",channel=\"2\",channel_name=\"CH2\"")), "1");
        row("no channel info before the module's identity",
            in("tq7420_channel_info", Tank(",channel=\"1\",channel_name=\"CH1\"")), absent);
        row("a relay's mode and source",
            in("tq7420_relay_info", Boiler1(",relay=\"1\",mode=\"temperature\",source=\"ch3\"")),
            "1");
        row("no relay info before it is read",
            in("tq7420_relay_info", Boiler1(",relay=\"2\",mode=\"alarm\",source=\"remote\"")),
            absent);

        row("up while answering", in("tq7420_up", Boiler1()), "1");
        // `up` is a state of its own and is written as 0 for a silent or never read module, where
        // the readings are simply missing.
        row("down once silent", in("tq7420_up", Boiler2()), "0");
        row("down never read", in("tq7420_up", Tank()), "0");
        row("a line up", in("tq7420_line_up", "gateway=\"cabinet-1\",line=\"bus1\""), "1");
        row("a line down", in("tq7420_line_up", "gateway=\"cabinet-1\",line=\"bus2\""), "0");

        row("answered transactions", in("tq7420_transactions_total", Boiler1(",result=\"ok\"")),
            "120");
        // Counters are written from 0 on, so their first increase can be seen.
        row("a result that never happened counts from 0",
            in("tq7420_transactions_total", Boiler1(",result=\"mismatch\"")), "0");
        row("port errors of a line down",
            in("tq7420_transactions_total", Tank(",result=\"port_error\"")), "9");

        row("a module's identity with its configured model",
            in("tq7420_module_info", Boiler1(",hardware_id=\"4779\",model=\"TQ7420P\"")), "1");
        // No model is configured for boiler-2, and the label falls back to "TQ7420".
        row("a module's identity without a model",
            in("tq7420_module_info", Boiler2(",hardware_id=\"66\",model=\"TQ7420\"")), "1");
        row("no identity before it is read",
            in("tq7420_module_info", Tank(",hardware_id=\"0\",model=\"TQ7420\"")), absent);

        row("the last reading's wall time", in("tq7420_last_reading_timestamp_seconds", Boiler1()),
            "1767160987.123");
        // Staleness doesn't remove this series: the time of the last reading is what tells how old
        // it is.
        row("a stale module's last reading", in("tq7420_last_reading_timestamp_seconds", Boiler2()),
            "1767160987.123");
        row("no reading time never read", in("tq7420_last_reading_timestamp_seconds", Tank()),
            absent);

        const QString bus1 = QStringLiteral("gateway=\"cabinet-1\",line=\"bus1\"");
        // Buckets are cumulative: each counts the rounds up to its bound, so le="+Inf" must equal
        // the count.
        row("rounds within a bound", in("tq7420_poll_round_seconds_bucket", bus1 + ",le=\"0.5\""),
            "2");
        row("rounds within the bound of the slowest",
            in("tq7420_poll_round_seconds_bucket", bus1 + ",le=\"2\""), "3");
        row("every round", in("tq7420_poll_round_seconds_bucket", bus1 + ",le=\"+Inf\""), "3");
        row("the rounds' sum", in("tq7420_poll_round_seconds_sum", bus1), "2");
        row("the rounds' count", in("tq7420_poll_round_seconds_count", bus1), "3");
        row("a line's late replies", in("tq7420_late_replies_total", bus1), "2");
        row("no late reply counts from 0",
            in("tq7420_late_replies_total", "gateway=\"cabinet-1\",line=\"bus2\""), "0");
        row("transactions on a line never quiet",
            in("tq7420_transactions_total", Boiler1(",result=\"line_busy\"")), "4");

        const QString gateway = QStringLiteral("gateway=\"cabinet-1\"");
        row("the build", in("tq7420_gateway_build_info", gateway + ",version=\"1.0\""), "1");
        row("a refused reload", in("tq7420_config_last_reload_successful", gateway), "0");
        row("the reload's time", in("tq7420_config_last_reload_timestamp_seconds", gateway),
            "1767160900.005");
        const QString http = gateway + QStringLiteral(",listener=\"http\"");
        row("a listener's open connections", in("tq7420_listener_connections", http), "3");
        row("a listener's limit", in("tq7420_listener_connections_limit", http), "32");
        row("connections taken", in("tq7420_listener_accepted_total", http), "1200");
        row("connections refused", in("tq7420_listener_refused_total", http), "17");
        row("connections closed idle",
            in("tq7420_listener_closed_total", http + ",reason=\"idle\""), "900");
        row("requests not complete in time",
            in("tq7420_listener_closed_total", http + ",reason=\"timeout\""), "4");
        row("connections that made room",
            in("tq7420_listener_closed_total", http + ",reason=\"evicted\""), "11");
        // Facts() sets no MQTT, so the families are missing altogether and don't read as a broker
        // that is down.
        row("no broker without MQTT", in("tq7420_mqtt_connected", gateway), absent);
        row("no queue without MQTT", in("tq7420_mqtt_queue_rows", gateway), absent);
    }
    void each_series_is_present_with_its_value_or_absent() {
        QFETCH(QString, series);
        QFETCH(QString, value);
        const auto samples = Samples(MetricsPage(Fixture(), Now, Facts()));
        // A missing series is reported as "(absent)" in the failure, not as an empty value.
        if (value.isEmpty())
            QVERIFY2(!samples.contains(series), qPrintable(series));
        else
            QCOMPARE(samples.value(series, QStringLiteral("(absent)")), value);
    }

    // A writer keeps its series' texts from one scrape to the next: after any
    // change of the state its page is the page a fresh writer makes.
    void a_writer_kept_across_scrapes_writes_what_a_fresh_one_writes_data() {
        // The number picks a case of the switch in the test; 0 has no case and leaves the state as
        // it was.
        QTest::addColumn<int>("change");
        QTest::newRow("nothing changed") << 0;
        QTest::newRow("a module renamed") << 1;
        QTest::newRow("a module removed") << 2;
        QTest::newRow("another hardware ID read") << 3;
        QTest::newRow("another model configured") << 4;
        QTest::newRow("another gateway id") << 5;
        QTest::newRow("a line renamed") << 6;
        QTest::newRow("a line added before the others") << 7;
    }
    void a_writer_kept_across_scrapes_writes_what_a_fresh_one_writes() {
        QFETCH(int, change);
        MetricsPageWriter writer;
        // This first page fills the writer with the texts of the unchanged fixture, so that the
        // change below meets something kept.
        QCOMPARE(writer.page(Fixture(), Now, Facts()), MetricsPage(Fixture(), Now, Facts()));
        GatewayState state = Fixture();
        // Valid only until the lines or modules move: cases 2 and 7 erase or insert, so nothing
        // after the switch may use it.
        ModuleState& boiler1 = state.lines[0].modules[0];
        switch (change) {
            case 1:
                boiler1.name = QStringLiteral("boiler-one");
                break;
            case 2:
                // boiler-2 moves up to the first place. Texts kept by position alone would give it
                // boiler-1's labels.
                state.lines[0].modules.erase(state.lines[0].modules.begin());
                break;
            case 3:
                boiler1.hardwareId = 0x3344;
                break;
            case 4:
                boiler1.model = ModelTQ7420K;
                break;
            case 5:
                state.id = QStringLiteral("cabinet-2");
                break;
            case 6:
                state.lines[1].name = QStringLiteral("bus3");
                // Every module holds its own copy of its line's name, so a rename has to reach
                // both.
                for (ModuleState& m : state.lines[1].modules) m.line = state.lines[1].name;
                break;
            case 7: {
                LineState bus0;
                bus0.name = QStringLiteral("bus0");
                bus0.modules.push_back(Answering(bus0.name, 1, QStringLiteral("boiler-0")));
                // Going in at the front shifts bus1 and bus2 by one place, so each kept text meets
                // another line than before.
                state.lines.insert(state.lines.begin(), bus0);
                break;
            }
        }
        const QByteArray fresh = MetricsPage(state, Now, Facts());
        // Written twice: the first page after the change has to renew the kept texts, and the
        // second shows that the renewed ones are right as well.
        QCOMPARE(writer.page(state, Now, Facts()), fresh);
        QCOMPARE(writer.page(state, Now, Facts()), fresh);
    }

    void a_module_series_comes_only_from_the_modules_configured() {
        // Eight channels of boiler-1 but its CH3; none of the others.
        const auto samples = Samples(MetricsPage(Fixture(), Now, Facts()));
        QStringList temperatures;
        for (auto it = samples.cbegin(); it != samples.cend(); ++it)
            if (it.key().startsWith(QLatin1String("tq7420_temperature_celsius{")))
                temperatures << it.key().section(QLatin1Char('"'), -2, -2);
        QCOMPARE(temperatures, QStringList({"1", "2", "4", "5", "6", "7", "8"}));
        int transactions = 0;
        for (const QString& key : samples.keys())
            if (key.startsWith(QLatin1String("tq7420_transactions_total{"))) ++transactions;
        // Three modules, each with a series for every outcome; the module never read is among
        // them.
        QCOMPARE(transactions, 3 * TransactionOutcomeCount);
    }

    void a_channel_that_does_not_exist_has_no_series_at_all_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<std::optional<bool>>("enabled");
        QTest::addColumn<bool>("exists");
        QTest::newRow("listed and enabled") << true << std::optional<bool>(true) << true;
        // An enable that isn't known yet counts as enabled. Either a known "disabled" or a channel
        // left out of the configuration is enough to remove it.
        QTest::newRow("listed, its enable not read yet") << true << std::optional<bool>() << true;
        QTest::newRow("disabled in the module") << true << std::optional<bool>(false) << false;
        QTest::newRow("left out by the configuration")
            << false << std::optional<bool>(true) << false;
    }
    void a_channel_that_does_not_exist_has_no_series_at_all() {
        QFETCH(bool, listed);
        QFETCH(std::optional<bool>, enabled);
        QFETCH(bool, exists);
        GatewayState state = Fixture();
        ModuleState& boiler1 = state.lines[0].modules[0];
        // Index 5 is CH6, which has no error and no name in the fixture, so nothing else can hide
        // its series.
        boiler1.channelListed[5] = listed;
        boiler1.channelEnabled[5] = enabled;
        boiler1.temperature[5] = 0.0;  // what a disabled channel reads
        const auto samples = Samples(MetricsPage(state, Now, Facts()));
        const QString ch6 = QStringLiteral(",channel=\"6\"");
        // The three series must come and go together, or a channel that doesn't exist would still
        // show up in one of them.
        QCOMPARE(
            samples.contains(QStringLiteral("tq7420_temperature_celsius{%1}").arg(Boiler1(ch6))),
            exists);
        QCOMPARE(samples.contains(QStringLiteral("tq7420_sensor_error{%1}").arg(Boiler1(ch6))),
                 exists);
        QCOMPARE(samples.contains(QStringLiteral("tq7420_channel_info{%1}")
                                      .arg(Boiler1(ch6 + ",channel_name=\"CH6\""))),
                 exists);
        // The name goes on the info series only, not on every sample.
        for (auto it = samples.cbegin(); it != samples.cend(); ++it)
            if (it.key().contains(QLatin1String("channel_name=")))
                QVERIFY2(it.key().startsWith(QLatin1String("tq7420_channel_info{")),
                         qPrintable(it.key()));
    }

    void a_temperature_is_shown_until_three_intervals_have_passed_data() {
        QTest::addColumn<quint32>("age");
        QTest::addColumn<bool>("shown");
        QTest::newRow("just read") << 0u << true;
        // The bound itself still counts as fresh: 3 × 1000 ms is shown, 3001 ms isn't.
        QTest::newRow("three intervals old") << 3000u << true;
        QTest::newRow("a millisecond more") << 3001u << false;
    }
    void a_temperature_is_shown_until_three_intervals_have_passed() {
        QFETCH(quint32, age);
        QFETCH(bool, shown);
        GatewayState state = Fixture();
        // Only the tick moves. The module stays up, so the age alone decides.
        state.lines[0].modules[0].readAtTick = Now - age;
        const auto samples = Samples(MetricsPage(state, Now, Facts()));
        QCOMPARE(
            samples.contains(
                QStringLiteral("tq7420_temperature_celsius{%1}").arg(Boiler1(",channel=\"1\""))),
            shown);
    }

    void the_broker_families_appear_with_mqtt() {
        ServiceFacts facts = Facts();
        // Filled by position: connected, 42 rows in the queue, 7 dropped, queue not ok, 2 damaged.
        // The comparisons below follow the same order.
        facts.mqtt = ServiceFacts::Mqtt{true, 42, 7, false, 2, {}};
        const auto samples = Samples(MetricsPage(Fixture(), Now, facts));
        QCOMPARE(samples.value(QStringLiteral("tq7420_mqtt_connected{gateway=\"cabinet-1\"}")),
                 QStringLiteral("1"));
        QCOMPARE(samples.value(QStringLiteral("tq7420_mqtt_queue_rows{gateway=\"cabinet-1\"}")),
                 QStringLiteral("42"));
        QCOMPARE(samples.value(QStringLiteral("tq7420_mqtt_dropped_total{gateway=\"cabinet-1\"}")),
                 QStringLiteral("7"));
        QCOMPARE(samples.value(QStringLiteral("tq7420_mqtt_queue_ok{gateway=\"cabinet-1\"}")),
                 QStringLiteral("0"));
        QCOMPARE(
            samples.value(QStringLiteral("tq7420_mqtt_queue_damaged_total{gateway=\"cabinet-1\"}")),
            QStringLiteral("2"));
    }

    void the_modbus_tcp_families_appear_with_its_face() {
        ServiceFacts facts = Facts();
        ServiceFacts::ModbusTcp modbus;
        // A request count is keyed by function and outcome, and each pair becomes a series with
        // these two labels.
        modbus.counts.requests[{QStringLiteral("03"), QStringLiteral("cached")}] = 812;
        modbus.counts.requests[{QStringLiteral("06"), QStringLiteral("exception_01")}] = 2;
        modbus.counts.cacheHits = 812;
        // 0.04 lies within the bound 0.05 and 0.3 doesn't, so that bucket reads 1 while the count
        // reads 2.
        modbus.counts.lineSeconds.observe(0.04);
        modbus.counts.lineSeconds.observe(0.3);
        facts.modbusTcp = modbus;
        const auto samples = Samples(MetricsPage(Fixture(), Now, facts));
        const QString gateway = QStringLiteral("gateway=\"cabinet-1\"");
        QCOMPARE(samples.value(QStringLiteral("tq7420_modbus_tcp_requests_total{%1,function=\"03\","
                                              "outcome=\"cached\"}")
                                   .arg(gateway)),
                 QStringLiteral("812"));
        QCOMPARE(samples.value(QStringLiteral("tq7420_modbus_tcp_requests_total{%1,function=\"06\","
                                              "outcome=\"exception_01\"}")
                                   .arg(gateway)),
                 QStringLiteral("2"));
        QCOMPARE(
            samples.value(QStringLiteral("tq7420_modbus_tcp_cache_hits_total{%1}").arg(gateway)),
            QStringLiteral("812"));
        QCOMPARE(
            samples.value(QStringLiteral("tq7420_modbus_tcp_line_seconds_bucket{%1,le=\"0.05\"}")
                              .arg(gateway)),
            QStringLiteral("1"));
        QCOMPARE(
            samples.value(QStringLiteral("tq7420_modbus_tcp_line_seconds_count{%1}").arg(gateway)),
            QStringLiteral("2"));
        // The counterpart: without the face its families are gone, not written as zeros.
        QVERIFY(
            !Samples(MetricsPage(Fixture(), Now, Facts()))
                 .contains(QStringLiteral("tq7420_modbus_tcp_cache_hits_total{%1}").arg(gateway)));
    }

    void a_label_value_escapes_backslash_quote_and_line_feed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        // C++ doubles each backslash once more: the name is c:\boiler and the page must hold
        // c:\\boiler.
        QTest::newRow("backslash")
            << QStringLiteral("c:\\boiler") << QStringLiteral("c:\\\\boiler");
        QTest::newRow("quote") << QStringLiteral("the \"big\" one")
                               << QStringLiteral("the \\\"big\\\" one");
        QTest::newRow("line feed") << QStringLiteral("two\nlines") << QStringLiteral("two\\nlines");
        // Braces, commas, = and # need no escape within quotes, and letters beyond ASCII go out as
        // UTF-8.
        QTest::newRow("other text as it is")
            << QStringLiteral("Kessel Süd #1, {a=b}") << QStringLiteral("Kessel Süd #1, {a=b}");
    }
    void a_label_value_escapes_backslash_quote_and_line_feed() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        GatewayState state = Fixture();
        state.lines[0].modules[0].name = name;
        const QByteArray page = MetricsPage(state, Now, Facts());
        // Looks in the page's bytes, not in Samples(), which splits at line feeds: an unescaped
        // one would break the line apart. The ending "} 1" and line feed pin the whole sample.
        QVERIFY(page.contains(
            QStringLiteral("tq7420_up{gateway=\"cabinet-1\",line=\"bus1\",station=\"1\",module="
                           "\"%1\"} 1\n")
                .arg(written)
                .toUtf8()));
    }

    void every_family_has_its_help_and_type_before_its_samples() {
        ServiceFacts facts = Facts();
        // Default values are enough here; they bring the broker families onto the page so that
        // these are checked as well.
        facts.mqtt = ServiceFacts::Mqtt{};
        QSet<QByteArray> typed;
        QSet<QByteArray> helped;
        for (const QByteArray& line : MetricsPage(Fixture(), Now, facts).split('\n')) {
            // "# HELP name text" splits at its spaces into "#", "HELP" and the name, so the name
            // is piece 2. The sets grow line by line, so a sample is held only against headers
            // that stood before it.
            if (line.startsWith("# HELP ")) helped << line.split(' ').at(2);
            if (line.startsWith("# TYPE ")) typed << line.split(' ').at(2);
            if (line.isEmpty() || line.startsWith('#')) continue;
            QByteArray family = line.left(line.indexOf('{'));
            // A histogram's HELP and TYPE carry the bare family name while its samples end in one
            // of these, so the ending is cut before the lookup. Other families keep their full
            // name.
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (family.startsWith("tq7420_poll_round_seconds") && family.endsWith(suffix))
                    family.chop(qstrlen(suffix));
            QVERIFY2(typed.contains(family) && helped.contains(family), line.constData());
        }
    }

    void promtool_finds_nothing_to_say_of_the_page() {
        const QString promtool = QStringLiteral("/usr/bin/promtool");
        // A missing tool skips the test and doesn't fail it, so the suite still runs on a machine
        // without promtool.
        if (!QFileInfo(promtool).isExecutable())
            QSKIP("promtool is not installed (scripts/setup.sh installs prometheus)");
        ServiceFacts facts = Facts();
        facts.mqtt = ServiceFacts::Mqtt{false, 3, 0, true, 0, {}};
        // Both optional parts are filled here, with one request count, so promtool sees the broker
        // and Modbus TCP families too.
        facts.modbusTcp = ServiceFacts::ModbusTcp{};
        facts.modbusTcp->counts.requests[{QStringLiteral("03"), QStringLiteral("line")}] = 5;
        QTemporaryDir dir;
        QFile page(dir.filePath(QStringLiteral("metrics")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(MetricsPage(Fixture(), Now, facts));
        // Closing writes out what is still buffered; without it promtool could read a page cut
        // short.
        page.close();
        // "promtool check metrics" reads the page from its standard input, so the file's name is
        // handed over beside the arguments, not among them.
        const tq::test::ProgramRun check = tq::test::RunProgram(
            promtool, {QStringLiteral("check"), QStringLiteral("metrics")}, 30000, page.fileName());
        const QString said = check.out + check.err;
        // promtool's advice counts as a failure too, not just its errors. The text is checked
        // before the exit code so that a failure shows what it said.
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
        QCOMPARE(check.exitCode, 0);
    }

    void health_is_ok_while_every_line_is_up() {
        GatewayState state = Fixture();
        // bus2 is open now but has finished no round, so its module's silence doesn't count
        // against it yet.
        state.lines[1].up = true;
        const Health health = HealthOf(state);
        QVERIFY(health.healthy);
        QCOMPARE(health.body(), QByteArray("ok\n"));
    }

    void health_names_every_line_that_is_down() {
        GatewayState state = Fixture();
        LineState bus3;
        bus3.name = QStringLiteral("bus3");
        // bus3 has no modules and is down by default. The names come in the order of the lines,
        // joined by a comma and a space.
        state.lines.push_back(bus3);
        const Health health = HealthOf(state);
        QVERIFY(!health.healthy);
        QCOMPARE(health.downLines, QStringList({"bus2", "bus3"}));
        QCOMPARE(health.body(), QByteArray("lines down: bus2, bus3\n"));
    }

    void health_names_an_open_line_where_nothing_answers_after_a_round_data() {
        QTest::addColumn<bool>("bus1Up");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("alone") << true << QByteArray("lines not answering: bus2\n");
        // Two kinds of trouble give two lines, with the lines down first.
        QTest::newRow("beside a line down")
            << false << QByteArray("lines down: bus1\nlines not answering: bus2\n");
    }
    void health_names_an_open_line_where_nothing_answers_after_a_round() {
        QFETCH(bool, bus1Up);
        QFETCH(QByteArray, body);
        GatewayState state = Fixture();
        state.lines[0].up = bus1Up;
        state.lines[1].up = true;
        // An open line can't be called silent before it has asked its modules once; bus2 has no
        // round in the fixture.
        QVERIFY(HealthOf(state).silentLines.isEmpty());  // no round yet
        // One finished round with its only module still not up turns bus2 silent.
        state.lines[1].rounds.observe(1.2);
        const Health health = HealthOf(state);
        QVERIFY(!health.healthy);
        // bus1 is never in this list: while it is up, boiler-1 answers, and one answering module
        // is enough even though boiler-2 is silent. When it is down, it is named among the lines
        // down instead.
        QCOMPARE(health.silentLines, QStringList({"bus2"}));
        QCOMPARE(health.body(), body);
    }
};

QTEST_GUILESS_MAIN(MetricsPageTest)
#include "tst_metricspage.moc"
