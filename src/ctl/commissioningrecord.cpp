/*
 * Keeps the record file of commands that write to a module and turns its problems into messages
 * and exit codes. A command opens the record before it sends anything, appends a row for what it
 * wrote, and closes it to learn whether rows were lost. The open flag ties these together: without
 * a successful open(), appending and closing do nothing, which lets a dry run use the same calls.
 */
#include "ctl/commissioningrecord.h"

#include <QDir>

#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"

namespace tq::ctl {

QString RecordsFolder(ToolContext& ctx) {
    const QString folder = ctx.args().has(QStringLiteral("records"))
                               ? ctx.args().value(QStringLiteral("records"))
                               : DefaultRecordsFolder();
    // A folder that cannot be made shows as the record's own failure to open.
    QDir().mkpath(folder);
    return folder;
}

bool RequireOneModule(ToolContext& ctx, const QString& command) {
    if (ctx.station != 0) return true;
    ctx.fail(ExitUsage, QStringLiteral("%1 writes to one module: give its station with -a "
                                       "(1..255); station 0 would reach every module on a bus")
                            .arg(command));
    return false;
}

CommissioningRecord::CommissioningRecord(ToolContext& ctx) : ctx_(ctx) {
    // Reports a write failure during the run, while the lines are still held for another try;
    // lines lost for good are counted in close().
    file_.setFailureSink([&ctx](const FileProblem& p) {
        ctx.fail(ExitFileError, QStringLiteral("cannot write to %1; record lines are held until "
                                               "it takes them again")
                                    .arg(p.text()));
    });
}

bool CommissioningRecord::open(const QString& path, const QString& header) {
    const auto problem = file_.open(path, header);
    if (!problem) {
        open_ = true;
        return true;
    }
    // The kind of problem picks the code: a path that is unsuitable is the user's error, anything
    // else a file error.
    ctx_.fail(problem->kind == FileProblem::Kind::NotRegular ||
                      problem->kind == FileProblem::Kind::TooLarge
                  ? ExitUsage
                  : ExitFileError,
              QStringLiteral("cannot use the record %1").arg(problem->text()));
    return false;
}

void CommissioningRecord::append(const QString& line) {
    if (open_) file_.append(line);
}

int CommissioningRecord::close() {
    if (!open_) return ExitDone;
    // Cleared first, so a second close() returns ExitDone without repeating the message.
    open_ = false;
    if (const qint64 lost = file_.close(); lost > 0)
        return ctx_.fail(ExitFileError, QStringLiteral("%1 lines were not written to the record %2")
                                            .arg(lost)
                                            .arg(file_.path()));
    return ExitDone;
}

}  // namespace tq::ctl
