/*
 * Formats one temperature row for a log, as plain text or as a JSON object. Both forms walk the
 * caller's channel list in its order and index the row's channels with it directly, so the indices
 * must be zero-based and within the row. Neither adds a line end or keeps state between calls.
 */
#include "ctl/logrows.h"

#include "module/moduleparameters.h"
#include "module/parameterjson.h"

namespace tq::ctl {

QString LogTextLine(const TemperatureRow& r, const QList<int>& channels, Language language) {
    QString line;
    line.reserve(128);
    line += r.time;
    line += QLatin1Char(' ');
    line += r.port;
    line += QLatin1Char(' ');
    line += QString::number(r.station);
    for (int c : channels) {
        line += QLatin1String(" ch");
        // The printed number is one above the index, so index 2 becomes ch3; adding to the
        // character gives a digit for indices 0 to 8.
        line += QChar(u'1' + c);
        line += QLatin1Char('=');
        const ModuleValue& value = r.channels[c];
        line += value.sensorError ? SensorErrorText(language)
                : value.isRead()  ? value.numberText()
                                  : QStringLiteral("-");
    }
    if (!r.note.isEmpty()) {
        line += QLatin1String(" (");
        line += r.note;
        line += QLatin1Char(')');
    }
    return line;
}

QString LogJsonLine(const TemperatureRow& r, const QList<int>& channels) {
    QString line;
    line.reserve(256);
    line += QLatin1String("{\"time\": ");
    line += JsonString(r.time);
    line += QLatin1String(", \"port\": ");
    line += JsonString(r.port);
    line += QLatin1String(", \"station\": ");
    line += QString::number(r.station);
    QStringList errors;
    for (int c : channels) {
        const ModuleValue& value = r.channels[c];
        const QString key = QStringLiteral("\"ch%1\"").arg(c + 1);
        line += QLatin1String(", ") + key + QLatin1String(": ");
        // A sensor error gives null here and an entry in "errors"; a channel that is merely unread
        // gives null alone, so a consumer can tell the two apart.
        line += value.isRead() && !value.sensorError ? value.numberText() : QStringLiteral("null");
        if (value.sensorError) errors << key + QLatin1String(": \"sensor\"");
    }
    line += QLatin1String(", \"errors\": {") + errors.join(QLatin1String(", "));
    line += QLatin1String("}, \"note\": ") + JsonString(r.note) + QLatin1Char('}');
    return line;
}

}  // namespace tq::ctl
