#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "module/channelcalibrator.h"
#include "module/relaytester.h"
#include "platform/lineappender.h"

namespace tq {

// The records of commissioning, so that a report can be made later: a CSV
// file of calibrations and one of relay tests in a folder of records, which
// the tool and the window share. They follow the provisioning record's rules:
// a row is appended whole or not at all, the header heads a new file, the
// rows are held while the disk is full (LineAppender), and a record read back
// is a regular file within MaxFileBytes whose rows that do not read are
// passed over. Times carry milliseconds and the offset (TimestampText).

// The folder of records unless told otherwise: tq7420 in the user's data
// folder (~/.local/share/tq7420 on Linux).
QString DefaultRecordsFolder();
QString CalibrationRecordPath(const QString& folder);  // FOLDER/calibrations.csv
QString RelayTestRecordPath(const QString& folder);    // FOLDER/relay-tests.csv

// One calibrated channel, as its record keeps it. Only channels whose
// offset was written are kept: a refusal, a dry run or a stop changed nothing.
struct CalibrationRecord {
    QString time;
    quint16 hardwareId = 0;
    int station = 0;
    int channel = 1;  // 1..8
    qint64 referenceHundredths = 0;
    int samples = 0;
    qint64 toleranceHundredths = 0;
    std::optional<qint64> meanBeforeHundredths;
    std::optional<qint64> spreadBeforeHundredths;
    std::optional<qint16> offsetBeforeTenths;
    std::optional<qint16> offsetAfterTenths;
    std::optional<qint64> meanAfterHundredths;
    // "calibrated", "outside tolerance", or "failed: WHY".
    QString result;
};

// One relay's test. Its switch's state before the test is unknown: the module
// cannot report it.
struct RelayTestRecord {
    QString time;
    quint16 hardwareId = 0;
    int station = 0;
    int relay = 1;  // 1..4
    std::optional<RawValue> mode;
    std::optional<RawValue> source;
    QString on;   // "yes", "no", "skip", "not witnessed", "not asked"
    QString off;  // the same
    bool restored = false;
    QString switchAfter;  // "off", or "unknown" when the switch-off was not answered
    // "passed", "failed", "skipped", "not witnessed", "interrupted".
    QString result;
    QString note;  // why it was interrupted or not restored
};

// The header and the rows in CSV, without the line end.
QString CalibrationRecordHeader();
QString CalibrationRecordLine(const CalibrationRecord& record);
std::optional<CalibrationRecord> CalibrationRecordOfLine(const QString& line);
QString RelayTestRecordHeader();
QString RelayTestRecordLine(const RelayTestRecord& record);
std::optional<RelayTestRecord> RelayTestRecordOfLine(const QString& line);

// The rows of a run that its record keeps, stamped `time`.
QList<CalibrationRecord> RecordsOf(const CalibrationRun& run, const QDateTime& time);
QList<RelayTestRecord> RecordsOf(const RelayTestRun& run, const QDateTime& time);

// A record appended to: the header first when the file is new or empty.
class RecordFile {
public:
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    std::optional<FileProblem> open(const QString& path, const QString& header);
    bool append(const QString& line) { return file_.append(line.toUtf8()); }
    // The rows lost in all.
    qint64 close() { return file_.close(); }
    const QString& path() const { return file_.path(); }
    // Why the rows held are held, while they are.
    const std::optional<FileProblem>& failure() const { return file_.failure(); }
    void setFailureSink(LineAppender::FailureSink sink) { file_.setFailureSink(std::move(sink)); }

private:
    LineAppender file_;
};

// The rows of a record for one module, in the file's order; a missing file
// has none. Nothing, with the reason, for a file that cannot be read.
std::optional<QList<CalibrationRecord>> ReadCalibrationRecords(const QString& path,
                                                               quint16 hardwareId,
                                                               FileProblem* problem = nullptr);
std::optional<QList<RelayTestRecord>> ReadRelayTestRecords(const QString& path, quint16 hardwareId,
                                                           FileProblem* problem = nullptr);

// The latest row of each channel (of each relay), in channel order: what the
// module was left with.
QList<CalibrationRecord> LatestPerChannel(const QList<CalibrationRecord>& records);
QList<RelayTestRecord> LatestPerRelay(const QList<RelayTestRecord>& records);

}  // namespace tq
