#include "serial/portreason.h"

namespace tq::PortReason {

// Windows opens a COM port for one program at a time and answers "access
// denied" to the next; it does not say which program has it.
QString DeviceHolder(const QString&) {
    return QStringLiteral("another program");
}

}  // namespace tq::PortReason
