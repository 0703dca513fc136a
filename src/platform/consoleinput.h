#pragma once

#include <QByteArray>
#include <QObject>

namespace tq {

// Standard input read on the event loop, a chunk at a time and only when
// one is asked for, so that nothing is read ahead without bound and Ctrl+C
// is taken while the program waits for a person's answer. The systems
// differ (consoleinput_posix.cpp: a notifier on the descriptor;
// consoleinput_windows.cpp: a reading thread that waits for each request).
// One per program: standard input is.
class ConsoleInput : public QObject {
    Q_OBJECT
public:
    static constexpr int ChunkBytes = 4096;

    static ConsoleInput& instance();
    // The next chunk comes through received(), or ended() at the input's
    // end (or when it cannot be read), on the event loop.
    void readMore();

signals:
    void received(const QByteArray& chunk);
    void ended();

private:
    ConsoleInput() = default;
    struct Reader;
    Reader* reader_ = nullptr;
};

}  // namespace tq
