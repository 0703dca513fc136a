// The status page and its document from a gateway's state: each fact in the
// document, the same facts in the page's tables, nothing fetched from
// elsewhere, the warning off loopback, and every text escaped.
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include "gateway/statuspage.h"
#include "protocol/inputtypes.h"

using namespace tq;
using namespace tq::gateway;

namespace {

// Builds one fixed gateway state and one set of service facts, and checks what is made of them in
// two steps: StatusDocument turns them into a JSON object, and StatusPage turns that object alone
// into HTML. The document tests look up single values in the object; the page tests search the
// HTML for table cells or exact fragments. Time is passed in twice, as a millisecond tick from
// which reading ages are counted and as wall-clock time for dates, so the expected texts stay the
// same on each run. Many expected values follow from the fixture's numbers, so changing one there
// means changing the tables too.
constexpr quint32 Now = 100000;
constexpr qint64 NowMs = 1767160990000;  // 2025-12-31T06:03:10Z

// bus1 is up with boiler-1 answering (CH3 in sensor error, CH8 disabled,
// relay 1's limits read) and boiler-2 silent; bus2 is down, its tank never read.
GatewayState Fixture() {
    GatewayState state;
    state.id = QStringLiteral("cabinet-1");
    LineState bus1;
    bus1.name = QStringLiteral("bus1");
    bus1.port = QStringLiteral("/dev/ttyUSB0");
    bus1.up = true;
    // Ninety seconds before NowMs, hence 06:01:40 in the document and on the page.
    bus1.sinceMs = 1767160900000;
    // The fourth decimal is there to be rounded: the document must say 0.235.
    bus1.lastRoundS = 0.2345;
    // Three failures five seconds before Now, well inside the hour that errors_last_hour covers.
    bus1.failures.add(Now - 5000, 3);
    ModuleState boiler1;
    boiler1.line = bus1.name;
    boiler1.station = 1;
    boiler1.name = QStringLiteral("boiler-1");
    boiler1.model = ModelTQ7420P;
    boiler1.up = true;
    boiler1.hardwareId = 4779;
    for (int c = 0; c < 8; ++c) {
        // Channels 1 to 8 get 20.5 to 27.5. The disabled eighth keeps its 27.5 here, so the tests
        // can show that a disabled channel hides a value that is present.
        boiler1.temperature[size_t(c)] = 20.5 + c;
        boiler1.channelEnabled[size_t(c)] = c != 7;
    }
    boiler1.temperature[2].reset();
    boiler1.sensorError[2] = true;
    boiler1.deviceTemperature = 31.25;
    // Only the first relay gets limits. The second stays unset, so its upper limit must be null in
    // the document and the page lists R1 alone.
    boiler1.relayUpper[0] = 80;
    boiler1.relayLower[0] = -5.5;
    boiler1.readAtMs = NowMs - 400;
    // The age is counted from the tick: 400 ms gives 0.4 s. The wall-clock time above is set to
    // the same instant to keep the two in step.
    boiler1.readAtTick = Now - 400;
    bus1.modules.push_back(boiler1);
    // Copied after boiler-1 is complete, so the silent module keeps its line, hardware ID,
    // temperatures and limits. The page must go on showing these last values for a module that is
    // down.
    ModuleState boiler2 = boiler1;
    boiler2.station = 2;
    boiler2.name = QStringLiteral("boiler-2");
    // Without a model, the document falls back to the family name TQ7420.
    boiler2.model.reset();
    boiler2.up = false;
    // 12345 ms, shown as 12.3 s.
    boiler2.readAtTick = Now - 12345;
    bus1.modules.push_back(boiler2);
    // push_back stores a copy, so the line has to have its modules before this point; one added to
    // bus1 afterwards would not reach the state.
    state.lines.push_back(bus1);

    LineState bus2;
    bus2.name = QStringLiteral("bus2");
    bus2.port = QStringLiteral("tcp://10.0.0.7:4001");
    bus2.reason = QStringLiteral("connection refused");
    // Forty seconds before NowMs, shown as 06:02:30.
    bus2.sinceMs = 1767160950000;
    // Only the line, station and name are set. All else keeps its default, which is how a module
    // that was never read looks.
    ModuleState tank;
    tank.line = bus2.name;
    tank.station = 7;
    tank.name = QStringLiteral("tank");
    bus2.modules.push_back(tank);
    state.lines.push_back(bus2);
    return state;
}

ServiceFacts Facts() {
    ServiceFacts facts;
    facts.version = QStringLiteral("1.0");
    facts.startedAtMs = NowMs - 3725000;  // 1 h 2 min 5 s
    // One minute before NowMs, so the page dates the refused reload 06:02:10.
    facts.lastReloadAtMs = NowMs - 60000;
    facts.lastReloadOk = false;
    // Filled by position, so the order of the fields in Mqtt matters: 42 comes back as the queued
    // readings and 7 as the dropped ones.
    facts.mqtt =
        ServiceFacts::Mqtt{true, 42, 7, true, 0, QStringLiteral("mqtts://broker.example:8883")};
    FaceFacts http;
    http.name = QStringLiteral("http");
    http.address = QStringLiteral("127.0.0.1:9742");
    http.limit = 32;
    http.connections = 2;
    facts.faces.push_back(http);
    // The Modbus TCP facts are left unset, which the document must show as null and the page as
    // not configured.
    return facts;
}

QJsonObject Document(bool loopback = true) {
    return StatusDocument(Fixture(), Now, NowMs, Facts(), loopback);
}

// The texts of a table row's cells.
QStringList Cells(const QByteArray& page, const QString& rowId) {
    const QString html = QString::fromUtf8(page);
    // The closing quote is part of the search, so an id that merely begins with rowId does not
    // match.
    const qsizetype start = html.indexOf(QStringLiteral("id=\"%1\"").arg(rowId));
    // A missing row gives an empty list, so the caller's comparison fails instead of reading some
    // other row.
    if (start < 0) return {};
    const QString row = html.mid(start, html.indexOf(QStringLiteral("</tr>"), start) - start);
    // Matches only cells of plain text: a cell with a tag inside would be left out and shift those
    // after it. Entities such as &amp; are returned undecoded.
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>([^<]*)</td>"));
    QStringList cells;
    for (auto it = cell.globalMatch(row); it.hasNext();) cells << it.next().captured(1);
    return cells;
}

}  // namespace

