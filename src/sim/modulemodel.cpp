/*
 * Maps the module models to their names and permitted input type codes, both taken from the shared
 * protocol tables.
 */
#include "sim/modulemodel.h"

#include "protocol/inputtypes.h"

namespace tq::sim {

std::optional<ModuleModel> ParseModel(const QString& text) {
    QString t = text.trimmed().toUpper();
    // The prefix is optional and case does not matter: "tq7420r" and " R " both give R, while
    // "TQ7420" alone leaves an empty text and gives nullopt.
    if (t.startsWith(QLatin1String("TQ7420"))) t = t.mid(6);
    if (t == QLatin1String("R")) return ModuleModel::R;
    if (t == QLatin1String("P")) return ModuleModel::P;
    if (t == QLatin1String("K")) return ModuleModel::K;
    return std::nullopt;
}

QString ModelName(ModuleModel model) {
    switch (model) {
        case ModuleModel::R:
            return tq::ModelName(ModelTQ7420R);
        case ModuleModel::P:
            return tq::ModelName(ModelTQ7420P);
        case ModuleModel::K:
            return tq::ModelName(ModelTQ7420K);
    }
    return {};
}

const QList<quint8>& InputTypeCodes(ModuleModel model) {
    // Built once per model from the shared code table.
    static const auto codesOf = [](int index) {
        QList<quint8> codes;
        for (const InputType& type : InputTypesOf(index)) codes.append(type.code);
        return codes;
    };
    // Static, so that the returned reference stays valid after the call.
    static const QList<quint8> r = codesOf(ModelTQ7420R);
    static const QList<quint8> p = codesOf(ModelTQ7420P);
    static const QList<quint8> k = codesOf(ModelTQ7420K);
    switch (model) {
        case ModuleModel::R:
            return r;
        case ModuleModel::P:
            return p;
        case ModuleModel::K:
            return k;
    }
    return r;
}

bool AcceptsInputType(ModuleModel model, int code) {
    // The range is tested before the cast, which would otherwise turn 257 into code 1.
    return code >= 0 && code <= 0xFF && InputTypeCodes(model).contains(static_cast<quint8>(code));
}

quint8 DefaultInputType(ModuleModel model) {
    // The first code in the shared table is the default, so reordering that table changes it.
    // first() needs a list that is not empty.
    return InputTypeCodes(model).first();
}

}  // namespace tq::sim
