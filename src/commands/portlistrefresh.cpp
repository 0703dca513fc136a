#include "commands/portlistrefresh.h"

#include <QComboBox>
#include <QCoreApplication>

#include "console/frmmain.h"
#include "console/portpanel.h"
#include "platform/messages.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"

namespace tq {

void RefreshPortList(frmMain& window, MessageSink& messages) {
    if (window.oComm().PortOpen()) return;
    QComboBox* list = window.portPanel().ComboPort();
    const QString selected = list->currentText();
    QList<int> ports;
    window.oComm().GetComPortList(ports);
    list->clear();
    for (int port : ports) list->addItem(PortMap::portName(port));
    if (ports.isEmpty()) {
        messages.show(QCoreApplication::translate("tq::PortListRefresh", "未发现串口!"),
                      QCoreApplication::translate("tq::PortListRefresh", "警告"),
                      MessageIcon::Information);
        return;
    }
    const int kept = list->findText(selected);
    list->setCurrentIndex(kept >= 0 ? kept : 0);
}

}  // namespace tq
