#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "link/modulelink.h"
#include "module/modulesession.h"

namespace tq::ctl {

// The module's parameters at one station over a link, each call waiting for
// its end: the session of the transaction layer (the same reads and writes
// as the window's menus) with the tool's exit codes.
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

    int station() const { return session_.station(); }
    void setStation(int station) { session_.setStation(station); }
    const TransactionResult& failure() const { return session_.failure(); }
    // What the failed request was for.
    const SessionStep& failedStep() const { return session_.failedStep(); }
    // Set when a read-back differed: the value read.
    std::optional<RawValue> mismatch() const { return session_.mismatch(); }
    // The exit code and message of the last failure.
    int exitCode() const;
    QString failureText(int model) const;

    // The session beneath, for a plan of writes; cancel() lets the call in
    // flight end (a write with its read-back) and starts nothing more.
    ModuleSession& session() { return session_; }
    void cancel() { session_.cancel(); }

private:
    ModuleLink& link_;
    ModuleSession session_;
};

// 2 for a missing or broken reply, 3 for an exception, 5 for a port error.
int ExitCodeOf(const TransactionResult& result);

}  // namespace tq::ctl
