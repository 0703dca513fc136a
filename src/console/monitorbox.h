#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <deque>
#include <functional>

namespace tq {

// The monitor box `txtMonitor`: the running log of frames sent and received.
// Text is appended at the end of what is there (a line's text may itself
// carry CR LF), so the cost of a line does not grow with the log's length.
class MonitorBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // The log keeps this many lines; older ones are dropped so that a
    // console left running for days does not grow without bound.
    static constexpr int MaximumLines = 100000;

    enum class Direction {
        Sent,        // "发送: "
        Received,    // "接收: "
        SendFailed,  // "发送失败: ": the write did not go out
        Echoed,      // "回显: ": the adapter's copy of the request
    };

    explicit MonitorBox(QWidget* parent = nullptr);

    // `AllowMonitor`: frames are logged only while it is on (from the
    // window's load).
    bool AllowMonitor() const { return allowMonitor_; }
    void SetAllowMonitor(bool allow) { allowMonitor_ = allow; }

    // A frame with its direction's caption, as hex text on the next line;
    // nothing while AllowMonitor is off.
    void LogFrame(Direction direction, const QByteArray& frame);

    // Appends the text and CR LF, and scrolls to the end.
    void AppendMonitor(const QString& text);
    // The same with a text on screen (in the current language) and another
    // one in the timed record, which the saved log writes: always Chinese.
    void AppendMonitor(const QString& shown, const QString& recorded);

    // A notice in both forms: `build` makes the text from its pieces, each
    // source text given through its argument, once in Chinese and once in
    // the current language (source texts are marked for translation with
    // QT_TRANSLATE_NOOP("tq::MonitorBox", ...)).
    template <typename Build>
    void AppendNotice(Build build) {
        AppendMonitor(build(&Translated), build(&Chinese));
    }
    static QString Translated(const char* source);
    static QString Chinese(const char* source) { return QString::fromUtf8(source); }
    // "CLR": the text becomes a single space.
    void ClearToSpace();
    // The whole text, lines joined by CR LF.
    QString text() const;

    // Where the time of each logged line comes from; the wall clock
    // (QDateTime::currentDateTime) unless set.
    void SetTimeSource(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Each line logged since the last CLR (at most MaximumLines, the newest),
    // as "2026-12-31 14:03:07.123  发送: 01 03 00 21 00 01 D4 00": its time,
    // two spaces, and its text on one line.
    QStringList TimedLines() const;

private:
    struct TimedLine {
        QDateTime time;
        QString text;
    };
    void RecordLine(const QString& text);
    void Insert(const QString& text);

    bool allowMonitor_ = false;
    std::function<QDateTime()> now_;
    std::deque<TimedLine> timedLines_;
};

}  // namespace tq
