/*
 * Keeps an MQTT client and a reading queue on a thread each and presents both to the thread that
 * owns the channel. Requests are posted to the thread of the object they concern, and results
 * return as queued signals, so that connected_ and queue_ are read and written on the owner's
 * thread. Shutdown is a chain: the client stops, its stopped signal stops the sender, and the
 * sender's stopped signal runs finish(), which joins both threads.
 */
#include "gateway/mqttchannel.h"

#include <QMetaObject>

#include "gateway/mqttclient.h"
#include "gateway/readingsender.h"

namespace tq::gateway {

MqttChannel::MqttChannel(const MqttConfig& config, const QString& statusTopic,
                         const QString& stateDirectory, Clock& clock, QObject* parent)
    : MqttTransport(parent) {
    clientThread_.setObjectName(QStringLiteral("mqtt-client"));
    queueThread_.setObjectName(QStringLiteral("mqtt-queue"));
    client_ = new MqttClient(config, statusTopic, clock);
    MqttClient* client = client_;
    // The callback posts to the client's thread and touches nothing of the channel. The tag
    // travels with the message and comes back to the sender through delivered, which acknowledges
    // that entry.
    sender_ = new ReadingSender(
        stateDirectory, config.maxQueue, clock, [client](quint64 tag, const MqttMessage& message) {
            QMetaObject::invokeMethod(
                client, [client, tag, message] { client->publish(tag, message); },
                Qt::QueuedConnection);
        });
    // Both objects are made without a parent, because Qt does not move an object that has one; the
    // destructor deletes them instead.
    client_->moveToThread(&clientThread_);
    sender_->moveToThread(&queueThread_);

    // Between the two threads: queued, each on its receiver's thread.
    connect(client_, &MqttClient::delivered, sender_, &ReadingSender::acknowledge);
    connect(client_, &MqttClient::connectedChanged, sender_, &ReadingSender::setConnected);
    // To this thread.
    connect(client_, &MqttClient::connectedChanged, this, [this](bool connected) {
        // Stored before the signal goes on, so that a slot asking isConnected() sees the new
        // state.
        connected_ = connected;
        emit connectedChanged(connected);
    });
    connect(client_, &MqttClient::messageReceived, this, &MqttChannel::messageReceived);
    connect(client_, &MqttClient::logLine, this, &MqttChannel::logLine);
    connect(sender_, &ReadingSender::logLine, this, &MqttChannel::logLine);
    connect(sender_, &ReadingSender::queueChanged, this,
            [this](qint64 rows, quint64 dropped, bool ok, quint64 damaged) {
                queue_ = QueueFacts{rows, dropped, ok, damaged};
                emit queueChanged();
            });
    connect(client_, &MqttClient::stopped, this, [this] {
        // Acknowledgements emitted during the client's last flush were posted to the sender before
        // this stop, so they are handled first.
        QMetaObject::invokeMethod(sender_, &ReadingSender::stop, Qt::QueuedConnection);
    });
    connect(sender_, &ReadingSender::stopped, this, &MqttChannel::finish);
}

MqttChannel::~MqttChannel() {
    if (started_ && !stopped_) {
        // Each object lets go of its timers and sockets on its own thread.
        MqttClient* client = client_;
        // The queued chain to finish() cannot run while the destructor holds this thread, hence
        // direct calls in the same order. A blocking call needs a running event loop at the other
        // end, or it would wait forever: so the test of started_ and stopped_.
        QMetaObject::invokeMethod(
            client, [client] { client->stop(false); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(sender_, &ReadingSender::stop, Qt::BlockingQueuedConnection);
    }
    clientThread_.quit();
    queueThread_.quit();
    clientThread_.wait();
    queueThread_.wait();
    delete client_;
    delete sender_;
}

void MqttChannel::setSubscription(const QString& filter) {
    // This may be called before start(): the call waits in the client's event queue, ahead of the
    // client's own start.
    MqttClient* client = client_;
    QMetaObject::invokeMethod(
        client, [client, filter] { client->setSubscription(filter); }, Qt::QueuedConnection);
}

void MqttChannel::start() {
    if (started_) return;
    started_ = true;
    queueThread_.start();
    clientThread_.start();
    // The queue opens first: its thread takes the readings in order from now on.
    QMetaObject::invokeMethod(sender_, &ReadingSender::start, Qt::QueuedConnection);
    QMetaObject::invokeMethod(client_, &MqttClient::start, Qt::QueuedConnection);
}

void MqttChannel::stop(bool clearStatus, std::function<void()> done) {
    done_ = std::move(done);
    // With no thread running, no stopped signal would come, so `done` is called from here.
    if (!started_ || stopped_) {
        if (done_) done_();
        return;
    }
    MqttClient* client = client_;
    QMetaObject::invokeMethod(
        client, [client, clearStatus] { client->stop(clearStatus); }, Qt::QueuedConnection);
}

void MqttChannel::finish() {
    stopped_ = true;
    clientThread_.quit();
    queueThread_.quit();
    clientThread_.wait();
    queueThread_.wait();
    connected_ = false;
    if (done_) {
        // Moved to a local first, so that `done` may call stop() again; no member is touched after
        // it.
        auto done = std::move(done_);
        done_ = nullptr;
        done();
    }
}

void MqttChannel::sendReading(const MqttMessage& state, const QList<MqttMessage>& live) {
    ReadingSender* sender = sender_;
    QMetaObject::invokeMethod(
        sender, [sender, state, live] { sender->append(state, live); }, Qt::QueuedConnection);
}

void MqttChannel::publish(const MqttMessage& message) {
    // Tag 0 means that no queue entry waits for an acknowledgement.
    MqttClient* client = client_;
    QMetaObject::invokeMethod(
        client, [client, message] { client->publish(0, message); }, Qt::QueuedConnection);
}

}  // namespace tq::gateway
