#include <QSerialPort>

#include "serial/linedevice.h"

namespace tq::LineDevice {

// A COM port is always a device with modem lines as far as the program can
// tell.
bool IsVirtualLine(QSerialPort&) {
    return false;
}

// Windows answers "access denied" for a COM port that another program has
// open; a port is never refused to one user and given to another.
bool RefusesUser(const QString&) {
    return false;
}

// QSerialPort's overlapped reads bring bytes in on the event loop alone, and
// a port removed while open is reported through its errorOccurred signal.
bool PullArrived(QSerialPort&) {
    return false;
}

// Bytes come in through QSerialPort's overlapped reads alone: they are taken
// in as they come.
bool PullsFromDriver() {
    return false;
}

// Writes go through QSerialPort's overlapped writes.
qint64 WriteAtOnce(QSerialPort&, const char*, qint64) {
    return 0;
}

}  // namespace tq::LineDevice
