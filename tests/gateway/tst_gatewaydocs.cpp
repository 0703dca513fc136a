// The gateway's page (docs/gateway.md) against the gateway itself: the
// --check-config output it shows is the shipped sample's, every metric the
// page serves and every topic the MQTT output uses is in its tables, and it
// says what a plant must know of reloads, replays and retained commands.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "gateway/metricspage.h"
#include "gateway/mqttdocuments.h"
#include "gateway/servicecommandline.h"

using namespace tq::gateway;

namespace {

// The build must define TQ7420_SOURCE_DIR as a string literal: it is joined to the path at compile
// time, so the test reads the source tree whatever directory it runs in.
const QString SamplePath = QStringLiteral(TQ7420_SOURCE_DIR "/packaging/gateway.toml");
// Only text to put in place of the path that was checked; nothing here opens it.
const QString InstalledPath = QStringLiteral("/etc/tq7420/gateway.toml");

// A file that does not open reads as empty text, so a missing page fails at the first row or
// sentence looked for in it.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString Page() {
    return Read(QStringLiteral(TQ7420_SOURCE_DIR "/docs/gateway.md"));
}

// The page's text with its line breaks as spaces, for sentences that wrap.
QString Flowing() {
    // Runs of white space become one space and the ends are trimmed, so the sentences looked for
    // below need single spaces too.
    return Page().simplified();
}

// What --check-config says of `path`, shown as of the installed file.
QString CheckOutput(const QString& path) {
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    CheckConfig(path, outStream, errStream);
    // What CheckConfig returns is left aside, as the page shows its text alone. The error text
    // comes after the other output, whatever order the two were written in.
    QString said = out + err;
    return said.replace(path, InstalledPath).trimmed();
}

// A state in which every family of the page has a series.
GatewayState EveryFamily() {
    ModuleState module;
    module.line = QStringLiteral("bus1");
    module.station = 1;
    module.name = QStringLiteral("boiler-1");
    module.up = true;
    module.temperature.fill(20.0);
    module.deviceTemperature = 30.0;
    module.relayUpper[0] = 30.0;
    module.relayMode[0] = 0;
    module.relaySource[0] = 0;
    module.hardwareId = 4660;
    module.readAtMs = 1;
    module.readAtTick = 0;
    LineState line;
    line.name = QStringLiteral("bus1");
    line.up = true;
    line.rounds.observe(0.1);
    // Added once its fields are set: the list takes a copy, so a later change to `module` would
    // not reach the state.
    line.modules.push_back(module);
    GatewayState state;
    state.id = QStringLiteral("cabinet-1");
    state.lines.push_back(line);
    return state;
}

}  // namespace

class GatewayDocs : public QObject {
    Q_OBJECT

private slots:
    void the_check_config_output_shown_is_the_shipped_samples() {
        const QString page = Page();
        QVERIFY2(page.contains(CheckOutput(SamplePath)), qPrintable(CheckOutput(SamplePath)));
        // The fault shown: the sample with its second module's station made 1.
        QString sample = Read(SamplePath);
        // The line breaks on both sides keep this from matching the start of `station = 20`. They
        // count in the 13 characters replaced below: 11 of text and two breaks.
        const qsizetype second = sample.indexOf(QLatin1String("\nstation = 2\n"));
        QVERIFY(second > 0);
        sample.replace(second, 13, QStringLiteral("\nstation = 1\n"));
        QTemporaryDir dir;
        const QString faulty = dir.filePath(QStringLiteral("gateway.toml"));
        QFile file(faulty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sample.toUtf8());
        // Closed first, so that the whole text is in the file when CheckConfig opens the path by
        // itself.
        file.close();
        QVERIFY2(page.contains(CheckOutput(faulty)), qPrintable(CheckOutput(faulty)));
    }

    void every_metric_the_page_serves_is_in_the_metrics_table() {
        ServiceFacts facts;
        facts.version = QStringLiteral("1.0");
        facts.mqtt = ServiceFacts::Mqtt{};
        // Tick 0 is the module's readAtTick as well, so the reading has no age on this page.
        const QByteArray metrics = MetricsPage(EveryFamily(), 0, facts);
        static const QRegularExpression type(QStringLiteral("^# TYPE (\\S+) "),
                                             QRegularExpression::MultilineOption);
        QStringList families;
        for (const QRegularExpressionMatch& m : type.globalMatch(QString::fromUtf8(metrics)))
            families << m.captured(1);
        // Were the pattern to match nothing, the loop below would check nothing and pass.
        QVERIFY(families.size() >= 20);
        const QString page = Page();
        // The closing bar makes the name fill its cell, so a longer name with the same start does
        // not count.
        for (const QString& family : families)
            QVERIFY2(page.contains(QStringLiteral("| `%1` |").arg(family)), qPrintable(family));
    }

    void every_topic_of_the_mqtt_output_is_in_the_topics_table() {
        const MqttTopics topics(QStringLiteral("tq7420/cabinet-1"));
        const QString page = Page();
        // Prefix, line, station and channel must be the page's own examples. There is no closing
        // bar here, so a cell may say more after its topic.
        for (const QString& topic :
             {topics.status(), topics.dropped(), topics.state("bus1", 3), topics.replay("bus1", 3),
              topics.channel("bus1", 3, 1), topics.available("bus1", 3),
              topics.command("bus1", 3, QStringLiteral("<parameter>")), topics.result("bus1", 3)})
            QVERIFY2(page.contains(QStringLiteral("| `%1`").arg(topic)), qPrintable(topic));
    }

    void the_page_says_what_a_reload_does_to_home_assistants_devices() {
        const QString page = Flowing();
        // Literals with no comma between them are one sentence, so a comma added inside one would
        // look for its halves apart.
        for (const char* said : {
                 "Home Assistant's device identifier is `tq7420_<id>_<line>_<station>`; a "
                 "module's `name` is only its display name.",
                 "A reload that changes `topic_prefix` or a module's `name` keeps the same "
                 "devices and entities",
                 "A new `id`, line name or station is a new device: the old one's retained "
                 "configurations are emptied, so that Home Assistant removes it",
             })
            QVERIFY2(page.contains(QString::fromUtf8(said)), said);
    }

    void the_page_says_where_replays_go_and_that_a_historian_takes_both() {
        const QString page = Flowing();
        // The `…` is not ASCII, which is why these literals are read as UTF-8.
        for (const char* said : {
                 "the queued ones are replayed beside them, in order, on `…/replay` (not "
                 "retained) with their original `time`",
                 "the state topics, and with them Home Assistant, carry live values only",
                 "A historian subscribes to both",
             })
            QVERIFY2(page.contains(QString::fromUtf8(said)), said);
    }

    void the_page_says_what_brokers_do_with_a_retained_command() {
        const QString page = Flowing();
        for (const char* said : {
                 "A retained `set/` message is never run",
                 "a message published retained to a subscription that already stands comes "
                 "with its retain flag cleared",
                 "subscribes with retain-as-published",
             })
            QVERIFY2(page.contains(QString::fromUtf8(said)), said);
    }
};

QTEST_GUILESS_MAIN(GatewayDocs)
#include "tst_gatewaydocs.moc"
