#include "trend/livetextlabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace tq {

namespace {

// Distinct pieces kept: a status line and readings need a few dozen.
constexpr int MaxPieces = 256;

bool IsNumberCharacter(QChar c) {
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
           c == QLatin1Char(':');
}

}  // namespace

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
    setAutoFillBackground(true);
}

bool LiveTextLabel::drawsPieces() const {
    const QString& t = text();
    return !t.isEmpty() && !wordWrap() && margin() == 0 && indent() <= 0 && frameWidth() == 0 &&
           styleSheet().isEmpty() && textFormat() != Qt::RichText &&
           !(textFormat() == Qt::AutoText && Qt::mightBeRichText(t)) &&
           !t.contains(QLatin1Char('\n'));
}

void LiveTextLabel::forgetPiecesUnlessFor(const QColor& ink, const QColor& ground, qreal ratio) {
    if (ink == ink_ && ground == ground_ && ratio == ratio_ && font() == font_ &&
        pieces_.size() < MaxPieces)
        return;
    pieces_.clear();
    ink_ = ink;
    ground_ = ground;
    ratio_ = ratio;
    font_ = font();
}

const LiveTextLabel::Piece& LiveTextLabel::piece(const QString& text) {
    const auto found = pieces_.constFind(text);
    if (found != pieces_.constEnd()) return *found;
    const QFontMetricsF metrics(font());
    Piece p;
    p.advance = metrics.horizontalAdvance(text);
    const QSizeF size(p.advance, metrics.ascent() + metrics.descent());
    p.picture = QImage(QSize(static_cast<int>(std::ceil(size.width() * ratio_)),
                             static_cast<int>(std::ceil(size.height() * ratio_)))
                           .expandedTo(QSize(1, 1)),
                       QImage::Format_RGB32);
    p.picture.setDevicePixelRatio(ratio_);
    p.picture.fill(ground_);
    QPainter painter(&p.picture);
    painter.setFont(font());
    painter.setPen(ink_);
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.end();
    ++piecesDrawn_;
    return *pieces_.insert(text, std::move(p));
}

void LiveTextLabel::paintEvent(QPaintEvent* event) {
    if (!drawsPieces()) {
        QLabel::paintEvent(event);
        return;
    }
    forgetPiecesUnlessFor(palette().color(foregroundRole()), palette().color(backgroundRole()),
                          devicePixelRatioF());
    const QStringList parts = LivePieces(text());
    QList<const Piece*> row;
    row.reserve(parts.size());
    qreal width = 0;
    for (const QString& part : parts) {
        row << &piece(part);
        width += row.last()->advance;
    }

    const QRect box = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = box.left();
    if (align & Qt::AlignRight)
        x = box.left() + box.width() - width;
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    const QFontMetricsF metrics(font());
    const qreal height = metrics.ascent() + metrics.descent();
    qreal y = box.top();
    if (align & Qt::AlignBottom)
        y = box.top() + box.height() - height;
    else if (!(align & Qt::AlignTop))
        y = box.top() + (box.height() - height) / 2;

    QPainter painter(this);
    painter.setClipRect(box & event->rect());
    // Whole device pixels: a picture copied between pixels would be blurred.
    const auto pixel = [this](qreal v) { return std::round(v * ratio_) / ratio_; };
    const qreal top = pixel(y);
    for (const Piece* p : row) {
        painter.drawImage(QPointF(pixel(x), top), p->picture);
        x += p->advance;
    }
}

}  // namespace tq
