/*
 * Takes a request from hex text to the serial port. SendCommand makes the checks that can refuse a
 * press at once and then leaves it to the arbiter when SendNow runs; SendNow converts, writes,
 * logs and reports the outcome to the dispatcher. The port is checked in both, because it may be
 * closed while a request waits.
 */
#include "console/commandsender.h"

#include <QCoreApplication>

#include "console/linearbiter.h"
#include "console/monitorbox.h"
#include "console/replydispatcher.h"
#include "platform/appinfo.h"
#include "platform/messages.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"

namespace tq {

CommandSender::CommandSender(cComm& oComm, ReplyDispatcher& dispatcher, LineArbiter& arbiter,
                             MonitorBox& monitor, MessageSink& messages)
    : oComm_(oComm),
      dispatcher_(dispatcher),
      arbiter_(arbiter),
      monitor_(monitor),
      messages_(messages) {}

void CommandSender::RefuseBusy() {
    messages_.show(OperationRunningText(), ApplicationTitle(), MessageIcon::Information);
}

void CommandSender::SendCommand(const QString& text) {
    if (arbiter_.operationRefusesPresses()) {
        arbiter_.refusePress();
        RefuseBusy();
        return;
    }
    // Checked before the arbiter is asked, so that a malformed text never takes a turn on the
    // line.
    if (!HexTextToBytes(text, QStringLiteral(" "))) {
        messages_.show(QCoreApplication::translate("tq::CommandSender", "指令格式错误，未发送"),
                       ApplicationTitle(), MessageIcon::Warning);
        return;
    }
    // With the port closed there is nothing to wait for: SendNow shows its message at once and the
    // arbiter is left out.
    if (!oComm_.PortOpen()) {
        SendNow(text);
        return;
    }
    // The text is captured by value because the request may run after this call has returned.
    if (arbiter_.press([this, text] { return SendNow(text); }) == LineArbiter::PressResult::Refused)
        RefuseBusy();
}

bool CommandSender::SendNow(const QString& text) {
    const std::optional<QByteArray> bytes = HexTextToBytes(text, QStringLiteral(" "));
    if (!bytes) return false;
    const QByteArray frame = WithCrc(*bytes);
    if (!oComm_.PortOpen()) {
        messages_.show(PortClosedText(), ApplicationTitle(), MessageIcon::Information);
        return false;
    }
    // A late reply to an earlier request, still held, would otherwise be
    // taken as the answer to this one.
    oComm_.DiscardInput();
    if (!oComm_.SendDataChecked(frame)) {
        monitor_.LogFrame(MonitorBox::Direction::SendFailed, frame);
        // The dispatcher hears of the failure in place of RequestSent, and the result is still
        // true: false is kept for the cases where no write was tried.
        dispatcher_.RequestFailed();
        return true;
    }
    monitor_.LogFrame(MonitorBox::Direction::Sent, frame);
    dispatcher_.RequestSent(frame);
    return true;
}

}  // namespace tq
