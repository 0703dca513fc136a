/*
 * Asks the system whether a stream is a terminal and how wide it is; output needs no preparation
 * here.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace tq::Terminal {

int OutputColumns() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool ErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void UseUtf8Output() {}

}  // namespace tq::Terminal
