#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

#include "module/configplan.h"
#include "module/modulesession.h"

namespace tq {

// Writes parameter changes one after another through a session, each read
// back unless told not to: the writes of a restore, of a `set` of several
// names. stop() lets the write in flight end with its read-back and sends
// nothing after it, so that a write is never parted from its check; the end
// tells what was written, what went out without being confirmed, and what
// was never sent.
class PlanWriter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QList<ParameterChange> written;  // answered and, when verified, read back equal
        // Sent, but its reply or read-back failed or differed: it may have
        // reached the module. The session's failure tells why.
        std::optional<ParameterChange> unconfirmed;
        QList<ParameterChange> notWritten;  // never sent
        bool stopped = false;               // ended by stop()
        bool complete() const { return !unconfirmed && notWritten.isEmpty(); }
    };
    using Done = std::function<void(const Outcome& outcome)>;
    using Progress = std::function<void(const ParameterChange& written)>;

    PlanWriter(ModuleSession& session, bool verify, QObject* parent = nullptr);

    // Called after each write that went through.
    void setProgress(Progress progress) { progress_ = std::move(progress); }
    void start(QList<ParameterChange> writes, Done done);
    // No write starts after this; the one in flight ends with its read-back.
    void stop();
    bool isRunning() const { return running_; }

private:
    void next();
    void finish();

    ModuleSession& session_;
    bool verify_;
    bool running_ = false;
    bool stopRequested_ = false;
    QList<ParameterChange> remaining_;
    Outcome outcome_;
    Done done_;
    Progress progress_;
};

}  // namespace tq
