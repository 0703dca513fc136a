#include "module/temperaturecsv.h"

#include "protocol/decoders.h"

namespace tq {

QString CsvCell(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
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
        const QString cell = row.cells.value(c);
        const bool sensorError = cell == SensorErrorText();
        fields << (sensorError ? QString() : CsvCell(cell));
        if (sensorError) notes << QStringLiteral("ch%1 sensor error").arg(c + 1);
    }
    if (!row.note.isEmpty()) notes << row.note;
    fields << CsvCell(notes.join(QStringLiteral("; ")));
    return fields.join(QLatin1Char(','));
}

bool TemperatureCsvFile::open(const QString& path, QString* error) {
    file_.close();
    file_.setFileName(path);
    const bool fresh = !file_.exists() || file_.size() == 0;
    if (!file_.open(QIODevice::Append | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    if (fresh) {
        file_.write((TemperatureCsvHeader() + QLatin1Char('\n')).toUtf8());
        file_.flush();
    }
    return true;
}

void TemperatureCsvFile::write(const TemperatureRow& row) {
    if (!file_.isOpen()) return;
    file_.write((TemperatureCsvLine(row) + QLatin1Char('\n')).toUtf8());
    file_.flush();
}

}  // namespace tq
