/*
 * Paints a label by cutting its text into pieces, fetching a picture for each from a cache and
 * copying the pictures side by side. paintEvent hands over to QLabel when drawsPieces says no;
 * otherwise it brings look_ up to date, clearing the cache if the look changed, and only then
 * calls piece(), which draws missing pictures from look_.
 */
#include "trend/livetextlabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace tq {

namespace {

// Distinct pieces kept: a status line and readings need a few dozen.
constexpr int MaxPieces = 256;

// isDigit also accepts decimal digits of other scripts; the colon is here so that clock times
// split up too.
bool IsNumberCharacter(QChar c) {
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
           c == QLatin1Char(':');
}

}  // namespace

// Joined again, the pieces give the text back: "CH1: 23.5" becomes "CH", "1", ":", " ", "2", "3",
// ".", "5". An empty text gives no pieces.
QStringList LivePieces(const QString& text) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsNumberCharacter(text[i])) continue;
        if (i > start) pieces << text.mid(start, i - start);
        pieces << text.mid(i, 1);
        start = i + 1;
    }
    if (start < text.size()) pieces << text.mid(start);
    return pieces;
}

LiveTextLabel::LiveTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Qt then fills the background before paintEvent, so the area beside the pieces matches their
    // ground.
    setAutoFillBackground(true);
}

bool LiveTextLabel::drawsPieces() const {
    const QString& t = text();
    const bool plain =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(t));
    // A buddy makes an ampersand a shortcut's mark, which QLabel draws.
    return plain && !t.isEmpty() && !wordWrap() && margin() == 0 && indent() <= 0 &&
           frameWidth() == 0 && styleSheet().isEmpty() && !buddy() &&
           !t.contains(QLatin1Char('\n'));
}

const LiveTextLabel::Piece& LiveTextLabel::piece(const QString& text) {
    const auto found = pieces_.constFind(text);
    if (found != pieces_.constEnd()) return *found;
    Piece p;
    // The advance stays fractional for placing the next piece; only the picture's size is rounded.
    p.advance = QFontMetricsF(look_.font).horizontalAdvance(text);
    const QSizeF size(p.advance, look_.height);
    // Whole device pixels, rounded up: the last glyph's edge is not cut.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * look_.ratio)),
                       static_cast<int>(std::ceil(size.height() * look_.ratio)));
    // A piece without width or height would make a null image, on which no painter can begin.
    p.picture = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    p.picture.setDevicePixelRatio(look_.ratio);
    p.picture.fill(look_.ground);
    QPainter painter(&p.picture);
    painter.setFont(look_.font);
    painter.setPen(look_.ink);
    painter.drawText(QRectF(QPointF(0, 0), size), int(look_.vertical | Qt::AlignLeft), text);
    painter.end();
    ++piecesDrawn_;
    return *pieces_.insert(text, std::move(p));
}

void LiveTextLabel::paintEvent(QPaintEvent* event) {
    if (!drawsPieces()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect box = contentsRect();
    // Swaps left and right for a right-to-left layout, so the tests below see the side really
    // meant.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const Look look{palette().color(foregroundRole()),
                    palette().color(backgroundRole()),
                    font(),
                    devicePixelRatioF(),
                    box.height(),
                    align & Qt::AlignVertical_Mask};
    // The limit is checked only here, between paints, so one paint may take the cache past it.
    if (!(look == look_) || pieces_.size() >= MaxPieces) {
        pieces_.clear();
        look_ = look;
    }
    const QStringList parts = LivePieces(text());
    QList<const Piece*> row;
    row.reserve(parts.size());
    qreal width = 0;
    for (const QString& part : parts) {
        row << &piece(part);
        width += row.last()->advance;
    }

    qreal x = box.left();
    if (align & Qt::AlignRight)
        x = box.left() + box.width() - width;
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    QPainter painter(this);
    painter.setClipRect(box & event->rect());
    // Whole device pixels: a picture copied between pixels would be blurred.
    const qreal ratio = look_.ratio;
    for (const Piece* p : row) {
        painter.drawImage(QPointF(std::round(x * ratio) / ratio, box.top()), p->picture);
        // Unrounded advances are summed, so rounding does not build up along the line.
        x += p->advance;
    }
}

}  // namespace tq
