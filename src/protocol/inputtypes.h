#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace tq {

// The model and input-type codes of the module family. A model is the index
// of its entry in the model list: 0 TQ7420R, 1 TQ7420P, 2 TQ7420K. Each model
// has its own list of input types, in a fixed order, and each entry stands
// for the 8-bit code that the module keeps in its input-type register. One
// code may stand for different entries in different models.

inline constexpr int ModelTQ7420R = 0;
inline constexpr int ModelTQ7420P = 1;
inline constexpr int ModelTQ7420K = 2;
inline constexpr int ModelCount = 3;

struct InputType {
    const char* entry;  // the list entry, UTF-8
    quint8 code;
    const char* name;    // its ASCII name for scripts and shells ("pt100-3wire")
    bool range = false;  // a voltage or current range, not a temperature sensor
};

// The model list's entries, in order.
QString ModelName(int model);
// A model's input types in list order; empty for no model.
std::span<const InputType> InputTypesOf(int model);
// The code of a list position of a model; 0 for a position the model lacks.
quint8 InputTypeCodeAt(int model, int listIndex);
// The list position of a code under a model; -1 when the model lacks it.
int InputTypeListIndexOf(int model, int code);
// The code stands for a voltage or current range under the model (without a
// model, under any model of the family): its channel measures no temperature,
// so no temperature reference calibrates it.
bool IsMeasuringRange(int model, int code);

}  // namespace tq
