#pragma once

#include <QFont>

namespace tq {

// "宋体" at a point size. Where the machine lacks it, Qt's substitution table
// (set up by InstallFontFallbacks) picks an installed CJK font.
QFont SongTi(qreal pointSize, bool bold = false);

// The main window's font, "宋体" 14.25 pt: the font of every element that names
// none of its own, also inside group boxes (whose own font sets only their caption).
QFont WindowFont();

// Registers the CJK fonts that stand in for "宋体" on machines without it.
void InstallFontFallbacks();

}  // namespace tq
