#pragma once

#include <QString>

namespace tq {

// Whether a mapped device path is a serial line, told without opening it:
// opening some devices does something by itself (a watchdog starts its count
// when opened), so a listing that tries every mapped port opens only terminal
// devices. On Linux a terminal device is a character device listed under
// /sys/class/tty, or a pseudo-terminal (which sysfs does not list); on
// Windows only a serial driver answers to a COM port's name.
//
// Empty when the path is a serial line, or is not there (its open then says
// so), or the system cannot tell; otherwise the reason it is left out:
// "not a serial line (a FIFO)".
QString NotASerialLineReason(const QString& device);

}  // namespace tq
