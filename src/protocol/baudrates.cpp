/*
 * Looks rates up by code within the table's bounds and lists them in code order.
 */
#include "protocol/baudrates.h"

namespace tq {

int BaudRateOfCode(int code) {
    return code >= 0 && code < static_cast<int>(BaudRates.size()) ? BaudRates[code] : 0;
}

QStringList BaudRateTexts() {
    QStringList texts;
    for (int rate : BaudRates) texts << QString::number(rate);
    return texts;
}

}  // namespace tq
