/*
 * Holds the input types of each model in constant tables and translates between list positions and
 * register codes. The lookups all go through InputTypesOf, whose spans point into tables that last
 * as long as the program. An unknown model gives an empty span, so a lookup ends at its own
 * not-found value.
 */
#include "protocol/inputtypes.h"

#include <QtGlobal>
#include <array>

namespace tq {

namespace {

// An entry's place in the table is its list position, so an insertion moves the positions of those
// after it. QT_TRANSLATE_NOOP only marks a text for translation; the stored entry stays in the
// source language.
constexpr std::array<InputType, 4> TypesR{{
    {QT_TRANSLATE_NOOP("tq::InputTypes", "PT100三线"), 0x00, "pt100-3wire"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "PT1000三线"), 0x01, "pt1000-3wire"},
    {"PT100+(+300mV)", 0x0B, "pt100-300mv", true},
    {"PT1000+2V(20MA)", 0x0C, "pt1000-2v-20ma", true},
}};
constexpr std::array<InputType, 2> TypesP{{
    {QT_TRANSLATE_NOOP("tq::InputTypes", "PT100两线"), 0x00, "pt100-2wire"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "PT1000两线"), 0x01, "pt1000-2wire"},
}};
// Position and code differ here: position 0 is code 0x10, and position 8 is code 0x0B, which under
// TQ7420R belongs to another entry at position 2.
constexpr std::array<InputType, 10> TypesK{{
    {QT_TRANSLATE_NOOP("tq::InputTypes", "K型热电偶"), 0x10, "k-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "J型热电偶"), 0x11, "j-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "R型热电偶"), 0x12, "r-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "S型热电偶"), 0x13, "s-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "T型热电偶"), 0x14, "t-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "E型热电偶"), 0x15, "e-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "B型热电偶"), 0x16, "b-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "N型热电偶"), 0x17, "n-thermocouple"},
    {QT_TRANSLATE_NOOP("tq::InputTypes", "±75mV"), 0x0B, "75mv", true},
    {"+2V", 0x0C, "2v", true},
}};

}  // namespace

QString ModelName(int model) {
    switch (model) {
        case ModelTQ7420R:
            return QStringLiteral("TQ7420R");
        case ModelTQ7420P:
            return QStringLiteral("TQ7420P");
        case ModelTQ7420K:
            return QStringLiteral("TQ7420K");
    }
    return {};
}

std::span<const InputType> InputTypesOf(int model) {
    switch (model) {
        case ModelTQ7420R:
            return TypesR;
        case ModelTQ7420P:
            return TypesP;
        case ModelTQ7420K:
            return TypesK;
    }
    return {};
}

// 0 is also the code of the first entry of TQ7420R and TQ7420P, so the result alone does not tell
// a missing position from that entry.
quint8 InputTypeCodeAt(int model, int listIndex) {
    const std::span<const InputType> types = InputTypesOf(model);
    if (listIndex < 0 || listIndex >= static_cast<int>(types.size())) return 0;
    return types[static_cast<size_t>(listIndex)].code;
}

int InputTypeListIndexOf(int model, int code) {
    const std::span<const InputType> types = InputTypesOf(model);
    for (size_t i = 0; i < types.size(); ++i) {
        // No code occurs twice within one table, so the first match is the only one.
        if (types[i].code == code) return static_cast<int>(i);
    }
    return -1;
}

bool IsMeasuringRange(int model, int code) {
    for (int m = 0; m < ModelCount; ++m) {
        // A negative model searches every table: 0x0B gives true with -1, but false with TQ7420P,
        // which has no such code. A model of ModelCount or above matches no pass.
        if (model >= 0 && m != model) continue;
        for (const InputType& type : InputTypesOf(m))
            if (type.code == code && type.range) return true;
    }
    return false;
}

}  // namespace tq
