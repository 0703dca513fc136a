/*
 * Reports no descriptor bound: no limit, and never exhausted.
 */
#include "platform/descriptorlimit.h"

namespace tq::Descriptors {

std::optional<qint64> limit() {
    return std::nullopt;
}

bool exhausted() {
    return false;
}

}  // namespace tq::Descriptors
