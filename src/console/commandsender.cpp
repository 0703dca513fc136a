#include "console/commandsender.h"

#include <QCoreApplication>

#include "console/monitorbox.h"
#include "console/replydispatcher.h"
#include "platform/appinfo.h"
#include "platform/messages.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"

namespace tq {

CommandSender::CommandSender(cComm& oComm, ReplyDispatcher& dispatcher, MonitorBox& monitor,
                             MessageSink& messages)
    : oComm_(oComm), dispatcher_(dispatcher), monitor_(monitor), messages_(messages) {}

void CommandSender::SendCommand(const QString& text) {
    if (operationRunning_) {
        messages_.show(OperationRunningText(), ApplicationTitle(), MessageIcon::Information);
        return;
    }
    const std::optional<QByteArray> bytes = HexTextToBytes(text, QStringLiteral(" "));
    if (!bytes) {
        messages_.show(QCoreApplication::translate("tq::CommandSender", "指令格式错误，未发送"),
                       ApplicationTitle(), MessageIcon::Warning);
        return;
    }
    const QByteArray frame = WithCrc(*bytes);
    if (!oComm_.PortOpen()) {
        messages_.show(QCoreApplication::translate("tq::CommandSender", "串口未打开!"),
                       ApplicationTitle(), MessageIcon::Information);
        return;
    }
    // A late reply to an earlier request, still held, would otherwise be
    // taken as the answer to this one.
    oComm_.DiscardInput();
    if (!oComm_.SendDataChecked(frame)) {
        monitor_.LogFrame(MonitorBox::Direction::SendFailed, frame);
        dispatcher_.RequestFailed();
        return;
    }
    monitor_.LogFrame(MonitorBox::Direction::Sent, frame);
    dispatcher_.RequestSent(frame);
}

}  // namespace tq
