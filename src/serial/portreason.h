#pragma once

#include <QString>

namespace tq {

// Why a port of the tool does not open or was lost, in the words every
// command uses: the reason and, where the user can mend it, the remedy.
// They follow "PORT: " in a message and "port lost: " in a log's note.
namespace PortReason {

// The group that may open serial devices where the device does not name
// another (Debian's and most distributions' own).
inline constexpr const char* SerialGroup = "dialout";

// "permission denied; add yourself to the dialout group", naming the
// device's own group when it is another than root's.
QString permissionDenied(const QString& device);
QString noSuchDevice();
// "busy", and "busy: held by NAME (pid N)" when `holder` is known.
QString busy(const QString& holder);
QString connectionRefused();
QString timedOut(int ms);
QString nameNotFound();
// Lost while open: an adapter pulled, a pseudo-terminal whose other side
// closed; a device server that closed the connection.
QString deviceWentAway();
QString serverClosed();
// The process holds as many files as it may: "too many open files (the
// limit of N descriptors is reached)".
QString tooManyOpenFiles();

// The process other than this one that holds `device` open, as
// "NAME (pid N)"; empty when the system does not say (no /proc, or it is
// another user's and this one may not look). On Windows "another program":
// a COM port that does not open for "access denied" is held by one.
QString DeviceHolder(const QString& device);

}  // namespace PortReason

}  // namespace tq
