/*
 * Takes the /dev ranges of defaults() as the system's and repeats them in words; change both
 * together.
 */
#include "serial/portmap.h"

namespace tq {

PortMap PortMap::systemDefaults() {
    return defaults();
}

QString PortMap::systemDefaultsText() {
    return QStringLiteral(
        "Otherwise COM1-16 are /dev/ttyUSB0-15, COM17-32 /dev/ttyACM0-15 and\n"
        "COM33-64 /dev/ttyS0-31");
}

}  // namespace tq
