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
// the connection is up and nothing waits ahead of it goes out live (its
// retained state and its channels); the rows that waited through an outage
// go after reconnecting, in order, each its state document with its own
// time and not retained, at a bounded rate and before any live one. A row
// leaves the queue at its acknowledgement; whatever is unacknowledged when
// the connection drops is sent again after the next connect (so a reading
// may arrive twice, never not at all).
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

    // Opens the queue; a queue that does not open is logged, and readings
    // then go out live only.
    void start();
    // Lets the queue go on this thread; then stopped().
    void stop();

    // One reading: `state` (its topic, state document and QoS) is stored,
    // `live` goes out now when nothing waits ahead of it.
    void append(const MqttMessage& state, const QList<MqttMessage>& live);
    void setConnected(bool connected);
    void acknowledge(quint64 tag);

signals:
    void queueChanged(qint64 rows, quint64 dropped);
    void logLine(int priority, const QString& text);
    void stopped();

private:
    void replay();
    void flushAcknowledgements();
    void tell();

    QString directory_;
    qint64 maxRows_;
    Clock& clock_;
    Send send_;
    std::unique_ptr<ReadingQueue> queue_;
    std::unique_ptr<Timer> replayTimer_;
    bool connected_ = false;
    qint64 cursor_ = 1;  // the next seq to send; those below are on their way or gone
    int unacknowledged_ = 0;
    QList<qint64> acknowledged_;  // removed from the queue in one batch
    quint64 droppedLogged_ = 0;
    qint64 rowsTold_ = -1;
    quint64 droppedTold_ = 0;
};

}  // namespace tq::gateway
