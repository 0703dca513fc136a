#pragma once

#include <QString>
#include <QtGlobal>

class QSerialPort;

namespace tq {

// One owner of each serial device among the programs here (the window, the
// tool, the gateway), whatever path names it: a symbolic link, the real
// path, a by-id link all reach the same device node, and the lock is taken
// on that node through the open descriptor, not on the path's text.
namespace DeviceLock {

// Takes the device `serial` has open for this process alone: an exclusive
// flock(2) on the open file, which every program here asks for, and
// TIOCEXCL, which makes any later open by a user that is not root fail with
// EBUSY, so that a terminal program that knows no locks is kept off too.
// False when another open of the device holds the flock; nothing is taken
// then. Windows opens a COM port for one program alone by itself: true.
// One implementation per system (devicelock_posix.cpp, _windows.cpp).
bool Take(QSerialPort& serial);

// The process id that holds `device` by its flock, read from the kernel's
// record of locks (/proc/locks) for the device's node; 0 when none does or
// where there is no such record.
qint64 FlockHolder(const QString& device);

}  // namespace DeviceLock

}  // namespace tq
