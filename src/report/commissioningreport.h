#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "module/commissioningrecords.h"
#include "module/configdump.h"
#include "module/modulereading.h"
#include "platform/language.h"

namespace tq {

// What a commissioning report holds, for one module: who commissioned it
// where and when, its identity, every setting as a dump reads it, the eight
// temperatures at that moment, its calibrations and relay tests, and the
// technician's notes. The page (reportpages.h) and the JSON beside it are
// made from it, so that both hold the same.
struct CommissioningReport {
    QDateTime time;  // with its offset
    Language language = Language::Chinese;
    QString technician;
    QString site;
    QString notes;
    QString port;        // as it was named: "COM3", "/dev/ttyUSB0"
    qint32 baud = 9600;  // the PC's baud rate it was read at
    int station = 1;     // the station it was read at
    // The module's configuration and identity (model, hardware ID, its own
    // station and line settings among the parameters).
    ConfigDump dump;
    TemperatureReading temperatures;
    QList<CalibrationRecord> calibrations;  // the latest of each channel
    QList<RelayTestRecord> relayTests;      // the latest of each relay
};

// The rows of the records that belong in a report on module `hardwareId`:
// the latest of each channel and relay among the records' rows and those
// the window keeps since it opened (which come after them, and so win).
QList<CalibrationRecord> ReportCalibrations(const QList<CalibrationRecord>& recorded,
                                            const QList<CalibrationRecord>& session,
                                            quint16 hardwareId);
QList<RelayTestRecord> ReportRelayTests(const QList<RelayTestRecord>& recorded,
                                        const QList<RelayTestRecord>& session, quint16 hardwareId);

// The report as JSON for the plant's records:
//   {"format": "tq7420-report", "version": 1, "time": ..., "language": "zh"|"en",
//    "technician": ..., "site": ..., "notes": ...,
//    "module": {"model": "R"|null, "hardware_id": N, "station": N, "baud": N,
//               "parity": "none"|"odd"|"even", "stop-bits": 1|2,
//               "port": ..., "read_at": {"station": N, "baud": N}},
//    "parameters": {NAME: value} (as a dump), "text": {NAME: the page's text},
//    "temperatures": {"temp1": 23.5, ..., "temp3": null}, "errors": {"temp3": "sensor"},
//    "calibrations": [{"time", "channel", "reference", "samples", "tolerance",
//                      "mean_before", "spread_before", "offset_before", "offset_after",
//                      "mean_after", "result"}],
//    "relay_tests": [{"time", "relay", "mode", "source", "on", "off", "restored",
//                     "switch_before": "unknown", "switch_after", "result", "note"}]}
// Numbers in their unit, a value not known as null; texts in the report's language.
QByteArray ReportJson(const CommissioningReport& report);

// Where the JSON goes beside the page: FILE.pdf gives FILE.json, any other
// name gets ".json" appended.
QString ReportJsonPath(const QString& pdfPath);

}  // namespace tq
