#include "console/panelcontext.h"

#include "console/stationbox.h"
#include "platform/appinfo.h"
#include "platform/messages.h"

namespace tq {

std::optional<QString> PanelContext::StationByteOrRefuse() const {
    std::optional<QString> station = this->station.StationByte();
    if (!station)
        messages.show(QStringLiteral("地址必须是整数"), ApplicationTitle(), MessageIcon::Warning);
    return station;
}

void PanelContext::Tell(const QString& text) const {
    messages.show(text, ApplicationTitle(), MessageIcon::None);
}

}  // namespace tq
