#pragma once

#include "platform/helplayout.h"

namespace tq::ctl {

// The help's width: the terminal's columns when standard output is one, else
// 80 (a pipe, a file); never below MinimumHelpWidth. The layout itself
// (wrapping, entries, first sentences) is platform/helplayout.h's.
inline constexpr int DefaultHelpWidth = 80;
inline constexpr int MinimumHelpWidth = 40;
int HelpWidth();

}  // namespace tq::ctl
