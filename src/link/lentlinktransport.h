#pragma once

#include <QByteArray>
#include <QPointer>

#include "link/transport.h"

namespace tq {

class Timer;
class cComm;

// The window's own serial port object, lent to the transaction engine: frames
// go out through SendData, and at each of the object's 50 ms polls whatever
// it collected is taken with DataLen/GetData and handed on. The owner keeps
// its reply chain off the object meanwhile (PendingReply = LinkLent).
class LentLinkTransport final : public Transport {
    Q_OBJECT
public:
    // `pollTimer` is the object's poll timer; connected after the object, so
    // that each tick's poll comes first.
    LentLinkTransport(cComm& comm, Timer& pollTimer, QObject* parent = nullptr);

    bool isOpen() const override;
    QByteArray takeArrived() override;
    bool write(const QByteArray& frame) override;
    int deliveryDelayMs() const override;
    // Gives the object back: nothing more is taken from it or written to it.
    void release();
    // Hands the object to its owner for a while (one request of its own and
    // the reply): nothing is taken from it or written to it until resume().
    void suspend();
    void resume() { suspended_ = false; }
    bool isSuspended() const { return suspended_; }

signals:
    // A frame went out through the object.
    void wrote(const QByteArray& frame);

private:
    void collect();

    QPointer<cComm> comm_;
    QMetaObject::Connection tick_;
    QByteArray arrived_;
    bool suspended_ = false;
};

}  // namespace tq
