#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <functional>

#include "gateway/gatewayconfig.h"
#include "gateway/mqttdocuments.h"
#include "gateway/mqtttransport.h"
#include "platform/clock.h"

namespace tq::gateway {

class MqttClient;
class ReadingSender;

// The way to the broker as the main thread sees it: the client on a thread
// of its own (its connect blocks), the queue and its sender on another (the
// disk), so that a caller never waits on either. Readings go to the queue
// before anything else; other messages go out live while connected and are
// not kept otherwise.
class MqttChannel : public MqttTransport {
    Q_OBJECT
public:
    MqttChannel(const MqttConfig& config, const QString& statusTopic, const QString& stateDirectory,
                Clock& clock, QObject* parent = nullptr);
    ~MqttChannel() override;

    void setSubscription(const QString& filter) override;
    void start() override;
    void stop(bool clearStatus, std::function<void()> done) override;
    // "offline", a clean disconnect, the queue closed; `done` then.
    void stop(std::function<void()> done) { stop(false, std::move(done)); }

    void sendReading(const MqttMessage& state, const QList<MqttMessage>& live) override;
    void publish(const MqttMessage& message) override;

    bool isConnected() const override { return connected_; }
    QueueFacts queue() const override { return queue_; }
    qint64 queueRows() const { return queue_.rows; }
    quint64 droppedTotal() const { return queue_.dropped; }

private:
    void finish();

    QThread clientThread_;
    QThread queueThread_;
    MqttClient* client_ = nullptr;
    ReadingSender* sender_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    bool connected_ = false;
    QueueFacts queue_;
    std::function<void()> done_;
};

}  // namespace tq::gateway
