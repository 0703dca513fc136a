/*
 * Puts parameters, raw register values and session steps into the words the window shows.
 * WindowStepText relies on the naming functions: a step on one parameter uses WindowParameterName,
 * a step on a register group WindowGroupName. WindowValueText tries the list texts first, then the
 * sensor error, then the plain display text. Translations are looked up at each call and not kept,
 * so a text follows the language installed when it is made.
 */
#include "commands/parametertexts.h"

#include <QCoreApplication>

#include "protocol/listtexts.h"

namespace tq {

QString WindowParameterName(const ModuleParameter& p) {
    // Indexes count from 0 and the window's labels from 1, so index 0 reads CH1. The parameters
    // without a channel or relay leave the number out.
    const int n = p.index + 1;
    switch (p.id) {
        case RegisterId::StationAddress:
            return QCoreApplication::translate("tq::ParameterTexts", "站地址");
        case RegisterId::BaudCode:
            return QCoreApplication::translate("tq::ParameterTexts", "波特率");
        case RegisterId::StopBitsCode:
            return QCoreApplication::translate("tq::ParameterTexts", "停止位");
        case RegisterId::ParityCode:
            return QCoreApplication::translate("tq::ParameterTexts", "校验");
        case RegisterId::HardwareId:
            return QStringLiteral("ID");
        case RegisterId::DeviceTemperature:
            return QCoreApplication::translate("tq::ParameterTexts", "设备温度");
        case RegisterId::InputType:
            return QCoreApplication::translate("tq::ParameterTexts", "CH%1 输入类型").arg(n);
        case RegisterId::ChannelEnable:
            return QCoreApplication::translate("tq::ParameterTexts", "CH%1 通道使能").arg(n);
        case RegisterId::ChannelOffset:
            return QCoreApplication::translate("tq::ParameterTexts", "CH%1 偏移值").arg(n);
        case RegisterId::RelayMode:
            return QCoreApplication::translate("tq::ParameterTexts", "继电器%1 模式").arg(n);
        case RegisterId::RelayInputSource:
            return QCoreApplication::translate("tq::ParameterTexts", "继电器%1 输入源").arg(n);
        case RegisterId::RelayUpperLimit:
            return QCoreApplication::translate("tq::ParameterTexts", "继电器%1 上限").arg(n);
        case RegisterId::RelayLowerLimit:
            return QCoreApplication::translate("tq::ParameterTexts", "继电器%1 下限").arg(n);
        case RegisterId::RelaySwitch:
            return QCoreApplication::translate("tq::ParameterTexts", "继电器%1 开关").arg(n);
        default:
            // A parameter without wording of its own shows under its table name, untranslated.
            return p.name;
    }
}

namespace {

// A list text as the window's own list shows it, in the window's language:
// the translations are those of the panel that holds the list.
QString ShownListText(RegisterId id, int code, const QString& text) {
    // translate() takes a plain char pointer, so the UTF-8 bytes are held in a local that outlives
    // the calls. The context must be the panel's class name exactly, otherwise the lookup finds
    // nothing and gives the source text back.
    const QByteArray source = text.toUtf8();
    switch (id) {
        case RegisterId::ChannelEnable:
            return QCoreApplication::translate("tq::ChannelConfigPanel", source.constData());
        case RegisterId::RelayMode:
            return QCoreApplication::translate("tq::RelayPanel", source.constData());
        case RegisterId::RelayInputSource:
            // Code 0 has a list text of its own. The other codes share one translated pattern with
            // the number put in after the lookup: code 3 reads CH3温度.
            return code == 0 ? QCoreApplication::translate("tq::RelayPanel", source.constData())
                             : QCoreApplication::translate("tq::RelayPanel", "CH%1温度").arg(code);
        case RegisterId::InputType:
            return QCoreApplication::translate("tq::InputTypes", source.constData());
        default:
            return text;
    }
}

}  // namespace

QString WindowValueText(const ModuleParameter& p, RawValue raw, int model) {
    // A code that the list does not have for this model is shown by its number, so a raw 9 without
    // a text reads 代码 9 and the unexpected value stays visible.
    if (HasListTexts(p.id)) {
        if (const std::optional<QString> text = ListText(p.id, static_cast<int>(raw), model))
            return ShownListText(p.id, static_cast<int>(raw), *text);
        return QCoreApplication::translate("tq::ParameterTexts", "代码 %1").arg(raw);
    }
    // The files keep 错误; the window says it in its language.
    if (IsSensorError(p, raw)) return QCoreApplication::translate("tq::Controls", "错误");
    // Reached by values that have no list and are no sensor error.
    return DisplayText(p, raw, model);
}

namespace {

// A register group as a whole, as the block reads name it.
QString WindowGroupName(RegisterId group) {
    // A block read covers the group for all its channels, so the name carries no channel number.
    // Groups other than these two fall back to the name in the register table.
    switch (group) {
        case RegisterId::InputType:
            return QCoreApplication::translate("tq::ParameterTexts", "输入类型");
        case RegisterId::ChannelEnable:
            return QCoreApplication::translate("tq::ParameterTexts", "通道使能");
        default:
            return QString::fromLatin1(Register(group).name);
    }
}

}  // namespace

QString WindowStepText(const SessionStep& step) {
    using Kind = SessionStep::Kind;
    // The space at the end separates the verb from the name appended to it; a translation has to
    // keep it.
    const QString read = QCoreApplication::translate("tq::ParameterTexts", "读取 ");
    switch (step.kind) {
        case Kind::Read:
            // Read and Write dereference step.parameter, so whoever builds such a step must set
            // it. The group steps use step.group instead and leave the parameter alone.
            return read + WindowParameterName(*step.parameter);
        case Kind::ReadGroup:
        case Kind::ReadBeforeWrite:
            return read + WindowGroupName(step.group);
        case Kind::Write:
            return QCoreApplication::translate("tq::ParameterTexts", "写入 ") +
                   WindowParameterName(*step.parameter);
        case Kind::Restart:
            return QCoreApplication::translate("tq::ParameterTexts", "重启模块");
        case Kind::CommReset:
            return QCoreApplication::translate("tq::ParameterTexts", "复位通信参数");
        case Kind::Probe:
            return QCoreApplication::translate("tq::ParameterTexts", "查找模块");
    }
    // A kind without a case above gives an empty text.
    return {};
}

}  // namespace tq
