/*
 * Turns a module's values into a dump, and a dump into the ordered writes that restore it or set
 * up another module. Values come in as a map keyed by parameter name, and each name is resolved
 * through ParameterNamed, whose result is dereferenced unchecked, so names in a dump must exist in
 * the catalogue. Both kinds of write list end in InWriteOrder, which moves the serial settings to
 * the end. LineAfterRestore then works out where the module answers once it has restarted.
 */
#include "module/configplan.h"

#include "protocol/listtexts.h"
#include "serial/global.h"

namespace tq {

QList<ModuleParameter> ConfigurationParameters() {
    QList<ModuleParameter> list;
    for (const ModuleParameter& p : ModuleParameters())
        if (p.configuration) list << p;
    return list;
}

QList<ModuleParameter> DumpReadParameters() {
    QList<ModuleParameter> params = ConfigurationParameters();
    // The hardware ID is not a configuration parameter, so the list above lacks it, yet
    // DumpOfValues takes it from the values read.
    params.prepend(*ParameterNamed(QStringLiteral("id")));
    return params;
}

QList<ModuleParameter> ParametersOf(const ConfigDump& dump) {
    QList<ModuleParameter> params;
    for (const auto& entry : dump.parameters) params << *ParameterNamed(entry.first);
    return params;
}

ConfigDump DumpOfValues(const ParameterValues& values, int model, const QDateTime& time) {
    ConfigDump dump;
    dump.time = time;
    dump.model = model;
    dump.hardwareId = static_cast<quint16>(values.value(QStringLiteral("id")));
    // A name absent from the values is stored as 0, so the whole DumpReadParameters() list must
    // have been read first.
    for (const ModuleParameter& p : ConfigurationParameters())
        dump.parameters.append({p.name, values.value(p.name)});
    return dump;
}

QList<ModuleParameter> UnrestorableParameters(const ParameterValues& values, int model) {
    QList<ModuleParameter> found;
    for (const ModuleParameter& p : ConfigurationParameters())
        if (values.contains(p.name) && OutsideWritableRange(p, values.value(p.name), model))
            found << p;
    return found;
}

QList<ParameterChange> DifferencesOf(const ConfigDump& dump, const ParameterValues& values) {
    QList<ParameterChange> changes;
    for (const auto& [name, fileValue] : dump.parameters) {
        const RawValue moduleValue = values.value(name);
        // A value missing from the map counts as 0 and so differs from any file value but 0.
        if (moduleValue != fileValue)
            changes.append({*ParameterNamed(name), moduleValue, fileValue});
    }
    return changes;
}

QList<ParameterChange> InWriteOrder(const QList<ParameterChange>& writes) {
    QList<ParameterChange> ordered;
    // Two passes keep the given order within each part; a sort would have to be stable to do the
    // same.
    for (const bool serial : {false, true})
        for (const ParameterChange& change : writes)
            if (IsSerialSetting(change.parameter) == serial) ordered.append(change);
    return ordered;
}

QList<ParameterChange> RestoreWrites(const ConfigDump& dump, const ParameterValues& values) {
    return InWriteOrder(DifferencesOf(dump, values));
}

QList<ParameterChange> ProvisionWrites(const ConfigDump& dump, int station) {
    const ModuleParameter stationParameter = *ParameterNamed(QStringLiteral("station"));
    QList<ParameterChange> writes;
    for (const auto& [name, value] : dump.parameters) {
        const ModuleParameter p = *ParameterNamed(name);
        writes.append({p, 0, p.name == stationParameter.name ? station : value});
    }
    // Appended last and itself a serial setting, the station stays last after the reordering.
    if (!dump.value(stationParameter.name)) writes.append({stationParameter, 0, station});
    return InWriteOrder(writes);
}

std::optional<LineSettings> LineOfModuleCodes(int baudCode, int parityCode, int stopBitsCode) {
    const QStringList bauds = BaudTexts();
    if (baudCode < 0 || baudCode >= bauds.size() || parityCode < 0 || parityCode > 2 ||
        stopBitsCode < 0 || stopBitsCode > 2)
        return std::nullopt;
    const qint32 baud = bauds.at(baudCode).toInt();
    if (Global::BaudCodeOf(baud) < 0) return std::nullopt;
    // Code 0 is one stop bit; codes 1 and 2 both give 2.
    return LineSettings{baud, parityCode, stopBitsCode == 0 ? 1 : 2};
}

LineAfterRestart LineAfterRestore(const ConfigDump& dump, const ParameterValues& values) {
    const auto code = [&](const char* name) {
        const auto v = dump.value(QLatin1String(name));
        return v ? static_cast<int>(*v) : static_cast<int>(values.value(QLatin1String(name)));
    };
    LineAfterRestart after;
    after.station = code("station");
    after.baudCode = code("baud");
    after.parityCode = code("parity");
    after.stopBitsCode = code("stop-bits");
    after.line = LineOfModuleCodes(after.baudCode, after.parityCode, after.stopBitsCode);
    return after;
}

}  // namespace tq
