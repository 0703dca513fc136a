#include "serial/seriallinecheck.h"

namespace tq {

// On Windows a port's device is COMn (or a name that TQ7420_PORTS gives),
// which only a serial driver answers to: nothing to leave out before the
// listing's open, which fails at once for a number that does not exist.
QString NotASerialLineReason(const QString&) {
    return {};
}

}  // namespace tq
