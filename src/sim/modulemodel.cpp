#include "sim/modulemodel.h"

namespace tq::sim {

std::optional<ModuleModel> ParseModel(const QString& text) {
    QString t = text.trimmed().toUpper();
    if (t.startsWith(QLatin1String("TQ7420"))) t = t.mid(6);
    if (t == QLatin1String("R")) return ModuleModel::R;
    if (t == QLatin1String("P")) return ModuleModel::P;
    if (t == QLatin1String("K")) return ModuleModel::K;
    return std::nullopt;
}

QString ModelName(ModuleModel model) {
    switch (model) {
        case ModuleModel::R:
            return QStringLiteral("TQ7420R");
        case ModuleModel::P:
            return QStringLiteral("TQ7420P");
        case ModuleModel::K:
            return QStringLiteral("TQ7420K");
    }
    return {};
}

const QList<quint8>& InputTypeCodes(ModuleModel model) {
    // R: PT100 and PT1000 three-wire, PT100+300 mV, PT1000+2 V (20 mA).
    static const QList<quint8> r{0x00, 0x01, 0x0B, 0x0C};
    // P: PT100 and PT1000 two-wire.
    static const QList<quint8> p{0x00, 0x01};
    // K: thermocouples K, J, R, S, T, E, B, N, then +-75 mV and +2 V.
    static const QList<quint8> k{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x0B, 0x0C};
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
    return code >= 0 && code <= 0xFF && InputTypeCodes(model).contains(static_cast<quint8>(code));
}

quint8 DefaultInputType(ModuleModel model) {
    return InputTypeCodes(model).first();
}

}  // namespace tq::sim
