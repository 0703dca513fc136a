#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tq::ctl {

// Answers from standard input, a line each: typed at a terminal, or one a
// line from a script when standard input is not one. Read on the event loop
// (platform/consoleinput.h), so that Ctrl+C is taken while a question waits;
// a line is handed out only when one is asked for, and the input is read no
// further ahead than the chunk that holds it.
class AnswerReader : public QObject {
    Q_OBJECT
public:
    // A line longer than this is no answer; it is handed out cut short.
    static constexpr qsizetype MaxLineBytes = 1024;

    explicit AnswerReader(QObject* parent = nullptr);

    static bool InputIsTerminal();
    // Hands out the next line through line(), or ended() once the input has
    // ended; always on the event loop, never inside this call.
    void requestLine();

signals:
    void line(const QString& text);
    void ended();

private:
    // Hands out a line when the buffer holds one (or the input has ended).
    bool handOut();

    QByteArray buffer_;
    bool requested_ = false;
    bool atEnd_ = false;
};

}  // namespace tq::ctl
