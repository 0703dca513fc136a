// The commissioning report as JSON and as pages: the JSON's fixed keys and
// values, the rows the records give it, the page's tables, and the PDF read
// back with pdftotext where it is installed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "module/parametertexts.h"
#include "protocol/inputtypes.h"
#include "report/commissioningreport.h"
#include "report/reportpages.h"

using namespace tq;

namespace {

// Values are whole hundredths or tenths of a degree: a mean of 2430 against a reference of 2300 is
// 24.30 against 23.00, which an offset of -13 (-1.3) corrects. Only offsetAfter, channel and id
// vary, so records made here share one time and only their place in a list can make one later than
// another.
CalibrationRecord Calibration(int channel, qint16 offsetAfter, quint16 id = 4660) {
    CalibrationRecord c;
    c.time = QStringLiteral("2026-12-31T14:03:07.123+08:00");
    c.hardwareId = id;
    c.station = 7;
    c.channel = channel;
    c.referenceHundredths = 2300;
    c.samples = 10;
    c.toleranceHundredths = 20;
    c.meanBeforeHundredths = 2430;
    c.spreadBeforeHundredths = 0;
    c.offsetBeforeTenths = 0;
    c.offsetAfterTenths = offsetAfter;
    c.meanAfterHundredths = 2300;
    c.result = QStringLiteral("calibrated");
    return c;
}

// Sets nothing for the switch's state before the test, so the record keeps its default there. The
// JSON test expects "unknown" for it and the page test expects the sentence that says so; setting
// it here would break both.
RelayTestRecord RelayTest(int relay, const QString& result) {
    RelayTestRecord t;
    t.time = QStringLiteral("2026-12-31T14:05:00.000+08:00");
    t.hardwareId = 4660;
    t.station = 7;
    t.relay = relay;
    t.mode = 1;
    t.source = 3;
    t.on = t.off = QStringLiteral("yes");
    t.restored = true;
    t.switchAfter = QStringLiteral("off");
    t.result = result;
    return t;
}

// A TQ7420R at station 7, 19200 8E1, its CH3 offset -1.3 and CH6's sensor open.
CommissioningReport Report() {
    CommissioningReport r;
    // The fixed offset of eight hours keeps the expected time texts the same on a machine in any
    // time zone.
    r.time = QDateTime(QDate(2026, 12, 31), QTime(14, 10, 0), QTimeZone(8 * 3600));
    r.technician = QStringLiteral("张工");
    // The comma and the straight quotes are there on purpose: the JSON has to give them back
    // unchanged, and the page has to turn the quotes into &quot;.
    r.site = QStringLiteral("三号厂房, \"东\"");
    r.notes = QStringLiteral("CH6 传感器待更换");
    r.port = QStringLiteral("COM3");
    // The rate the port was read at. The module's own rate is the "baud" parameter below, raw 6
    // for 19200, and the JSON reports the two under different keys.
    r.baud = 19200;
    r.station = 7;
    r.dump.model = ModelTQ7420R;
    r.dump.hardwareId = 4660;
    // Adds the configuration parameters in table order, with 0 for those no condition matches.
    // relay1.mode stays 0 that way, which the JSON test expects as the alarm mode's text.
    for (const ModuleParameter& p : ModuleParameters()) {
        if (!p.configuration) continue;
        RawValue v = 0;
        if (p.name == QLatin1String("station")) v = 7;
        if (p.name == QLatin1String("baud")) v = 6;
        if (p.name == QLatin1String("parity")) v = 2;
        if (p.name.startsWith(QLatin1String("enable"))) v = 1;
        if (p.name == QLatin1String("offset3")) v = -13;
        if (p.name.endsWith(QLatin1String(".upper"))) v = 300;
        if (p.name.endsWith(QLatin1String(".lower"))) v = 200;
        r.dump.parameters.append({p.name, v});
    }
    // Channels count from 0 here and from 1 in the names. Readings are tenths, so temp1 is 230
    // (23.0) and temp3 is 232, while index 5 gives temp6 the sensor error value.
    for (int c = 0; c < ChannelCount; ++c)
        r.temperatures.channels[c] =
            ModuleValue::Of(*ParameterNamed(QStringLiteral("temp%1").arg(c + 1)),
                            c == 5 ? SensorErrorTenths : 230 + c);
    r.calibrations = {Calibration(3, -13)};
    r.relayTests = {RelayTest(1, QStringLiteral("passed"))};
    return r;
}

}  // namespace

