#include "gateway/readingsender.h"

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
    queue_ = std::make_unique<ReadingQueue>(directory_, maxRows_);
    QString error;
    if (!queue_->open(&error)) {
        emit logLine(3, QStringLiteral("mqtt: the queue does not open, readings that the broker "
                                       "misses are lost: %1")
                            .arg(error));
        queue_.reset();
    } else {
        cursor_ = queue_->nextSeq();
        droppedLogged_ = queue_->dropped();
        if (queue_->rows() > 0)
            emit logLine(6,
                         QStringLiteral("mqtt: %1 readings wait in the queue").arg(queue_->rows()));
    }
    replayTimer_ = clock_.createTimer();
    replayTimer_->setInterval(ReplayPeriodMs);
    connect(replayTimer_.get(), &Timer::tick, this, &ReadingSender::replay);
    tell();
}

void ReadingSender::stop() {
    flushAcknowledgements();
    replayTimer_.reset();
    queue_.reset();
    emit stopped();
}

void ReadingSender::append(const MqttMessage& state, const QList<MqttMessage>& live) {
    if (!queue_) {
        if (connected_)
            for (const MqttMessage& message : live) send_(0, message);
        return;
    }
    const bool caughtUp = cursor_ == queue_->nextSeq();
    const qint64 seq = queue_->append(state.topic, state.payload, state.qos);
    if (seq == 0) {
        emit logLine(3,
                     QStringLiteral("mqtt: a reading is not queued: %1").arg(queue_->lastError()));
        if (connected_)
            for (const MqttMessage& message : live) send_(0, message);
        return;
    }
    if (connected_ && caughtUp && unacknowledged_ < MaxUnacknowledged) {
        // The retained state is the row's own message: its acknowledgement
        // takes the row out.
        for (const MqttMessage& message : live)
            send_(message.topic == state.topic ? quint64(seq) : 0, message);
        cursor_ = seq + 1;
        ++unacknowledged_;
    }
    tell();
}

void ReadingSender::setConnected(bool connected) {
    if (connected == connected_) return;
    connected_ = connected;
    flushAcknowledgements();
    unacknowledged_ = 0;
    if (!replayTimer_) return;
    if (!connected) {
        replayTimer_->stop();
        return;
    }
    if (queue_) {
        // Everything still in the queue goes again, oldest first.
        const QList<ReadingQueue::Row> first = queue_->rowsFrom(0, 1);
        cursor_ = first.isEmpty() ? queue_->nextSeq() : first.first().seq;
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
    const int room = qMin(ReplayBatch, MaxUnacknowledged - unacknowledged_);
    if (cursor_ >= queue_->nextSeq() || room <= 0) return;
    const QList<ReadingQueue::Row> rows = queue_->rowsFrom(cursor_, room);
    for (const ReadingQueue::Row& row : rows) {
        send_(quint64(row.seq), MqttMessage{row.topic, row.payload, false, row.qos});
        ++unacknowledged_;
    }
    // Rows dropped meanwhile leave gaps: the cursor goes past them.
    cursor_ = rows.isEmpty() ? queue_->nextSeq() : rows.last().seq + 1;
}

void ReadingSender::acknowledge(quint64 tag) {
    if (!queue_) return;
    if (unacknowledged_ > 0) --unacknowledged_;
    if (acknowledged_.isEmpty())
        QMetaObject::invokeMethod(this, &ReadingSender::flushAcknowledgements,
                                  Qt::QueuedConnection);
    acknowledged_.append(qint64(tag));
    // A replay held back by the window goes on at once.
    if (connected_ && unacknowledged_ == 0 && cursor_ < queue_->nextSeq())
        QMetaObject::invokeMethod(this, &ReadingSender::replay, Qt::QueuedConnection);
}

void ReadingSender::flushAcknowledgements() {
    if (!queue_ || acknowledged_.isEmpty()) return;
    queue_->remove(acknowledged_);
    acknowledged_.clear();
    tell();
}

void ReadingSender::tell() {
    const qint64 rows = queue_ ? queue_->rows() : 0;
    const quint64 dropped = queue_ ? queue_->dropped() : 0;
    if (rows == rowsTold_ && dropped == droppedTold_ && rowsTold_ >= 0) return;
    rowsTold_ = rows;
    droppedTold_ = dropped;
    emit queueChanged(rows, dropped);
}

}  // namespace tq::gateway
