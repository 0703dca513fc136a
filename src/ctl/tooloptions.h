#pragma once

#include <QList>
#include <QStringList>

#include "ctl/arguments.h"

namespace tq::ctl {

// Every option of the tool, each said once: the parser, every --help and the
// manual page (packaging/man) read them here.
const QList<OptionDefinition>& ToolOptions();

// The options of the line, which every command with `lineOptions` takes.
const QStringList& LineOptionNames();

// The definitions of `names`, in that order; each name is one of ToolOptions().
QList<OptionDefinition> OptionDefinitions(const QStringList& names);

}  // namespace tq::ctl
