/*
 * Keeps the latest calibration and relay test results in memory and appends every row to a record
 * file in the shared folder. Both add methods fill their map first and then pass the formatted
 * lines to append, which reports a file problem to the user.
 */
#include "commands/commissioninglog.h"

#include <QDir>
#include <cerrno>

#include "platform/appinfo.h"
#include "platform/messages.h"

namespace tq {

CommissioningLog::CommissioningLog(const QString& folder, MessageSink& messages, QObject* parent)
    : QObject(parent),
      folder_(folder.isEmpty() ? DefaultRecordsFolder() : folder),
      messages_(messages) {}

bool CommissioningLog::addCalibrations(const QList<CalibrationRecord>& rows) {
    QStringList lines;
    for (const CalibrationRecord& r : rows) {
        // insert replaces an entry with the same module and channel, so the last row wins, even
        // within one list.
        calibrations_.insert({r.hardwareId, r.channel}, r);
        lines << CalibrationRecordLine(r);
    }
    return append(CalibrationRecordPath(folder_), CalibrationRecordHeader(), lines);
}

bool CommissioningLog::addRelayTests(const QList<RelayTestRecord>& rows) {
    QStringList lines;
    for (const RelayTestRecord& r : rows) {
        relayTests_.insert({r.hardwareId, r.relay}, r);
        lines << RelayTestRecordLine(r);
    }
    return append(RelayTestRecordPath(folder_), RelayTestRecordHeader(), lines);
}

bool CommissioningLog::append(const QString& path, const QString& header,
                              const QStringList& lines) {
    // Nothing to record counts as success and does not create a file.
    if (lines.isEmpty()) return true;
    QDir().mkpath(folder_);
    RecordFile file;
    std::optional<FileProblem> problem = file.open(path, header);
    if (!problem) {
        for (const QString& line : lines) file.append(line);
        // Fetched before the file is closed; if close reports trouble for which no cause was
        // noted, a general input/output error stands in.
        const std::optional<FileProblem> failure = file.failure();
        if (file.close() > 0)
            problem = failure.value_or(FileProblem::Of(FileProblem::Kind::System, path, EIO));
    }
    if (!problem) return true;
    messages_.show(tr("无法写入记录 %1：%2\r\n这些结果仍会写入本窗口生成的调试报告")
                       .arg(path, problem->windowReason()),
                   ApplicationTitle(), MessageIcon::Warning);
    return false;
}

}  // namespace tq
