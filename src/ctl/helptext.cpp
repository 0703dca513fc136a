#include "ctl/helptext.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace tq::ctl {

int HelpWidth() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return std::max<int>(size.ws_col, MinimumHelpWidth);
    return DefaultHelpWidth;
}

}  // namespace tq::ctl
