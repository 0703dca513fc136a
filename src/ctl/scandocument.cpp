#include "ctl/scandocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "ctl/toolcontext.h"
#include "module/parameterjson.h"
#include "platform/timestamptext.h"
#include "protocol/listtexts.h"

namespace tq::ctl {

namespace {

constexpr int kHighestStation = 255;
constexpr int kHighestId = 65535;

QString ModuleJson(const FoundModule& m) {
    return QStringLiteral(
               "{\"port\": %1, \"baud\": %2, \"parity\": %3, \"stop-bits\": %4, \"station\": %5, "
               "\"id\": %6}")
        .arg(JsonString(m.port))
        .arg(m.line.baud)
        .arg(JsonString(ListName(RegisterId::ParityCode, m.line.parity).value_or(QString())))
        .arg(m.line.stopBits)
        .arg(m.station)
        .arg(m.hardwareId);
}

// A whole number within min..max; nothing for anything else.
std::optional<int> WholeIn(const QJsonValue& value, int min, int max) {
    if (!value.isDouble()) return std::nullopt;
    const double n = value.toDouble();
    if (n != static_cast<double>(static_cast<qint64>(n)) || n < min || n > max) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<FoundModule> ModuleOf(const QJsonValue& value, QString* why) {
    const QJsonObject o = value.toObject();
    const auto fail = [&](const QString& field) -> std::optional<FoundModule> {
        *why = QStringLiteral("\"%1\" does not read").arg(field);
        return std::nullopt;
    };
    if (!value.isObject()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    FoundModule m;
    m.port = o.value(QLatin1String("port")).toString();
    if (m.port.trimmed().isEmpty()) return fail(QStringLiteral("port"));
    const auto baud = WholeIn(o.value(QLatin1String("baud")), 1, 10000000);
    if (!baud || !ToolContext::BaudOf(QString::number(*baud))) return fail(QStringLiteral("baud"));
    const auto parity =
        ListCodeOfName(RegisterId::ParityCode, o.value(QLatin1String("parity")).toString());
    if (!parity) return fail(QStringLiteral("parity"));
    const auto stop = WholeIn(o.value(QLatin1String("stop-bits")), 1, 2);
    if (!stop) return fail(QStringLiteral("stop-bits"));
    const auto station = WholeIn(o.value(QLatin1String("station")), 1, kHighestStation);
    if (!station) return fail(QStringLiteral("station"));
    const auto id = WholeIn(o.value(QLatin1String("id")), 0, kHighestId);
    if (!id) return fail(QStringLiteral("id"));
    m.line = LineSettings{*baud, *parity, *stop};
    m.station = *station;
    m.hardwareId = static_cast<quint16>(*id);
    return m;
}

}  // namespace

QByteArray WriteScanDocument(const QList<FoundModule>& modules, const QDateTime& time) {
    QStringList entries;
    for (const FoundModule& m : modules) entries << QStringLiteral("    ") + ModuleJson(m);
    QString text = QStringLiteral("{\"format\": %1, \"version\": %2, \"time\": %3, \"modules\": [")
                       .arg(JsonString(QLatin1String(ScanDocument::Format)))
                       .arg(ScanDocument::Version)
                       .arg(JsonString(TimestampText(time)));
    if (!entries.isEmpty()) text += QLatin1Char('\n') + entries.join(QStringLiteral(",\n"));
    return (text + QStringLiteral("]}\n")).toUtf8();
}

bool LooksLikeScanDocument(const QByteArray& bytes) {
    return bytes.trimmed().startsWith('{');
}

std::optional<QList<FoundModule>> ReadScanDocument(const QByteArray& bytes, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<QList<FoundModule>> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("not JSON (%1 at byte %2)").arg(parse.errorString()).arg(parse.offset));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(ScanDocument::Format))
        return fail(QStringLiteral("not a scan document (\"format\" is not \"%1\")")
                        .arg(QLatin1String(ScanDocument::Format)));
    if (root.value(QLatin1String("version")).toInt() != ScanDocument::Version)
        return fail(QStringLiteral("a scan document of another version than %1")
                        .arg(ScanDocument::Version));
    if (!root.value(QLatin1String("modules")).isArray())
        return fail(QStringLiteral("\"modules\" is not a list"));
    QList<FoundModule> modules;
    const QJsonArray list = root.value(QLatin1String("modules")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString why;
        const auto m = ModuleOf(list.at(i), &why);
        if (!m) return fail(QStringLiteral("module %1: %2").arg(i + 1).arg(why));
        modules << *m;
    }
    return modules;
}

}  // namespace tq::ctl
