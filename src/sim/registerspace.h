#pragma once

#include <QHash>
#include <QtGlobal>
#include <optional>

#include "protocol/registermap.h"

namespace tq::sim {

// One register of the map: its group, the channel or relay it belongs to and,
// for values of two registers, which word (0 high, 1 low).
struct RegisterSlot {
    const RegisterGroup* group = nullptr;
    int item = 0;
    int word = 0;
};

// Every address that the register map names, from the shared table: each
// item's registers and each block. Addresses in between are not part of it.
class RegisterSpace {
public:
    RegisterSpace();
    std::optional<RegisterSlot> find(quint16 address) const;

    static const RegisterSpace& instance();

private:
    QHash<quint16, RegisterSlot> table_;
};

}  // namespace tq::sim
