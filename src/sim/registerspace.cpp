#include "sim/registerspace.h"

namespace tq::sim {

RegisterSpace::RegisterSpace() {
    for (const RegisterGroup& group : RegisterMap()) {
        // Items are counted from the group's base, so registers that only the
        // block reaches (the input types of CH2..CH8) belong to their channel.
        const auto add = [&](int offset) {
            const quint16 address = static_cast<quint16>(group.address + offset);
            const RegisterSlot slot{&group, offset / group.registersPerItem,
                                    offset % group.registersPerItem};
            Q_ASSERT(!table_.contains(address) || table_.value(address).group == &group);
            table_.insert(address, slot);
        };
        for (int item = 0; item < group.items; ++item)
            for (int word = 0; word < group.registersPerItem; ++word)
                add(item * group.stride + word);
        for (int k = 0; k < group.blockRegisters; ++k) add(k);
    }
}

std::optional<RegisterSlot> RegisterSpace::find(quint16 address) const {
    const auto it = table_.constFind(address);
    if (it == table_.constEnd()) return std::nullopt;
    return *it;
}

const RegisterSpace& RegisterSpace::instance() {
    static const RegisterSpace space;
    return space;
}

}  // namespace tq::sim
