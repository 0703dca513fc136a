#pragma once

#include <QFont>

class QWidget;

namespace tq {

// "宋体" at a point size. Where the machine lacks it, Qt's substitution table
// (set up by InstallFontFallbacks) picks an installed CJK font. The English
// window is set in the proportional Latin of Noto Sans CJK SC instead: the
// family is a text of the translation.
QFont SongTi(qreal pointSize, bool bold = false);
// The family SongTi gives in the window's language.
QString WindowFamily();
// Keeps the fonts of `root` and its children that SongTi made in the
// family of the window's language, also after a switch of it; a widget
// marked by KeepFixedFont is left as it is.
void FollowLanguageFonts(QWidget* root);
void KeepFixedFont(QWidget* widget);

// The main window's font, "宋体" 14.25 pt: the font of every element that names
// none of its own, also inside group boxes (whose own font sets only their caption).
QFont WindowFont();

// Registers the CJK fonts that stand in for "宋体" on machines without it.
void InstallFontFallbacks();

}  // namespace tq
