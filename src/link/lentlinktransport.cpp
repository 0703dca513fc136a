/*
 * Carries the engine's frames over a port object that somebody else owns. Each poll tick moves
 * what the object holds into arrived_ and signals it; takeArrived() collects once more and empties
 * the buffer. While suspended or released, nothing is read and write() returns false.
 */
#include "link/lentlinktransport.h"

#include <utility>

#include "platform/clock.h"
#include "serial/ccomm.h"

namespace tq {

LentLinkTransport::LentLinkTransport(cComm& comm, Timer& pollTimer, QObject* parent)
    : Transport(parent), comm_(&comm) {
    tick_ = connect(&pollTimer, &Timer::tick, this, [this] {
        collect();
        if (!arrived_.isEmpty()) emit arrived();
    });
}

bool LentLinkTransport::isOpen() const {
    return comm_ && comm_->PortOpen();
}

void LentLinkTransport::collect() {
    // GetData on an empty buffer gives one stale byte: ask DataLen first.
    if (comm_ && !suspended_ && comm_->DataLen() > 0) arrived_.append(comm_->GetData());
}

QByteArray LentLinkTransport::takeArrived() {
    collect();
    return std::exchange(arrived_, QByteArray());
}

bool LentLinkTransport::write(const QByteArray& frame) {
    if (!isOpen() || suspended_) return false;
    comm_->SendData(frame);
    emit wrote(frame);
    return true;
}

void LentLinkTransport::release() {
    // With the tick gone and the pointer null, isOpen() and write() return false and collect()
    // does nothing.
    disconnect(tick_);
    comm_ = nullptr;
    arrived_.clear();
}

void LentLinkTransport::suspend() {
    suspended_ = true;
    // Bytes not yet taken are dropped, so they cannot be read as part of a later reply.
    arrived_.clear();
}

int LentLinkTransport::deliveryDelayMs() const {
    return cComm::PollIntervalMs;
}

}  // namespace tq
