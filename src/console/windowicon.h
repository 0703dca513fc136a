#pragma once

#include <QIcon>

namespace tq {

// The main window's icon, drawn by the program: a module with a thermometer.
QIcon ConsoleWindowIcon();

}  // namespace tq
