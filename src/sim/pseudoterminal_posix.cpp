#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/pseudoterminal.h"

namespace tq {

namespace {

void setError(QString* error, const char* what) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                              QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    close();
}

bool PseudoTerminal::open(QString* error) {
    close();
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) {
        setError(error, "posix_openpt");
        return false;
    }
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        setError(error, "grantpt/unlockpt");
        ::close(fd);
        return false;
    }
    const char* name = ::ptsname(fd);
    if (!name) {
        setError(error, "ptsname");
        ::close(fd);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    masterFd_ = fd;
    slavePath_ = QString::fromLocal8Bit(name);
    return true;
}

void PseudoTerminal::close() {
    if (slaveHoldFd_ >= 0) ::close(slaveHoldFd_);
    if (masterFd_ >= 0) ::close(masterFd_);
    slaveHoldFd_ = -1;
    masterFd_ = -1;
    slavePath_.clear();
}

int PseudoTerminal::read(char* buffer, int length) {
    if (masterFd_ < 0) return -1;
    const ssize_t n = ::read(masterFd_, buffer, static_cast<size_t>(length));
    return n < 0 ? -1 : static_cast<int>(n);
}

int PseudoTerminal::write(const char* data, int length) {
    if (masterFd_ < 0) return -1;
    const ssize_t n = ::write(masterFd_, data, static_cast<size_t>(length));
    return n < 0 ? -1 : static_cast<int>(n);
}

bool PseudoTerminal::holdSlaveOpen() {
    if (masterFd_ < 0) return false;
    if (slaveHoldFd_ >= 0) return true;
    slaveHoldFd_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveHoldFd_ < 0) return false;
    // Raw mode until the serial program sets its own line settings.
    termios tio{};
    if (::tcgetattr(slaveHoldFd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slaveHoldFd_, TCSANOW, &tio);
    }
    return true;
}

bool PseudoTerminal::slaveOpenElsewhere() {
    if (masterFd_ < 0 || slaveHoldFd_ < 0) return false;
    ::close(slaveHoldFd_);
    slaveHoldFd_ = -1;
    pollfd master{masterFd_, POLLIN, 0};
    const bool hungUp = ::poll(&master, 1, 0) > 0 && (master.revents & POLLHUP);
    // The reopen clears the hang-up; the line keeps its settings.
    slaveHoldFd_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return !hungUp;
}

bool PseudoTerminal::discardSlaveInput() {
    return slaveHoldFd_ >= 0 && ::tcflush(slaveHoldFd_, TCIFLUSH) == 0;
}

}  // namespace tq
