#pragma once

#include <QByteArray>
#include <QObject>

namespace tq {

// The line beneath the transaction engine: write a frame, take what has
// arrived, and a notice when more may have. One backend opens a port of the
// serial library itself; another shares the window's line, in turns
// (link/lineturns.h).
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
    // Whether arrived() is wanted at once. Without, what arrives waits for
    // the next takeArrived(), and a backend may leave its device alone till
    // then: a line of noise costs a wake a look, not a wake a byte. A
    // transport that cannot hold back keeps telling.
    virtual void setArrivalNotices(bool on) { Q_UNUSED(on); }

signals:
    // Bytes may have arrived; takeArrived() returns them.
    void arrived();
    // The line closed under the transport: nothing more will arrive.
    void closed();
};

}  // namespace tq
