/*
 * Turns temperature rows into CSV lines and splits such lines again. CsvCell() and CsvFields() are
 * counterparts: what one quotes, the other unquotes. TemperatureCsvFile formats each row and
 * leaves writing, holding and counting lines to its LineAppender.
 */
#include "module/temperaturecsv.h"

#include <QStringList>

namespace tq {

QString CsvCell(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Walks the line once, with quoted telling whether a comma separates or belongs to the text. The
// line a,"b,c" gives a and b,c; an empty line gives one empty field.
std::optional<QStringList> CsvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted) return std::nullopt;
    // No comma follows the last field, so it is added here.
    fields << field;
    return fields;
}

QString TemperatureCsvHeader() {
    QString header = QStringLiteral("time,port,station");
    for (int c = 1; c <= ChannelCount; ++c) header += QStringLiteral(",ch%1").arg(c);
    return header + QStringLiteral(",note");
}

QString TemperatureCsvLine(const TemperatureRow& row) {
    QStringList fields{row.time, CsvCell(row.port), QString::number(row.station)};
    QStringList notes;
    for (int c = 0; c < ChannelCount; ++c) {
        const ModuleValue& value = row.channels[c];
        fields << value.numberText();
        // Channels count from 0 in the array and from 1 in the text, as in the header.
        if (value.sensorError) notes << QStringLiteral("ch%1 sensor error").arg(c + 1);
    }
    if (!row.note.isEmpty()) notes << row.note;
    // Quoted after joining, since the row's own note may hold commas.
    fields << CsvCell(notes.join(QStringLiteral("; ")));
    return fields.join(QLatin1Char(','));
}

bool TemperatureCsvFile::open(const QString& path, FileProblem* problem) {
    if (const std::optional<FileProblem> refused = file_.open(path)) {
        if (problem) *problem = *refused;
        return false;
    }
    // Only an empty file gets the header, so reopening a log does not put a second one among its
    // rows.
    if (file_.wasEmpty()) file_.append(TemperatureCsvHeader().toUtf8());
    return true;
}

void TemperatureCsvFile::write(const TemperatureRow& row) {
    if (!file_.isOpen()) return;
    file_.append(TemperatureCsvLine(row).toUtf8());
}

}  // namespace tq
