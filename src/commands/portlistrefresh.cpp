/*
 * Fills the port panel again from the ports found now, does nothing while the port is open, and
 * shows a message when the panel reports that it has none to show.
 */
#include "commands/portlistrefresh.h"

#include <QCoreApplication>

#include "console/frmmain.h"
#include "console/portpanel.h"
#include "platform/messages.h"
#include "serial/ccomm.h"

namespace tq {

void RefreshPortList(frmMain& window, MessageSink& messages) {
    if (window.oComm().PortOpen()) return;
    QList<int> ports;
    window.oComm().GetComPortList(ports);
    if (!window.portPanel().ShowPorts(ports))
        messages.show(QCoreApplication::translate("tq::PortListRefresh", "未发现串口!"),
                      QCoreApplication::translate("tq::PortListRefresh", "警告"),
                      MessageIcon::Information);
}

}  // namespace tq
