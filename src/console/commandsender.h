#pragma once

#include <QString>

namespace tq {

class cComm;
class MessageSink;
class MonitorBox;

// SendCommand: turns a request's hex text into a frame with its CRC, writes
// it through the serial port object and logs it in the monitor box.
class CommandSender {
public:
    CommandSender(cComm& oComm, MonitorBox& monitor, MessageSink& messages);

    // A text that does not convert whole into bytes is refused with a message
    // and nothing is sent: a frame built from part of a request would reach
    // the wrong register or carry the wrong value.
    void SendCommand(const QString& text);

private:
    cComm& oComm_;
    MonitorBox& monitor_;
    MessageSink& messages_;
};

}  // namespace tq
