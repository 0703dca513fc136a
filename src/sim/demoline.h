#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace tq::sim {

// The line of the console's demo module, where the systems differ
// (demoline_posix.cpp, demoline_windows.cpp): a pseudo-terminal on Linux; on
// Windows, which has none, a TCP port of 127.0.0.1 that the window's COM1
// reaches as tcp://127.0.0.1:PORT.
class DemoLine {
public:
    explicit DemoLine(Clock& clock);
    ~DemoLine();
    DemoLine(const DemoLine&) = delete;
    DemoLine& operator=(const DemoLine&) = delete;

    bool open(QString* error = nullptr);
    bool isOpen() const;
    // What the window opens as COM1: the pseudo-terminal's path, or the
    // tcp:// address.
    QString path() const;
    void write(const QByteArray& bytes);
    void setReceiver(std::function<void(const QByteArray&)> receiver);

private:
    struct Line;
    std::unique_ptr<Line> line_;
};

}  // namespace tq::sim
