#include "console/channeltemperaturepanel.h"

#include <QGroupBox>

#include "console/fonts.h"
#include "console/panelcontext.h"

namespace tq {

ChannelTemperaturePanel::ChannelTemperaturePanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    BuildControls(window);
    RegisterDecodes();
}

void ChannelTemperaturePanel::BuildControls(QWidget& window) {
    auto* group = new QGroupBox(QStringLiteral("四路实时温度"), &window);
    group->setGeometry(480, 144, 225, 313);
    group->setFont(SongTi(10.5));
}

void ChannelTemperaturePanel::RegisterDecodes() {}

}  // namespace tq