class StatusPageTest : public QObject {
    Q_OBJECT

private slots:
    void the_document_carries_its_version_and_the_gateways_facts() {
        const QJsonObject d = Document();
        QCOMPARE(d.value("version").toInt(), StatusDocumentVersion);
        QCOMPARE(d.value("generated").toString(), QStringLiteral("2025-12-31T06:03:10.000Z"));
        const QJsonObject g = d.value("gateway").toObject();
        QCOMPARE(g.value("id").toString(), QStringLiteral("cabinet-1"));
        QCOMPARE(g.value("version").toString(), QStringLiteral("1.0"));
        QCOMPARE(g.value("uptime_s").toDouble(), 3725.0);
        QCOMPARE(g.value("last_reload").toObject().value("ok").toBool(), false);
        QCOMPARE(d.value("mqtt").toObject().value("queue_rows").toInt(), 42);
        // isNull() is true for a JSON null but not for a missing key, so this also checks that the
        // key is there.
        QVERIFY(d.value("modbus_tcp").isNull());
        QCOMPARE(d.value("listeners").toArray().at(0).toObject().value("limit").toInt(), 32);
    }

    void each_line_and_module_fact_is_in_the_document_data() {
        QTest::addColumn<QString>("path");  // list/index/key[/index/key]
        QTest::addColumn<QVariant>("value");
        QTest::newRow("a line up") << "lines/0/up" << QVariant(true);
        QTest::newRow("since when") << "lines/0/since" << QVariant("2025-12-31T06:01:40.000Z");
        QTest::newRow("no reason while up") << "lines/0/reason" << QVariant();
        QTest::newRow("its last round, to the millisecond") << "lines/0/round_s" << QVariant(0.235);
        QTest::newRow("its errors of the last hour") << "lines/0/errors_last_hour" << QVariant(3);
        QTest::newRow("a line down and why") << "lines/1/reason" << QVariant("connection refused");
        QTest::newRow("no round of a line never up") << "lines/1/round_s" << QVariant();
        QTest::newRow("a module's model") << "modules/0/model" << QVariant("TQ7420P");
        QTest::newRow("its hardware ID") << "modules/0/hardware_id" << QVariant(4779);
        QTest::newRow("the age of its reading, to the tenth")
            << "modules/0/reading_age_s" << QVariant(0.4);
        QTest::newRow("a channel read") << "modules/0/channels/0/celsius" << QVariant(20.5);
        QTest::newRow("a sensor error") << "modules/0/channels/2/state" << QVariant("error");
        QTest::newRow("no temperature in sensor error")
            << "modules/0/channels/2/celsius" << QVariant();
        QTest::newRow("a disabled channel") << "modules/0/channels/7/state" << QVariant("off");
        // The fixture does hold 27.5 for this channel, so the null comes from its being disabled.
        QTest::newRow("no temperature of a disabled channel")
            << "modules/0/channels/7/celsius" << QVariant();
        QTest::newRow("a relay limit") << "modules/0/relays/0/lower" << QVariant(-5.5);
        QTest::newRow("a limit not read") << "modules/0/relays/1/upper" << QVariant();
        QTest::newRow("a module down") << "modules/1/up" << QVariant(false);
        QTest::newRow("the family without a model") << "modules/1/model" << QVariant("TQ7420");
        // The modules of all lines form one list in line order: boiler-1 and boiler-2 of bus1 are
        // 0 and 1, so the tank of bus2 is 2.
        QTest::newRow("a module never read") << "modules/2/reading_age_s" << QVariant();
        QTest::newRow("its channels unread") << "modules/2/channels/0/state" << QVariant("unread");
        QTest::newRow("the line of a module") << "modules/2/line" << QVariant("bus2");
    }
    void each_line_and_module_fact_is_in_the_document() {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        QJsonValue at = Document();
        // Walks the document one step at a time: a step that is a whole number indexes an array,
        // any other is a key. "modules/0/channels/2/state" thus goes key, index, key, index, key.
        for (const QString& step : path.split(QLatin1Char('/'))) {
            bool index = false;
            const int i = step.toInt(&index);
            at = index ? at.toArray().at(i) : at.toObject().value(step);
        }
        // An invalid QVariant in the table stands for JSON null. A misspelt path ends in an
        // undefined value, which is not null, so such a row fails instead of passing unnoticed.
        if (!value.isValid())
            QVERIFY2(at.isNull(), qPrintable(path));
        else
            QCOMPARE(at.toVariant(), value);
    }

