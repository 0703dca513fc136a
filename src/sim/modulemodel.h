#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tq::sim {

// The three models of the module family. The model decides which input types
// (sensor kinds) its channels take.
enum class ModuleModel { R, P, K };

// "R", "P", "K" or the full name "TQ7420R" etc., either case.
std::optional<ModuleModel> ParseModel(const QString& text);
QString ModelName(ModuleModel model);  // "TQ7420R"

// The input-type codes of the model, in the order of its input-type list.
const QList<quint8>& InputTypeCodes(ModuleModel model);
bool AcceptsInputType(ModuleModel model, int code);
// The type a channel has when the module leaves the factory: the first one.
quint8 DefaultInputType(ModuleModel model);

}  // namespace tq::sim
