#include "ctl/provisionrecord.h"

#include <QDateTime>
#include <QStringList>

#include "platform/filereading.h"
#include "platform/timestamptext.h"

namespace tq::ctl {

std::optional<FileProblem> ProvisionRecord::open(const QString& path) {
    FileProblem problem;
    if (const auto bytes = ReadBoundedFile(path, MaxFileBytes, &problem)) {
        const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
        for (const QString& line : lines.mid(1)) {
            bool ok = false;
            const int id = line.section(QLatin1Char(','), 1, 1).toInt(&ok);
            if (ok) ids_.insert(id);
            bool stationOk = false;
            const int station = line.section(QLatin1Char(','), 2, 2).toInt(&stationOk);
            if (ok && stationOk && station > 0) stations_[station] = id;
        }
    } else if (problem.kind != FileProblem::Kind::Missing) {
        return problem;
    }
    if (auto refused = file_.open(path)) return refused;
    if (file_.wasEmpty()) file_.append("time,hardware_id,station,result");
    return std::nullopt;
}

void ProvisionRecord::append(int id, int station, const QString& result) {
    ids_.insert(id);
    QString cell = result;
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
        cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    file_.append(QStringLiteral("%1,%2,%3,%4")
                     .arg(TimestampText(QDateTime::currentDateTime()))
                     .arg(id)
                     .arg(station)
                     .arg(cell)
                     .toUtf8());
}

}  // namespace tq::ctl
