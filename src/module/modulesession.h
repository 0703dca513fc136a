#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "link/transactionengine.h"
#include "module/moduleparameters.h"
#include "module/sessionstep.h"

namespace tq {

// The module is silent for about a second while it restarts; one that does
// not answer at its new settings within this long after the restart command
// is taken not to have come back there.
inline constexpr int RestartConfirmWithinMs = 5000;

// The module's parameters at one station, one transaction at a time on the
// event loop: reads planned so that the groups the register map gives eight
// per access (channel temperatures, high-resolution temperatures, input
// types, enables) go in one block read, every other value one register per
// request; writes in the window's encodings, each read back unless told not
// to. The command-line tool waits for each call; the window's menus chain
// them. A cancel lets the transaction on the line end and starts no other.
class ModuleSession : public QObject {
    Q_OBJECT
public:
    using Values = QMap<QString, RawValue>;
    using ReadDone = std::function<void(const std::optional<Values>& values)>;
    using Done = std::function<void(bool ok)>;
    using SendDone = std::function<void(const TransactionResult& result)>;

    ModuleSession(TransactionEngine& engine, int station, TransactionOptions options,
                  QObject* parent = nullptr);
    ~ModuleSession() override;

    // The requests that read() makes for these parameters when every reply comes.
    static int PlannedReadRequests(const QList<ModuleParameter>& parameters);

    // Every parameter's value, or nothing with failure() telling why.
    void read(const QList<ModuleParameter>& parameters, ReadDone done);
    // Writes and, with `verify`, reads back; false with failure() or
    // mismatch() telling why.
    void write(const ModuleParameter& parameter, RawValue raw, bool verify, Done done);
    // The fixed-key commands; never retried.
    void restart(Done done);
    void resetComm(Done done);
    // One request, as bytes without the CRC.
    void send(const QByteArray& request, const SessionStep& step, bool retry, SendDone done);

    // No transaction starts after this, except within a write, which ends
    // with its read-back; the call in progress then ends as failed.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

    int station() const { return station_; }
    void setStation(int station) { station_ = station; }
    const TransactionResult& failure() const { return failure_; }
    // What the failed request was for.
    const SessionStep& failedStep() const { return failedStep_; }
    // Set when a read-back differed: the value read.
    std::optional<RawValue> mismatch() const { return mismatch_; }
    // The last write was answered but its read-back failed: it reached the
    // module, unconfirmed.
    bool readBackFailed() const { return readBackFailed_; }
    // "station: wrote 5, read back 7", "station: written, read-back failed:
    // <step>...", or "<step> on <where> at station N: <why>".
    QString failureText(int model, const QString& where) const;

signals:
    // A request is about to go; `step` says what it is for.
    void requestStarting(const SessionStep& step);
    // A reply with a correct CRC came for one of this session's requests.
    void replied(const QByteArray& frame);

private:
    struct ReadJob;
    void forgetLastWrite();
    void nextRead(const std::shared_ptr<ReadJob>& job);
    void readWords(RegisterId id, int index, bool block, const SessionStep& step,
                   std::function<void(std::optional<QList<quint16>>)> done);
    void afterWrite(const ModuleParameter& parameter, RawValue raw, bool verify, bool ok,
                    Done done);
    quint8 stationByte() const { return static_cast<quint8>(station_); }

    TransactionEngine& engine_;
    int station_;
    TransactionOptions options_;
    bool cancelled_ = false;
    bool writing_ = false;  // a write and its read-back go whole
    bool readBackFailed_ = false;
    TransactionResult failure_;
    SessionStep failedStep_;
    std::optional<RawValue> mismatch_;
    std::optional<ModuleParameter> mismatchParameter_;
    RawValue written_ = 0;
};

}  // namespace tq
