#pragma once

#include <optional>

#include "console/frmmain.h"

namespace tq {

class MessageSink;

// Where a calibration or a relay test goes: the window's target, refused
// with a message for station 0, which every module on a bus takes.
std::optional<frmMain::Target> OneModuleOrRefuse(const frmMain& window, MessageSink& messages);

}  // namespace tq
