#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>

namespace tq {

// A one-line label whose text changes every round: a count, a reading.
// QLabel lays a new text out and draws it glyph by glyph, which for a line
// with Chinese words costs more than the round's request itself. This
// label draws its text from pictures of pieces it has drawn before: every
// digit, sign and point alone and the words between them whole, so that a
// new count costs a few copies of small pictures.
//
// The label fills its own ground with its palette's, and its pictures are
// drawn on that ground: glyphs blended onto a clear picture would come out
// heavier than the same glyphs drawn on the window, and an opaque picture
// is a plain copy.
//
// Plain text on one line, without margin, indent, frame or style sheet;
// anything else is drawn by QLabel as always.
class LiveTextLabel final : public QLabel {
public:
    explicit LiveTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // Pictures drawn so far; a font, colour or scale change draws anew.
    int piecesDrawn() const { return piecesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QImage picture;  // the piece's glyphs on the label's ground
        qreal advance = 0;
    };

    bool drawsPieces() const;
    const Piece& piece(const QString& text);
    void forgetPiecesUnlessFor(const QColor& ink, const QColor& ground, qreal ratio);

    QHash<QString, Piece> pieces_;
    QColor ink_;
    QColor ground_;
    QFont font_;
    qreal ratio_ = 0;
    int piecesDrawn_ = 0;
};

// Where a text falls apart into pieces: each character that numbers are
// made of alone, the stretches between them whole.
QStringList LivePieces(const QString& text);

}  // namespace tq
