#include "sim/peerline.h"

namespace tq::sim {

// Windows has no pseudo-terminal whose far side could be read.
std::optional<PeerLine> ReadPeerLine(int) {
    return std::nullopt;
}

}  // namespace tq::sim
