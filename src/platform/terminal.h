#pragma once

namespace tq::Terminal {

// The command-line programs' terminal, where the systems differ
// (terminal_posix.cpp, terminal_windows.cpp).

// The columns of the terminal that standard output shows in; 0 when it is
// not a terminal (a pipe, a file) or the system does not say.
int OutputColumns();

// Whether standard error is a terminal (a progress bar goes there).
bool ErrorIsTerminal();

// Prepares standard output and standard error for the UTF-8 that the
// programs write: on Windows the console's code page becomes UTF-8 (so that
// the Chinese texts read right) and the streams binary (the same bytes as on
// Linux, one "\n" a line); elsewhere nothing changes.
void UseUtf8Output();

}  // namespace tq::Terminal
