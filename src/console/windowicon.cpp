/*
 * Draws the same picture at 16, 32 and 48 pixels and collects the three pixmaps in one icon.
 */
#include "console/windowicon.h"

#include <QPainter>
#include <QPixmap>

namespace tq {

QIcon ConsoleWindowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 16-unit grid, so s is 1, 2 or 3.
        const qreal s = size / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 80, 160));
        p.drawRoundedRect(QRectF(1 * s, 3 * s, 14 * s, 10 * s), 2 * s, 2 * s);
        p.setBrush(QColor(230, 60, 40));
        p.drawRect(QRectF(7 * s, 4.5 * s, 2 * s, 5 * s));
        p.drawEllipse(QPointF(8 * s, 10.5 * s), 1.8 * s, 1.8 * s);
        p.setBrush(QColor(250, 250, 250));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF((2 + 3.3 * i) * s, 13.5 * s, 1.6 * s, 1.5 * s));
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace tq
