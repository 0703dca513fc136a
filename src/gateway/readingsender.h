#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "gateway/mqttdocuments.h"
#include "gateway/readingqueue.h"
#include "platform/clock.h"

namespace tq::gateway {

// Takes every reading into the queue first and sends the queue's rows to the
// broker in order, on the queue's own thread. A reading that arrives while
// the connection is up goes out live at once (its retained state and its
// channels); the rows that waited through an outage are replayed after
// reconnecting, in order, each its state document with its own time on the
// module's …/replay topic, not retained, at a bounded rate beside the live
// ones, so that the state topics carry live readings only. A row leaves the
// queue at its acknowledgement; whatever is unacknowledged when the
// connection drops is replayed after the next connect (so a reading may
// arrive twice, never not at all).
//
// A reading the queue does not take (a full disk, a queue that does not
// open) goes out live while connected, and is counted as dropped while
// not; the queue's trouble is logged once until it takes readings again. A
// damaged queue file is moved aside and a fresh queue starts beside it.
//
// Every member is called on the sender's thread; `send` hands a message to
// the client (tag 0: nothing to acknowledge).
class ReadingSender : public QObject {
    Q_OBJECT
public:
    // The replay's pace: a batch every ReplayPeriodMs, at most
    // MaxUnacknowledged on their way at once.
    static constexpr int ReplayBatch = 500;
    static constexpr int ReplayPeriodMs = 100;
    static constexpr int MaxUnacknowledged = 2000;

    using Send = std::function<void(quint64 tag, const MqttMessage& message)>;

    ReadingSender(QString directory, qint64 maxRows, Clock& clock, Send send,
                  QObject* parent = nullptr);
    ~ReadingSender() override;

    // Opens the queue (a damaged file moved aside); a queue that does not
    // open is logged, and readings then go out live only.
    void start();
    // Lets the queue go on this thread; then stopped().
    void stop();

    // One reading: `state` (its topic, state document and QoS) is stored,
    // `live` goes out now while connected.
    void append(const MqttMessage& state, const QList<MqttMessage>& live);
    void setConnected(bool connected);
    void acknowledge(quint64 tag);

signals:
    // `dropped`: readings lost in all; `ok`: the queue takes readings;
    // `damaged`: queue files moved aside since the start.
    void queueChanged(qint64 rows, quint64 dropped, bool ok, quint64 damaged);
    void logLine(int priority, const QString& text);
    void stopped();

private:
    // A fresh queue in place of a damaged one; false when none opens.
    bool openQueue();
    bool replaceDamaged(const QString& why);
    // A reading the queue did not take: sent live or counted as lost.
    void refused(const QList<MqttMessage>& live);
    void replay();
    void flushAcknowledgements();
    void tell();
    quint64 droppedTotal() const;

    QString directory_;
    qint64 maxRows_;
    Clock& clock_;
    Send send_;
    std::unique_ptr<ReadingQueue> queue_;
    std::unique_ptr<Timer> replayTimer_;
    bool connected_ = false;
    qint64 cursor_ = 1;     // the next seq to replay; those below are on their way or gone
    qint64 replayEnd_ = 1;  // the first seq that went out live in this connection
    int unacknowledged_ = 0;
    QList<qint64> acknowledged_;  // removed from the queue in one batch
    quint64 droppedLogged_ = 0;
    // Readings lost this run without the queue: not taken while disconnected,
    // and the drop count of queue files moved aside.
    quint64 lost_ = 0;
    quint64 damaged_ = 0;
    bool failing_ = false;  // the queue does not take readings; said once
    quint64 lostInEpisode_ = 0;
    qint64 rowsTold_ = -1;
    quint64 droppedTold_ = 0;
    bool okTold_ = true;
    quint64 damagedTold_ = 0;
};

}  // namespace tq::gateway
