/*
 * Opens a port for a transaction engine and keeps the reason it is down in words. A successful
 * open clears that reason; a failed open or noteLost() sets it.
 */
#include "link/modulelink.h"

#include "serial/portreason.h"

namespace tq {

ModuleLink::ModuleLink(SerialLibrary& library, Clock& clock, int port, QString label)
    : library_(library),
      port_(port),
      clock_(clock),
      label_(std::move(label)),
      transport_(library, port),
      engine_(transport_, clock, 9600) {}

ModuleLink::~ModuleLink() = default;

bool ModuleLink::open(const LineSettings& line, QString* error) {
    QString why;
    if (!transport_.open(line, &why)) {
        const QString known = library_.openFailureReason(port_);
        reason_ = known.isEmpty() ? why : known;
        // The label goes into the caller's text only; reason_ stays without it.
        if (error) *error = QStringLiteral("%1: %2").arg(label_, reason_);
        return false;
    }
    reason_.clear();
    // The engine was built for 9600 baud, so it must learn the real rate for its timing before it
    // is used.
    engine_.setBaud(line.baud);
    // Whatever another program asked before may still be answered.
    engine_.settleAfterOpening();
    return true;
}

void ModuleLink::noteLost() {
    if (!library_.isLost(port_))
        reason_ = QStringLiteral("the port failed");
    else if (library_.isNetwork(port_))
        reason_ = PortReason::serverClosed();
    else
        reason_ = PortReason::deviceWentAway();
}

void ModuleLink::close() {
    transport_.close();
}

}  // namespace tq
