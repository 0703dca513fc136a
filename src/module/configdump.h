#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "module/moduleparameters.h"

namespace tq {

// A module's configuration and identity as a file:
//   {"format": "tq7420-config", "version": 1, "time": ISO-8601,
//    "model": "R"|"P"|"K"|null, "hardware_id": N, "parameters": {NAME: value}}
// with the parameter names of moduleparameters.h, list values as codes and
// numbers in their unit ("relay1.upper": 30.0, "baud": 5). The command-line
// tool and the window's menus read and write the same files.
struct ConfigDump {
    static constexpr const char* Format = "tq7420-config";
    static constexpr int Version = 1;
    // A dump is a few kilobytes; a file beyond this is not one.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    QDateTime time;
    int model = -1;  // -1 for none
    quint16 hardwareId = 0;
    // In the order of ModuleParameters(); configuration parameters only.
    QList<QPair<QString, RawValue>> parameters;

    std::optional<RawValue> value(const QString& name) const;
};

// What is wrong with a file that is not a well-formed dump, for a message
// in the reader's own words.
struct ConfigDumpFault {
    enum class Kind {
        NotJson,           // detail: the parser's offset
        NotConfiguration,  // not an object, or "format" is not tq7420-config
        OtherVersion,      // detail: the file's version
        BadField,          // field: "time", "model", "hardware_id" or "parameters"
        UnknownParameter,  // field: the name
        NotANumber,        // field: the parameter
        OutOfRange,        // field: the parameter; detail: the accepted values
    };
    Kind kind = Kind::NotJson;
    QString field;
    QString detail;
};

// Two-space indented, one parameter a line, in catalogue order.
QByteArray WriteConfigDump(const ConfigDump& dump);
// Nothing, with the reason in `error`, for anything but a well-formed dump:
// another format or version, an unknown or non-configuration name, a value
// out of its parameter's range.
std::optional<ConfigDump> ReadConfigDump(const QByteArray& bytes, QString* error,
                                         ConfigDumpFault* fault = nullptr);

}  // namespace tq
