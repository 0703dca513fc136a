#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "link/linesettings.h"
#include "module/configdump.h"
#include "module/moduleparameters.h"

namespace tq {

// What a configuration file and a module's values make together: the reads
// that a dump takes, the differences, and the writes of a restore. Shared by
// the command-line tool and the window's menus.

using ParameterValues = QMap<QString, RawValue>;

// The parameters that a dump keeps, in catalogue order.
QList<ModuleParameter> ConfigurationParameters();
// What a dump reads: the hardware ID, then the configuration.
QList<ModuleParameter> DumpReadParameters();
// The parameters a dump holds, in its order.
QList<ModuleParameter> ParametersOf(const ConfigDump& dump);

// A dump of the values read by DumpReadParameters(), at `time`.
ConfigDump DumpOfValues(const ParameterValues& values, int model, const QDateTime& time);
// The configuration parameters among `values` that hold a value outside
// their writable range (OutsideWritableRange): a dump of them could not be
// restored, so none is made.
QList<ModuleParameter> UnrestorableParameters(const ParameterValues& values, int model);

struct ParameterChange {
    ModuleParameter parameter;
    RawValue module = 0;  // the value the module holds
    RawValue file = 0;    // the value the dump holds
};
// Each parameter of the dump whose value differs from the module's, in the
// dump's order.
QList<ParameterChange> DifferencesOf(const ConfigDump& dump, const ParameterValues& values);
// Writes in the order the module takes them: serial settings last (they
// take effect at the module's restart, but a station written early would
// already be the one the module answers at after it), each part in the
// order given.
QList<ParameterChange> InWriteOrder(const QList<ParameterChange>& writes);
// The writes of a restore: only what differs, in write order.
QList<ParameterChange> RestoreWrites(const ConfigDump& dump, const ParameterValues& values);
// The writes that make a fresh module the dump's at `station`: every
// parameter of the dump, `station` in place of the dump's station (and
// written last where the dump has none), in write order. `file` is the
// value written; the module's values are not read.
QList<ParameterChange> ProvisionWrites(const ConfigDump& dump, int station);

// The PC line settings that a module's own baud, parity and stop-bit codes
// stand for (1.5 stop bits as 2, which the PC side can do); nothing for
// 43000 and 56000, which the PC side lacks.
std::optional<LineSettings> LineOfModuleCodes(int baudCode, int parityCode, int stopBitsCode);

// The station and line the module answers at after its restart once the
// writes are made: the dump's serial settings, the module's where the dump
// has none.
struct LineAfterRestart {
    int station = 0;
    int baudCode = 0;
    int parityCode = 0;
    int stopBitsCode = 0;
    std::optional<LineSettings> line;  // nothing when the PC cannot use it
};
LineAfterRestart LineAfterRestore(const ConfigDump& dump, const ParameterValues& values);

}  // namespace tq
