#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include "module/commissioningrecords.h"

namespace tq {

class MessageSink;

// This window's calibrations and relay tests: appended to the records in
// the folder the tool shares, so that a report can be made later (also by
// the tool), and kept for the reports made while the window is open, also
// when a record could not take them. Only the latest of each channel and relay of each
// module is kept.
class CommissioningLog : public QObject {
    Q_OBJECT
public:
    CommissioningLog(const QString& folder, MessageSink& messages, QObject* parent = nullptr);

    const QString& folder() const { return folder_; }

    // Appends the rows to their record and keeps them; false after a message
    // when the record did not take them.
    bool addCalibrations(const QList<CalibrationRecord>& rows);
    bool addRelayTests(const QList<RelayTestRecord>& rows);

    QList<CalibrationRecord> calibrations() const { return calibrations_.values(); }
    QList<RelayTestRecord> relayTests() const { return relayTests_.values(); }

private:
    bool append(const QString& path, const QString& header, const QStringList& lines);

    QString folder_;
    MessageSink& messages_;
    QMap<QPair<quint16, int>, CalibrationRecord> calibrations_;
    QMap<QPair<quint16, int>, RelayTestRecord> relayTests_;
};

}  // namespace tq
