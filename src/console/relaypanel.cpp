#include "console/relaypanel.h"

#include <QGroupBox>

#include "console/fonts.h"
#include "console/panelcontext.h"

namespace tq {

RelayPanel::RelayPanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    BuildControls(window);
    RegisterDecodes();
}

void RelayPanel::BuildControls(QWidget& window) {
    auto* group = new QGroupBox(QStringLiteral("继电器输出设置"), &window);
    group->setGeometry(240, 144, 225, 209);
    group->setFont(SongTi(10.5));
}

void RelayPanel::RegisterDecodes() {}

}  // namespace tq
