/*
 * Turns a commissioning report into one HTML string and, for the PDF, lays that string out on
 * pages in memory. ReportHtml joins the sections in page order, and each section builds its table
 * from the small row and cell helpers. Those helpers insert their arguments as HTML, so free text
 * such as names, notes and results must pass through Escaped before it reaches them. Nothing is
 * kept between calls, but the wording depends on the translator installed when the HTML is built.
 */
#include "report/reportpages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTextDocument>

#include "module/parametertexts.h"
#include "platform/appinfo.h"
#include "platform/systemfonts.h"
#include "protocol/decoders.h"
#include "protocol/inputtypes.h"

namespace tq {

namespace {

// The context of the page's texts in the translation.
struct ReportPages {
    // The string given here, not the struct's name, is the key for the lookup. If it no longer
    // matches the translation file, tr() falls back to the Chinese source texts.
    Q_DECLARE_TR_FUNCTIONS(tq::ReportPages)
};

// Escapes first and adds the breaks afterwards, as the other order would turn the tags into
// visible text. "a<b", a newline and "c" give "a&lt;b<br>c".
QString Escaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Takes HTML, not plain text, which lets RecordTime put a line break inside a cell.
QString Cell(const QString& html, bool head = false) {
    return head ? QStringLiteral("<th>%1</th>").arg(html) : QStringLiteral("<td>%1</td>").arg(html);
}

QString Row(const QStringList& cells, bool head = false) {
    QString row = QStringLiteral("<tr>");
    for (const QString& c : cells) row += Cell(c, head);
    return row + QStringLiteral("</tr>");
}

// A head row whose columns take these percentages of the page's width, so
// that a narrow column of numbers leaves room to a wide one of words.
QString HeadRow(const QStringList& cells, const QList<int>& widths) {
    QString row = QStringLiteral("<tr>");
    // value() gives 0 where a width is missing, so a short list does not read past its end. The
    // width is filled in before the cell, as a number cannot bring in a place marker of its own.
    for (qsizetype i = 0; i < cells.size(); ++i)
        row += QStringLiteral("<th width=\"%1%\">%2</th>").arg(widths.value(i)).arg(cells.at(i));
    return row + QStringLiteral("</tr>");
}

QString Table(const QStringList& rows) {
    return QStringLiteral(
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">") +
           rows.join(QString()) + QStringLiteral("</table>");
}

QString Heading(const QString& text) {
    return QStringLiteral("<h2>%1</h2>").arg(Escaped(text));
}

// A heading at the top of a new page.
QString PageHeading(const QString& text) {
    return QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>").arg(Escaped(text));
}

// "2026-12-31 14:03:07 UTC+08:00".
QString TimeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // The sign is taken off before dividing and printed separately, so that hours and minutes are
    // both positive: -12600 seconds give 210 minutes, shown as "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A record's time ("2026-12-31T14:03:07.123+08:00") as the page shows it:
// the date over the time of day.
QString RecordTime(const QString& stamp) {
    // Cuts by position: ten characters of date, then eight from index 11, past the "T".
    // Milliseconds and offset are dropped, so the stamp must keep this fixed layout.
    return stamp.left(10) + QStringLiteral("<br>") + stamp.mid(11, 8);
}

// A dash stands both for a name that is not a known parameter and for a parameter the dump has no
// value for.
QString ValueOf(const ConfigDump& dump, const QString& name) {
    const std::optional<ModuleParameter> p = ParameterNamed(name);
    const std::optional<RawValue> v = dump.value(name);
    return p && v ? WindowValueText(*p, *v, dump.model) : QStringLiteral("-");
}

// The record holds 64 bits but the formatter is handed 32, so a value must fit in qint32.
QString HundredthsCell(const std::optional<qint64>& value) {
    return value ? FormatHundredths(static_cast<qint32>(*value)) : QStringLiteral("-");
}

QString TenthsCell(const std::optional<qint16>& value) {
    return value ? FormatTenths(*value) : QStringLiteral("-");
}

// Maps the fixed English words of the records to the page's language. "failed: " is eight
// characters, so mid(8) leaves the reason, which stays as recorded. An unfamiliar word is passed
// through rather than lost.
QString CalibrationResult(const QString& result) {
    if (result == QLatin1String("calibrated")) return ReportPages::tr("已校准");
    if (result == QLatin1String("outside tolerance")) return ReportPages::tr("超出允许偏差");
    if (result.startsWith(QLatin1String("failed: ")))
        return ReportPages::tr("失败：%1").arg(result.mid(8));
    return result;
}

QString StepWord(const QString& step) {
    if (step == QLatin1String("yes")) return ReportPages::tr("是");
    if (step == QLatin1String("no")) return ReportPages::tr("否");
    if (step == QLatin1String("skip")) return ReportPages::tr("跳过");
    if (step == QLatin1String("not witnessed")) return ReportPages::tr("无人确认");
    if (step == QLatin1String("not asked")) return ReportPages::tr("未询问");
    return step;
}

// Each comparison reads t.result, not the text already translated. The two-argument arg() fills
// both places in one pass, so a "%1" inside the note stays as written. The caller escapes the
// joined text.
QString RelayResult(const RelayTestRecord& t) {
    QString text = t.result;
    if (t.result == QLatin1String("passed")) text = ReportPages::tr("通过");
    if (t.result == QLatin1String("failed")) text = ReportPages::tr("未通过");
    if (t.result == QLatin1String("skipped")) text = ReportPages::tr("已跳过");
    if (t.result == QLatin1String("not witnessed")) text = ReportPages::tr("无人确认");
    if (t.result == QLatin1String("interrupted")) text = ReportPages::tr("已中断");
    return t.note.isEmpty() ? text : ReportPages::tr("%1（%2）").arg(text, t.note);
}

// Builds the parameter's name from its parts, relay 2 and "mode" giving "relay2.mode", so that a
// raw value from a test reads as it does among the settings. The model is passed as -1, which the
// identity section shows as unspecified.
QString RelayValue(int relay, const char* field, const std::optional<RawValue>& raw) {
    const auto p = ParameterNamed(QStringLiteral("relay%1.%2").arg(relay).arg(field));
    return raw && p ? WindowValueText(*p, *raw, -1) : QStringLiteral("-");
}

QString IdentitySection(const CommissioningReport& r) {
    // The station and line settings come from the dump, while the last row tells the port, rate
    // and station the PC used for reading. The two can differ, so neither may stand in for the
    // other.
    const ConfigDump& d = r.dump;
    const QString model = d.model >= 0 ? ModelName(d.model) : ReportPages::tr("未指定");
    const QString line =
        QStringLiteral("%1 / %2 / %3")
            .arg(ValueOf(d, QStringLiteral("baud")), ValueOf(d, QStringLiteral("parity")),
                 ValueOf(d, QStringLiteral("stop-bits")));
    const QString readAt =
        ReportPages::tr("%1，%2 波特，站 %3").arg(Escaped(r.port)).arg(r.baud).arg(r.station);
    // The hardware ID is shown in decimal and in at least four hexadecimal digits: 26 gives "26
    // (0x001a)".
    return Heading(ReportPages::tr("模块")) +
           Table(
               {Row({ReportPages::tr("型号"), model}),
                Row({ReportPages::tr("硬件 ID"), QStringLiteral("%1 (0x%2)")
                                                     .arg(d.hardwareId)
                                                     .arg(d.hardwareId, 4, 16, QLatin1Char('0'))}),
                Row({ReportPages::tr("站地址"), ValueOf(d, QStringLiteral("station"))}),
                Row({ReportPages::tr("串口设置（波特率 / 校验 / 停止位）"), line}),
                Row({ReportPages::tr("读取时的端口"), readAt})});
}

QString SettingsSection(const CommissioningReport& r) {
    QStringList cells;
    for (const ModuleParameter& p : ModuleParameters()) {
        const std::optional<RawValue> v = r.dump.value(p.name);
        // Skipped before either cell is added, so that names and values stay paired in the flat
        // list.
        if (!v) continue;
        cells << Escaped(WindowParameterName(p)) << Escaped(WindowValueText(p, *v, r.dump.model));
    }
    // Two settings a row, so that the table fits its page.
    QStringList rows{Row({ReportPages::tr("参数"), ReportPages::tr("值"), ReportPages::tr("参数"),
                          ReportPages::tr("值")},
                         true)};
    // Four cells make two name and value pairs. mid() returns what is left at the end, so five
    // settings, ten cells, give rows of four, four and two.
    for (qsizetype i = 0; i < cells.size(); i += 4) rows << Row(cells.mid(i, 4));
    return Heading(ReportPages::tr("设置")) + Table(rows);
}

QString TemperatureSection(const CommissioningReport& r) {
    QStringList head;
    QStringList values;
    for (int c = 0; c < ChannelCount; ++c) {
        head << QStringLiteral("CH%1").arg(c + 1);
        const ModuleValue& v = r.temperatures.channels[c];
        // The sensor error is tested first, so a faulty sensor is not reported as a channel
        // without an answer.
        values << (v.sensorError ? ReportPages::tr("错误")
                   : v.isRead()  ? v.numberText()
                                 : ReportPages::tr("无应答"));
    }
    return Heading(ReportPages::tr("温度（°C）")) +
           QStringLiteral("<p>%1</p>").arg(ReportPages::tr("%1 读取").arg(TimeText(r.time))) +
           Table({Row(head, true), Row(values)});
}

// Starts a new page even when there are no records, since the heading is made before the list is
// tested.
QString CalibrationSection(const CommissioningReport& r) {
    QString html = PageHeading(ReportPages::tr("通道校准"));
    if (r.calibrations.isEmpty())
        return html + QStringLiteral("<p>%1</p>").arg(ReportPages::tr("没有通道校准记录。"));
    // The eleven widths add up to 100 and follow the order of the cells below; a new column needs
    // a change in the names, the widths and the rows alike.
    QStringList rows{HeadRow(
        {ReportPages::tr("通道"), ReportPages::tr("参考温度"), ReportPages::tr("读数"),
         ReportPages::tr("校准前平均值"), ReportPages::tr("离散度"), ReportPages::tr("原偏移值"),
         ReportPages::tr("新偏移值"), ReportPages::tr("校准后平均值"), ReportPages::tr("允许偏差"),
         ReportPages::tr("结果"), ReportPages::tr("时间")},
        {5, 10, 9, 8, 7, 8, 8, 8, 9, 14, 14})};
    // The result is escaped after its translation, because a failure's reason is free text.
    for (const CalibrationRecord& c : r.calibrations)
        rows << Row({QStringLiteral("CH%1").arg(c.channel), HundredthsCell(c.referenceHundredths),
                     QString::number(c.samples), HundredthsCell(c.meanBeforeHundredths),
                     HundredthsCell(c.spreadBeforeHundredths), TenthsCell(c.offsetBeforeTenths),
                     TenthsCell(c.offsetAfterTenths), HundredthsCell(c.meanAfterHundredths),
                     HundredthsCell(c.toleranceHundredths), Escaped(CalibrationResult(c.result)),
                     RecordTime(c.time)});
    return html + Table(rows) +
           QStringLiteral("<p>%1</p>")
               .arg(ReportPages::tr("读数为校准前后各读取的次数；离散度为最高与最低读数之差。"));
}

// Follows the calibrations on the same page if there is room, as its heading forces no break.
QString RelaySection(const CommissioningReport& r) {
    QString html = Heading(ReportPages::tr("继电器测试"));
    if (r.relayTests.isEmpty())
        return html + QStringLiteral("<p>%1</p>").arg(ReportPages::tr("没有继电器测试记录。"));
    QStringList rows{
        HeadRow({ReportPages::tr("继电器"), ReportPages::tr("原模式"), ReportPages::tr("原输入源"),
                 ReportPages::tr("接通时"), ReportPages::tr("断开时"), ReportPages::tr("已恢复"),
                 ReportPages::tr("测试后开关"), ReportPages::tr("结果"), ReportPages::tr("时间")},
                {7, 11, 11, 9, 9, 9, 9, 21, 14})};
    // Only the recorded word "off" is shown as switched off; anything else counts as unknown.
    for (const RelayTestRecord& t : r.relayTests)
        rows << Row({QStringLiteral("RY%1").arg(t.relay), RelayValue(t.relay, "mode", t.mode),
                     RelayValue(t.relay, "source", t.source), StepWord(t.on), StepWord(t.off),
                     t.restored ? ReportPages::tr("是") : ReportPages::tr("否"),
                     t.switchAfter == QLatin1String("off") ? ReportPages::tr("断开")
                                                           : ReportPages::tr("未知"),
                     Escaped(RelayResult(t)), RecordTime(t.time)});
    return html + Table(rows) +
           QStringLiteral("<p>%1</p>")
               .arg(ReportPages::tr(
                   "继电器开关在测试前的状态未知（模块无法读出）；测试后开关为断开。"));
}

}  // namespace

// The report's own language field is not consulted here, so the caller must have the matching
// translator installed first.
QString ReportHtml(const CommissioningReport& r) {
    QString html = QStringLiteral(
        "<html><head><style>"
        "h1 { font-size: 16pt; } h2 { font-size: 12pt; margin-top: 10px; }"
        "th { background-color: #e8e8e8; font-weight: bold; font-size: 7pt; } td { font-size: 8pt; "
        "}"
        "p { font-size: 9pt; } .small { font-size: 7pt; color: #555555; }"
        "</style></head><body>");
    html += QStringLiteral("<h1>%1</h1>").arg(ReportPages::tr("TQ7420 调试报告"));
    html += Table({Row({ReportPages::tr("日期时间"), TimeText(r.time)}),
                   Row({ReportPages::tr("技术人员"), Escaped(r.technician)}),
                   Row({ReportPages::tr("现场"), Escaped(r.site)})});
    html += IdentitySection(r) + SettingsSection(r) + TemperatureSection(r) +
            CalibrationSection(r) + RelaySection(r);
    // Line breaks in the notes survive through Escaped; empty notes show a word instead of a blank
    // paragraph.
    html += Heading(ReportPages::tr("备注")) +
            QStringLiteral("<p>%1</p>")
                .arg(r.notes.isEmpty() ? ReportPages::tr("无") : Escaped(r.notes));
    html +=
        QStringLiteral("<p><br><br>%1</p><p><br>%2</p>")
            .arg(
                ReportPages::tr("技术人员签字：____________________　　日期：____________________"),
                ReportPages::tr("客户签字：____________________　　日期：____________________"));
    html += QStringLiteral("<p class=\"small\">%1</p>")
                .arg(ReportPages::tr("由 tq7420-console %1 生成").arg(ProgramVersion()));
    return html + QStringLiteral("</body></html>");
}

QByteArray ReportPdf(const CommissioningReport& report) {
    QByteArray bytes;
    // The buffer writes straight into bytes, so no temporary file is needed.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer while its buffer still exists, and before bytes is
        // returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // QTextDocument::print() keeps a margin of 2 cm on each side of its own.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // Must be set before print(), which scales the layout to the writer's resolution.
        writer.setResolution(300);
        writer.setTitle(ReportPages::tr("TQ7420 调试报告"));
        writer.setCreator(QStringLiteral("tq7420-console %1").arg(ProgramVersion()));
        QTextDocument document;
        QFont font;
        // The styles in the HTML set sizes and weight but no family, so the font families for the
        // whole document come from here.
        font.setFamilies(PageFamilies());
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(ReportHtml(report));
        document.print(&writer);
    }
    return bytes;
}

}  // namespace tq