// Each slot builds the data it needs, so the tests can run alone or in any order.
class CommissioningReportTest : public QObject {
    Q_OBJECT

private slots:
    void the_json_holds_every_part_under_its_fixed_key() {
        const QJsonObject o = QJsonDocument::fromJson(ReportJson(Report())).object();
        QCOMPARE(o.value("format").toString(), QStringLiteral("tq7420-report"));
        QCOMPARE(o.value("version").toInt(), 1);
        QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-31T14:10:00.000+08:00"));
        QCOMPARE(o.value("language").toString(), QStringLiteral("zh"));
        QCOMPARE(o.value("site").toString(), QStringLiteral("三号厂房, \"东\""));
        const QJsonObject module = o.value("module").toObject();
        QCOMPARE(module.value("model").toString(), QStringLiteral("R"));
        QCOMPARE(module.value("hardware_id").toInt(), 4660);
        QCOMPARE(module.value("station").toInt(), 7);
        QCOMPARE(module.value("baud").toInt(), 19200);
        QCOMPARE(module.value("parity").toString(), QStringLiteral("even"));
        QCOMPARE(module.value("stop-bits").toInt(), 1);
        QCOMPARE(module.value("read_at").toObject().value("baud").toInt(), 19200);
        const QJsonObject parameters = o.value("parameters").toObject();
        // Parameters sharing a key would overwrite one another in the object and make it smaller
        // than the dump.
        QCOMPARE(parameters.size(), Report().dump.parameters.size());
        QCOMPARE(parameters.value("offset3").toDouble(), -1.3);
        // "parameters" holds the numbers and "text" the wording for the same names.
        QCOMPARE(o.value("text").toObject().value("relay1.mode").toString(),
                 QStringLiteral("报警模式"));
        QCOMPARE(o.value("temperatures").toObject().value("temp1").toDouble(), 23.0);
        // A missing key would read as undefined, not null, so this also proves that temp6 is
        // present. Its reason stands under the same name in "errors".
        QVERIFY(o.value("temperatures").toObject().value("temp6").isNull());
        QCOMPARE(o.value("errors").toObject().value("temp6").toString(), QStringLiteral("sensor"));
        const QJsonObject c = o.value("calibrations").toArray().first().toObject();
        QCOMPARE(c.value("channel").toInt(), 3);
        QCOMPARE(c.value("offset_after").toDouble(), -1.3);
        QCOMPARE(c.value("mean_before").toDouble(), 24.3);
        QCOMPARE(c.value("result").toString(), QStringLiteral("calibrated"));
        const QJsonObject t = o.value("relay_tests").toArray().first().toObject();
        QCOMPARE(t.value("relay").toInt(), 1);
        QCOMPARE(t.value("switch_before").toString(), QStringLiteral("unknown"));
        QCOMPARE(t.value("restored").toBool(), true);
    }

    void the_records_give_the_latest_row_of_each_channel_and_relay_of_the_module() {
        // Three records that must be told apart: two of module 4660, for CH3 and CH5, and one of
        // CH3 that belongs to module 99.
        const QList<CalibrationRecord> recorded{Calibration(3, -10), Calibration(5, 2),
                                                Calibration(3, -12, 99)};
        // The second list counts as later than the first, so its CH3 offset of -13 replaces the
        // recorded -10. The record of module 99 is left out although it comes last in its list.
        const QList<CalibrationRecord> calibrations =
            ReportCalibrations(recorded, {Calibration(3, -13)}, 4660);
        QCOMPARE(calibrations.size(), 2);
        QCOMPARE(calibrations.at(0).channel, 3);
        QCOMPARE(calibrations.at(0).offsetAfterTenths, std::optional<qint16>(-13));
        QCOMPARE(calibrations.at(1).channel, 5);
        // Within one list the later entry wins, so relay 2 is "passed". The result is sorted by
        // relay, which puts relay 1 first although it was given last, and a skipped test still has
        // its row.
        const QList<RelayTestRecord> tests = ReportRelayTests(
            {RelayTest(2, "failed"), RelayTest(2, "passed"), RelayTest(1, "skipped")}, {}, 4660);
        QCOMPARE(tests.size(), 2);
        QCOMPARE(tests.at(0).relay, 1);
        QCOMPARE(tests.at(1).result, QStringLiteral("passed"));
    }

