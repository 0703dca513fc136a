#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tq::ctl {

// Answers from standard input, a line each: typed at a terminal, or one a
// line from a script when standard input is not one. Read on the event loop,
// so that Ctrl+C is taken while a question waits; a line is handed out only
// when one is asked for, so lines that come early wait their question.
class AnswerReader : public QObject {
    Q_OBJECT
public:
    // A line longer than this is no answer; it is handed out cut short.
    static constexpr qsizetype MaxLineBytes = 1024;

    explicit AnswerReader(QObject* parent = nullptr);
    ~AnswerReader() override;

    static bool InputIsTerminal();
    // Hands out the next line through line(), or ended() once the input has
    // ended; the one it hands out goes on the event loop.
    void requestLine();

signals:
    void line(const QString& text);
    void ended();

private:
    void readAvailable();
    bool handOut();

    QSocketNotifier* notifier_ = nullptr;
    QByteArray buffer_;
    bool requested_ = false;
    bool atEnd_ = false;
};

}  // namespace tq::ctl
