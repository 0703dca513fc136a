#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "ctl/modulelink.h"
#include "transaction/moduleparameters.h"

namespace tq::ctl {

// The module's parameters at one station over a link: reads planned so that
// the groups the register map gives eight per access (channel temperatures,
// high-resolution temperatures, input types, enables) go in one block read,
// every other value one register per request; writes in the window's
// encodings, each read back unless told not to.
class ModuleClient {
public:
    ModuleClient(ModuleLink& link, int station, TransactionOptions options);

    // Every parameter's value, or nothing with failure() telling why.
    std::optional<QMap<QString, RawValue>> read(const QList<ModuleParameter>& parameters);
    // Writes and, with `verify`, reads back; false with failure() or a
    // mismatch() telling why.
    bool write(const ModuleParameter& parameter, RawValue raw, bool verify);
    // The fixed-key commands; never retried.
    bool restart();
    bool resetComm();

    int station() const { return station_; }
    void setStation(int station) { station_ = station; }
    const TransactionResult& failure() const { return failure_; }
    // What the failed request was for ("read of baud").
    const QString& failedStep() const { return failedStep_; }
    // Set when a read-back differed: the value read.
    std::optional<RawValue> mismatch() const { return mismatch_; }
    // The exit code and message of the last failure.
    int exitCode() const;
    QString failureText(int model) const;

    // One request given as hex text without the CRC.
    TransactionResult send(const QString& requestText, const QString& step, bool retry = true);

private:
    std::optional<QList<quint16>> readWords(RegisterId id, int index, bool block,
                                            const QString& step);
    QString stationText() const;

    ModuleLink& link_;
    int station_;
    TransactionOptions options_;
    TransactionResult failure_;
    QString failedStep_;
    std::optional<RawValue> mismatch_;
    std::optional<ModuleParameter> mismatchParameter_;
    RawValue written_ = 0;
};

// 2 for a missing or broken reply, 3 for an exception, 5 for a port error.
int ExitCodeOf(const TransactionResult& result);

}  // namespace tq::ctl
