#include "sim/peerline.h"

// termios2 carries the rate as a number, also for rates such as 43000 that
// have no B constant. Its header clashes with <termios.h>, which this file
// therefore does not include.
#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

namespace tq::sim {

std::optional<PeerLine> ReadPeerLine(int masterFd) {
    if (masterFd < 0) return std::nullopt;
    PeerLine peer;
#if defined(__linux__)
    struct termios2 tio {};
    if (::ioctl(masterFd, TCGETS2, &tio) != 0) return std::nullopt;
    peer.baudRate = static_cast<int>(tio.c_ospeed);
#else
    termios tio{};
    if (::tcgetattr(masterFd, &tio) != 0) return std::nullopt;
    peer.baudRate = static_cast<int>(::cfgetospeed(&tio));  // BSDs keep the rate as a number
#endif
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            peer.dataBits = 5;
            break;
        case CS6:
            peer.dataBits = 6;
            break;
        case CS7:
            peer.dataBits = 7;
            break;
        default:
            peer.dataBits = 8;
            break;
    }
    peer.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    peer.parityEnabled = (tio.c_cflag & PARENB) != 0;
    peer.parityOdd = (tio.c_cflag & PARODD) != 0;
    return peer;
}

}  // namespace tq::sim
