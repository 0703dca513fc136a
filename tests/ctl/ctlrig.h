#pragma once

// The built tq7420ctl as a process, run to its end, and what its tests
// share around it.
#include <QFile>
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

// A command's arguments with a simulator's line (SimProcess) as its port.
template <typename Sim>
QStringList At(const Sim& sim, QStringList args) {
    return args << QStringLiteral("--port") << sim.link();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace tq::ctl::test
