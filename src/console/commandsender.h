#pragma once

#include <QCoreApplication>
#include <QString>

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
    void SendCommand(const QString& text);
    void SetOperationRunning(bool running) { operationRunning_ = running; }
    bool OperationRunning() const { return operationRunning_; }

private:
    cComm& oComm_;
    ReplyDispatcher& dispatcher_;
    MonitorBox& monitor_;
    MessageSink& messages_;
    bool operationRunning_ = false;
};

// The refusal of a button pressed while an operation runs.
inline QString OperationRunningText() {
    return QCoreApplication::translate("tq::CommandSender", "正在执行操作，请稍候");
}

}  // namespace tq
