#pragma once

#include <QString>
#include <array>

#include "module/modulereading.h"
#include "platform/lineappender.h"
#include "protocol/registermap.h"

namespace tq {

// One round's readings of one module, as a temperature log keeps them: the
// value of each channel logged, not read where a channel is not.
struct TemperatureRow {
    QString time;  // TimestampText(): milliseconds and the offset
    QString port;  // "COM3", "/dev/ttyUSB0"
    int station = 0;
    std::array<ModuleValue, ChannelCount> channels{};
    QString note;  // why a read failed, empty when none did
};

// A CSV field: quoted when it holds a comma or a quote, quotes doubled.
QString CsvCell(const QString& text);
// A line's fields, split at commas outside quotes, a doubled quote inside
// them one quote; nothing for a quote that does not end.
std::optional<QStringList> CsvFields(const QString& line);
// "time,port,station,ch1,…,ch8,note", without the line end.
QString TemperatureCsvHeader();
// The row's fields in the header's order, without the line end. Every
// channel's cell is a number or empty, so that a reader takes the column as
// numbers: a sensor error leaves its cell empty and is named in the note
// ("ch3 sensor error"), before the row's own note, joined with "; ".
QString TemperatureCsvLine(const TemperatureRow& row);

// A temperature log file: appended to, the header written when the file is
// new or empty, every row handed to the system as it comes so that a crash
// loses nothing written. A row goes whole or not at all; while the disk is
// full the rows are held (LineAppender) and the sinks tell of the failure and
// of the catching up.
class TemperatureCsvFile {
public:
    // False with the reason in `problem` when the file cannot be written.
    bool open(const QString& path, FileProblem* problem = nullptr);
    // The rows lost in all: held ones that still cannot be written included.
    qint64 close() { return file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const { return file_.path(); }
    void write(const TemperatureRow& row);

    void setFailureSink(LineAppender::FailureSink sink) { file_.setFailureSink(std::move(sink)); }
    void setRecoverySink(LineAppender::RecoverySink sink) {
        file_.setRecoverySink(std::move(sink));
    }
    qsizetype heldRows() const { return file_.heldLines(); }
    qint64 lostRows() const { return file_.lostLines(); }

private:
    LineAppender file_;
};

}  // namespace tq
