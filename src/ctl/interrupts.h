#pragma once

#include <QMetaObject>
#include <functional>

namespace tq::ctl {

// Ctrl+C, SIGTERM and SIGHUP for as long as this lives: `stop` is called on the event
// loop when one comes, so that a command ends at its next clean point (a
// write is finished with its read-back) instead of being killed mid-way.
class StopOnInterrupt {
public:
    explicit StopOnInterrupt(std::function<void()> stop = {});
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    void setStop(std::function<void()> stop) { stop_ = std::move(stop); }
    static bool requested();

private:
    std::function<void()> stop_;
    QMetaObject::Connection connection_;
};

}  // namespace tq::ctl
