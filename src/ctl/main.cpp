// tq7420ctl: the module from the command line.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "ctl/tool.h"
#include "platform/terminal.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tq7420ctl"));
    tq::Terminal::UseUtf8Output();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The program's own name at index 0 is dropped, so RunTool gets the arguments after it; its
    // return value becomes the process exit code.
    return tq::ctl::RunTool(QCoreApplication::arguments().mid(1), out, err);
}
