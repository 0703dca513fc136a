#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/fileproblem.h"
#include "platform/lineappender.h"

namespace tq::ctl {

// Why a record is not used: a file that is no record (exit 1) or one that
// does not open (exit 6), said as "PATH: …".
struct RecordRefusal {
    int exitCode = 0;
    QString text;
};

// Provisioning's record: time,hardware_id,station,result; the IDs already
// in it and the station each row gave to its hardware ID. Its lines are
// appended whole; while the disk is full they are held.
//
// Every row counts, so a file whose rows cannot all be read is refused
// rather than read in part: a station it gives would be given again. A
// non-empty file must begin with the header, and a last line without its
// line end gets one before the first new row, which would else be glued to
// it.
class ProvisionRecord {
public:
    // A record of a few hundred thousand modules; beyond it is not one.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    static constexpr const char* Header = "time,hardware_id,station,result";

    // Reads what the file holds (a missing file is a new record) and opens
    // it for appending, with the header when it is empty.
    std::optional<RecordRefusal> open(const QString& path);
    LineAppender& file() { return file_; }
    bool has(int id) const { return ids_.contains(id); }
    const QMap<int, int>& stations() const { return stations_; }
    // A row stamped now; `result` quoted where it needs to be. False when
    // the file did not take it (held or lost).
    bool append(int id, int station, const QString& result);

    // The rows of a record's text; nothing, with `why` naming the first line
    // that does not read, for a text that is no whole record.
    struct Row {
        int id = 0;
        int station = 0;
    };
    static std::optional<QList<Row>> ReadRows(const QByteArray& bytes, QString* why);

private:
    LineAppender file_;
    QSet<int> ids_;
    QMap<int, int> stations_;
};

}  // namespace tq::ctl
