#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "link/linesettings.h"
#include "module/configdump.h"

namespace tq::ctl {

// Where a new module answers before it is numbered.
inline constexpr int FactoryStation = 1;

class ToolContext;

// What a run of provision is asked to do: its command line and its
// template, checked.
struct ProvisionOptions {
    ConfigDump templ;
    int model = -1;  // --model, else the template's: for the failure texts
    QString recordPath;
    // Where a fresh module is waited for at station 1 (--at), and with
    // --find the other line settings looked at.
    LineSettings factory;
    QList<LineSettings> elsewhere;
    std::optional<int> firstStation;
    int templateStation = 1;  // the first number for a record without any
    LineSettings newLine;     // the template's: where a provisioned module answers
};

// The options of the command line; nothing after a message (exit 1, or
// the dump's exit code for a template that does not read).
std::optional<ProvisionOptions> ReadProvisionOptions(ToolContext& ctx);

}  // namespace tq::ctl
