#include "protocol/listtexts.h"

#include "protocol/inputtypes.h"

namespace tq {

QStringList BaudTexts() {
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
            QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("43000"),
            QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList StopBitsTexts() {
    return {QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0")};
}

QStringList ParityTexts() {
    return {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")};
}

QStringList EnableTexts() {
    return {QStringLiteral("关闭"), QStringLiteral("开启")};
}

QStringList RelayModeTexts() {
    return {QStringLiteral("报警模式"), QStringLiteral("温控模式")};
}

QStringList RelaySourceTexts() {
    QStringList texts{QStringLiteral("远程控制")};
    for (int channel = 1; channel <= ChannelCount; ++channel)
        texts << QStringLiteral("CH%1温度").arg(channel);
    return texts;
}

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

std::optional<QString> ListText(RegisterId id, int code, int model) {
    if (id == RegisterId::InputType) {
        const int index = InputTypeListIndexOf(model, code);
        if (index < 0) return std::nullopt;
        return QString::fromUtf8(InputTypesOf(model)[index].entry);
    }
    const QStringList texts = ListTexts(id, model);
    if (code < 0 || code >= texts.size()) return std::nullopt;
    return texts.at(code);
}

std::optional<int> ListCodeOf(RegisterId id, const QString& text, int model) {
    const QString wanted = text.trimmed();
    const QStringList texts = ListTexts(id, model);
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        return id == RegisterId::InputType ? InputTypesOf(model)[i].code : i;
    }
    return std::nullopt;
}

}  // namespace tq
