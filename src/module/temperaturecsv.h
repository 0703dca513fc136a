#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "protocol/registermap.h"

namespace tq {

// One round's readings of one module, as a temperature log keeps them: a
// text per channel ("23.5", "23.45", or SensorErrorText() for a sensor
// error), empty when it was not read.
struct TemperatureRow {
    QString time;  // TimestampText(): milliseconds and the offset
    QString port;  // "COM3", "/dev/ttyUSB0"
    int station = 0;
    QStringList cells = QStringList(ChannelCount);
    QString note;  // why a read failed, empty when none did
};

// A CSV field: quoted when it holds a comma or a quote, quotes doubled.
QString CsvCell(const QString& text);
// "time,port,station,ch1,…,ch8,note", without the line end.
QString TemperatureCsvHeader();
// The row's fields in the header's order, without the line end. Every
// channel's cell is a number or empty, so that a reader takes the column as
// numbers: a sensor error leaves its cell empty and is named in the note
// ("ch3 sensor error"), before the row's own note, joined with "; ".
QString TemperatureCsvLine(const TemperatureRow& row);

// A temperature log file: appended to, the header written when the file is
// new or empty, every row flushed so that a crash loses nothing written.
class TemperatureCsvFile {
public:
    // False with the reason in `error` when the file cannot be written.
    bool open(const QString& path, QString* error = nullptr);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const { return file_.fileName(); }
    void write(const TemperatureRow& row);

private:
    QFile file_;
};

}  // namespace tq
