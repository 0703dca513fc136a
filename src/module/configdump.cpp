/*
 * Writes a module's configuration as JSON text and reads it back strictly, refusing the whole dump
 * at the first fault. The writer walks the parameter table, so its output order is fixed whatever
 * order the dump holds. The reader parses, looks for repeated keys, then checks format, version,
 * time, model and hardware id before the parameters, whose accepted ranges depend on the model.
 * Each refusal carries both a sentence and a structured fault.
 */
#include "module/configdump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <vector>

namespace tq {

namespace {

// Only quotes and backslashes gain a backslash, so a"b becomes "a\"b". Control characters would
// pass through unescaped, so the text must hold none.
QString Quoted(const QString& text) {
    // Names and texts here hold no quotes or control characters; escape anyway.
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A key that an object of well-formed JSON holds twice, and the key of that
// object ("" at the top). A parser keeps one of the two silently, so a dump
// edited by hand could restore a value that its reader never saw.
struct DuplicateKey {
    QString key;
    QString within;
};

// Walks the bytes with a stack of open objects and arrays, and relies on the JSON having parsed
// already. In {"parameters":{"a":1,"a":2}} the inner brace opens a level named parameters; the
// first a is stored, the comma makes a key expected again, and the second a is found in the set,
// giving a within parameters.
std::optional<DuplicateKey> FirstDuplicateKey(const QByteArray& json) {
    struct Level {
        bool object = false;
        bool expectKey = false;
        QString name;  // the key this object or array is the value of
        QSet<QString> keys;
    };
    std::vector<Level> levels;
    QString lastKey;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{', lastKey, {}});
            lastKey.clear();
        } else if (c == '}' || c == ']') {
            if (!levels.empty()) levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            // After a comma an object expects a key but an array expects another value, so strings
            // in arrays are not taken for keys.
            levels.back().expectKey = levels.back().object;
        } else if (c == '"') {
            const qsizetype start = i;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. Braces and commas inside strings are stepped over here and never reach the
            // tests above.
            for (++i; i < json.size() && json[i] != '"'; ++i)
                if (json[i] == '\\') ++i;
            if (levels.empty() || !levels.back().expectKey) continue;
            // The key as the parser reads it, escapes and all.
            const QByteArray quoted = '[' + json.mid(start, i - start + 1) + ']';
            const QString key = QJsonDocument::fromJson(quoted).array().at(0).toString();
            Level& level = levels.back();
            // Until the next comma a string is this key's value, not another key.
            level.expectKey = false;
            if (level.keys.contains(key)) return DuplicateKey{key, level.name};
            level.keys.insert(key);
            lastKey = key;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<RawValue> ConfigDump::value(const QString& name) const {
    for (const auto& [n, v] : parameters)
        if (n == name) return v;
    return std::nullopt;
}

QByteArray WriteConfigDump(const ConfigDump& dump) {
    QString text = QStringLiteral("{\n");
    text += QStringLiteral("  \"format\": %1,\n").arg(Quoted(QLatin1String(ConfigDump::Format)));
    text += QStringLiteral("  \"version\": %1,\n").arg(ConfigDump::Version);
    text += QStringLiteral("  \"time\": %1,\n").arg(Quoted(dump.time.toString(Qt::ISODate)));
    // An unknown model is written as a bare null, which the reader accepts and which leaves its
    // model at the default.
    text += QStringLiteral("  \"model\": %1,\n")
                .arg(dump.model < 0 ? QStringLiteral("null") : Quoted(ModelLetter(dump.model)));
    text += QStringLiteral("  \"hardware_id\": %1,\n").arg(dump.hardwareId);
    text += QStringLiteral("  \"parameters\": {");
    bool first = true;
    // Parameters without a value are left out rather than written as null, which the reader would
    // refuse as not a number.
    for (const ModuleParameter& p : ModuleParameters()) {
        const std::optional<RawValue> v = dump.value(p.name);
        if (!v) continue;
        text += first ? QStringLiteral("\n") : QStringLiteral(",\n");
        // The two-argument form fills both places in one pass, so a percent sign in the first text
        // is not taken for a placeholder.
        text += QStringLiteral("    %1: %2").arg(Quoted(p.name), JsonText(p, *v));
        first = false;
    }
    // With no parameters the brace closes on the same line, giving {}.
    text += first ? QStringLiteral("}\n}\n") : QStringLiteral("\n  }\n}\n");
    return text.toUtf8();
}

std::optional<ConfigDump> ReadConfigDump(const QByteArray& bytes, QString* error,
                                         ConfigDumpFault* fault) {
    using Kind = ConfigDumpFault::Kind;
    ConfigDumpFault found;
    // Sets the fault that the next failure will report. It must be called before each group of
    // checks, or a refusal would carry the kind and field of the step before it.
    const auto at = [&](Kind kind, const QString& field = {}, const QString& detail = {}) {
        found = {kind, field, detail};
    };
    const auto fail = [&](const QString& why) -> std::optional<ConfigDump> {
        if (error) *error = why;
        if (fault) *fault = found;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        at(Kind::NotJson, {}, QString::number(parseError.offset));
        return fail(QStringLiteral("not JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    }
    // This must follow the parse, since the scan needs well-formed JSON, and come before any value
    // is used, since the parsed document no longer shows that a key was repeated.
    if (const auto twice = FirstDuplicateKey(bytes)) {
        at(Kind::BadField, twice->key);
        return fail(
            twice->within.isEmpty()
                ? QStringLiteral("\"%1\" is given twice").arg(twice->key)
                : QStringLiteral("\"%1\" is given twice in \"%2\"").arg(twice->key, twice->within));
    }
    at(Kind::NotConfiguration);
    if (!doc.isObject()) return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(ConfigDump::Format))
        return fail(QStringLiteral("\"format\" is not \"%1\"").arg(ConfigDump::Format));
    const QJsonValue version = root.value(QLatin1String("version"));
    at(Kind::OtherVersion, {}, version.toVariant().toString());
    // The comparison is made on doubles, so a fractional version is not rounded down to an
    // accepted one.
    if (!version.isDouble() || version.toDouble() != ConfigDump::Version)
        return fail(QStringLiteral("\"version\" is not %1").arg(ConfigDump::Version));

    ConfigDump dump;
    const QJsonValue time = root.value(QLatin1String("time"));
    at(Kind::BadField, QStringLiteral("time"));
    if (!time.isString()) return fail(QStringLiteral("\"time\" is missing"));
    dump.time = QDateTime::fromString(time.toString(), Qt::ISODate);
    if (!dump.time.isValid()) return fail(QStringLiteral("\"time\" is not ISO-8601"));

    const QJsonValue model = root.value(QLatin1String("model"));
    at(Kind::BadField, QStringLiteral("model"));
    // The key must be present: a missing value is undefined, not null, and is refused by the last
    // branch.
    if (model.isString()) {
        const std::optional<int> m = ModelOfLetter(model.toString());
        if (!m) return fail(QStringLiteral("\"model\" is not R, P, K or null"));
        dump.model = *m;
    } else if (!model.isNull()) {
        return fail(QStringLiteral("\"model\" is not R, P, K or null"));
    }

    const QJsonValue id = root.value(QLatin1String("hardware_id"));
    at(Kind::BadField, QStringLiteral("hardware_id"));
    const double idNumber = id.toDouble(-1);
    // The range is tested before the conversion to an integer, which a huge number would overflow.
    // The last test refuses fractions: 12.5 differs from 12.
    if (!id.isDouble() || idNumber < 0 || idNumber > 65535 || idNumber != qint64(idNumber))
        return fail(QStringLiteral("\"hardware_id\" is not a number 0..65535"));
    dump.hardwareId = static_cast<quint16>(idNumber);

    const QJsonValue parameters = root.value(QLatin1String("parameters"));
    at(Kind::BadField, QStringLiteral("parameters"));
    if (!parameters.isObject()) return fail(QStringLiteral("\"parameters\" is not an object"));
    const QJsonObject values = parameters.toObject();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const std::optional<ModuleParameter> p = ParameterNamed(it.key());
        at(Kind::UnknownParameter, it.key());
        // The name must match exactly, because the second loop and value() look parameters up by
        // their table spelling.
        if (!p || !p->configuration || p->name != it.key())
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(it.key()));
        at(Kind::NotANumber, it.key());
        if (!it.value().isDouble())
            return fail(QStringLiteral("\"%1\" is not a number").arg(it.key()));
        const std::optional<RawValue> raw = FromJsonNumber(*p, it.value().toDouble(), dump.model);
        if (p) at(Kind::OutOfRange, it.key(), AcceptedValues(*p, dump.model));
        if (!raw)
            return fail(QStringLiteral("\"%1\" is out of range (%2)")
                            .arg(it.key(), AcceptedValues(*p, dump.model)));
    }
    // A JSON object iterates in key order, so this second pass puts the values in table order. It
    // dereferences the conversion without a test, relying on the first loop having returned for
    // any refused value under the same model. Parameters absent from the dump are simply not
    // added.
    for (const ModuleParameter& p : ModuleParameters()) {
        if (!values.contains(p.name)) continue;
        dump.parameters.append(
            {p.name, *FromJsonNumber(p, values.value(p.name).toDouble(), dump.model)});
    }
    return dump;
}

}  // namespace tq
