#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <functional>

#include "gateway/gatewayconfig.h"
#include "gateway/mqttdocuments.h"
#include "platform/clock.h"

namespace tq::gateway {

class MqttClient;
class ReadingSender;

// The way to the broker as the main thread sees it: the client on a thread
// of its own (its connect blocks), the queue and its sender on another (the
// disk), so that a caller never waits on either. Readings go to the queue
// before anything else; other messages go out live while connected and are
// not kept otherwise.
class MqttChannel : public QObject {
    Q_OBJECT
public:
    MqttChannel(const MqttConfig& config, const QString& statusTopic, const QString& stateDirectory,
                Clock& clock, QObject* parent = nullptr);
    ~MqttChannel() override;

    // The command topics to listen on; before start().
    void setSubscription(const QString& filter);
    void start();
    // "offline", a clean disconnect, the queue closed; `done` then.
    void stop(std::function<void()> done);

    // A reading: `state` is queued; `live` goes out now when nothing waits.
    void sendReading(const MqttMessage& state, const QList<MqttMessage>& live);
    // A message that only matters now (a result, an availability, discovery).
    void publish(const MqttMessage& message);

    bool isConnected() const { return connected_; }
    qint64 queueRows() const { return rows_; }
    quint64 droppedTotal() const { return dropped_; }

signals:
    void connectedChanged(bool connected);
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    void queueChanged(qint64 rows, quint64 dropped);
    void logLine(int priority, const QString& text);

private:
    void finish();

    QThread clientThread_;
    QThread queueThread_;
    MqttClient* client_ = nullptr;
    ReadingSender* sender_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    bool connected_ = false;
    qint64 rows_ = 0;
    quint64 dropped_ = 0;
    std::function<void()> done_;
};

}  // namespace tq::gateway
