#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "link/lineturns.h"
#include "link/transactionengine.h"
#include "link/transport.h"
#include "module/modulereading.h"
#include "module/modulesession.h"
#include "platform/clock.h"
#include "protocol/registermap.h"

namespace tq {

// One round of the trend: the eight temperatures read at one moment.
struct TrendRound {
    qint64 elapsedMs = 0;  // since polling first started, on the clock
    TemperatureReading reading;
};

struct TrendCounters {
    int sent = 0;      // requests written
    int answered = 0;  // whole replies
    int lost = 0;      // missing, broken or refused replies
};

// Reads the eight channel temperatures over a link, one round at a chosen
// interval: a block read of the tenths, and with high resolution a second
// block read of CH1-CH4 in hundredths. A round starts when its time has come
// and the previous one has ended, so rounds never overlap and a slow line
// only stretches the interval.
//
// On a shared line each round (and each read of a relay's limits) is one
// turn of the line: requests of others slip in between rounds, and a round
// whose time comes while someone else holds the line waits for its turn.
class TrendPoller : public QObject {
    Q_OBJECT
public:
    // `turns` are the line's (LineTurns::OwnLine() for a line of the poller's own).
    TrendPoller(Transport& link, LineTurns& turns, Clock& clock, qint32 baud, int station,
                QObject* parent = nullptr);
    ~TrendPoller() override;

    // The shortest interval the line allows for a round: the worst-case
    // time of its transactions at the PC's baud rate.
    static int MinimumIntervalMs(qint32 baud, bool highResolution);
    static constexpr int DefaultIntervalMs = 1000;
    // Write failures in a row that count as a lost device.
    static constexpr int FailedWritesForLostDevice = 3;

    void setIntervalMs(int ms);  // raised to the minimum
    int intervalMs() const { return intervalMs_; }
    void setHighResolution(bool on);  // from the next round
    bool highResolution() const { return highResolution_; }
    void setStation(int station) { session_->setStation(station); }
    int station() const { return session_->station(); }

    // A relay's upper and lower limit, read once before the next round.
    void readRelayLimits(int relay);

    void start();
    // Holds after the round in flight.
    void pause();
    bool isRunning() const { return running_; }
    // Idle: no transaction of the poller in flight.
    bool isIdle() const { return state_ != State::Reading && state_ != State::Stopping; }
    // Stops for good after the round in flight; stopped() follows.
    void stop();
    bool isStopped() const { return state_ == State::Stopped; }

    const TrendCounters& counters() const { return counters_; }

signals:
    void roundDone(const tq::TrendRound& round);
    // A reply with a correct CRC came for one of the poller's requests.
    void replied(const QByteArray& frame);
    void countersChanged();
    void relayLimitsRead(int relay, double upper, double lower);
    void relayLimitsFailed(int relay, const QString& reason);
    // The link has gone (closed, or writes fail): polling has stopped.
    void deviceLost();
    // After stop(), once nothing of the poller is left on the link.
    void stopped();
    void runningChanged(bool running);

private:
    // Where the poller stands on the link. What it has to do (whether it
    // polls, whether a round is due, which relay's limits are asked for) is
    // kept beside.
    //
    //   Idle         --a round due or limits asked-->  AwaitingTurn
    //   AwaitingTurn --turn granted, something to do--> Reading
    //   AwaitingTurn --turn granted, nothing left, or pause()--> Idle
    //   Reading      --reading ended-->                Idle
    //   Reading      --stop()-->                       Stopping
    //   Stopping     --reading ended-->                Stopped
    //   Idle, AwaitingTurn --stop()-->                 Stopped
    enum class State {
        Idle,          // nothing of the poller on the link
        AwaitingTurn,  // a round or a limits' read waits for the link's turn
        Reading,       // a round or a limits' read on the link, the turn held
        Stopping,      // stop() came while reading: stopped once it ends
        Stopped,       // for good: nothing of the poller on the link
    };

    void onDue();
    // From Idle: asks for the link's turn when there is something to do.
    void next();
    void onTurn();
    void onRound(qint64 elapsedMs, const TemperatureReading& reading);
    void onLimits(int relay, const SlowReading& reading);
    void onTransaction(const TransactionResult& result);
    // A reading has ended: Idle, or Stopped when stop() came meanwhile, and
    // the turn goes back. False when the device has gone with it, and the
    // reading is then not told.
    bool endReading();
    // After a reading has been told: stopped() when stop() came meanwhile,
    // else on to what is due next.
    void settle(bool stopping);
    void tellStopped();
    void lose();
    void scheduleNextRound();

    Transport& link_;
    LineTurns& turns_;
    Clock& clock_;
    qint32 baud_;
    int intervalMs_ = DefaultIntervalMs;
    bool highResolution_ = false;
    State state_ = State::Idle;
    bool running_ = false;  // between start() and pause(), stop() or a loss
    bool due_ = false;      // a round's time has come
    std::optional<int> limitRelay_;
    int failedWrites_ = 0;
    std::optional<quint32> firstStart_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<TransactionEngine> engine_;
    std::unique_ptr<ModuleSession> session_;
    std::unique_ptr<ModuleReader> reader_;
    TrendCounters counters_;
};

}  // namespace tq
