/*
 * Builds one line of JSON from a module's raw values by joining strings, so the members keep the
 * order of the parameter list. Each parameter becomes a member of the outer object, and what else
 * is known about it is gathered in three side lists that close the object. Every name and text
 * passes through JsonString, which does the escaping.
 */
#include "module/parameterjson.h"

#include <QStringList>

#include "protocol/listtexts.h"

namespace tq {

namespace {

QString JsonObject(const QStringList& members) {
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString Member(const QString& name, const QString& json) {
    return JsonString(name) + QStringLiteral(": ") + json;
}

}  // namespace

QString JsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString ParameterValuesJson(const QList<ModuleParameter>& parameters,
                            const QMap<QString, RawValue>& values, int model) {
    QStringList members;
    QStringList texts;
    QStringList names;
    QStringList errors;
    for (const ModuleParameter& p : parameters) {
        // A name missing from the map yields a default RawValue, not an error, so the caller must
        // supply a value for each parameter.
        const RawValue raw = values.value(p.name);
        members << Member(p.name, JsonText(p, raw));
        if (IsSensorError(p, raw)) errors << Member(p.name, JsonString(QStringLiteral("sensor")));
        if (!HasListTexts(p.id)) continue;
        if (const auto text = ListText(p.id, static_cast<int>(raw), model))
            texts << Member(p.name, JsonString(*text));
        if (const auto name = ListName(p.id, static_cast<int>(raw), model))
            names << Member(p.name, JsonString(*name));
    }
    members << Member(QStringLiteral("text"), JsonObject(texts))
            << Member(QStringLiteral("name"), JsonObject(names))
            << Member(QStringLiteral("errors"), JsonObject(errors));
    return JsonObject(members);
}

}  // namespace tq
