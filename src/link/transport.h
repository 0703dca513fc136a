#pragma once

#include <QByteArray>
#include <QObject>

namespace tq {

// The line beneath the transaction engine: write a frame, take what has
// arrived, and a notice when more may have. One backend opens a port of the
// serial library itself; another can borrow a link that someone else owns.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Everything that has arrived and not been taken yet.
    virtual QByteArray takeArrived() = 0;
    // False when the frame did not leave whole.
    virtual bool write(const QByteArray& frame) = 0;
    // Milliseconds that every wait for a reply allows on top (a device
    // server's network); 0 for a local line.
    virtual int extraLatencyMs() const { return 0; }
    // How long bytes may wait before they are handed over: a transport that
    // passes them on only at its own ticks delays each arrival by up to one.
    virtual int deliveryDelayMs() const { return 0; }

signals:
    // Bytes may have arrived; takeArrived() returns them.
    void arrived();
};

}  // namespace tq
