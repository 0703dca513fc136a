/*
 * Gives a line its own serial library, built over a port map that holds just that line's device.
 */
#include "gateway/linelibraries.h"

#include "serial/compositeseriallibrary.h"
#include "serial/portmap.h"

namespace tq::gateway {

std::unique_ptr<SerialLibrary> LineLibraryFor(const LineConfig& line, Clock& clock) {
    PortMap own;
    own.setDevice(LinePort, line.device);
    return std::make_unique<CompositeSerialLibrary>(own, clock);
}

}  // namespace tq::gateway
