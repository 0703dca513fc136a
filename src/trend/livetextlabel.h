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
// is a plain copy. A picture is as high as the label's contents and its
// text placed in it as QLabel places it, so that the two stand alike.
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
    // What every picture is drawn for; another look draws them anew.
    struct Look {
        QColor ink;
        QColor ground;
        QFont font;
        qreal ratio = 0;
        int height = 0;
        Qt::Alignment vertical;
        bool operator==(const Look&) const = default;
    };

    bool drawsPieces() const;
    const Piece& piece(const QString& text);

    QHash<QString, Piece> pieces_;
    Look look_;
    int piecesDrawn_ = 0;
};

// Where a text falls apart into pieces: each character that numbers are
// made of alone, the stretches between them whole.
QStringList LivePieces(const QString& text);

}  // namespace tq
