#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QAbstractScrollArea;
class QScreen;
class QWidget;

namespace tq {

// What a window manager adds around a window at least (a title bar and
// borders), for the placement of a window that is not shown yet, whose own
// frame is not known: the frame of a shown window is used where it is larger.
inline constexpr QMargins TypicalFrame{4, 32, 4, 4};

// Where a window goes on a screen: at its natural size when that fits the
// screen's available area with its frame, else at the available size.
struct WindowPlacement {
    bool fits = true;
    QRect geometry;  // the window's own geometry, without its frame
};
WindowPlacement PlaceWindow(QSize natural, QMargins frame, const QRect& available);

// The frame a window will have: its own when it is known, at least TypicalFrame.
QMargins ExpectedFrame(const QWidget& window);

// Gives a resizable window (a dialog, the trend window) the size it asks
// for, or the screen's available size where that is smaller, centred.
void FitToScreen(QWidget& window, const QScreen* screen);

// What a scroll area's bars take of its width and height: a window cut
// short one way needs this much more the other way, or a bar across it
// would hide the rest of its contents there too.
QSize ScrollBarRoom(const QAbstractScrollArea& scroll);

}  // namespace tq
