/*
 * Splits the port map between the two backends at construction and notes the network ports in a
 * set, which then decides the backend of each call.
 */
#include "serial/compositeseriallibrary.h"

#include <QtDebug>

namespace tq {

namespace {

// The map without its network entries, or without its device paths.
PortMap Only(const PortMap& map, bool network) {
    PortMap part;
    for (int port : map.ports()) {
        // Port numbers stay as they are, so a caller's port means the same in either part.
        if (map.isNetwork(port) == network) part.setDevice(port, map.deviceFor(port));
    }
    return part;
}

}  // namespace

CompositeSerialLibrary::CompositeSerialLibrary(const PortMap& map, Clock& clock)
    : map_(map), devices_(Only(map, false)), network_(Only(map, true), clock) {
    for (int port : map.ports())
        if (map.isNetwork(port)) networkPorts_.insert(port);
}

std::unique_ptr<SerialLibrary> MakeSerialLibrary(const PortMap& map, Clock& clock) {
    for (const QString& warning : map.warnings()) qWarning().noquote() << warning;
    return std::make_unique<CompositeSerialLibrary>(map, clock);
}

}  // namespace tq
