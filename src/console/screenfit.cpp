/*
 * Sizes and centres windows so that they stay within a screen's available area, frame included.
 * FitToScreen takes the size the window asks for, has ExpectedFrame estimate the frame, and
 * applies what PlaceWindow computes from plain rectangles. ScrollBarRoom stands apart and measures
 * a scroll area's bars through its style.
 */
#include "console/screenfit.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace tq {

WindowPlacement PlaceWindow(QSize natural, QMargins frame, const QRect& available) {
    const QRect room = available.marginsRemoved(frame);
    WindowPlacement placement;
    placement.fits = natural.width() <= room.width() && natural.height() <= room.height();
    // Each direction is cut on its own: 1200x600 on a 1024x768 area with TypicalFrame has 1016x732
    // of room and becomes 1016x600.
    const QSize size = placement.fits ? natural : natural.boundedTo(room.size());
    placement.geometry = QRect(QPoint(0, 0), size);
    // Centred in the room; a window as large as the room sits at its corner.
    placement.geometry.moveCenter(room.center());
    placement.geometry.moveLeft(std::max(placement.geometry.left(), room.left()));
    placement.geometry.moveTop(std::max(placement.geometry.top(), room.top()));
    return placement;
}

QMargins ExpectedFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // Before the window is shown both rectangles are the same, so these differences are 0 and
    // TypicalFrame decides.
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return {std::max(known.left(), TypicalFrame.left()), std::max(known.top(), TypicalFrame.top()),
            std::max(known.right(), TypicalFrame.right()),
            std::max(known.bottom(), TypicalFrame.bottom())};
}

void FitToScreen(QWidget& window, const QScreen* screen) {
    if (!screen) return;
    const QSize wanted = window.size().expandedTo(window.minimumSizeHint());
    const WindowPlacement placement =
        PlaceWindow(wanted, ExpectedFrame(window), screen->availableGeometry());
    // A window smaller than its layout's minimum cannot show every control:
    // that minimum gives way too.
    window.setMinimumSize(window.minimumSize().boundedTo(placement.geometry.size()));
    // Must follow the lowered minimum, since Qt enlarges a geometry that is below the minimum
    // size.
    window.setGeometry(placement.geometry);
}

QSize ScrollBarRoom(const QAbstractScrollArea& scroll) {
    const QStyle* style = scroll.style();
    int room = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &scroll);
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, &scroll))
        room += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, &scroll);
    return {room, room};
}

}  // namespace tq
