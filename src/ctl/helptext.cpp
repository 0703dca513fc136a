/*
 * Turns the terminal's column count into the help's width: 120 stays 120, 30 becomes 40, 0 becomes
 * 80.
 */
#include "ctl/helptext.h"

#include <algorithm>

#include "platform/terminal.h"

namespace tq::ctl {

int HelpWidth() {
    const int columns = Terminal::OutputColumns();
    return columns > 0 ? std::max(columns, MinimumHelpWidth) : DefaultHelpWidth;
}

}  // namespace tq::ctl
