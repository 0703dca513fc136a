#include "manualpage.h"

#include <QRegularExpression>
#include <QSet>

namespace tq::manual {

namespace {

// The help's text as a sentence: the tool's and the gateway's help texts are
// phrases ("default 9600"), which the page begins with a capital and ends
// with a full stop.
QString Sentence(const QString& text) {
    QString sentence = text.simplified();
    if (sentence.isEmpty() || sentence.endsWith(QLatin1Char('.'))) return sentence;
    sentence[0] = sentence[0].toUpper();
    return sentence + QLatin1Char('.');
}

}  // namespace

QString RoffText(const QString& text) {
    QString roff = text.simplified();
    roff.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    roff.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (roff.startsWith(QLatin1Char('.')) || roff.startsWith(QLatin1Char('\'')))
        roff.prepend(QStringLiteral("\\&"));
    return roff;
}

QString RoffOptionList(const QList<OptionEntry>& entries) {
    QString roff;
    for (const OptionEntry& entry : entries) {
        QStringList names;
        for (const QString& name : entry.names)
            names << QStringLiteral("\\fB%1\\fR").arg(RoffText(name));
        QString tag = names.join(QStringLiteral(", "));
        if (!entry.valueName.isEmpty())
            tag += QStringLiteral(" \\fI%1\\fR").arg(RoffText(entry.valueName));
        if (!entry.remark.isEmpty()) tag += QLatin1Char(' ') + RoffText(entry.remark);
        QString text = Sentence(entry.help);
        if (!entry.manual.isEmpty()) text += QLatin1Char(' ') + entry.manual;
        // A sentence to a line, as roff wants them: it then spaces sentences
        // as it does in the rest of the page.
        static const QRegularExpression sentenceEnd(QStringLiteral("([.?!]) (?=[A-Z])"));
        roff += QStringLiteral(".TP\n") + tag + QLatin1Char('\n') +
                RoffText(text).replace(sentenceEnd, QStringLiteral("\\1\n")) + QLatin1Char('\n');
    }
    return roff;
}

std::optional<QString> FilledTemplate(const QString& text, const QMap<QString, QString>& parts,
                                      QString* error) {
    static const QRegularExpression placeholder(QStringLiteral("@([A-Z_]+)@"));
    QString filled;
    QSet<QString> used;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        const QString name = match.captured(1);
        if (!parts.contains(name)) {
            *error = QStringLiteral("@%1@ has no part").arg(name);
            return std::nullopt;
        }
        used.insert(name);
        filled += text.mid(from, match.capturedStart() - from) + parts.value(name);
        from = match.capturedEnd();
    }
    filled += text.mid(from);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (!used.contains(it.key())) {
            *error = QStringLiteral("the template has no @%1@").arg(it.key());
            return std::nullopt;
        }
    }
    return filled;
}

}  // namespace tq::manual
