#pragma once

#include <QString>
#include <optional>

#include "module/moduleparameters.h"
#include "protocol/registermap.h"

namespace tq {

// What one request of a module session is for, as data: the command-line
// tool says it in English (StepText), the window in its own words.
struct SessionStep {
    enum class Kind {
        Read,             // one parameter
        ReadGroup,        // a register group's block read (the eight input types)
        ReadBeforeWrite,  // the eight input types that a write of one reads first
        Write,            // one parameter
        Restart,          // the restart command
        CommReset,        // the communication reset command
        Probe,            // the probe read to station 00
    };

    static SessionStep Read(const ModuleParameter& parameter);
    static SessionStep ReadGroup(RegisterId group);
    static SessionStep ReadBeforeWrite(const ModuleParameter& written);
    static SessionStep Write(const ModuleParameter& parameter);
    static SessionStep Restart();
    static SessionStep CommReset();
    static SessionStep Probe();

    Kind kind = Kind::Probe;
    // The register group asked (the parameter's for Read, Write and
    // ReadBeforeWrite).
    RegisterId group = RegisterId::Probe;
    // Read, ReadBeforeWrite (the parameter to be written) and Write.
    std::optional<ModuleParameter> parameter;
};

// The tool's words: "read of baud", "read of input type" (a group),
// "read of input types" (before a write), "write of type3", "restart",
// "communication reset", "probe".
QString StepText(const SessionStep& step);

}  // namespace tq
