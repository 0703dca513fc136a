#pragma once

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
    void SendCommand(const QString& text);

private:
    cComm& oComm_;
    ReplyDispatcher& dispatcher_;
    MonitorBox& monitor_;
    MessageSink& messages_;
};

}  // namespace tq
