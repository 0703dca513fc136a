#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/fileproblem.h"
#include "platform/lineappender.h"

namespace tq::ctl {

// Provisioning's record: time,hardware_id,station,result; the IDs already
// in it and the station each row gave to its hardware ID. Its lines are
// appended whole; while the disk is full they are held.
class ProvisionRecord {
public:
    // A record of a few hundred thousand modules; beyond it is not one.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    // Reads what the file holds (a missing file is a new record) and opens
    // it for appending, with the header when it is empty.
    std::optional<FileProblem> open(const QString& path);
    LineAppender& file() { return file_; }
    bool has(int id) const { return ids_.contains(id); }
    const QMap<int, int>& stations() const { return stations_; }
    // A row stamped now; `result` quoted where it needs to be.
    void append(int id, int station, const QString& result);

private:
    LineAppender file_;
    QSet<int> ids_;
    QMap<int, int> stations_;
};

}  // namespace tq::ctl
