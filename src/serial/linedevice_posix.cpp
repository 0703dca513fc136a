#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <QSerialPort>
#include <cerrno>

#include "serial/linedevice.h"

namespace tq::LineDevice {

bool IsVirtualLine(QSerialPort& serial) {
    // A pseudo-terminal fails the question for the modem lines with ENOTTY.
    int bits = 0;
    return ::ioctl(static_cast<int>(serial.handle()), TIOCMGET, &bits) == -1 && errno == ENOTTY;
}

bool RefusesUser(const QString& device) {
    // QSerialPort says "permission" both for a device the user may not open
    // and for one that another program holds (its lock file, or exclusive
    // use): the file's access rights tell the two apart.
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

bool PullsFromDriver() {
    return true;
}

bool PullArrived(QSerialPort& serial) {
    // QSerialPort only fills its buffer from the event loop; a look at the
    // descriptor that cannot block takes in what came since the last turn.
    pollfd pfd{static_cast<int>(serial.handle()), POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) return false;
    if (pfd.revents & POLLIN) serial.waitForReadyRead(0);
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

qint64 WriteAtOnce(QSerialPort& serial, const char* data, qint64 length) {
    // A frame fits the driver's buffer: straight to the device, without
    // QSerialPort's buffer, its write notifier and a wait for the bytes to
    // leave (each a round of system calls).
    if (serial.bytesToWrite() != 0) return 0;
    const ssize_t n = ::write(static_cast<int>(serial.handle()), data, static_cast<size_t>(length));
    return n > 0 ? n : 0;
}

}  // namespace tq::LineDevice
