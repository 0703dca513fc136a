// The status page as people see it, in real time: Chromium (headless,
// through Selenium and a chromedriver of the test's own on a free port)
// shows every module of two simulator buses, turns a killed simulator's
// rows down by itself within one refresh and an interval, and logs no error;
// the page as curl reads it, without JavaScript, holds the facts of
// /api/state.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
using tq::test::RunProgram;
using tq::test::SimProcess;

namespace {

// Goes into the gateway's configuration and again into the limit for seeing a killed bus down, so
// a change here moves both together.
constexpr int kIntervalMs = 1000;
// Both line tables carry this time-out and the retries below it; the browser test works out from
// the same two how long dead modules hold up their line.
constexpr int kTimeoutMs = 200;
constexpr int kRetries = 1;
constexpr int kRefreshMs = 5000;  // the page's own, StatusRefreshS

// Keeps the polling times equal on both buses, so that the limit worked out from the constants
// fits the gateway's configuration.
QString LineTable(const QString& name, const QString& port, int stations) {
    return tq::test::GatewayLineTable(name, port, 1, stations, kTimeoutMs, kRetries);
}

// The texts of one table row's cells in the page as served.
QStringList Cells(const QString& page, const QString& rowId) {
    // The closing quote is part of what is looked for, so module-bus1-1 cannot match a row
    // module-bus1-10. An unknown row gives an empty list, which a caller must rule out before it
    // indexes with at().
    const qsizetype start = page.indexOf(QStringLiteral("id=\"%1\"").arg(rowId));
    if (start < 0) return {};
    const QString row = page.mid(start, page.indexOf(QStringLiteral("</tr>"), start) - start);
    // Takes cells of plain text. One with a tag inside would be passed over and would move the
    // later cells up by an index; the caller's count of 17 catches that. Entities stay as served,
    // undecoded.
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>([^<]*)</td>"));
    QStringList cells;
    for (auto it = cell.globalMatch(row); it.hasNext();) cells << it.next().captured(1);
    return cells;
}

// What a module's channel cell says for a channel of the document.
QString ChannelCell(const QJsonObject& channel) {
    // A missing state reads as an empty string and so ends at the dash below.
    const QString state = channel.value(QLatin1String("state")).toString();
    // The shortest text that reads back as the same double: 21.5 gives "21.5", without padding or
    // a tail of digits. The page must write its numbers the same way for the cells to match.
    if (state == QLatin1String("ok"))
        return QString::number(channel.value(QLatin1String("celsius")).toDouble(), 'g',
                               QLocale::FloatingPointShortest);
    if (state == QLatin1String("off")) return QStringLiteral("off");
    if (state == QLatin1String("error")) return QStringLiteral("sensor error");
    return QStringLiteral("\u2013");
}

}  // namespace

// Two simulators and one gateway are started once and shared by both tests. Qt Test runs the slots
// in the order they are declared, and that order matters: the browser test kills bus1, so the test
// that expects all lines up has to come before it. The gateway is declared last and therefore
// destroyed first, while its buses still stand.
class StatusPageInABrowser : public QObject {
    Q_OBJECT

    SimProcess bus1_;
    SimProcess bus2_;
    GatewayProcess gateway_;
    QString base_;

private slots:
    void initTestCase() {
        // bus2's modules with the sensor of CH6 open: the page marks it.
        START_SIM(bus1_, QStringList{QStringLiteral("--stations"), QStringLiteral("1-3")});
        START_SIM(bus2_, QStringList{QStringLiteral("--stations"), QStringLiteral("1-2"),
                                     QStringLiteral("--open-sensor"), QStringLiteral("6")});
        // The port is picked before the gateway starts, because it goes into the configuration and
        // into the address both tests read from.
        const quint16 port = FreeTcpPort();
        // The arg() calls bind to the literal before the additions, so the line tables are
        // appended after the substitution and a percent sign in them would stay as it is.
        const QString config =
            QStringLiteral(
                "id = \"cabinet-page\"\ninterval = \"%1ms\"\nstate_directory = \"%2\"\n"
                "[metrics]\nlisten = \"127.0.0.1:%3\"\n")
                .arg(kIntervalMs)
                .arg(gateway_.path(QStringLiteral("state")))
                .arg(port) +
            LineTable(QStringLiteral("bus1"), bus1_.link(), 3) +
            LineTable(QStringLiteral("bus2"), bus2_.link(), 2);
        QString why;
        QVERIFY2(gateway_.start(config, &why), qPrintable(why));
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Three and two modules of eight channels make 40; the open CH6 on each of bus2's two
        // modules leaves 38. The count looks for the compact form of the JSON, without a space
        // after the colon.
        QTRY_VERIFY2_WITH_TIMEOUT(
            HttpGet(QUrl(base_ + QStringLiteral("/api/state"))).body.count("\"state\":\"ok\"") ==
                5 * 8 - 2,
            qPrintable(gateway_.log()), 20000);
        // The two channels left over must be sensor errors, not merely channels that are off or
        // unread.
        QCOMPARE(
            HttpGet(QUrl(base_ + QStringLiteral("/api/state"))).body.count("\"state\":\"error\""),
            2);
    }

