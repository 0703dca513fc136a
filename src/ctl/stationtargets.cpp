#include "ctl/stationtargets.h"

#include <algorithm>

#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
#include "protocol/stationlist.h"

namespace tq::ctl {

namespace {

bool LineOptionsGiven(const ToolContext& ctx) {
    return ctx.args().has(QStringLiteral("baud")) || ctx.args().has(QStringLiteral("parity")) ||
           ctx.args().has(QStringLiteral("stop"));
}

}  // namespace

std::optional<StationTargets> ChooseStations(ToolContext& ctx) {
    const bool list = ctx.args().has(QStringLiteral("stations"));
    if (list && ctx.args().has(QStringLiteral("station"))) {
        ctx.fail(ExitUsage, QStringLiteral("give --station N or --stations LIST, not both"));
        return std::nullopt;
    }
    std::optional<QList<int>> listed;
    if (list) {
        QString why;
        listed = StationListOf(ctx.args().value(QStringLiteral("stations")), &why);
        if (!listed) {
            ctx.fail(ExitUsage, QStringLiteral("--stations: %1 (e.g. 1-8,12)").arg(why));
            return std::nullopt;
        }
    }
    const auto ports = ctx.choosePorts(false, false);
    if (!ports) return std::nullopt;
    QList<FoundModule> scanned;
    for (const FoundModule& m : ctx.scannedModules())
        if (m.port == ports->labels.first()) scanned << m;

    StationTargets chosen;
    const auto lineFor = [&](int station) {
        if (LineOptionsGiven(ctx) || scanned.isEmpty()) return ctx.line;
        for (const FoundModule& m : scanned)
            if (m.station == station) return m.line;
        return scanned.first().line;
    };
    if (listed) {
        for (int s : *listed) chosen.targets.append({s, lineFor(s)});
        chosen.many = true;
    } else if (!scanned.isEmpty() && !ctx.args().has(QStringLiteral("station"))) {
        for (const FoundModule& m : scanned) {
            const bool seen =
                std::any_of(chosen.targets.begin(), chosen.targets.end(),
                            [&](const StationTarget& t) { return t.station == m.station; });
            if (!seen) chosen.targets.append({m.station, lineFor(m.station)});
        }
        chosen.many = true;
    } else {
        chosen.targets.append({ctx.station, lineFor(ctx.station)});
    }
    return chosen;
}

ModuleLink* OpenForStations(ToolContext& ctx, const StationTargets& stations) {
    const auto ports = ctx.choosePorts(false, false);
    if (!ports) return nullptr;
    return ctx.openLink(*ports, 0, stations.targets.first().line);
}

int ForEachStation(ToolContext& ctx, ModuleLink& link, const StationTargets& stations,
                   const std::function<int(const StationTarget& target)>& each) {
    int worst = ExitDone;
    for (const StationTarget& target : stations.targets) {
        ctx.out().flush();  // each station's lines before the next one's messages
        int code = ExitDone;
        if (!link.isOpen() || !(link.line() == target.line)) {
            link.close();
            QString error;
            if (!link.open(target.line, &error)) code = ctx.fail(ExitPortError, error);
        }
        if (code == ExitDone) code = each(target);
        worst = std::max(worst, code);
    }
    ctx.out().flush();
    return worst;
}

QString StationPrefix(const StationTargets& stations, const StationTarget& target) {
    return stations.many ? QStringLiteral("station %1: ").arg(target.station) : QString();
}

}  // namespace tq::ctl
