/*
 * Supplies the entries of registers whose value is a choice from a list, and converts between a
 * code and its entry. ListTexts gives the display wording and ListNames the plain names, in the
 * same order, so one pair of helpers serves both. A code is the entry's position, except for the
 * input type, whose codes come from the model's table.
 */
#include "protocol/listtexts.h"

#include "protocol/inputtypes.h"

namespace tq {

// The position is the baud-rate code, so the order must stay that of BaudRates: "9600" stands at
// 5, as BaudCode9600 says.
QStringList BaudTexts() {
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
            QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("43000"),
            QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200")};
}

// Codes 0, 1 and 2 run by size, unlike ComPort::StopSize, where two stop bits come before one and
// a half.
QStringList StopBitsTexts() {
    return {QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0")};
}

// Counted from 0, so each code is one below its ComPort::Parity value.
QStringList ParityTexts() {
    return {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")};
}

QStringList EnableTexts() {
    return {QStringLiteral("关闭"), QStringLiteral("开启")};
}

QStringList RelayModeTexts() {
    return {QStringLiteral("报警模式"), QStringLiteral("温控模式")};
}

// Code 0 is remote control and code n is channel n, which is why the loop starts at 1.
QStringList RelaySourceTexts() {
    QStringList texts{QStringLiteral("远程控制")};
    for (int channel = 1; channel <= ChannelCount; ++channel)
        texts << QStringLiteral("CH%1温度").arg(channel);
    return texts;
}

// Has the same cases as ListTexts and ListNames. A register added to only some of the three would
// be said to have a list and yield none, or the reverse.
bool HasListTexts(RegisterId id) {
    switch (id) {
        case RegisterId::BaudCode:
        case RegisterId::StopBitsCode:
        case RegisterId::ParityCode:
        case RegisterId::InputType:
        case RegisterId::ChannelEnable:
        case RegisterId::RelayMode:
        case RegisterId::RelayInputSource:
            return true;
        default:
            return false;
    }
}

QStringList ListTexts(RegisterId id, int model) {
    switch (id) {
        case RegisterId::BaudCode:
            return BaudTexts();
        case RegisterId::StopBitsCode:
            return StopBitsTexts();
        case RegisterId::ParityCode:
            return ParityTexts();
        case RegisterId::ChannelEnable:
            return EnableTexts();
        case RegisterId::RelayMode:
            return RelayModeTexts();
        case RegisterId::RelayInputSource:
            return RelaySourceTexts();
        // The one list that depends on the model; an unknown model leaves it empty.
        case RegisterId::InputType: {
            QStringList texts;
            for (const InputType& type : InputTypesOf(model))
                texts << QString::fromUtf8(type.entry);
            return texts;
        }
        default:
            return {};
    }
}

// Order and length must match ListTexts entry by entry, because a code is found by position in
// either list.
QStringList ListNames(RegisterId id, int model) {
    switch (id) {
        case RegisterId::BaudCode:
            return BaudTexts();
        case RegisterId::StopBitsCode:
            return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
        case RegisterId::ParityCode:
            return {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even")};
        case RegisterId::ChannelEnable:
            return {QStringLiteral("off"), QStringLiteral("on")};
        case RegisterId::RelayMode:
            return {QStringLiteral("alarm"), QStringLiteral("temperature")};
        case RegisterId::RelayInputSource: {
            QStringList names{QStringLiteral("remote")};
            for (int channel = 1; channel <= ChannelCount; ++channel)
                names << QStringLiteral("ch%1").arg(channel);
            return names;
        }
        case RegisterId::InputType: {
            QStringList names;
            for (const InputType& type : InputTypesOf(model)) names << QLatin1String(type.name);
            return names;
        }
        default:
            return {};
    }
}

namespace {

// The entry of a code in a list of texts or names in the lists' order.
std::optional<QString> EntryOfCode(const QStringList& entries, RegisterId id, int code, int model) {
    // Code 0x0B becomes position 8 under TQ7420K but 2 under TQ7420R. A code the model lacks
    // becomes -1 and is turned away by the range check.
    const int index = id == RegisterId::InputType ? InputTypeListIndexOf(model, code) : code;
    if (index < 0 || index >= entries.size()) return std::nullopt;
    return entries.at(index);
}

// The way back from an entry to its code: outer white space and letter case do not count, and an
// entry that is not in the list gives nothing.
std::optional<int> CodeOfEntry(const QStringList& entries, RegisterId id, const QString& entry,
                               int model) {
    const QString wanted = entry.trimmed();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        // i also indexes the model's table, so entries must have been built for the same model, as
        // both callers do. "2V" under TQ7420K is found at position 9 and gives 0x0C.
        return id == RegisterId::InputType ? InputTypesOf(model)[i].code : i;
    }
    return std::nullopt;
}

}  // namespace

// A register without a list has no entries, so every code gives nothing.
std::optional<QString> ListName(RegisterId id, int code, int model) {
    return EntryOfCode(ListNames(id, model), id, code, model);
}

std::optional<int> ListCodeOfName(RegisterId id, const QString& name, int model) {
    return CodeOfEntry(ListNames(id, model), id, name, model);
}

std::optional<QString> ListText(RegisterId id, int code, int model) {
    return EntryOfCode(ListTexts(id, model), id, code, model);
}

// The text must be worded as ListTexts gives it; a translated entry that differs from it is not
// found.
std::optional<int> ListCodeOf(RegisterId id, const QString& text, int model) {
    return CodeOfEntry(ListTexts(id, model), id, text, model);
}

}  // namespace tq
