#include "sim/pseudoterminal.h"

namespace tq {

// Windows has no pseudo-terminals: the simulator serves a COM port
// (--device) or TCP (--listen) there.
PseudoTerminal::~PseudoTerminal() = default;

bool PseudoTerminal::open(QString* error) {
    if (error)
        *error =
            QStringLiteral("pseudo-terminals are Linux-only: on Windows give --listen or --device");
    return false;
}

void PseudoTerminal::close() {}

int PseudoTerminal::read(char*, int) {
    return -1;
}

int PseudoTerminal::write(const char*, int) {
    return -1;
}

bool PseudoTerminal::holdSlaveOpen() {
    return false;
}

bool PseudoTerminal::discardSlaveInput() {
    return false;
}

bool PseudoTerminal::slaveOpenElsewhere() {
    return false;
}

}  // namespace tq