    void the_page_without_javascript_holds_the_facts_of_the_state_document() {
        const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
        if (curl.isEmpty()) QSKIP("curl is not installed (scripts/setup.sh installs it)");
        // The page and the document a moment apart: asked again until no
        // reading came between them.
        QJsonObject document;
        QString page;
        // A page between two equal readings of the modules shows those same readings. After ten
        // tries that never agree, the last page and document are compared all the same.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QJsonObject before =
                QJsonDocument::fromJson(HttpGet(QUrl(base_ + QStringLiteral("/api/state"))).body)
                    .object();
            // With -f an HTTP error becomes a non-zero exit code, so an error page fails here and
            // is not searched for rows.
            const auto run = RunProgram(curl, {QStringLiteral("-sf"), base_ + QStringLiteral("/")});
            QCOMPARE(run.exitCode, 0);
            page = run.out;
            document =
                QJsonDocument::fromJson(HttpGet(QUrl(base_ + QStringLiteral("/api/state"))).body)
                    .object();
            if (before.value(QLatin1String("modules")) == document.value(QLatin1String("modules")))
                break;
        }
        // With no src attribute the page pulls in no script or image of its own accord, so what
        // curl received is enough to judge it by.
        QVERIFY(!page.contains(QLatin1String("src=")));
        const QJsonArray modules = document.value(QLatin1String("modules")).toArray();
        QCOMPARE(modules.size(), 5);
        for (const QJsonValue& value : modules) {
            const QJsonObject m = value.toObject();
            const QString id = QStringLiteral("module-%1-%2")
                                   .arg(m.value(QLatin1String("line")).toString())
                                   .arg(m.value(QLatin1String("station")).toInt());
            // The row's id is built from line and station, for example module-bus2-1. The count
            // that follows also stops the test at a missing row, before at() would index an empty
            // list.
            const QStringList cells = Cells(page, id);
            QCOMPARE(cells.size(), 17);
            QCOMPARE(cells.at(0), m.value(QLatin1String("name")).toString());
            QCOMPARE(cells.at(2), QString::number(m.value(QLatin1String("station")).toInt()));
            QCOMPARE(cells.at(3), m.value(QLatin1String("model")).toString());
            QCOMPARE(cells.at(4), QString::number(m.value(QLatin1String("hardware_id")).toInt()));
            QCOMPARE(cells.at(5), m.value(QLatin1String("up")).toBool() ? QStringLiteral("up")
                                                                        : QStringLiteral("down"));
            const QJsonArray channels = m.value(QLatin1String("channels")).toArray();
            // CH1 to CH8 stand in cells 7 to 14, in the order of the document's array.
            for (int c = 0; c < 8; ++c)
                QCOMPARE(cells.at(7 + c), ChannelCell(channels.at(c).toObject()));
        }
        for (const QJsonValue& value : document.value(QLatin1String("lines")).toArray()) {
            const QJsonObject l = value.toObject();
            // Read with value(), which gives an empty string for a missing row, so the comparison
            // fails instead of an index asserting.
            const QStringList cells =
                Cells(page, QStringLiteral("line-") + l.value(QLatin1String("name")).toString());
            QCOMPARE(cells.value(1), l.value(QLatin1String("port")).toString());
            QCOMPARE(cells.value(2), QStringLiteral("up"));
        }
    }

    void chromium_shows_every_module_and_a_killed_bus_down_within_a_refresh() {
        const QString chromedriver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        // Debian's own Python, whose modules the set-up installs (another
        // python3 first on PATH would not see them).
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (chromedriver.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/bin/chromium")) ||
            python.isEmpty())
            QSKIP(
                "chromium, chromium-driver or python3 is missing (scripts/setup.sh installs them)");
        // Importing the module is the test for it: a python3 without selenium exits non-zero, and
        // the test is skipped rather than failed.
        if (RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import selenium")})
                .exitCode != 0)
            QSKIP("python3-selenium is missing (scripts/setup.sh installs it)");

        // A chromedriver of the test's own, on a free port, stopped by its process id.
        const quint16 driverPort = FreeTcpPort();
        // If a check below returns early, the destructor of QProcess kills the driver, so none is
        // left running.
        QProcess driver;
        driver.setProgram(chromedriver);
        driver.setArguments({QStringLiteral("--port=%1").arg(driverPort)});
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start();
        QVERIFY(driver.waitForStarted(5000));
        const QUrl status(QStringLiteral("http://127.0.0.1:%1/status").arg(driverPort));
        // A started process need not be listening yet; the browser script is run only once the
        // driver answers.
        QTRY_VERIFY_WITH_TIMEOUT(HttpGet(status, 1000).status == 200, 10000);

        // bus1's three modules, each its two tries of a time-out once lost.
        const int limitMs = kRefreshMs + kIntervalMs + 3 * kTimeoutMs * (kRetries + 1) + 1000;
        QProcess browser;
        browser.start(python, {QStringLiteral(TQ7420_BROWSER_SCRIPT), QStringLiteral("--driver"),
                               QStringLiteral("http://127.0.0.1:%1").arg(driverPort),
                               QStringLiteral("--page"), base_ + QStringLiteral("/"),
                               QStringLiteral("--modules"), QStringLiteral("5"),
                               QStringLiteral("--kill"), QString::number(bus1_.pid()),
                               QStringLiteral("--line"), QStringLiteral("bus1")});
        const bool ended = browser.waitForFinished(120000);
        // Standard error is put after standard output, and the result is read from the last line.
        // The script must therefore print its JSON last and nothing to standard error when it
        // succeeds.
        const QByteArray said = browser.readAllStandardOutput() + browser.readAllStandardError();
        // The driver is stopped before any check of the outcome, since a failing QVERIFY2 leaves
        // the function at once.
        driver.terminate();
        if (!driver.waitForFinished(5000)) driver.kill();
        // A script still running after two minutes has no exit code worth reading, hence the test
        // of ended first.
        QVERIFY2(ended && browser.exitCode() == 0,
                 qPrintable(QString::fromUtf8(said) + QString::fromUtf8(driver.readAll())));
        // Text that is no JSON gives an empty object, which the comparison of the title then
        // fails.
        const QJsonObject result =
            QJsonDocument::fromJson(said.trimmed().split('\n').last()).object();
        qInfo("the page showed bus1 down %.2f s after its simulator was killed (limit %.1f s)",
              result.value(QLatin1String("down_after_s")).toDouble(), limitMs / 1000.0);
        QCOMPARE(result.value(QLatin1String("title")).toString(),
                 QStringLiteral("tq7420-gateway cabinet-page"));
        QCOMPARE(result.value(QLatin1String("modules")).toArray().size(), 5);
        QVERIFY(result.value(QLatin1String("down_after_s")).toDouble() * 1000 <= limitMs);
        QVERIFY(result.value(QLatin1String("others_up")).toBool());
        QVERIFY(result.value(QLatin1String("same_page")).toBool());
        // Only the prefix is fixed; the reason after it is printed if the check fails.
        QVERIFY2(result.value(QLatin1String("line_state"))
                     .toString()
                     .startsWith(QLatin1String("down: ")),
                 qPrintable(result.value(QLatin1String("line_state")).toString()));
        QVERIFY2(result.value(QLatin1String("severe")).toArray().isEmpty(), said.constData());
    }
};

QTEST_GUILESS_MAIN(StatusPageInABrowser)
#include "tst_statuspage_browser_e2e.moc"
