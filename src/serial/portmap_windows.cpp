/*
 * Takes windowsDefaults() as the system's defaults and puts them in words.
 */
#include "serial/portmap.h"

namespace tq {

PortMap PortMap::systemDefaults() {
    return windowsDefaults();
}

QString PortMap::systemDefaultsText() {
    return QStringLiteral("Otherwise COMn is Windows' own port COMn (COM1-100)");
}

}  // namespace tq
