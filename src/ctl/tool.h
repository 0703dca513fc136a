#pragma once

#include <QStringList>
#include <QTextStream>

namespace tq::ctl {

// The whole tool: the words after the program name in, an exit code out.
int RunTool(const QStringList& words, QTextStream& out, QTextStream& err);

// The words ask for a command that draws pages (report): the program then
// needs a QGuiApplication, on the offscreen platform (it shows no window).
bool DrawsPages(const QStringList& words);

}  // namespace tq::ctl
