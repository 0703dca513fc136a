#include "sim/peerline.h"

namespace tq::sim {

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
