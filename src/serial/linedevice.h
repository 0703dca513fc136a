#pragma once

#include <QString>

class QSerialPort;

namespace tq::LineDevice {

// What the system's own serial device offers beyond QSerialPort, for
// QtSerialLibrary: one implementation per operating system
// (linedevice_posix.cpp, linedevice_windows.cpp).

// A line without hardware behind it (a pseudo-terminal): it has no modem
// lines, so settings that it refuses count as made.
bool IsVirtualLine(QSerialPort& serial);

// Whether a device that QSerialPort did not open for lack of permission
// refuses this user (as opposed to being held by another program).
bool RefusesUser(const QString& device);

// Brings in bytes that have arrived but not yet been read by the event
// loop; true when the device has hung up.
bool PullArrived(QSerialPort& serial);
// Whether PullArrived() brings in all that the driver holds, so that a port
// whose arrivals nobody is told of can leave its bytes in the driver until
// it is read.
bool PullsFromDriver();

// Writes what the driver takes at once, past QSerialPort's buffer, when
// nothing waits ahead of it; the bytes written (0 when the system has no
// such way, or the driver took none).
qint64 WriteAtOnce(QSerialPort& serial, const char* data, qint64 length);

}  // namespace tq::LineDevice
