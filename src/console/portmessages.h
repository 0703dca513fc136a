#pragma once

#include <QString>

#include "serial/seriallibrary.h"

namespace tq {

// The message after a failed "打开": the port, the device it stands for and
// why, for example "无法打开 COM3 (/dev/ttyUSB0)：设备被占用". `openResult` is
// OpenComm's result, `error` the serial library's reason for result 1. A
// device the user may not open gets the remedy instead of a reason.
QString OpenFailureText(const QString& portName, const QString& device, int openResult,
                        SerialLibrary::Error error);

}  // namespace tq
