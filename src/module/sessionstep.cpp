/*
 * Makes the steps of a module session as plain data and puts them into English. The factory
 * functions keep kind, group and parameter consistent: steps about one parameter carry it and take
 * its group, the others carry a group alone. StepText() relies on that when it picks the
 * parameter's name or the group's.
 */
#include "module/sessionstep.h"

namespace tq {

SessionStep SessionStep::Read(const ModuleParameter& parameter) {
    return {Kind::Read, parameter.id, parameter};
}

SessionStep SessionStep::ReadGroup(RegisterId group) {
    return {Kind::ReadGroup, group, std::nullopt};
}

// Carries the parameter about to be written, although the read covers its whole group.
SessionStep SessionStep::ReadBeforeWrite(const ModuleParameter& written) {
    return {Kind::ReadBeforeWrite, written.id, written};
}

SessionStep SessionStep::Write(const ModuleParameter& parameter) {
    return {Kind::Write, parameter.id, parameter};
}

SessionStep SessionStep::Restart() {
    return {Kind::Restart, RegisterId::Restart, std::nullopt};
}

SessionStep SessionStep::CommReset() {
    return {Kind::CommReset, RegisterId::CommReset, std::nullopt};
}

SessionStep SessionStep::Probe() {
    return {Kind::Probe, RegisterId::Probe, std::nullopt};
}

QString StepText(const SessionStep& step) {
    using Kind = SessionStep::Kind;
    // Empty for steps without a parameter; their texts below do not use it.
    const QString name = step.parameter ? step.parameter->name : QString();
    const QString group = QString::fromLatin1(Register(step.group).name);
    switch (step.kind) {
        case Kind::Read:
            return QStringLiteral("read of %1").arg(name);
        case Kind::ReadGroup:
            return QStringLiteral("read of %1").arg(group);
        case Kind::ReadBeforeWrite:
            // The s makes the group's name plural: "input type" gives "read of input types", which
            // sets it apart from a plain group read.
            return QStringLiteral("read of %1s").arg(group);
        case Kind::Write:
            return QStringLiteral("write of %1").arg(name);
        case Kind::Restart:
            return QStringLiteral("restart");
        case Kind::CommReset:
            return QStringLiteral("communication reset");
        case Kind::Probe:
            return QStringLiteral("probe");
    }
    return {};
}

}  // namespace tq
