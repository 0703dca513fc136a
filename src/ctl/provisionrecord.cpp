/*
 * Keeps the provisioning record as a CSV file that is read once, in full, and from then on only
 * appended to. open() checks the existing rows and fills the IDs and stations from them before it
 * opens the file for writing, so a refused file is left untouched. It must succeed before append()
 * is called, which adds a row to the file and its ID to the set.
 */
#include "ctl/provisionrecord.h"

#include <QDateTime>
#include <QStringList>

#include "ctl/exitcodes.h"
#include "module/temperaturecsv.h"
#include "platform/filereading.h"
#include "platform/timestamptext.h"
#include "protocol/numbertext.h"

namespace tq::ctl {

namespace {

// The longest line a message quotes.
constexpr qsizetype kQuotedLine = 60;

// The result fits an int because the callers' bounds do.
std::optional<int> WholeIn(const QString& text, int min, int max) {
    const auto n = WholeNumberIn(text, min, max);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

std::optional<QList<ProvisionRecord::Row>> ProvisionRecord::ReadRows(const QByteArray& bytes,
                                                                     QString* why) {
    // Splitting gives at least one element even for empty bytes, so first() below is valid. A text
    // that ends in a line end gives an empty last element, which the loop skips as blank.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const auto refuse = [&](const QString& text) -> std::optional<QList<Row>> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (lines.first() != QLatin1String(Header))
        return refuse(QStringLiteral("it is not a provisioning record: its first line is not %1")
                          .arg(QLatin1String(Header)));
    QList<Row> rows;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.trimmed().isEmpty()) continue;
        const auto fields = CsvFields(line);
        // Each step gives nothing when the one before it did, so the single test of station covers
        // a bad quote, a wrong number of fields and a number out of range. With an ID of 70000 the
        // station is not even looked at. It also guards fields->at(0), which is reached only when
        // fields holds four cells.
        const auto id =
            fields && fields->size() == 4 ? WholeIn(fields->at(1), 0, 65535) : std::nullopt;
        const auto station = id ? WholeIn(fields->at(2), 1, 255) : std::nullopt;
        if (!station || fields->at(0).trimmed().isEmpty())
            return refuse(QStringLiteral("line %1 does not read as time,hardware_id,station,result "
                                         "('%2'); every row counts for the numbering, so mend or "
                                         "remove it")
                              .arg(n + 1)
                              .arg(line.size() > kQuotedLine
                                       ? line.left(kQuotedLine) + QStringLiteral("…")
                                       : line));
        rows << Row{*id, *station};
    }
    return rows;
}

std::optional<RecordRefusal> ProvisionRecord::open(const QString& path) {
    FileProblem problem;
    bool endsOpen = false;
    if (const auto bytes = ReadBoundedFile(path, MaxFileBytes, &problem)) {
        if (!bytes->isEmpty()) {
            QString why;
            const auto rows = ReadRows(*bytes, &why);
            if (!rows) return RecordRefusal{ExitUsage, QStringLiteral("%1: %2").arg(path, why)};
            for (const Row& row : *rows) {
                // Rows are taken in file order: a station given twice keeps the later ID, and an
                // ID with two stations keeps both of them taken.
                ids_.insert(row.id);
                stations_[row.station] = row.id;
            }
            endsOpen = !bytes->endsWith('\n');
        }
    } else if (problem.kind != FileProblem::Kind::Missing) {
        // A path that is no regular file or is too large counts as wrong usage, other read
        // failures as file errors.
        const bool notRecord = problem.kind == FileProblem::Kind::NotRegular ||
                               problem.kind == FileProblem::Kind::TooLarge;
        return RecordRefusal{notRecord ? ExitUsage : ExitFileError, problem.text()};
    }
    if (auto refused = file_.open(path)) return RecordRefusal{ExitFileError, refused->text()};
    // The header must come before any row, as ReadRows refuses a non-empty file without it.
    if (file_.wasEmpty()) file_.append(Header);
    // The last line's end, so that the next row starts a line of its own.
    if (endsOpen && !file_.append(QByteArray()))
        return RecordRefusal{ExitFileError, file_.failure() ? file_.failure()->text() : path};
    return std::nullopt;
}

bool ProvisionRecord::append(int id, int station, const QString& result) {
    // The ID counts as seen even if the file does not take the row. stations() is not touched and
    // stays as open() read it.
    ids_.insert(id);
    QString cell = result;
    // Quotes are doubled inside a quoted cell: no "x", stop becomes "no ""x"", stop".
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
        cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    // The result goes in last, so that a text such as %1 inside it is not filled by a later arg().
    return file_.append(QStringLiteral("%1,%2,%3,%4")
                            .arg(TimestampText(QDateTime::currentDateTime()))
                            .arg(id)
                            .arg(station)
                            .arg(cell)
                            .toUtf8());
}

}  // namespace tq::ctl
