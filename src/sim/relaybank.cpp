/*
 * Decides for each relay whether it is on, from its settings, its manual switch and the reading of
 * its source channel, and words a line for each switch-over. Each pass of update feeds the stored
 * state back into NextRelayState, so the rule itself holds no state and the bank carries the
 * memory that hysteresis needs.
 */
#include "sim/relaybank.h"

namespace tq::sim {

namespace {

QString Tenths(qint16 tenths) {
    return QString::number(tenths / 10.0, 'f', 1);
}

QString Reason(const RelaySettings& relay, std::optional<qint16> reading) {
    if (relay.source == RelaySourceRemote) return QStringLiteral("remote control");
    const QString mode = relay.mode == RelayModeAlarm ? QStringLiteral("alarm")
                                                      : QStringLiteral("temperature control");
    const QString value = reading ? Tenths(*reading) : QStringLiteral("no reading");
    // The last call fills three places in one pass, so text put in for one is not searched for the
    // next.
    return QStringLiteral("%1, CH%2 %3, limits %4..%5")
        .arg(mode)
        .arg(relay.source)
        .arg(value, Tenths(relay.lowerTenths), Tenths(relay.upperTenths));
}

}  // namespace

bool NextRelayState(const RelaySettings& relay, bool manualOn, std::optional<qint16> reading,
                    bool currentlyOn) {
    if (relay.source == RelaySourceRemote) return manualOn;
    // The missing reading is tested first, which guards the dereferences after it. The limits
    // count as inside: with 200..300, a reading of 300 is off and 301 is on.
    if (relay.mode == RelayModeAlarm)
        return !reading || *reading < relay.lowerTenths || *reading > relay.upperTenths;
    if (!reading) return false;
    if (*reading < relay.lowerTenths) return true;
    if (*reading > relay.upperTenths) return false;
    return currentlyOn;
}

void RelayBank::powerOn() {
    on_.fill(false);
    manual_.fill(false);
}

QStringList RelayBank::update(const std::array<RelaySettings, RelayCount>& relays,
                              const std::array<std::optional<qint16>, ChannelCount>& readings) {
    QStringList changes;
    for (int r = 0; r < RelayCount; ++r) {
        const RelaySettings& relay = relays[r];
        // Sources count channels from 1. A source outside 1..ChannelCount becomes "no reading"
        // instead of an index past the array.
        const std::optional<qint16> reading = relay.source >= 1 && relay.source <= ChannelCount
                                                  ? readings[relay.source - 1]
                                                  : std::nullopt;
        const bool next = NextRelayState(relay, manual_[r], reading, on_[r]);
        if (next == on_[r]) continue;
        on_[r] = next;
        changes << QStringLiteral("RY%1 %2 (%3)")
                       .arg(r + 1)
                       .arg(next ? QStringLiteral("on") : QStringLiteral("off"),
                            Reason(relay, reading));
    }
    return changes;
}

}  // namespace tq::sim
