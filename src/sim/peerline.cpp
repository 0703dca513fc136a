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

PeerLine PeerLineOf(const SerialSettings& serial) {
    PeerLine line;
    line.baudRate = BaudRateOfCode(serial.baudCode);
    line.twoStopBits = serial.stopBitsCode != 0;
    line.parityEnabled = serial.parityCode != 0;
    line.parityOdd = serial.parityCode == 1;
    return line;
}

QString DescribePeerLine(const PeerLine& peer) {
    const QChar parity = peer.parityOdd       ? QLatin1Char('O')
                         : peer.parityEnabled ? QLatin1Char('E')
                                              : QLatin1Char('?');
    return QStringLiteral("%1 %2%3%4")
        .arg(peer.baudRate)
        .arg(peer.dataBits)
        .arg(parity)
        .arg(peer.twoStopBits ? 2 : 1);
}

QString LineMismatch(const PeerLine& peer, const SerialSettings& module) {
    const QString both =
        QStringLiteral("PC at %1, module at %2").arg(DescribePeerLine(peer), DescribeLine(module));
    if (peer.baudRate != BaudRateOfCode(module.baudCode))
        return QStringLiteral("baud rate differs (%1)").arg(both);
    if (peer.dataBits != 8) return QStringLiteral("character size differs (%1)").arg(both);
    if (peer.twoStopBits != (module.stopBitsCode != 0))
        return QStringLiteral("stop bits differ (%1)").arg(both);
    const bool moduleOdd = module.parityCode == 1;
    const bool moduleNone = module.parityCode == 0;
    if (peer.parityOdd != moduleOdd || (peer.parityEnabled && moduleNone))
        return QStringLiteral("parity differs (%1)").arg(both);
    return {};
}

}  // namespace tq::sim
