#pragma once

#include <QPlainTextEdit>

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
    // "CLR": the text becomes a single space.
    void ClearToSpace();
    // The whole text, lines joined by CR LF.
    QString text() const;

private:
    bool allowMonitor_ = false;
};

}  // namespace tq
