#pragma once

// The built tq7420ctl as a process, run to its end.
#include <QStringList>

#include "support/programrun.h"

#ifndef TQ7420CTL_PATH
#error "TQ7420CTL_PATH must name the built tool"
#endif

namespace tq::ctl::test {

using CtlRun = tq::test::ProgramRun;

inline CtlRun RunCtl(const QStringList& args, int timeoutMs = 30000) {
    return tq::test::RunProgram(QStringLiteral(TQ7420CTL_PATH), args, timeoutMs);
}

}  // namespace tq::ctl::test
