#include "platform/helplayout.h"

#include <QStringList>

namespace tq {

namespace {

// The wide ranges of Unicode's East Asian Width that our texts can hold:
// Hangul Jamo, CJK radicals to Yi, Hangul syllables, compatibility
// ideographs, vertical and small forms, full-width forms, the supplementary
// ideographic planes.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The words of each paragraph. Only spaces and line ends part words, so that
// a caller can hold words together with a no-break space.
QList<QStringList> Paragraphs(const QString& text) {
    QList<QStringList> paragraphs;
    for (QString p : text.split(QStringLiteral("\n\n"))) {
        const QStringList words = p.replace(QLatin1Char('\n'), QLatin1Char(' '))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty()) paragraphs << words;
    }
    return paragraphs;
}

}  // namespace

int DisplayWidth(const QString& text) {
    int width = 0;
    for (char32_t c : text.toUcs4()) width += IsWide(c) ? 2 : 1;
    return width;
}

QString Wrapped(const QString& text, int width, int indent, int firstIndent) {
    QString out;
    bool firstLine = true;
    const QList<QStringList> paragraphs = Paragraphs(text);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out += QLatin1Char('\n');
        QString line;
        int lineWidth = 0;
        const auto lineStart = [&] {
            line = QString(firstLine ? firstIndent : indent, QLatin1Char(' '));
            lineWidth = static_cast<int>(line.size());
        };
        lineStart();
        bool empty = true;
        for (const QString& word : paragraphs[p]) {
            const int w = DisplayWidth(word);
            if (!empty && lineWidth + 1 + w > width) {
                out += line + QLatin1Char('\n');
                firstLine = false;
                lineStart();
                empty = true;
            }
            if (!empty) {
                line += QLatin1Char(' ');
                ++lineWidth;
            }
            line += word;
            lineWidth += w;
            empty = false;
        }
        out += line + QLatin1Char('\n');
        firstLine = false;
    }
    return out;
}

QString HelpEntry(const QString& left, const QString& right, int column, int width) {
    if (right.isEmpty()) return left + QLatin1Char('\n');
    if (DisplayWidth(left) + 1 > column)
        return left + QLatin1Char('\n') + Wrapped(right, width, column, column);
    const QString body = Wrapped(right, width, column, column);
    return left + body.mid(left.size());
}

QString FirstSentence(const QString& text) {
    const QString flat = QStringList(Paragraphs(text).value(0)).join(QLatin1Char(' '));
    for (qsizetype i = flat.indexOf(QStringLiteral(". ")); i >= 0;
         i = flat.indexOf(QStringLiteral(". "), i + 1)) {
        const QChar next = i + 2 < flat.size() ? flat.at(i + 2) : QChar();
        if (next.isUpper()) return flat.left(i + 1);
    }
    return flat;
}

}  // namespace tq
