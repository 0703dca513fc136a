#pragma once

#include <QString>
#include <optional>

#include "sim/modulesettings.h"

namespace tq::sim {

// The line settings that the serial program has set on its end of a
// pseudo-terminal. A Linux pty keeps the rate, the character size, the stop
// bits and the odd-parity flag, but always clears the parity-enable flag, so
// even parity cannot be told from none there.
struct PeerLine {
    int baudRate = 0;
    int dataBits = 8;
    bool twoStopBits = false;
    bool parityEnabled = false;
    bool parityOdd = false;
};

// Reads the settings of the slave side through the master's descriptor
// (on Linux the two share one termios). Nothing when they cannot be read.
std::optional<PeerLine> ReadPeerLine(int masterFd);

// The line as a port at the module's serial settings runs it, parity fully
// shown (a real UART's, not a pty's).
PeerLine PeerLineOf(const SerialSettings& serial);

// "19200 8O2": as far as the pty shows it; "?" stands for the parity when the
// pty cannot tell none from even.
QString DescribePeerLine(const PeerLine& peer);

// Empty when a UART at the module's settings understands the peer, else a
// short reason. Rate, character size and stop bits must match (the PC has no
// 1.5 stop bits, so 2 stands in for them); odd parity must match wherever the
// peer shows it; parity enabled rules out none.
QString LineMismatch(const PeerLine& peer, const SerialSettings& module);

}  // namespace tq::sim
