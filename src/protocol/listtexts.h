#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "protocol/registermap.h"

namespace tq {

// The texts of the module's list values as the window's lists show them;
// a code is the position of its text, except for input types, whose codes
// come from the model's table (inputtypes.h).

QStringList BaudTexts();         // 0 "300" .. 11 "115200"
QStringList StopBitsTexts();     // "1.0", "1.5", "2.0"
QStringList ParityTexts();       // "NONE", "ODD", "EVEN"
QStringList EnableTexts();       // "关闭", "开启"
QStringList RelayModeTexts();    // "报警模式", "温控模式"
QStringList RelaySourceTexts();  // "远程控制", "CH1温度" .. "CH8温度"

// True for the groups whose values are list codes with texts: baud,
// stop bits, parity, input type, channel enable, relay mode and source.
bool HasListTexts(RegisterId id);
// The text of a code of a list group; for input types under `model`
// (inputtypes.h). Nothing for a code the list lacks, for a group without
// texts, and for input types without a model.
std::optional<QString> ListText(RegisterId id, int code, int model = -1);
// The code of a text of a list group, compared without regard to case;
// nothing when no entry has that text.
std::optional<int> ListCodeOf(RegisterId id, const QString& text, int model = -1);
// Every text of a list group in code order (input types in list order).
QStringList ListTexts(RegisterId id, int model = -1);

// Each list value also has an ASCII name, for scripts and shells: lower
// case, no spaces ("9600", "1.5", "even", "on", "temperature", "remote",
// "ch3", "pt100-3wire"); where the text is ASCII already the name is close
// to it. Same order and lookups as the texts above.
QStringList ListNames(RegisterId id, int model = -1);
std::optional<QString> ListName(RegisterId id, int code, int model = -1);
std::optional<int> ListCodeOfName(RegisterId id, const QString& name, int model = -1);

}  // namespace tq
