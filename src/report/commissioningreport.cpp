/*
 * Writes a commissioning report as JSON text, putting the strings together by hand so that the
 * order of keys and the layout are fixed. Small helpers turn single values into JSON, with null
 * for what is missing; Member, Object and List join them, and ReportJson sets the finished parts
 * into one outer object. ReportCalibrations and ReportRelayTests pick the records of one module,
 * which ReportJson itself does not do: it writes the lists in the report as they stand. The
 * indents passed to Object must fit the depth at which its result is placed.
 */
#include "report/commissioningreport.h"

#include <QStringList>

#include "module/parameterjson.h"
#include "module/parametertexts.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"
#include "protocol/listtexts.h"

namespace tq {

namespace {

QString Number(const std::optional<qint64>& hundredths) {
    // The formatted number goes in without quotes, so it stands as a JSON number, and a missing
    // value as null rather than 0.
    return hundredths ? FormatHundredths(static_cast<qint32>(*hundredths)) : QStringLiteral("null");
}

QString Tenths(const std::optional<qint16>& tenths) {
    return tenths ? FormatTenths(*tenths) : QStringLiteral("null");
}

// The bare code is written, not its name; ListJson is the one that looks names up.
QString Code(const std::optional<RawValue>& code) {
    return code ? QString::number(*code) : QStringLiteral("null");
}

// One object of "key": value members on a line each, `indent` spaces in.
QString Object(const QStringList& members, int indent) {
    if (members.isEmpty()) return QStringLiteral("{}");
    // Members stand two spaces deeper than the closing brace: indent 2 puts them at 4 and the
    // brace at 2. The opening brace gets no indent because it follows its key or the list's own
    // spaces. Only the first line of a member is indented here, so a nested object must come with
    // its deeper indent already in it.
    const QString inside(indent + 2, QLatin1Char(' '));
    return QStringLiteral("{\n") + inside + members.join(QStringLiteral(",\n") + inside) +
           QLatin1Char('\n') + QString(indent, QLatin1Char(' ')) + QLatin1Char('}');
}

// The key is quoted here, but the value must already be JSON: plain text has to go through
// JsonString first.
QString Member(const QString& key, const QString& json) {
    return JsonString(key) + QStringLiteral(": ") + json;
}

// A list value's ASCII name as a JSON value: a number for baud and stop
// bits, a string for parity; null when the code is not known.
QString ListJson(const ConfigDump& d, const char* name, RegisterId id, bool number) {
    const std::optional<RawValue> code = d.value(QLatin1String(name));
    const QStringList names = ListNames(id, -1);
    // The tests run from left to right, so the code is read only when present, and names.at is
    // reached only with an index inside the list. With three names, codes 0 to 2 give a name and 3
    // gives null.
    if (!code || *code < 0 || *code >= names.size()) return QStringLiteral("null");
    const QString word = names.at(static_cast<int>(*code));
    // With number set, the name goes in unquoted, so it must itself read as a number.
    return number ? word : JsonString(word);
}

QString ModuleObject(const CommissioningReport& r) {
    const ConfigDump& d = r.dump;
    // Where the module was reached, taken from the report itself. The station and baud further
    // down come from the dump, so the two pairs may differ.
    const QStringList readAt{Member(QStringLiteral("station"), QString::number(r.station)),
                             Member(QStringLiteral("baud"), QString::number(r.baud))};
    return Object(
        {Member(QStringLiteral("model"),
                d.model < 0 ? QStringLiteral("null") : JsonString(ModelLetter(d.model))),
         Member(QStringLiteral("hardware_id"), QString::number(d.hardwareId)),
         Member(QStringLiteral("station"), Code(d.value(QStringLiteral("station")))),
         Member(QStringLiteral("baud"), ListJson(d, "baud", RegisterId::BaudCode, true)),
         Member(QStringLiteral("parity"), ListJson(d, "parity", RegisterId::ParityCode, false)),
         Member(QStringLiteral("stop-bits"),
                ListJson(d, "stop-bits", RegisterId::StopBitsCode, true)),
         Member(QStringLiteral("port"), JsonString(r.port)),
         Member(QStringLiteral("read_at"), Object(readAt, 4))},
        2);
}

QString CalibrationObject(const CalibrationRecord& c) {
    // Means, spreads, the reference and the tolerance are held in hundredths but the offsets in
    // tenths, hence the two formatters. A step without a value still keeps its key, with null.
    return Object({Member(QStringLiteral("time"), JsonString(c.time)),
                   Member(QStringLiteral("channel"), QString::number(c.channel)),
                   Member(QStringLiteral("reference"), Number(c.referenceHundredths)),
                   Member(QStringLiteral("samples"), QString::number(c.samples)),
                   Member(QStringLiteral("tolerance"), Number(c.toleranceHundredths)),
                   Member(QStringLiteral("mean_before"), Number(c.meanBeforeHundredths)),
                   Member(QStringLiteral("spread_before"), Number(c.spreadBeforeHundredths)),
                   Member(QStringLiteral("offset_before"), Tenths(c.offsetBeforeTenths)),
                   Member(QStringLiteral("offset_after"), Tenths(c.offsetAfterTenths)),
                   Member(QStringLiteral("mean_after"), Number(c.meanAfterHundredths)),
                   Member(QStringLiteral("result"), JsonString(c.result))},
                  4);
}

QString RelayTestObject(const RelayTestRecord& t) {
    // The keys are the same for each record, whatever the test's outcome. switch_before is a fixed
    // word, since the record supplies a switch state only for after the test.
    return Object({Member(QStringLiteral("time"), JsonString(t.time)),
                   Member(QStringLiteral("relay"), QString::number(t.relay)),
                   Member(QStringLiteral("mode"), Code(t.mode)),
                   Member(QStringLiteral("source"), Code(t.source)),
                   Member(QStringLiteral("on"), JsonString(t.on)),
                   Member(QStringLiteral("off"), JsonString(t.off)),
                   Member(QStringLiteral("restored"),
                          t.restored ? QStringLiteral("true") : QStringLiteral("false")),
                   Member(QStringLiteral("switch_before"), JsonString(QStringLiteral("unknown"))),
                   Member(QStringLiteral("switch_after"), JsonString(t.switchAfter)),
                   Member(QStringLiteral("result"), JsonString(t.result)),
                   Member(QStringLiteral("note"), JsonString(t.note))},
                  4);
}

QString List(const QStringList& objects) {
    if (objects.isEmpty()) return QStringLiteral("[]");
    // The four spaces match the indent of 4 with which the record objects are built, and the
    // bracket closes at 2, level with the key of the list.
    return QStringLiteral("[\n    ") + objects.join(QStringLiteral(",\n    ")) +
           QStringLiteral("\n  ]");
}

// Shared by both kinds of record: the caller passes the function that thins the list, and Record
// follows from the arguments.
template <typename Record>
QList<Record> Latest(const QList<Record>& recorded, const QList<Record>& session, quint16 id,
                     QList<Record> (*latest)(const QList<Record>&)) {
    QList<Record> mine;
    // Recorded entries come before those of the session, and latest receives them in that order.
    // The filter has to run first, so that another module's record cannot displace one of this
    // module's.
    for (const Record& r : recorded + session)
        if (r.hardwareId == id) mine << r;
    return latest(mine);
}

}  // namespace

QList<CalibrationRecord> ReportCalibrations(const QList<CalibrationRecord>& recorded,
                                            const QList<CalibrationRecord>& session,
                                            quint16 hardwareId) {
    // The result covers the module with this hardware id alone; without a matching record,
    // LatestPerChannel is given an empty list.
    return Latest(recorded, session, hardwareId, &LatestPerChannel);
}

QList<RelayTestRecord> ReportRelayTests(const QList<RelayTestRecord>& recorded,
                                        const QList<RelayTestRecord>& session, quint16 hardwareId) {
    return Latest(recorded, session, hardwareId, &LatestPerRelay);
}

QByteArray ReportJson(const CommissioningReport& r) {
    const int model = r.dump.model;
    QStringList parameters;
    QStringList texts;
    for (const ModuleParameter& p : ModuleParameters()) {
        const std::optional<RawValue> v = r.dump.value(p.name);
        // A parameter missing from the dump is left out of both objects, so "parameters" and
        // "text" hold the same keys. Temperatures differ: there each channel keeps its key.
        if (!v) continue;
        parameters << Member(p.name, JsonText(p, *v));
        texts << Member(p.name, JsonString(WindowValueText(p, *v, model)));
    }
    QStringList temperatures;
    QStringList errors;
    for (int c = 0; c < ChannelCount; ++c) {
        const ModuleValue& v = r.temperatures.channels[c];
        // Channels count from 0 in the array but from 1 in the report, so index 0 becomes "temp1".
        const QString name = QStringLiteral("temp%1").arg(c + 1);
        const QString number = v.numberText();
        // An empty text would leave the key without a value and break the JSON, so null takes its
        // place.
        temperatures << Member(name, number.isEmpty() ? QStringLiteral("null") : number);
        // A sensor error is named first, and "no reply" is for a channel without one that was not
        // read. A channel with neither has no entry, so with no failures "errors" is {}.
        if (v.sensorError)
            errors << Member(name, JsonString(QStringLiteral("sensor")));
        else if (!v.isRead())
            errors << Member(name, JsonString(QStringLiteral("no reply")));
    }
    QStringList calibrations;
    for (const CalibrationRecord& c : r.calibrations) calibrations << CalibrationObject(c);
    QStringList relayTests;
    for (const RelayTestRecord& t : r.relayTests) relayTests << RelayTestObject(t);
    // The members appear in the order listed. The nested objects are given indent 2, because their
    // keys stand two spaces inside the outer object.
    const QString text =
        Object({Member(QStringLiteral("format"), JsonString(QStringLiteral("tq7420-report"))),
                Member(QStringLiteral("version"), QStringLiteral("1")),
                Member(QStringLiteral("time"), JsonString(TimestampText(r.time))),
                Member(QStringLiteral("language"), JsonString(LanguageCode(r.language))),
                Member(QStringLiteral("technician"), JsonString(r.technician)),
                Member(QStringLiteral("site"), JsonString(r.site)),
                Member(QStringLiteral("notes"), JsonString(r.notes)),
                Member(QStringLiteral("module"), ModuleObject(r)),
                Member(QStringLiteral("parameters"), Object(parameters, 2)),
                Member(QStringLiteral("text"), Object(texts, 2)),
                Member(QStringLiteral("temperatures"), Object(temperatures, 2)),
                Member(QStringLiteral("errors"), Object(errors, 2)),
                Member(QStringLiteral("calibrations"), List(calibrations)),
                Member(QStringLiteral("relay_tests"), List(relayTests))},
               0);
    // The text ends with a line break and is encoded as UTF-8, so notes and names outside ASCII
    // can be carried.
    return (text + QLatin1Char('\n')).toUtf8();
}

QString ReportJsonPath(const QString& pdfPath) {
    // The ending is matched in either case, and its four characters are cut: "a.PDF" gives
    // "a.json". Another ending is kept and added to: "a.v2" gives "a.v2.json".
    if (pdfPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return pdfPath.left(pdfPath.size() - 4) + QStringLiteral(".json");
    return pdfPath + QStringLiteral(".json");
}

}  // namespace tq
