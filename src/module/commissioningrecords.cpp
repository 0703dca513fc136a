/*
 * Turns finished calibration and relay test runs into CSV rows, and reads such rows back for one
 * module. On the way out, RecordsOf picks the channels or relays worth keeping, the Line functions
 * join each record's cells with commas, and RecordFile appends them below a header. On the way
 * back, one template splits the file into lines, hands each to the matching OfLine parser and
 * keeps those with the wanted hardware id. Writer and parser agree only by cell position, so the
 * header, the joined list and the indexes must change together.
 */
#include "module/commissioningrecords.h"

#include <QDir>
#include <QMap>
#include <QStandardPaths>

#include "module/temperaturecsv.h"
#include "platform/filereading.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"

namespace tq {

namespace {

// Each count matches the names in its header and the cells its writer joins. A row of another
// length is dropped on reading, so adding a column makes rows already in a file unreadable unless
// the parser accepts both lengths.
constexpr int kCalibrationFields = 13;
constexpr int kRelayTestFields = 13;

// A missing value becomes an empty cell, which Scaled reads back as missing, so "not measured"
// stays distinct from 0.
QString Hundredths(const std::optional<qint64>& value) {
    return value ? FormatHundredths(static_cast<qint32>(*value)) : QString();
}

QString Tenths(const std::optional<qint16>& value) {
    return value ? FormatTenths(*value) : QString();
}

QString Code(const std::optional<RawValue>& value) {
    return value ? QString::number(*value) : QString();
}

// A cell back to its number: empty is none; `ok` false for one that does not read.
std::optional<qint64> Scaled(const QString& cell, int scale, bool& ok) {
    // The flag is only ever cleared here, so one flag can gather the result of several cells. An
    // empty cell leaves it as it was; a caller that needs a value must also test the result. At
    // scale 2 the cell 23.45 gives 2345, at scale 1 the cell -0.5 gives -5.
    if (cell.isEmpty()) return std::nullopt;
    const auto value = ScaledRoundHalfEven(cell, scale, -2147483648LL, 2147483647LL);
    if (!value) ok = false;
    return value;
}

// Both bounds are inclusive. An empty cell gives nothing, just as text or a number out of range
// does, so the caller decides whether that spoils the row.
std::optional<int> Whole(const QString& cell, int min, int max) {
    bool ok = false;
    const int value = cell.toInt(&ok);
    if (!ok || value < min || value > max) return std::nullopt;
    return value;
}

// These words are stored in the file, so changing one makes new rows differ from those already
// kept. The switch has no default, which lets a compiler warn when a new step has no word.
QString StepWord(RelayCheck::Step step) {
    switch (step) {
        case RelayCheck::Step::Yes:
            return QStringLiteral("yes");
        case RelayCheck::Step::No:
            return QStringLiteral("no");
        case RelayCheck::Step::Skipped:
            return QStringLiteral("skip");
        case RelayCheck::Step::NotWitnessed:
            return QStringLiteral("not witnessed");
        case RelayCheck::Step::NotAsked:
            break;
    }
    return QStringLiteral("not asked");
}

// A relay that was touched but never reached a verdict is still NotTested, and is recorded with
// the same word as an interrupted one.
QString OutcomeWord(RelayCheck::Outcome outcome) {
    switch (outcome) {
        case RelayCheck::Outcome::Passed:
            return QStringLiteral("passed");
        case RelayCheck::Outcome::Failed:
            return QStringLiteral("failed");
        case RelayCheck::Outcome::Skipped:
            return QStringLiteral("skipped");
        case RelayCheck::Outcome::NotWitnessed:
            return QStringLiteral("not witnessed");
        case RelayCheck::Outcome::Interrupted:
        case RelayCheck::Outcome::NotTested:
            break;
    }
    return QStringLiteral("interrupted");
}

template <typename Record, typename Parse>
std::optional<QList<Record>> ReadRecords(const QString& path, quint16 hardwareId, Parse parse,
                                         FileProblem* problem) {
    // The problem is gathered locally because a missing file is no error to the caller: it gives
    // an empty list and leaves `problem` untouched. Any other failure gives no list at all, so
    // callers can tell "no rows" from "could not read".
    FileProblem why;
    const std::optional<QByteArray> bytes = ReadBoundedFile(path, RecordFile::MaxFileBytes, &why);
    if (!bytes) {
        if (why.kind == FileProblem::Kind::Missing) return QList<Record>{};
        if (problem) *problem = why;
        return std::nullopt;
    }
    QList<Record> records;
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming removes the carriage return of a file saved with CRLF line ends. The header
        // needs no special case: its second cell is the word hardware_id, which Whole refuses, so
        // it is passed over like a damaged row.
        const std::optional<Record> record = parse(line.trimmed());
        if (record && record->hardwareId == hardwareId) records << *record;
    }
    return records;
}

}  // namespace

