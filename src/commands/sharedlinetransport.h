#pragma once

#include <QByteArray>
#include <QPointer>
#include <functional>

#include "console/linearbiter.h"
#include "link/lineturns.h"
#include "link/transport.h"

namespace tq {

class cComm;

// The window's serial port object, shared through its line arbiter: the
// client that holds a turn writes through it and takes what arrives, told of
// arrivals at once rather than at the object's next poll; outside its turns
// nothing is written or taken, so bytes meant for another client are left
// alone.
class SharedLineTransport final : public Transport, public LineTurns {
    Q_OBJECT
public:
    SharedLineTransport(cComm& comm, LineArbiter& arbiter, LineArbiter::Client client,
                        QObject* parent = nullptr);
    ~SharedLineTransport() override;

    // A turn of this transport's client; closed() tells when the line closes
    // while it waits or holds. endTurn() also withdraws a turn asked for.
    void requestTurn(std::function<void()> granted) override;
    void endTurn() override;
    bool holdsTurn() const { return lease_.isHeld(); }
    bool asksTurn() const { return lease_.isActive(); }

    bool isOpen() const override;
    QByteArray takeArrived() override;
    bool write(const QByteArray& frame) override;
    int extraLatencyMs() const override;

signals:
    // A frame went out through the object.
    void wrote(const QByteArray& frame);

private:
    void listen(bool on);

    QPointer<cComm> comm_;
    LineArbiter& arbiter_;
    LineArbiter::Client client_;
    LineLease lease_;
};

}  // namespace tq
