#pragma once

#include <QStringList>

namespace tq {

// The installed families that stand in for "宋体", best first, where the
// systems differ (systemfonts_posix.cpp, systemfonts_windows.cpp): Windows
// has SimSun itself and Microsoft YaHei where it is missing; Linux has
// neither, and the CJK fonts of its distributions stand in.
QStringList SongTiStandIns();

}  // namespace tq
