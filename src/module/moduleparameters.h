#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/language.h"
#include "protocol/registermap.h"

namespace tq {

// The module's values by name, as the command-line tool and the dump files
// call them: "station", "baud", "stop-bits", "parity", "id", "device-temp",
// "tempN", "tempN.hires", "typeN", "enableN", "offsetN",
// "relayN.mode|source|upper|lower", "relayN.switch". Each names one item of a
// register group; addresses, encodings and texts come from the protocol.
struct ModuleParameter {
    QString name;
    RegisterId id;
    int index = 0;  // channel 0..7 or relay 0..3
    bool readable = true;
    bool writable = false;
    bool configuration = false;  // kept in a dump, written by restore
};

// Every parameter in the order that `get all` and dumps list them.
const QList<ModuleParameter>& ModuleParameters();
// The parameter of a name (case-insensitive); nothing for an unknown name.
std::optional<ModuleParameter> ParameterNamed(const QString& name);
// A name or group name ("all", "temps", "temps-hires") as parameter names;
// empty for an unknown name.
QStringList ExpandParameterNames(const QString& name);
// The serial settings, which a restore writes last: they take effect at
// the module's restart.
bool IsSerialSetting(const ModuleParameter& parameter);

// A value as the module holds it: a list code, tenths, hundredths or a
// whole number, already sign-extended.
using RawValue = qint64;

// A value decoded from register words read from the group's start
// (`words` begins at the parameter's first register).
std::optional<RawValue> DecodeWords(const ModuleParameter& parameter, const QList<quint16>& words);
// True for the sensor-error value of a group that has one.
bool IsSensorError(const ModuleParameter& parameter, RawValue raw);

// The value as the window shows it: list values as "text (code)" (input
// types as the bare code without a model), tenths as "0.0", hundredths as
// "0.00", a sensor error as "错误". In English a list value is its ASCII name
// ("on (1)", "none (0)", "pt100-3wire (0)") and a sensor error "error".
QString DisplayText(const ModuleParameter& parameter, RawValue raw, int model,
                    Language language = Language::Chinese);
// A sensor error's text in `language`: "错误" or "error".
QString SensorErrorText(Language language);
// The value as a JSON number in its unit ("5", "30.0", "-1.5", "23.45"), or
// null for a sensor error (a number field stays a number or nothing, so that
// a script's reader keeps its type; parameterjson.h says why beside it).
QString JsonText(const ModuleParameter& parameter, RawValue raw);
// A JSON number back to the raw value; nothing outside the parameter's range.
std::optional<RawValue> FromJsonNumber(const ModuleParameter& parameter, double number, int model);

// A typed value: a list value by its text or its ASCII name (both
// case-insensitive: "开启" or "on") or "#N" for a raw code, numbers in their unit, halves rounded
// to even. Nothing with `error` naming the parameter and the accepted range when it does not fit.
std::optional<RawValue> ParseValue(const ModuleParameter& parameter, const QString& text, int model,
                                   QString* error);
// When a typed number holds more than the module keeps (offset1 0.15: the
// module holds tenths), the value it became ("0.2"), so that the rounding is
// said; nothing when the value is kept as typed, and for list values.
std::optional<QString> RoundedTo(const ModuleParameter& parameter, const QString& text,
                                 RawValue raw);
// The accepted values, for messages and help ("1..254", "-12.8..12.7",
// "300, 600, ... (or #0..#11)").
// With `codes` a list's codes are named too ("(or #N for a raw code: #0..#2)",
// a model's input-type codes one by one), for a code that was refused.
QString AcceptedValues(const ModuleParameter& parameter, int model, bool codes = false);

// The values a parameter can be written with (what set and a restore
// accept), for a note: "−12.8..12.7", "1..254" or list codes "#0..#7,
// #10..#11"; with a real minus sign, as a person reads it.
QString WritableRangeText(const ModuleParameter& parameter, int model);
// "outside −12.8..12.7" for a value the module holds that the parameter
// cannot be written with: set and restore refuse it, so a dump holding it
// could not be restored. A module may hold one legally (the window's
// single offset write is not bounded: 50.0). Nothing for a value that can
// be written, a sensor error, or a parameter that is not written.
std::optional<QString> OutsideWritableRange(const ModuleParameter& parameter, RawValue raw,
                                            int model);

// The register word that a single write sends for the value.
quint16 RegisterWord(const ModuleParameter& parameter, RawValue raw);
// The value a register word written by another master stands for, checked
// as ParseValue checks a typed one (the range, the list and its codes, a
// register that is only read); nothing with `error` naming the parameter
// and what it accepts when it does not fit.
std::optional<RawValue> ValueOfWord(const ModuleParameter& parameter, quint16 word, int model,
                                    QString* error);
// The one-register parameter whose register is `address`, the items of a
// group laid out as its block access lays them (the eight input types from
// 0x00DC); nothing where no parameter has that register to itself.
std::optional<ModuleParameter> ParameterAt(quint16 address);

// Model letters: "R", "P", "K" for the models of inputtypes.h.
QString ModelLetter(int model);
// -1 for none; nothing for a letter that names no model.
std::optional<int> ModelOfLetter(const QString& letter);

}  // namespace tq