// The generic data location does not depend on the application's name, so programs with different
// names get the same folder.
QString DefaultRecordsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tq7420");
}

// This only joins the path; neither the folder nor the file is created.
QString CalibrationRecordPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("calibrations.csv"));
}

QString RelayTestRecordPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("relay-tests.csv"));
}

QString CalibrationRecordHeader() {
    return QStringLiteral(
        "time,hardware_id,station,channel,reference,samples,tolerance,mean_before,spread_before,"
        "offset_before,offset_after,mean_after,result");
}

// Only the result is passed through CsvCell, since it can carry free failure text with commas in
// it. The numeric cells are formatted without any.
QString CalibrationRecordLine(const CalibrationRecord& r) {
    return QStringList{r.time,
                       QString::number(r.hardwareId),
                       QString::number(r.station),
                       QString::number(r.channel),
                       FormatHundredths(static_cast<qint32>(r.referenceHundredths)),
                       QString::number(r.samples),
                       FormatHundredths(static_cast<qint32>(r.toleranceHundredths)),
                       Hundredths(r.meanBeforeHundredths),
                       Hundredths(r.spreadBeforeHundredths),
                       Tenths(r.offsetBeforeTenths),
                       Tenths(r.offsetAfterTenths),
                       Hundredths(r.meanAfterHundredths),
                       CsvCell(r.result)}
        .join(QLatin1Char(','));
}

// One unreadable cell drops the whole row rather than leaving a gap in it. The channel is checked
// as 1 to ChannelCount, the numbering that RecordsOf writes.
std::optional<CalibrationRecord> CalibrationRecordOfLine(const QString& line) {
    const std::optional<QStringList> f = CsvFields(line);
    if (!f || f->size() != kCalibrationFields) return std::nullopt;
    CalibrationRecord r;
    r.time = f->at(0);
    const auto id = Whole(f->at(1), 0, 65535);
    const auto station = Whole(f->at(2), 0, 255);
    const auto channel = Whole(f->at(3), 1, ChannelCount);
    const auto samples = Whole(f->at(5), 1, MaxCalibrationSamples);
    bool ok = true;
    const auto reference = Scaled(f->at(4), 2, ok);
    const auto tolerance = Scaled(f->at(6), 2, ok);
    r.meanBeforeHundredths = Scaled(f->at(7), 2, ok);
    r.spreadBeforeHundredths = Scaled(f->at(8), 2, ok);
    const auto before = Scaled(f->at(9), 1, ok);
    const auto after = Scaled(f->at(10), 1, ok);
    r.meanAfterHundredths = Scaled(f->at(11), 2, ok);
    // Reference and tolerance are tested apart from `ok` because an empty cell does not clear it.
    // The means, the spread and the offsets may be empty, as after a write whose later readings
    // never came.
    if (!ok || !id || !station || !channel || !samples || !reference || !tolerance)
        return std::nullopt;
    r.hardwareId = static_cast<quint16>(*id);
    r.station = *station;
    r.channel = *channel;
    r.samples = *samples;
    r.referenceHundredths = *reference;
    r.toleranceHundredths = *tolerance;
    if (before) r.offsetBeforeTenths = static_cast<qint16>(*before);
    if (after) r.offsetAfterTenths = static_cast<qint16>(*after);
    r.result = f->at(12);
    return r;
}

