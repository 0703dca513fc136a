#include "console/channelconfigpanel.h"

#include <QGroupBox>

#include "console/fonts.h"
#include "console/panelcontext.h"

namespace tq {

namespace {

QGroupBox* makeGroup(QWidget& window, const QString& caption, QRect geometry, bool blue) {
    auto* group = new QGroupBox(caption, &window);
    group->setGeometry(geometry);
    group->setFont(SongTi(10.5));
    if (blue) group->setStyleSheet(QStringLiteral("QGroupBox { color: rgb(0, 0, 255); }"));
    return group;
}

}  // namespace

ChannelConfigPanel::ChannelConfigPanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    BuildControls(window);
    RegisterDecodes();
}

void ChannelConfigPanel::BuildControls(QWidget& window) {
    makeGroup(window, QStringLiteral("通道选择"), {280, 72, 73, 54}, true);
    makeGroup(window, QStringLiteral("型号选择"), {616, 80, 89, 41}, false);
    makeGroup(window, QStringLiteral("偏移值"), {16, 464, 209, 57}, true);
    makeGroup(window, QStringLiteral("输入类型"), {240, 464, 249, 57}, false);
    makeGroup(window, QStringLiteral("通道使能"), {496, 464, 209, 61}, true);
}

void ChannelConfigPanel::RegisterDecodes() {}

}  // namespace tq
