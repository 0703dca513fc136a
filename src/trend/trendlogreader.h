#pragma once

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <variant>

#include "platform/fileproblem.h"
#include "trend/trendlog.h"

namespace tq {

// Why a file is not read as a temperature log, and the line that says so
// (1 for the first line; 0 when no line is to blame).
struct TrendLogFault {
    enum class Kind {
        CannotOpen,      // the file cannot be read: `file` says why
        NotALog,         // the first line is not the log's header
        NoRows,          // a header and nothing after it
        LineTooLong,     // not a line of a log at all
        FieldCount,      // another number of fields than the header's
        BadQuotes,       // a quoted field that does not end
        BadTime,         // not a time of the form 2026-12-31T14:03:07.123[+08:00]
        BadStation,      // not a station address 0..255
        BadTemperature,  // a cell that is neither a temperature, empty, nor 错误
        TooManyRows,     // more than MaxRows rows: refused, not read in part
        Cancelled,
        Busy,  // files opened before are still being read (held by the system)
    };
    TrendLogFault() = default;
    TrendLogFault(Kind kind, qint64 line = 0, QString detail = {})
        : kind(kind), line(line), detail(std::move(detail)) {}
    // CannotOpen: the file as the bounded read refused it.
    explicit TrendLogFault(FileProblem file) : file(std::move(file)) {}

    Kind kind = Kind::CannotOpen;
    qint64 line = 0;
    QString detail;    // the field at fault, or the channel ("ch3")
    FileProblem file;  // CannotOpen
};

// Reads the CSV files of a temperature log as tq7420ctl log --csv and the
// trend window's 记录CSV write them: the header
// "time,port,station,ch1,…,ch8,note" and one row per round.
//
// Both forms of a row are read, also mixed in one file: a sensor error as
// the text 错误 in its cell, or as an empty cell with the note "ch3 sensor
// error" (notes joined with "; "); a time with its UTC offset
// ("2026-12-31T14:03:07.123+08:00", or Z), or without one, which is local
// time. A note is free text: one not known is no fault. Empty lines and a
// repeated header (files put one after the other) are passed over.
class TrendLogReader {
public:
    // What one file may hold: about eight weeks of rows at one a second
    // (each row some 50 bytes in memory: its time, eight readings and their
    // summaries).
    static constexpr qint64 MaxRows = 5'000'000;
    static constexpr int MaxLineLength = 4096;
    // MaxRows rows of some 200 bytes; a larger file is refused unread.
    static constexpr qint64 MaxFileBytes = 1024 * 1024 * 1024;

    using Result = std::variant<TrendLog, TrendLogFault>;
    // Progress in thousandths of the bytes read.
    using Progress = std::function<void(int permille)>;

    // Reads a file, once it is known to be a regular file within
    // MaxFileBytes (opened without blocking: a FIFO or a device is refused,
    // never waited for); `cancel` is looked at now and then.
    static Result Read(const QString& path, const std::atomic<bool>* cancel = nullptr,
                       const Progress& progress = {});
    static Result Parse(QByteArrayView bytes, const std::atomic<bool>* cancel = nullptr,
                        const Progress& progress = {});
};

}  // namespace tq
