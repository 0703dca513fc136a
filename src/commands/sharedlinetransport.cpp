/*
 * Gives one client of the line arbiter the use of the window's port object for the length of a
 * turn. A granted turn switches the arrival notice on before the client's callback runs, and
 * ending it switches the notice off before the lease goes back. Reading and writing check port and
 * lease themselves.
 */
#include "commands/sharedlinetransport.h"

#include "serial/ccomm.h"

namespace tq {

SharedLineTransport::SharedLineTransport(cComm& comm, LineArbiter& arbiter,
                                         LineArbiter::Client client, QObject* parent)
    : Transport(parent), comm_(&comm), arbiter_(arbiter), client_(client) {}

SharedLineTransport::~SharedLineTransport() {
    endTurn();
}

void SharedLineTransport::requestTurn(std::function<void()> granted) {
    // There is one lease, so a turn still held or asked for is given up before the next request.
    endTurn();
    arbiter_.request(lease_, client_,
                     {[this, granted = std::move(granted)] {
                          listen(true);
                          if (granted) granted();
                      },
                      [this] { emit closed(); }});
}

void SharedLineTransport::endTurn() {
    // The notice is removed only while the lease is held; at other times the port object may be
    // serving another client.
    if (lease_.isHeld()) listen(false);
    lease_.end();
}

void SharedLineTransport::listen(bool on) {
    if (!comm_) return;
    if (on)
        comm_->SetArrivalNotice([this] { emit arrived(); });
    else
        comm_->SetArrivalNotice({});
}

bool SharedLineTransport::isOpen() const {
    return comm_ && comm_->PortOpen();
}

QByteArray SharedLineTransport::takeArrived() {
    if (!isOpen() || !lease_.isHeld()) return {};
    return comm_->TakeInput();
}

bool SharedLineTransport::write(const QByteArray& frame) {
    if (!isOpen() || !lease_.isHeld()) return false;
    const bool written = comm_->SendDataChecked(frame);
    emit wrote(frame);
    return written;
}

int SharedLineTransport::extraLatencyMs() const {
    return comm_ ? comm_->ExtraLatencyMs() : 0;
}

}  // namespace tq
