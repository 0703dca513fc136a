#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "module/moduleparameters.h"

namespace tq {

class Clock;
class ModuleSession;
class Timer;

// The technician's answer to "did the connected device act?".
enum class RelayAnswer { Yes, No, Skip };
// The question after the switch went on, and after it went off.
enum class RelayPhase { On, Off };

// The questions in the window's language (the tool asks them as they are):
// "继电器 1 已接通：所接设备是否动作？", "继电器 1 已断开：所接设备是否停止？".
QString RelayQuestionText(int relay, RelayPhase phase);

// One relay's test as it ended.
struct RelayCheck {
    enum class Step { NotAsked, Yes, No, Skipped, NotWitnessed };
    enum class Outcome {
        Passed,        // both answers yes
        Failed,        // an answer was no
        Skipped,       // an answer was skip, none no
        NotWitnessed,  // switched without asking
        Interrupted,   // the test ended during this relay
        NotTested,     // the test ended before it
    };

    int relay = 0;  // 0..3
    // Its mode and input source as they were before the test.
    std::optional<RawValue> mode;
    std::optional<RawValue> source;
    Step on = Step::NotAsked;
    Step off = Step::NotAsked;
    bool touched = false;      // a write went out for it: it needs its restore
    bool restored = false;     // its mode and source read back as they were
    bool switchedOff = false;  // the switch-off at its end was answered
    Outcome outcome = Outcome::NotTested;
    QString note;  // why it was interrupted, or what kept it from its restore
};

struct RelayTestRun {
    int station = 0;
    std::optional<quint16> hardwareId;
    QList<RelayCheck> relays;
    QString interruption;  // empty when the test ran to its end

    // Every relay that was touched has its mode and source back.
    bool allRestored() const;
    bool allPassed() const;
};

// Proves each relay against what it is wired to, since the module cannot
// report its switch: for each relay it keeps the mode and input source,
// sets remote control, switches on, asks, switches off, asks again, and
// writes the mode and source back with their read-back. Only the relay
// under test is ever away from its settings. An interruption (the face's, or
// a failed request) stops the questions, switches the relay off and restores
// it; a restore that fails is tried again every RestoreRetryMs for up to
// RestoreWithinMs, through `reconnect` when the port was lost. Without
// witnesses each relay is switched on, held UnwitnessedHoldMs and off,
// without questions. The switch is left off.
class RelayTester : public QObject {
    Q_OBJECT
public:
    static constexpr int RestoreWithinMs = 30000;
    static constexpr int RestoreRetryMs = 1000;
    static constexpr int UnwitnessedHoldMs = 500;

    struct Request {
        QList<int> relays;  // 0..3, each once, in order
        bool witnessed = true;
        // A failed request in the face's words.
        std::function<QString(const ModuleSession& session)> describeFailure;
        // Opens the port again after it was lost; false when it does not open.
        std::function<bool()> reconnect;
    };
    using Done = std::function<void(const RelayTestRun& run)>;

    RelayTester(ModuleSession& session, Clock& clock, QObject* parent = nullptr);
    ~RelayTester() override;

    void start(const Request& request, Done done);
    // The answer to the question asked; ignored when none is asked.
    void answer(RelayAnswer answer);
    // Ends the test at its next clean point, restoring the relay under test.
    void interrupt(const QString& why);

    bool isRunning() const { return running_; }
    bool isAsking() const { return asking_.has_value(); }
    bool isRestoring() const { return restoring_; }

signals:
    void asking(int relay, RelayPhase phase);
    // The relay under test is being put back after an interruption.
    void restoring(int relay);
    // One relay has ended (its check as it stands).
    void relayEnded(const RelayCheck& check);

private:
    RelayCheck& current() { return run_.relays[index_]; }
    ModuleParameter parameter(const char* field) const;
    void beginRelay();
    void setRemote();
    void switchTo(bool on, std::function<void()> next);
    void ask(RelayPhase phase);
    void afterOn();
    void afterOff();
    void restoreSettings(std::function<void(bool ok)> done);
    void restoreAfterInterruption();
    void retryRestore();
    void endRelay();
    void fail();
    QString failureText() const;
    void finish();
    // True when the test has been interrupted; it then goes to its restore.
    bool tookInterruption();
    static RelayCheck::Step StepOf(RelayAnswer answer);

    ModuleSession& session_;
    Clock& clock_;
    std::unique_ptr<Timer> holdTimer_;
    std::unique_ptr<Timer> retryTimer_;
    Request request_;
    RelayTestRun run_;
    Done done_;
    int index_ = 0;
    bool running_ = false;
    bool restoring_ = false;
    bool portLost_ = false;
    std::optional<RelayPhase> asking_;
    QString interruption_;
    quint32 restoreSince_ = 0;
};

}  // namespace tq
