#include "ctl/stationdumps.h"

#include <QDir>
#include <QFileInfo>

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
#include "module/configdump.h"
#include "platform/filesave.h"

namespace tq::ctl {

bool IsFolderTarget(const QString& path) {
    return !path.isEmpty() && (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir());
}

int RunStationDumps(ToolContext& ctx, const StationTargets& stations) {
    const QString folder = ctx.args().value(QStringLiteral("output"));
    if (!IsFolderTarget(folder))
        return ctx.fail(ExitUsage, QStringLiteral("a dump of several stations is a file each: "
                                                  "give -o FOLDER/ for FOLDER/station-N.json"));
    if (!QDir().mkpath(folder))
        return ctx.fail(ExitFileError, QStringLiteral("cannot make the folder %1").arg(folder));
    // A folder that cannot be written is found before the modules are read.
    const QString first = QDir(folder).filePath(
        QStringLiteral("station-%1.json").arg(stations.targets.value(0).station));
    if (const auto problem = SaveTargetProblem(first))
        return ctx.fail(ExitFileError, QStringLiteral("cannot write %1").arg(problem->text()));
    ModuleLink* link = OpenForStations(ctx, stations);
    if (!link) return ctx.lastExit;
    return ForEachStation(ctx, *link, stations, [&](const StationTarget& target) {
        ModuleClient client(*link, target.station, ctx.transactions);
        const auto dump = ReadModuleDump(ctx, client);
        if (!dump) return ctx.lastExit;
        const QByteArray bytes = WriteConfigDump(*dump);
        const QString path =
            QDir(folder).filePath(QStringLiteral("station-%1.json").arg(target.station));
        if (const auto problem = SaveWholeFile(path, bytes))
            return ctx.fail(
                ExitFileError,
                QStringLiteral("cannot write %1 (the file is as it was)").arg(problem->text()));
        ctx.err() << "wrote " << path << "\n";
        return static_cast<int>(ExitDone);
    });
}

}  // namespace tq::ctl
