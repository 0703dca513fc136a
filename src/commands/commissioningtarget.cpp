/*
 * Gives calibrations and relay tests their target, and turns away the broadcast station 0.
 */
#include "commands/commissioningtarget.h"

#include <QCoreApplication>

#include "platform/appinfo.h"
#include "platform/messages.h"

namespace tq {

std::optional<frmMain::Target> OneModuleOrRefuse(const frmMain& window, MessageSink& messages) {
    std::optional<frmMain::Target> target = window.TargetOrRefuse();
    // A missing target is passed on without a second message, because TargetOrRefuse has already
    // dealt with it.
    if (!target || target->station != 0) return target;
    messages.show(QCoreApplication::translate("tq::CommissioningTarget",
                                              "请在“地址”中填写模块自己的站地址：站地址 0 "
                                              "会写到总线上的每个模块"),
                  ApplicationTitle(), MessageIcon::Information);
    return std::nullopt;
}

}  // namespace tq