QString RelayTestRecordHeader() {
    return QStringLiteral(
        "time,hardware_id,station,relay,mode,source,on,off,restored,switch_before,switch_after,"
        "result,note");
}

// The tenth cell, switch_before, is the constant "unknown" and has no member in the record. It
// must still be written to keep the later cells in their places.
QString RelayTestRecordLine(const RelayTestRecord& r) {
    return QStringList{r.time,
                       QString::number(r.hardwareId),
                       QString::number(r.station),
                       QString::number(r.relay),
                       Code(r.mode),
                       Code(r.source),
                       r.on,
                       r.off,
                       r.restored ? QStringLiteral("yes") : QStringLiteral("no"),
                       QStringLiteral("unknown"),
                       r.switchAfter,
                       r.result,
                       CsvCell(r.note)}
        .join(QLatin1Char(','));
}

std::optional<RelayTestRecord> RelayTestRecordOfLine(const QString& line) {
    const std::optional<QStringList> f = CsvFields(line);
    if (!f || f->size() != kRelayTestFields) return std::nullopt;
    const auto id = Whole(f->at(1), 0, 65535);
    const auto station = Whole(f->at(2), 0, 255);
    const auto relay = Whole(f->at(3), 1, RelayCount);
    // Anything but the two exact words drops the row, so a damaged cell is not taken for a relay
    // that was not restored.
    const bool restoredKnown = f->at(8) == QLatin1String("yes") || f->at(8) == QLatin1String("no");
    if (!id || !station || !relay || !restoredKnown) return std::nullopt;
    RelayTestRecord r;
    r.time = f->at(0);
    r.hardwareId = static_cast<quint16>(*id);
    r.station = *station;
    r.relay = *relay;
    // Mode and source are optional, so an empty or unreadable cell leaves them unset and keeps the
    // row, unlike a bad id, station or relay number.
    if (const auto mode = Whole(f->at(4), 0, 255)) r.mode = *mode;
    if (const auto source = Whole(f->at(5), 0, 255)) r.source = *source;
    r.on = f->at(6);
    r.off = f->at(7);
    r.restored = f->at(8) == QLatin1String("yes");
    // Cell 9 is skipped: it is the constant switch_before.
    r.switchAfter = f->at(10);
    r.result = f->at(11);
    r.note = f->at(12);
    return r;
}

QList<CalibrationRecord> RecordsOf(const CalibrationRun& run, const QDateTime& time) {
    QList<CalibrationRecord> records;
    for (const ChannelCalibration& c : run.channels) {
        // The test is on `written`, not on the outcome, so a channel whose run failed after its
        // write went out is kept too: its module may hold the new offset.
        if (!c.written) continue;
        CalibrationRecord r;
        r.time = TimestampText(time);
        // A run that never learned the hardware id is stored under 0, and is found again only by
        // asking for id 0.
        r.hardwareId = run.hardwareId.value_or(0);
        r.station = run.station;
        // Runs count channels from 0 and records from 1, so channel 7 is stored as 8.
        r.channel = c.channel + 1;
        r.referenceHundredths = c.referenceHundredths;
        // Rounds that gave a sensor error count as samples too: 8 good readings and 2 errors are
        // recorded as 10, while the mean is left empty only when there was no good reading.
        r.samples = c.before.count() + c.before.sensorErrors();
        r.toleranceHundredths = c.toleranceHundredths;
        if (c.before.count() > 0) {
            r.meanBeforeHundredths = c.before.meanHundredths();
            r.spreadBeforeHundredths = c.before.spreadHundredths();
        }
        r.offsetBeforeTenths = c.offsetBefore;
        r.offsetAfterTenths = c.offsetAfter;
        if (c.after && c.after->count() > 0) r.meanAfterHundredths = c.after->meanHundredths();
        switch (c.outcome) {
            case ChannelCalibration::Outcome::Calibrated:
                r.result = QStringLiteral("calibrated");
                break;
            case ChannelCalibration::Outcome::OutsideTolerance:
                r.result = QStringLiteral("outside tolerance");
                break;
            // Any other outcome that passed the `written` test is stored as a failure with its
            // reason.
            default:
                r.result = QStringLiteral("failed: ") + c.failure;
                break;
        }
        records << r;
    }
    return records;
}

