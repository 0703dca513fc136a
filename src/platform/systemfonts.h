#pragma once

#include <QStringList>

namespace tq {

// The installed families that stand in for "宋体", best first, where the
// systems differ (systemfonts_posix.cpp, systemfonts_windows.cpp): Windows
// has SimSun itself and Microsoft YaHei where it is missing; Linux has
// neither, and the CJK fonts of its distributions stand in.
QStringList SongTiStandIns();

// The families of a printed page (the commissioning report), best first: a
// Latin face whose digits a PDF reader reads back, then the Chinese ones.
QStringList PageFamilies();

// The Qt platform a program without windows draws its pages on (the tool's
// report): Linux's offscreen one, which needs no display and finds the
// fonts through fontconfig; Windows' own, whose fonts the offscreen one
// does not see there.
const char* PagePlatform();

}  // namespace tq
