#pragma once

// A broker inside the test for the MQTT output on virtual time: the output's
// transport hands it every message, and it keeps the retained ones as a
// broker does (an empty retained payload takes one away). The broker may be
// up or down; a transport connects while it is up.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "gateway/mqtttransport.h"

namespace tq::test {

class FakeBroker {
public:
    void take(const gateway::MqttMessage& message) {
        published << message;
        if (!message.retain) return;
        if (message.payload.isEmpty())
            retained.remove(message.topic);
        else
            retained.insert(message.topic, message.payload);
    }
    // The retained topics that begin with `start`.
    QStringList retainedUnder(const QString& start) const {
        QStringList topics;
        for (auto it = retained.constBegin(); it != retained.constEnd(); ++it)
            if (it.key().startsWith(start)) topics << it.key();
        return topics;
    }
    // The payloads published on `topic`, in order.
    QList<QByteArray> payloadsOf(const QString& topic) const {
        QList<QByteArray> payloads;
        for (const gateway::MqttMessage& m : published)
            if (m.topic == topic) payloads << m.payload;
        return payloads;
    }

    QMap<QString, QByteArray> retained;
    QList<gateway::MqttMessage> published;
};

// The output's way to a FakeBroker: connected at start(), readings out live
// while connected (the queue is ReadingSender's, tested on its own).
class FakeTransport final : public gateway::MqttTransport {
public:
    FakeTransport(FakeBroker& broker, QString statusTopic)
        : broker_(broker), status_(std::move(statusTopic)) {}

    void setSubscription(const QString& filter) override { subscription = filter; }
    void start() override { connectNow(); }
    void stop(bool clearStatus, std::function<void()> done) override {
        if (connected_)
            broker_.take(
                {status_, clearStatus ? QByteArray() : QByteArrayLiteral("offline"), true, 1});
        connected_ = false;
        stopped = true;
        done();
    }
    void sendReading(const gateway::MqttMessage&,
                     const QList<gateway::MqttMessage>& live) override {
        if (!connected_) return;
        for (const gateway::MqttMessage& m : live) broker_.take(m);
    }
    void publish(const gateway::MqttMessage& message) override {
        if (connected_) broker_.take(message);
    }
    bool isConnected() const override { return connected_; }
    gateway::QueueFacts queue() const override { return facts; }

    void connectNow() {
        connected_ = true;
        broker_.take({status_, QByteArrayLiteral("online"), true, 1});
        emit connectedChanged(true);
    }
    void dropConnection() {
        connected_ = false;
        emit connectedChanged(false);
    }
    // A message from the broker on the subscription.
    void deliver(const QString& topic, const QByteArray& payload, bool retained = false) {
        emit messageReceived(topic, payload, retained);
    }

    QString subscription;
    bool stopped = false;
    gateway::QueueFacts facts;

private:
    FakeBroker& broker_;
    QString status_;
    bool connected_ = false;
};

}  // namespace tq::test
