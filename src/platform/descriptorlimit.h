#pragma once

#include <QtGlobal>
#include <optional>

namespace tq::Descriptors {

// The process's file descriptors where the system bounds them (RLIMIT_NOFILE
// and EMFILE on Unix): a server that takes connections keeps some of them
// free for its lines, and a port that does not open can say that the bound
// is why. Elsewhere there is no such bound.

// The soft limit, as the process runs now; nothing where there is none.
std::optional<qint64> limit();
// True when the process can open no further descriptor right now.
bool exhausted();

}  // namespace tq::Descriptors