    void the_page_holds_the_same_facts_in_its_tables_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("a line up")
            << "line-bus1"
            << QStringList{"bus1", "/dev/ttyUSB0", "up", "2025-12-31 06:01:40 UTC", "0.235 s", "3"};
        // The en dash stands for a value that does not exist, here the round of a line that was
        // never up, while a count of no errors is still written as 0.
        QTest::newRow("a line down") << "line-bus2" << QStringList{"bus2",
                                                                   "tcp://10.0.0.7:4001",
                                                                   "down: connection refused",
                                                                   "2025-12-31 06:02:30 UTC",
                                                                   "\u2013",
                                                                   "0"};
        // After name, line, station, model, hardware ID, state and age come the eight channels,
        // the device temperature and the relay limits as lower..upper.
        QTest::newRow("a module up")
            << "module-bus1-1"
            << QStringList{"boiler-1", "bus1", "1",    "TQ7420P",      "4779",       "up",
                           "0.4 s",    "20.5", "21.5", "sensor error", "23.5",       "24.5",
                           "25.5",     "26.5", "off",  "31.25",        "R1 -5.5..80"};
        // The same readings as the module above; what tells them apart is the state and the age of
        // 12.3 s.
        QTest::newRow("a module down")
            << "module-bus1-2"
            << QStringList{"boiler-2", "bus1", "2",    "TQ7420",       "4779",       "down",
                           "12.3 s",   "20.5", "21.5", "sensor error", "23.5",       "24.5",
                           "25.5",     "26.5", "off",  "31.25",        "R1 -5.5..80"};
        QTest::newRow("a module never read")
            << "module-bus2-7"
            << QStringList{"tank",   "bus2",   "7",      "TQ7420", "\u2013", "down",
                           "never",  "\u2013", "\u2013", "\u2013", "\u2013", "\u2013",
                           "\u2013", "\u2013", "\u2013", "\u2013", "\u2013"};
    }
    void the_page_holds_the_same_facts_in_its_tables() {
        QFETCH(QString, row);
        QFETCH(QStringList, cells);
        QCOMPARE(Cells(StatusPage(Document()), row), cells);
    }

    void the_page_shows_the_gateway_and_its_outputs() {
        const QString page = QString::fromUtf8(StatusPage(Document()));
        QVERIFY(page.contains(QStringLiteral("<title>tq7420-gateway cabinet-1</title>")));
        // The uptime of 3725 s is 1 h 2 min 5 s; the page leaves out the seconds, while the
        // document keeps all 3725.
        QVERIFY(page.contains(QStringLiteral("<dd id=\"gateway-uptime\">1 h 2 min</dd>")));
        QVERIFY(page.contains(
            QStringLiteral("<dd id=\"gateway-reload\">2025-12-31 06:02:10 UTC, refused</dd>")));
        QVERIFY(page.contains(QStringLiteral(
            "<td>MQTT</td><td>mqtts://broker.example:8883</td><td class=\"state\">connected</td>"
            "<td>42 readings queued, 7 dropped</td>")));
        QVERIFY(page.contains(QStringLiteral(
            "<td>Modbus TCP</td><td>\u2013</td><td class=\"state\">not configured</td>")));
    }

    void the_modbus_tcp_face_shows_in_the_document_and_the_page() {
        ServiceFacts facts = Facts();
        ServiceFacts::ModbusTcp modbus;
        modbus.address = QStringLiteral("0.0.0.0:1502");
        modbus.connections = 3;
        modbus.limit = 16;
        modbus.writes = QStringList{QStringLiteral("relay1.upper"), QStringLiteral("offset2")};
        // Requests are counted under a pair of keys, and the document adds the pairs up: 40 + 2 =
        // 42.
        modbus.counts.requests[{QStringLiteral("03"), QStringLiteral("cached")}] = 40;
        modbus.counts.requests[{QStringLiteral("06"), QStringLiteral("line")}] = 2;
        facts.modbusTcp = modbus;
        const QJsonObject d = StatusDocument(Fixture(), Now, NowMs, facts, true);
        const QJsonObject m = d.value("modbus_tcp").toObject();
        QCOMPARE(m.value("address").toString(), QStringLiteral("0.0.0.0:1502"));
        QCOMPARE(m.value("requests_total").toInt(), 42);
        QCOMPARE(m.value("writes").toArray().size(), 2);
        // The allowed writes appear in the order they were given, joined by commas, beside the
        // connections in use and their limit.
        QVERIFY(QString::fromUtf8(StatusPage(d))
                    .contains(QStringLiteral(
                        "<td>Modbus TCP</td><td>0.0.0.0:1502</td><td "
                        "class=\"state\">listening</td><td>3 of "
                        "16 connections, 42 requests, writes: relay1.upper, offset2</td>")));
    }

    void the_page_refreshes_itself_with_or_without_its_script() {
        const QString page = QString::fromUtf8(StatusPage(Document()));
        QVERIFY(page.contains(
            QStringLiteral("<noscript><meta http-equiv=\"refresh\" content=\"5\"></noscript>")));
        QVERIFY(page.contains(QStringLiteral("request.open('GET', 'api/state');")));
        // 5000 ms matches the 5 s of the noscript refresh, so the page is renewed at the same pace
        // either way. A change to one interval needs the other changed too.
        QVERIFY(page.contains(QStringLiteral("setInterval(ask, 5000);")));
    }

    void the_page_loads_nothing_from_elsewhere() {
        const QString page = QString::fromUtf8(StatusPage(Document()));
        static const QRegularExpression reference(
            QStringLiteral("(?:src|href)\\s*=\\s*\"([^\"]*)\""));
        QStringList references;
        for (auto it = reference.globalMatch(page); it.hasNext();)
            references << it.next().captured(1);
        // The whole list is compared in page order, so any src or href added to the page fails
        // here until it is listed. "data:," carries its content in itself and needs no request;
        // the other two are relative and stay on the same host.
        QCOMPARE(references, (QStringList{"data:,", "api/state", "metrics"}));
        QVERIFY(!page.contains(QLatin1String("http://")));
        QVERIFY(!page.contains(QLatin1String("https://")));
        QVERIFY(!page.contains(QLatin1String("@import")));
    }

    void the_page_warns_of_no_authentication_off_loopback_only_data() {
        QTest::addColumn<bool>("loopback");
        QTest::newRow("on loopback") << true;
        QTest::newRow("off loopback") << false;
    }
    void the_page_warns_of_no_authentication_off_loopback_only() {
        QFETCH(bool, loopback);
        const QString page = QString::fromUtf8(StatusPage(Document(loopback)));
        // One comparison serves both rows: the warning must be there off loopback and absent on
        // it.
        QCOMPARE(page.contains(QLatin1String("carry no authentication")), !loopback);
        QCOMPARE(Document(loopback).value("loopback").toBool(), loopback);
    }

    void every_text_of_the_page_is_escaped() {
        GatewayState state = Fixture();
        // The name holds all of <, >, & and the double quote, so one text exercises each escape.
        state.lines[0].modules[0].name = QStringLiteral("<script>alert(1)</script> & \"x\"");
        const QByteArray page = StatusPage(StatusDocument(state, Now, NowMs, Facts(), true));
        // The page has a script of its own, so the search includes the start of the injected call
        // and not just the tag.
        QVERIFY(!page.contains("<script>alert"));
        QVERIFY(page.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;"));
    }

    void the_document_is_compact_json_that_reads_back_the_same() {
        const QJsonObject d = Document();
        const QByteArray json = StatusJson(d);
        // A raw line end cannot occur inside a JSON string, so finding none means that the
        // document was written without indentation.
        QVERIFY(!json.contains('\n'));
        // Objects are compared as a whole, so a value lost or altered in writing would show.
        QCOMPARE(QJsonDocument::fromJson(json).object(), d);
    }
};

// Supplies a main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(StatusPageTest)
#include "tst_statuspage.moc"
