#pragma once

#include <QCoreApplication>
#include <QString>

namespace tq {

class LineArbiter;
class cComm;
class MessageSink;
class MonitorBox;
class ReplyDispatcher;

// SendCommand: turns a request's hex text into a frame with its CRC, writes
// it through the serial port object, logs it in the monitor box ("发送: ", or
// "发送失败: " when the write failed), and tells the reply dispatcher what the
// next reply must answer. When it goes is the line arbiter's to say.
class CommandSender {
public:
    CommandSender(cComm& oComm, ReplyDispatcher& dispatcher, LineArbiter& arbiter,
                  MonitorBox& monitor, MessageSink& messages);

    // A text that does not convert whole into bytes is refused with a message
    // and nothing is sent: a frame built from part of a request would reach
    // the wrong register or carry the wrong value.
    // While a long operation holds the line every request is refused with a
    // message and nothing is sent; while another client holds it the request
    // waits its turn with the reply code its panel set.
    void SendCommand(const QString& text);

private:
    // Writes the request now: false when nothing was written because the
    // port is closed (after its message).
    bool SendNow(const QString& text);
    void RefuseBusy();

    cComm& oComm_;
    ReplyDispatcher& dispatcher_;
    LineArbiter& arbiter_;
    MonitorBox& monitor_;
    MessageSink& messages_;
};

// The refusal of a button pressed while an operation runs.
inline QString OperationRunningText() {
    return QCoreApplication::translate("tq::CommandSender", "正在执行操作，请稍候");
}
// A request on a closed port.
inline QString PortClosedText() {
    return QCoreApplication::translate("tq::CommandSender", "串口未打开!");
}

}  // namespace tq
