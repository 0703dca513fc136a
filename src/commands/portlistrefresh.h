#pragma once

namespace tq {

class MessageSink;
class frmMain;

// 刷新串口列表: enumerates the ports again (only while the port is closed) and
// keeps the selected number when it is still present; otherwise the first
// entry is selected. No port at all says so as at load.
void RefreshPortList(frmMain& window, MessageSink& messages);

}  // namespace tq
