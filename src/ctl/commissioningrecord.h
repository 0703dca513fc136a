#pragma once

#include <QString>

#include "module/commissioningrecords.h"

namespace tq::ctl {

class ToolContext;

// The folder of records: --records, else the one the window shares
// (DefaultRecordsFolder()); made when it is not there yet.
QString RecordsFolder(ToolContext& ctx);

// Calibrate and relay-test write to one module: station 0 would reach every
// module on a bus. False after a message (exit 1).
bool RequireOneModule(ToolContext& ctx, const QString& command);

// A commissioning record as the tool keeps it, with its exit codes: a
// record that is no regular file or too large is a usage error (1), one that
// cannot be written a file error (6), said before anything is sent; rows the
// disk did not take by the end are a file error too.
class CommissioningRecord {
public:
    explicit CommissioningRecord(ToolContext& ctx);

    // False after a message; ctx.lastExit holds the code.
    bool open(const QString& path, const QString& header);
    void append(const QString& line);
    // 0, or 6 after a message when rows were lost; nothing when never opened.
    int close();
    bool isOpen() const { return open_; }
    const QString& path() const { return file_.path(); }

private:
    ToolContext& ctx_;
    RecordFile file_;
    bool open_ = false;
};

}  // namespace tq::ctl
