#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "module/moduleparameters.h"

namespace tq {

// Parameters read from a module as one JSON object on one line, for
// scripts: each parameter by name with its value as the module holds it (a
// list value as its code, numbers in their unit), a sensor error as null;
// then three objects keyed by parameter name, always present, so that a
// script finds every key in its place:
//   "text"   the window's text of each list value ("baud": "9600"),
//   "name"   its ASCII name ("parity": "even"),
//   "errors" why a value is null ("temp3": "sensor").
// Input types have a text and a name only under a model.
//   {"baud": 5, "temp3": null, "text": {"baud": "9600"},
//    "name": {"baud": "9600"}, "errors": {"temp3": "sensor"}}
QString ParameterValuesJson(const QList<ModuleParameter>& parameters,
                            const QMap<QString, RawValue>& values, int model);

// A JSON string with its quotes; quotes, backslashes and control characters
// escaped, everything else as it stands (UTF-8 in the output).
QString JsonString(const QString& text);

}  // namespace tq
