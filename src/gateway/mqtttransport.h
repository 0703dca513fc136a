#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "gateway/mqttdocuments.h"

namespace tq::gateway {

// How the readings' queue stands, for the metrics and the output.
struct QueueFacts {
    qint64 rows = 0;      // readings waiting for the broker
    quint64 dropped = 0;  // readings lost: dropped from the full queue, or never queued
    bool ok = true;       // the queue takes readings
    quint64 damaged = 0;  // damaged queue files moved aside since the start
};

// The way to the broker as the MQTT output uses it: readings through the
// queue, other messages live, the connection's changes and the commands that
// arrive. MqttChannel is the real one; tests hand in a broker of their own.
class MqttTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MqttTransport() override = default;

    // The command topics to listen on; before start().
    virtual void setSubscription(const QString& filter) = 0;
    virtual void start() = 0;
    // A clean disconnect, the queue closed; `done` then. The status topic
    // says "offline", or is emptied when `clearStatus` (a reload that moves
    // the gateway's topics leaves nothing behind on the old one).
    virtual void stop(bool clearStatus, std::function<void()> done) = 0;

    // A reading: `state` is queued; `live` goes out now while connected.
    virtual void sendReading(const MqttMessage& state, const QList<MqttMessage>& live) = 0;
    // A message that only matters now (a result, an availability, discovery).
    virtual void publish(const MqttMessage& message) = 0;

    virtual bool isConnected() const = 0;
    virtual QueueFacts queue() const = 0;

signals:
    void connectedChanged(bool connected);
    // `retained`: the broker marked it as a retained message.
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    void queueChanged();
    void logLine(int priority, const QString& text);
};

}  // namespace tq::gateway
