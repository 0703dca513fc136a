#pragma once

#include <memory>

#include "gateway/gatewayconfig.h"
#include "platform/clock.h"
#include "serial/seriallibrary.h"

namespace tq::gateway {

// The port number a line's link opens in the library LineLibraryFor makes:
// each line has a library of its own, so every line is port 1 of its own
// map, whatever numbers a COMn word had.
inline constexpr int LinePort = 1;

// The serial library a line opens its port through: the Qt serial library
// for a device path, the network library for a tcp:// or rfc2217://
// address (the line's `device`), as the tool makes one per port.
std::unique_ptr<SerialLibrary> LineLibraryFor(const LineConfig& line, Clock& clock);

}  // namespace tq::gateway
