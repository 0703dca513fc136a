#pragma once

#include <QString>
#include <optional>

namespace tq {

class CommandSender;
class MessageSink;
class ReplyDispatcher;
class StationBox;

// What every parameter panel works with: the station to address, the sender
// of requests, the dispatcher that decodes their replies, and message boxes.
struct PanelContext {
    StationBox& station;
    CommandSender& sender;
    ReplyDispatcher& dispatcher;
    MessageSink& messages;

    // The station byte for a request, or a message and nothing when the
    // station address box does not hold a whole number.
    std::optional<QString> StationByteOrRefuse() const;
    // A message box with the application's title.
    void Tell(const QString& text) const;
};

}  // namespace tq
