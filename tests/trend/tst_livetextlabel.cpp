// The label for texts that change every round: drawn from pictures of its
// pieces, looking as a QLabel of the same text looks.
#include <QLabel>
#include <QtTest>

#include "trend/livetextlabel.h"

using namespace tq;

namespace {

// The box around the dark pixels of a picture, and how many there are.
struct Ink {
    // Starts null, so the first dark pixel becomes the box and later ones stretch it.
    QRect box;
    int pixels = 0;
};

// Counts a pixel as ink when its grey is below 128, so the faint edges that smoothing leaves
// around letters do not widen the box.
Ink InkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ink.box |= QRect(x, y, 1, 1);
                ++ink.pixels;
            }
    return ink;
}

// Gives both kinds of label the same size and black on white, so that their pictures compare pixel
// by pixel whatever the desktop's theme. The background must be filled, or the Window colour set
// here need not show; grab() renders the label without showing it.
QImage Drawn(QLabel& label) {
    label.setFixedSize(260, 30);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    return label.grab().toImage();
}

}  // namespace

class LiveTextLabelTest : public QObject {
    Q_OBJECT

private slots:
    void it_falls_apart_into_number_characters_and_the_words_between() {
        // Each digit, sign and decimal point stands alone, while the characters between them,
        // spaces included, stay together as one piece.
        QCOMPARE(LivePieces(QStringLiteral("运行中　发送 12　丢失 0")),
                 QStringList(
                     {QStringLiteral("运行中　发送 "), "1", "2", QStringLiteral("　丢失 "), "0"}));
        QCOMPARE(LivePieces(QStringLiteral("-12.5 ℃")),
                 QStringList({"-", "1", "2", ".", "5", QStringLiteral(" ℃")}));
        QCOMPARE(LivePieces(QString()), QStringList());
    }

    void it_looks_as_a_label_of_the_same_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::newRow("status line, left") << QStringLiteral("运行中　发送 210　应答 209　丢失 1")
                                           << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("reading, right")
            << QStringLiteral("-12.5 ℃") << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("centred, top")
            << QStringLiteral("Running  sent 7  lost 0") << int(Qt::AlignHCenter | Qt::AlignTop);
    }
    void it_looks_as_a_label_of_the_same_text() {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QLabel plain(text);
        LiveTextLabel live(text);
        plain.setAlignment(Qt::Alignment(alignment));
        live.setAlignment(Qt::Alignment(alignment));
        const Ink expected = InkOf(Drawn(plain));
        const Ink drawn = InkOf(Drawn(live));
        // Proves that the live label took its own way of drawing. Had it left the text to QLabel,
        // the comparison below would hold without testing anything.
        QVERIFY(live.piecesDrawn() > 0);
        // Guards against two empty pictures, which would also match.
        QVERIFY(expected.pixels > 20);
        // Pieces drawn apart may fall a pixel aside from where one layout
        // puts them; up and down they stand as the label's text.
        const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        QVERIFY2(near(drawn.box.left(), expected.box.left()) &&
                     near(drawn.box.right(), expected.box.right()) &&
                     drawn.box.top() == expected.box.top() &&
                     drawn.box.bottom() == expected.box.bottom(),
                 qPrintable(QStringLiteral("ink at %1,%2 %3x%4, a label's at %5,%6 %7x%8")
                                .arg(drawn.box.x())
                                .arg(drawn.box.y())
                                .arg(drawn.box.width())
                                .arg(drawn.box.height())
                                .arg(expected.box.x())
                                .arg(expected.box.y())
                                .arg(expected.box.width())
                                .arg(expected.box.height())));
        // The box cannot tell of a piece that is missing or drawn twice inside the text, but the
        // amount of ink can. The division is in whole numbers: 205 expected pixels allow a
        // difference of 20.
        QVERIFY(std::abs(drawn.pixels - expected.pixels) <= expected.pixels / 10);
    }

    // The counter runs on over the label's life, so each check below reads the earlier total plus
    // the pieces that were new in that grab. Each text must be grabbed before the next is set,
    // since it is the painting that draws pieces.
    void a_new_count_draws_only_the_pieces_it_has_not_drawn_before() {
        LiveTextLabel label(QStringLiteral("运行中　发送 12　丢失 0"));
        label.grab();
        // Two stretches of words and the characters 1, 2 and 0 make five.
        QCOMPARE(label.piecesDrawn(), 5);
        label.setText(QStringLiteral("运行中　发送 13　丢失 0"));
        label.grab();
        // Only the 3 is new.
        QCOMPARE(label.piecesDrawn(), 6);
        label.setText(QStringLiteral("运行中　发送 32　丢失 1"));
        label.grab();
        // Nothing is new: the 2 comes from the first text though the second did without it, so a
        // piece outlives the text that needed it.
        QCOMPARE(label.piecesDrawn(), 6);
        // Another font, another colour: every piece anew.
        QFont bigger = label.font();
        bigger.setPointSizeF(bigger.pointSizeF() * 2);
        label.setFont(bigger);
        label.grab();
        // The words twice, 3, 2 and 1 are five pieces in the new font: 6 + 5 = 11. The new colour
        // then adds the same five for 16.
        QCOMPARE(label.piecesDrawn(), 11);
        QPalette red = label.palette();
        red.setColor(QPalette::WindowText, Qt::red);
        label.setPalette(red);
        label.grab();
        QCOMPARE(label.piecesDrawn(), 16);
    }

    void rich_wrapped_or_markdown_text_is_drawn_by_the_label_itself() {
        // No format is set here: QLabel's default, Qt::AutoText, recognises the tags by itself.
        // Markdown is not recognised that way, so the last case has to ask for it.
        LiveTextLabel rich(QStringLiteral("<b>12</b> sent"));
        rich.grab();
        QCOMPARE(rich.piecesDrawn(), 0);
        LiveTextLabel wrapped(QStringLiteral("12 sent"));
        wrapped.setWordWrap(true);
        wrapped.grab();
        QCOMPARE(wrapped.piecesDrawn(), 0);
        LiveTextLabel markdown(QStringLiteral("**12** sent"));
        markdown.setTextFormat(Qt::MarkdownText);
        markdown.grab();
        QCOMPARE(markdown.piecesDrawn(), 0);
    }
};

QTEST_MAIN(LiveTextLabelTest)
#include "tst_livetextlabel.moc"
