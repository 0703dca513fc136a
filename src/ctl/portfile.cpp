/*
 * Reads the text of a port file into one entry per port. The file parser strips comments and blank
 * lines and hands each remaining line to the line parser, whose reason it prefixes with the line
 * number. Reading stops at the first bad line, and the ports read before it are dropped.
 */
#include "ctl/portfile.h"

#include <QRegularExpression>

#include "ctl/toolcontext.h"
#include "protocol/stationlist.h"

namespace tq::ctl {

std::optional<PortLine> ParsePortLine(const QString& text, QString* error) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList words = text.trimmed().split(spaces, Qt::SkipEmptyParts);
    const auto refuse = [&](const QString& why) -> std::optional<PortLine> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (words.isEmpty()) return refuse(QStringLiteral("no port"));
    PortLine port;
    port.word = words.takeFirst();
    QStringList settings;
    // Words that are not stations= are collected and joined again, so their place does not matter:
    // "COM3 19200 stations=1-8 8E1" gives the settings "19200 8E1".
    for (const QString& word : words) {
        if (word.startsWith(QLatin1String("stations="), Qt::CaseInsensitive)) {
            if (!port.stations.isEmpty()) return refuse(QStringLiteral("stations given twice"));
            QString why;
            // Skips the nine characters of "stations=", which the test above has matched in any
            // letter case.
            const auto list = StationListOf(word.mid(9), &why);
            if (!list) return refuse(QStringLiteral("stations=: %1").arg(why));
            port.stations = *list;
        } else {
            settings << word;
        }
    }
    if (!settings.isEmpty()) {
        port.line = ToolContext::LineSettingsOf(settings.join(QLatin1Char(' ')));
        if (!port.line)
            return refuse(QStringLiteral("'%1' is not line settings such as 19200 8E1")
                              .arg(settings.join(QLatin1Char(' '))));
    }
    return port;
}

std::optional<QList<PortLine>> ParsePortFile(const QString& text, QString* error) {
    QList<PortLine> ports;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Keeps what stands before the first '#'; trimming also removes the carriage return that a
        // Windows line end leaves after the split.
        const QString content = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (content.isEmpty()) continue;
        QString why;
        const auto port = ParsePortLine(content, &why);
        if (!port) {
            if (error) *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        }
        ports << *port;
    }
    return ports;
}

}  // namespace tq::ctl
