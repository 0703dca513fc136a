#include "console/commandsender.h"

#include "console/monitorbox.h"
#include "platform/appinfo.h"
#include "platform/messages.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"

namespace tq {

CommandSender::CommandSender(cComm& oComm, MonitorBox& monitor, MessageSink& messages)
    : oComm_(oComm), monitor_(monitor), messages_(messages) {}

void CommandSender::SendCommand(const QString& text) {
    if (operationRunning_) {
        messages_.show(OperationRunningText(), ApplicationTitle(), MessageIcon::Information);
        return;
    }
    const std::optional<QByteArray> bytes = HexTextToBytes(text, QStringLiteral(" "));
    if (!bytes) {
        messages_.show(QStringLiteral("指令格式错误，未发送"), ApplicationTitle(),
                       MessageIcon::Warning);
        return;
    }
    const QByteArray frame = WithCrc(*bytes);
    if (!oComm_.PortOpen()) {
        messages_.show(QStringLiteral("串口未打开!"), ApplicationTitle(), MessageIcon::Information);
        return;
    }
    oComm_.SendData(frame);
    monitor_.LogFrame(MonitorBox::Direction::Sent, frame);
}

}  // namespace tq
