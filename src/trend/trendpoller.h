#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "link/lineturns.h"
#include "link/transactionengine.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "protocol/registermap.h"

namespace tq {

// One round of the trend: the eight temperatures read at one moment.
struct TrendRound {
    qint64 elapsedMs = 0;  // since polling first started, on the clock
    // Degrees; nothing for a sensor error or a reading that did not come.
    std::array<std::optional<double>, ChannelCount> values{};
    std::array<bool, ChannelCount> sensorError{};
    QStringList cells = QStringList(ChannelCount);  // as the log writes them
    QString note;                                   // why a read failed
    bool lost = false;                              // a reply did not come whole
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
    void setStation(int station) { station_ = station; }
    int station() const { return station_; }

    // A relay's upper and lower limit, read once before the next round.
    void readRelayLimits(int relay);

    void start();
    // Holds after the round in flight; pausing() tells when it has ended.
    void pause();
    bool isRunning() const { return running_; }
    // Idle: no transaction of the poller in flight.
    bool isIdle() const { return !busy_; }
    // Stops for good after the round in flight; stopped() follows.
    void stop();
    bool isStopped() const { return stopping_ && !busy_; }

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
    enum class Step { Tenths, Hundredths, UpperLimit, LowerLimit };

    void onDue();
    void next();
    // The link's turn has come: the round or the limits' read starts.
    void onTurn();
    // Nothing more of this turn: the link goes back.
    void endTurn();
    void send(Step step);
    void onResult(Step step, const TransactionResult& result);
    void takeTemperatures(Step step, const TransactionResult& result);
    void lose();
    void scheduleNextRound();
    QByteArray requestFor(Step step) const;

    Transport& link_;
    LineTurns& turns_;
    Clock& clock_;
    qint32 baud_;
    int station_;
    int intervalMs_ = DefaultIntervalMs;
    bool highResolution_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool stoppedSent_ = false;
    bool due_ = false;        // a round's time has come
    bool askedTurn_ = false;  // a turn was asked for and has not yet begun
    bool holdsTurn_ = false;
    std::optional<int> limitRelay_;
    std::optional<double> upperLimit_;
    int failedWrites_ = 0;
    bool started_ = false;
    quint32 firstStart_ = 0;
    quint32 roundStart_ = 0;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<TransactionEngine> engine_;
    bool busy_ = false;  // a transaction of the poller runs
    QList<Step> plan_;   // the steps left of this round
    TrendRound round_;
    TrendCounters counters_;
};

}  // namespace tq
