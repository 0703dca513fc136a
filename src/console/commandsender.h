#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <utility>

namespace tq {

class cComm;
class MessageSink;
class MonitorBox;
class ReplyDispatcher;

// SendCommand: turns a request's hex text into a frame with its CRC, writes
// it through the serial port object, logs it in the monitor box ("发送: ", or
// "发送失败: " when the write failed), and tells the reply dispatcher what the
// next reply must answer.
class CommandSender {
public:
    CommandSender(cComm& oComm, ReplyDispatcher& dispatcher, MonitorBox& monitor,
                  MessageSink& messages);

    // A text that does not convert whole into bytes is refused with a message
    // and nothing is sent: a frame built from part of a request would reach
    // the wrong register or carry the wrong value.
    // While an operation of the window (a configuration read or write) owns
    // the link, every request is refused with a message and nothing is sent.
    // While a deferral is set, a request that passes those checks is handed
    // to it with the reply code the panel set, instead of going out.
    void SendCommand(const QString& text);
    // Writes the request now, past any deferral: false when nothing was
    // written because the port is closed (after its message).
    bool SendNow(const QString& text);

    // Who holds the link for a while and sends each request when it lets
    // go: it gets the request's text and the PendingReply the panel set, and
    // puts PendingReply to what its own use of the link needs.
    using Deferral = std::function<void(const QString& text, qint32 pendingReply)>;
    void SetDeferral(Deferral deferral) { deferral_ = std::move(deferral); }

    void SetOperationRunning(bool running) { operationRunning_ = running; }
    bool OperationRunning() const { return operationRunning_; }

private:
    cComm& oComm_;
    ReplyDispatcher& dispatcher_;
    MonitorBox& monitor_;
    MessageSink& messages_;
    bool operationRunning_ = false;
    Deferral deferral_;
};

// The refusal of a button pressed while an operation runs.
inline QString OperationRunningText() {
    return QCoreApplication::translate("tq::CommandSender", "正在执行操作，请稍候");
}

}  // namespace tq
