#pragma once

#include <QStringList>
#include <QTextStream>

namespace tq::ctl {

// The whole tool: the words after the program name in, an exit code out.
int RunTool(const QStringList& words, QTextStream& out, QTextStream& err);

}  // namespace tq::ctl