QList<RelayTestRecord> RecordsOf(const RelayTestRun& run, const QDateTime& time) {
    QList<RelayTestRecord> records;
    for (const RelayCheck& c : run.relays) {
        // A relay the run never reached leaves no row, but one that was touched does, even without
        // a verdict, since its switch may have changed.
        if (c.outcome == RelayCheck::Outcome::NotTested && !c.touched) continue;
        RelayTestRecord r;
        r.time = TimestampText(time);
        r.hardwareId = run.hardwareId.value_or(0);
        r.station = run.station;
        r.relay = c.relay + 1;
        r.mode = c.mode;
        r.source = c.source;
        r.on = StepWord(c.on);
        r.off = StepWord(c.off);
        r.restored = c.restored;
        // An untouched relay counts as off. A touched one counts as off only once its switch-off
        // is confirmed; otherwise its state is unknown.
        r.switchAfter =
            c.switchedOff || !c.touched ? QStringLiteral("off") : QStringLiteral("unknown");
        r.result = OutcomeWord(c.outcome);
        r.note = c.note;
        records << r;
    }
    return records;
}

// A missing file passes the first check because opening is expected to create it. Nothing returned
// means success.
std::optional<FileProblem> RecordFile::open(const QString& path, const QString& header) {
    // A record that grew beyond its bound is not appended to either.
    if (const auto problem = ReadableFileProblem(path, MaxFileBytes);
        problem && problem->kind != FileProblem::Kind::Missing)
        return problem;
    if (auto refused = file_.open(path)) return refused;
    // The header goes in before any row the caller appends, and only into an empty file, so
    // reopening a record does not repeat it.
    if (file_.wasEmpty()) file_.append(header.toUtf8());
    return std::nullopt;
}

std::optional<QList<CalibrationRecord>> ReadCalibrationRecords(const QString& path,
                                                               quint16 hardwareId,
                                                               FileProblem* problem) {
    return ReadRecords<CalibrationRecord>(path, hardwareId, CalibrationRecordOfLine, problem);
}

std::optional<QList<RelayTestRecord>> ReadRelayTestRecords(const QString& path, quint16 hardwareId,
                                                           FileProblem* problem) {
    return ReadRecords<RelayTestRecord>(path, hardwareId, RelayTestRecordOfLine, problem);
}

// Inserting under a channel already present replaces it, so the last row in the list wins. The
// times are not compared: the list must be in the order the rows were appended. The map then
// yields the channels in ascending order.
QList<CalibrationRecord> LatestPerChannel(const QList<CalibrationRecord>& records) {
    QMap<int, CalibrationRecord> latest;
    for (const CalibrationRecord& r : records) latest.insert(r.channel, r);
    return latest.values();
}

// Works by the same replacement, keyed by relay number, and relies on the same row order.
QList<RelayTestRecord> LatestPerRelay(const QList<RelayTestRecord>& records) {
    QMap<int, RelayTestRecord> latest;
    for (const RelayTestRecord& r : records) latest.insert(r.relay, r);
    return latest.values();
}

}  // namespace tq
