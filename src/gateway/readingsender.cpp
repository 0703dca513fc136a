/*
 * Writes each reading to the queue, sends it live while connected, and replays waiting rows after
 * a reconnect. The row's seq travels as the message's tag and comes back through acknowledge(),
 * which collects the tags for one batched removal. cursor_ and replayEnd_ bound the replay: rows
 * from replayEnd_ on went out live, rows below cursor_ are done with for this connection. start()
 * must run before the other calls have a queue and a timer to work with; after stop() both are
 * gone again. tell() reports the state, and only when it has changed.
 */
#include "gateway/readingsender.h"

#include <QDateTime>
#include <QMetaObject>

namespace tq::gateway {

ReadingSender::ReadingSender(QString directory, qint64 maxRows, Clock& clock, Send send,
                             QObject* parent)
    : QObject(parent),
      directory_(std::move(directory)),
      maxRows_(maxRows),
      clock_(clock),
      send_(std::move(send)) {}

ReadingSender::~ReadingSender() = default;

void ReadingSender::start() {
    if (openQueue()) {
        // An empty range: nothing is replayed until setConnected() looks for the oldest waiting
        // row. Taking over the drop count keeps drops of earlier runs from being logged as new.
        cursor_ = replayEnd_ = queue_->nextSeq();
        droppedLogged_ = queue_->dropped();
        if (queue_->rows() > 0)
            emit logLine(6,
                         QStringLiteral("mqtt: %1 readings wait in the queue").arg(queue_->rows()));
    }
    // Made even when no queue opened, as setConnected() takes a missing timer to mean that the
    // sender is not running. It ticks only while connected.
    replayTimer_ = clock_.createTimer();
    replayTimer_->setInterval(ReplayPeriodMs);
    connect(replayTimer_.get(), &Timer::tick, this, &ReadingSender::replay);
    tell();
}

bool ReadingSender::openQueue() {
    queue_ = std::make_unique<ReadingQueue>(directory_, maxRows_);
    QString error;
    if (queue_->open(&error)) return true;
    if (queue_->isDamaged()) return replaceDamaged(error);
    emit logLine(3, QStringLiteral("mqtt: the queue does not open, readings that the broker "
                                   "misses are lost and counted: %1")
                        .arg(error));
    queue_.reset();
    // Set along with the log line above, so that refused() does not report the same trouble again
    // at the first reading.
    failing_ = true;
    return false;
}

bool ReadingSender::replaceDamaged(const QString& why) {
    // Carries the old file's drop count over, so that the total does not fall: with 12 dropped
    // there and 0 in the fresh file, droppedTotal() still says 12.
    if (queue_) lost_ += queue_->dropped();
    queue_.reset();  // its connection closed before the file moves
    ++damaged_;
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ"));
    const QString aside = ReadingQueue::MoveAside(directory_, stamp);
    if (aside.isEmpty()) {
        emit logLine(3, QStringLiteral("mqtt: the queue file is damaged (%1) and cannot be moved "
                                       "aside; readings that the broker misses are lost and "
                                       "counted")
                            .arg(why));
        // queue_ stays null from here on, so later readings go through refused() without another
        // try at the file.
        failing_ = true;
        return false;
    }
    queue_ = std::make_unique<ReadingQueue>(directory_, maxRows_);
    QString error;
    if (!queue_->open(&error)) {
        emit logLine(3, QStringLiteral("mqtt: the queue file was damaged (%1) and moved aside as "
                                       "%2, and a fresh one does not open: %3")
                            .arg(why, aside, error));
        queue_.reset();
        failing_ = true;
        return false;
    }
    emit logLine(3, QStringLiteral("mqtt: the queue file was damaged (%1): moved aside as %2 "
                                   "with the readings it held; a fresh queue takes the readings")
                        .arg(why, aside));
    return true;
}

void ReadingSender::stop() {
    // Must come before the queue goes: acknowledged rows left in the file would be replayed in the
    // next run. Calls still waiting in the event loop find queue_ null and return.
    flushAcknowledgements();
    replayTimer_.reset();
    queue_.reset();
    emit stopped();
}

void ReadingSender::refused(const QList<MqttMessage>& live) {
    if (!failing_) {
        failing_ = true;
        lostInEpisode_ = 0;
        emit logLine(4, QStringLiteral("mqtt: the queue takes no reading (%1); until it does, "
                                       "readings that the broker misses are lost and counted")
                            .arg(queue_ ? queue_->lastError() : QStringLiteral("no queue")));
    }
    // Tag 0, since no row stands behind these messages; they do not count against the window
    // either. While disconnected the reading counts as one loss, however many live messages it
    // has.
    if (connected_) {
        for (const MqttMessage& message : live) send_(0, message);
    } else {
        ++lost_;
        ++lostInEpisode_;
    }
    tell();
}

void ReadingSender::append(const MqttMessage& state, const QList<MqttMessage>& live) {
    qint64 seq = queue_ ? queue_->append(state.topic, state.payload, state.qos) : 0;
    // A file damaged under the running queue is replaced as one at the start,
    // numbered on from it.
    if (seq == 0 && queue_ && queue_->isDamaged()) {
        // Read before the old queue is destroyed. If it had reached 501, the fresh one would start
        // at 1 and is moved on to 501. The collected acknowledgements belong to rows of the old
        // file and are discarded, and the replay range is emptied, as the fresh queue has nothing
        // waiting.
        const qint64 numberedTo = queue_->nextSeq();
        if (replaceDamaged(queue_->lastError())) {
            queue_->numberFrom(numberedTo);
            acknowledged_.clear();
            cursor_ = replayEnd_ = queue_->nextSeq();
            seq = queue_->append(state.topic, state.payload, state.qos);
        }
    }
    if (seq == 0) return refused(live);
    if (failing_) {
        failing_ = false;
        emit logLine(6, QStringLiteral("mqtt: the queue takes readings again; %1 were lost "
                                       "meanwhile")
                            .arg(lostInEpisode_));
    }
    // While disconnected the row just waits in the queue. Live messages are not held back by the
    // window, but each such reading takes one place in it and so slows the replay.
    if (connected_) {
        // The retained state is the row's own message: its acknowledgement
        // takes the row out.
        for (const MqttMessage& message : live)
            send_(message.topic == state.topic ? quint64(seq) : 0, message);
        ++unacknowledged_;
    }
    tell();
}

void ReadingSender::setConnected(bool connected) {
    if (connected == connected_) return;
    connected_ = connected;
    // Acknowledged rows have to leave before the oldest row is looked up below, or they would be
    // sent again. The window starts empty, as it counts only what this connection has on its way.
    flushAcknowledgements();
    unacknowledged_ = 0;
    if (!replayTimer_) return;
    if (!connected) {
        replayTimer_->stop();
        return;
    }
    if (queue_) {
        // Everything still in the queue is replayed, oldest first; what
        // comes from now on goes out live.
        const QList<ReadingQueue::Row> first = queue_->rowsFrom(0, 1);
        // With rows 41 to 50 waiting, the cursor starts at 41 and the end is 51, the number of the
        // next reading, which goes out live. An empty queue gives an empty range.
        replayEnd_ = queue_->nextSeq();
        cursor_ = first.isEmpty() ? replayEnd_ : first.first().seq;
        if (queue_->dropped() != droppedLogged_) {
            emit logLine(4, QStringLiteral("mqtt: the queue was full: %1 readings dropped in all")
                                .arg(queue_->dropped()));
            droppedLogged_ = queue_->dropped();
        }
    }
    replayTimer_->start();
    replay();
}

void ReadingSender::replay() {
    if (!queue_ || !connected_) return;
    // With 1800 on their way, 200 places are left of 2000, so 200 rows are fetched and not 500.
    // Live readings can push the count past the maximum, which makes room negative.
    const int room = qMin(ReplayBatch, MaxUnacknowledged - unacknowledged_);
    if (cursor_ >= replayEnd_ || room <= 0) return;
    const QList<ReadingQueue::Row> rows = queue_->rowsFrom(cursor_, room);
    for (const ReadingQueue::Row& row : rows) {
        if (row.seq >= replayEnd_) {  // went out live
            cursor_ = replayEnd_;
            return;
        }
        send_(quint64(row.seq), MqttMessage{ReplayTopicOf(row.topic), row.payload, false, row.qos});
        ++unacknowledged_;
        cursor_ = row.seq + 1;
    }
    // Fewer than asked for: nothing more waits (rows dropped meanwhile leave
    // gaps that the cursor goes past).
    if (rows.size() < room) cursor_ = replayEnd_;
}

// The first tag of a batch queues the flush, and those that arrive before the event loop gets to
// it join the same transaction. The count stops at 0, because an acknowledgement may still come in
// after setConnected() has reset it.
void ReadingSender::acknowledge(quint64 tag) {
    if (!queue_) return;
    if (unacknowledged_ > 0) --unacknowledged_;
    if (acknowledged_.isEmpty())
        QMetaObject::invokeMethod(this, &ReadingSender::flushAcknowledgements,
                                  Qt::QueuedConnection);
    acknowledged_.append(qint64(tag));
    // A replay held back by the window goes on at once.
    if (connected_ && unacknowledged_ == 0 && cursor_ < replayEnd_)
        QMetaObject::invokeMethod(this, &ReadingSender::replay, Qt::QueuedConnection);
}

// Also called directly by stop() and setConnected(); a queued call that comes later then finds the
// list empty and does nothing.
void ReadingSender::flushAcknowledgements() {
    if (!queue_ || acknowledged_.isEmpty()) return;
    queue_->remove(acknowledged_);
    acknowledged_.clear();
    tell();
}

quint64 ReadingSender::droppedTotal() const {
    return lost_ + (queue_ ? queue_->dropped() : 0);
}

// rowsTold_ starts at -1, which no row count equals, so the first call always emits, even for an
// empty queue in good order.
void ReadingSender::tell() {
    const qint64 rows = queue_ ? queue_->rows() : 0;
    const quint64 dropped = droppedTotal();
    const bool ok = queue_ && !failing_;
    if (rows == rowsTold_ && dropped == droppedTold_ && ok == okTold_ && damaged_ == damagedTold_ &&
        rowsTold_ >= 0)
        return;
    rowsTold_ = rows;
    droppedTold_ = dropped;
    okTold_ = ok;
    damagedTold_ = damaged_;
    emit queueChanged(rows, dropped, ok, damaged_);
}

}  // namespace tq::gateway
