#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;

namespace tq {

class CommandSender;
class MessageSink;
class ReplyDispatcher;
class StationBox;

// Messages that several panels show.
inline QString ChooseFirstText() {
    return QCoreApplication::translate("tq::PanelContext", "请先选择\r\n");
}
inline QString NotANumberText() {
    return QCoreApplication::translate("tq::PanelContext", "请输入正确的数值\r\n");
}
inline QString OutOfRangeText() {
    return QCoreApplication::translate("tq::PanelContext", "输入超范围");
}

// What every parameter panel works with: the station to address, the sender
// of requests, the dispatcher that decodes their replies, and message boxes.
struct PanelContext {
    StationBox& station;
    CommandSender& sender;
    ReplyDispatcher& dispatcher;
    MessageSink& messages;

    // The station byte for a request, or a message and nothing when the
    // station address box does not hold a whole number from 0 to 255.
    std::optional<QString> StationByteOrRefuse() const;
    // A message box with the application's title.
    void Tell(const QString& text) const;

    // The steps that most buttons share, in their common order.
    // A list's position, or the message and nothing when nothing is chosen.
    std::optional<int> SelectionOrRefuse(const QComboBox* list, const QString& message) const;
    // A read: PendingReply takes the code, the target is cleared, the request goes.
    void SendRead(qint32 code, const std::function<void()>& clearTarget,
                  const QString& request) const;
    // A write, whose reply is only logged.
    void SendWrite(const QString& request) const;
};

}  // namespace tq