    void the_json_goes_beside_the_page_data() {
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("json");
        QTest::newRow("a .pdf") << "/tmp/r/report.pdf"
                                << "/tmp/r/report.json";
        // The ending is matched in either case and replaced; a name without it gets .json
        // appended.
        QTest::newRow("a .PDF") << "REPORT.PDF"
                                << "REPORT.json";
        QTest::newRow("no .pdf") << "report"
                                 << "report.json";
    }
    void the_json_goes_beside_the_page() {
        QFETCH(QString, pdf);
        QFETCH(QString, json);
        QCOMPARE(ReportJsonPath(pdf), json);
    }

    void the_page_has_a_row_for_every_setting_and_escapes_what_it_was_given() {
        const CommissioningReport r = Report();
        const QString html = ReportHtml(r);
        // Walks the dump itself, so a parameter added to the configuration is checked without a
        // change here. A failure prints the name of the parameter whose row is missing.
        for (const auto& [name, raw] : r.dump.parameters) {
            const ModuleParameter p = *ParameterNamed(name);
            QVERIFY2(html.contains(QStringLiteral("<td>%1</td><td>%2</td>")
                                       .arg(WindowParameterName(p).toHtmlEscaped(),
                                            WindowValueText(p, raw, r.dump.model))),
                     qPrintable(name));
        }
        QVERIFY(html.contains(QStringLiteral("三号厂房, &quot;东&quot;")));
        QVERIFY(html.contains(QStringLiteral("2026-12-31 14:10:00 UTC+08:00")));
        // In order: reference, samples, mean and spread before, offset before and after, mean
        // after. Hundredths show two decimals and tenths show one.
        QVERIFY(html.contains(
            QStringLiteral("<td>CH3</td><td>23.00</td><td>10</td><td>24.30</td><td>0.00</td>"
                           "<td>0.0</td><td>-1.3</td><td>23.00</td>")));
        QVERIFY(html.contains(QStringLiteral("继电器开关在测试前的状态未知")));
        QVERIFY(html.contains(QStringLiteral("技术人员签字")));
    }

    void the_pdf_is_an_a4_document_whose_text_reads_back() {
        const QByteArray pdf = ReportPdf(Report());
        QVERIFY(pdf.startsWith("%PDF-"));
        // A4 in points: 595 x 842.
        QVERIFY2(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 595(\\.0+)? 842(\\.0+)?\\]"))
                     .match(QString::fromLatin1(pdf))
                     .hasMatch(),
                 "not an A4 page");
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The checks above need no tool and have already run; only reading the text back is
        // skipped.
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        QFile file(dir.filePath("report.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing writes out what QFile still buffers, so that pdftotext, a separate process,
        // finds the whole document.
        file.close();
        QProcess read;
        // "-layout" keeps the cells of a table row on one line, which the last check relies on,
        // and the final "-" sends the text to standard output.
        read.start(pdftotext, {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
        QVERIFY(read.waitForFinished(20000));
        // Qt's PDF writer names some ideographs by their radicals' code points
        // (日 as ⽇); the compatibility form gives the ideograph back (and a
        // full-width comma as a comma, on both sides).
        const QString text = QString::fromUtf8(read.readAllStandardOutput())
                                 .normalized(QString::NormalizationForm_KC);
        for (const QString& expected :
             {QStringLiteral("TQ7420 调试报告"), QStringLiteral("4660 (0x1234)"),
              QStringLiteral("张工"), QStringLiteral("CH6 传感器待更换"),
              QStringLiteral("COM3，19200 波特，站 7")})
            QVERIFY2(text.contains(expected.normalized(QString::NormalizationForm_KC)),
                     qPrintable(expected + "\n" + text));
        // The gap between the columns varies with the layout, hence \s+. Matching name and value
        // together proves that -1.3 stands in CH3's row.
        QVERIFY2(QRegularExpression(QStringLiteral("CH3 偏移值\\s+-1\\.3")).match(text).hasMatch(),
                 qPrintable(text));
    }
};

QTEST_MAIN(CommissioningReportTest)
#include "tst_commissioningreport.moc"
