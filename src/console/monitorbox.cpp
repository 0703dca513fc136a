/*
 * Keeps two logs in step: the text displayed in the box, and a queue of timed entries that
 * TimedLines formats for saving. LogFrame turns a frame into its caption and hex text, and
 * AppendMonitor then inserts one form at the end of the document and records the other.
 * MaximumLines bounds both, but a frame takes two lines on screen and one entry in the queue, so
 * the queue can reach further back. ClearToSpace resets both.
 */
#include "console/monitorbox.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextCursor>

#include "console/fonts.h"
#include "protocol/hextext.h"

namespace tq {

namespace {
const char* const InitialText = QT_TRANSLATE_NOOP("tq::MonitorBox", "本软件不支持43000波特率\r\n");

// The box holds paragraphs; CR LF (and a lone LF) start a new one.
QString toParagraphs(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}
const char* CaptionOf(MonitorBox::Direction direction) {
    switch (direction) {
        case MonitorBox::Direction::Sent:
            return QT_TRANSLATE_NOOP("tq::MonitorBox", "发送: ");
        case MonitorBox::Direction::Received:
            return QT_TRANSLATE_NOOP("tq::MonitorBox", "接收: ");
        case MonitorBox::Direction::SendFailed:
            return QT_TRANSLATE_NOOP("tq::MonitorBox", "发送失败: ");
        case MonitorBox::Direction::Echoed:
            return QT_TRANSLATE_NOOP("tq::MonitorBox", "回显: ");
    }
    return "";
}
}  // namespace

MonitorBox::MonitorBox(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("txtMonitor"));
    // Hex in columns: the half-width Latin of 宋体's stand-in in either language.
    setFont(QFont(QStringLiteral("宋体"), 9));
    KeepFixedFont(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(false);  // the undo stack would otherwise keep every line ever logged
    setMaximumBlockCount(MaximumLines);
    // The text ends in CR LF, which leaves an empty last paragraph for the first Insert to fill.
    // The record is made separately because this text does not go through AppendMonitor.
    setPlainText(toParagraphs(Translated(InitialText)));
    RecordLine(QString::fromUtf8(InitialText));
}

void MonitorBox::RecordLine(const QString& text) {
    // A frame's prefix and its hex text are two lines in the box, one in the record.
    QStringList pieces;
    // Blank pieces are dropped and the rest trimmed, so "发送: ", CR LF, "01 03" is recorded as "发送:
    // 01 03".
    for (const QString& piece : toParagraphs(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!piece.trimmed().isEmpty()) pieces << piece.trimmed();
    timedLines_.push_back(
        {now_ ? now_() : QDateTime::currentDateTime(), pieces.join(QLatin1Char(' '))});
    while (timedLines_.size() > static_cast<size_t>(MaximumLines)) timedLines_.pop_front();
}

QStringList MonitorBox::TimedLines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(timedLines_.size()));
    for (const TimedLine& line : timedLines_)
        lines << line.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                     QStringLiteral("  ") + line.text;
    return lines;
}

QString MonitorBox::Translated(const char* source) {
    return QCoreApplication::translate("tq::MonitorBox", source);
}

// A separate cursor writes at the end of the document, so a selection or caret placed by the user
// does not decide where the text lands.
void MonitorBox::Insert(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(toParagraphs(text + QStringLiteral("\r\n")));
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MonitorBox::AppendMonitor(const QString& text) {
    AppendMonitor(text, text);
}

void MonitorBox::AppendMonitor(const QString& shown, const QString& recorded) {
    Insert(shown);
    RecordLine(recorded);
}

void MonitorBox::LogFrame(Direction direction, const QByteArray& frame) {
    // This switch holds back frames only; notices sent straight to AppendMonitor appear
    // regardless.
    if (!allowMonitor_) return;
    const QString hex = QStringLiteral("\r\n") + BytesToHexText(frame);
    AppendMonitor(Translated(CaptionOf(direction)) + hex,
                  QString::fromUtf8(CaptionOf(direction)) + hex);
}

void MonitorBox::ClearToSpace() {
    // The space stays in the document, so the next line appended is shown after it; the record
    // starts out empty.
    setPlainText(QStringLiteral(" "));
    timedLines_.clear();
}

QString MonitorBox::text() const {
    return toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

}  // namespace tq
