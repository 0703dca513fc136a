#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "module/configdump.h"

namespace tq::ctl {

class ToolContext;

// One command of the tool: its name, the words of its synopsis, what it
// does, the options it takes besides the line options, and its run.
struct Command {
    QString name;
    QString synopsis;
    QString description;
    QStringList options;
    bool lineOptions = true;  // --port, --baud, ... apply
    int (*run)(ToolContext&) = nullptr;
    QString (*moreHelp)(int width) = nullptr;  // a table after the options
};

const QList<Command>& Commands();

int RunGet(ToolContext& ctx);
int RunSet(ToolContext& ctx);
int RunRaw(ToolContext& ctx);
int RunRestart(ToolContext& ctx);
int RunResetComm(ToolContext& ctx);
int RunDump(ToolContext& ctx);
int RunDiff(ToolContext& ctx);
int RunRestore(ToolContext& ctx);
int RunScan(ToolContext& ctx);
int RunLog(ToolContext& ctx);
int RunProvision(ToolContext& ctx);
int RunCalibrate(ToolContext& ctx);
int RunRelayTest(ToolContext& ctx);
int RunReport(ToolContext& ctx);

// A dump named on the command line (restore, diff, a provisioning template),
// read within ConfigDump::MaxFileBytes; nothing after a message (exit 1).
std::optional<ConfigDump> ReadDumpFile(ToolContext& ctx, const QString& path);
class ModuleClient;
// The module's whole configuration as a dump, stamped now; nothing after a
// message with the exit code.
std::optional<ConfigDump> ReadModuleDump(ToolContext& ctx, ModuleClient& client);

}  // namespace tq::ctl
