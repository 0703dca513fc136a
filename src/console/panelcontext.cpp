/*
 * Supplies the steps that panels chain together for a button press: obtain a station byte or list
 * position, then send a read or a write. A failed check has already shown its message when it
 * returns nothing, so callers just stop. Both sends set the pending reply code before the command
 * goes out, so that the answer is handled under the new code and not the previous one.
 */
#include "console/panelcontext.h"

#include <QComboBox>

#include "console/commandsender.h"
#include "console/replydispatcher.h"
#include "console/stationbox.h"
#include "platform/appinfo.h"
#include "platform/messages.h"

namespace tq {

std::optional<QString> PanelContext::StationByteOrRefuse() const {
    std::optional<QString> station = this->station.StationByte();
    if (!station)
        messages.show(
            this->station.HoldsWholeNumber()
                ? QCoreApplication::translate("tq::PanelContext", "地址必须是0~255之间的整数")
                : QCoreApplication::translate("tq::PanelContext", "地址必须是整数"),
            ApplicationTitle(), MessageIcon::Warning);
    return station;
}

void PanelContext::Tell(const QString& text) const {
    messages.show(text, ApplicationTitle(), MessageIcon::None);
}

std::optional<int> PanelContext::SelectionOrRefuse(const QComboBox* list,
                                                   const QString& message) const {
    const int position = list->currentIndex();
    // Qt gives -1 for a list without a current entry; 0 is a valid choice.
    if (position < 0) {
        Tell(message);
        return std::nullopt;
    }
    return position;
}

void PanelContext::SendRead(qint32 code, const std::function<void()>& clearTarget,
                            const QString& request) const {
    dispatcher.SetPendingReply(code);
    clearTarget();
    sender.SendCommand(request);
}

void PanelContext::SendWrite(const QString& request) const {
    dispatcher.SetPendingReply(Reply::LogOnly);
    sender.SendCommand(request);
}

}  // namespace tq
