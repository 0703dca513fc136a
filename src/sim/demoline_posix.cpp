/*
 * Puts the demo line on a pseudo-terminal by passing calls straight to a PtyLine, which holds all
 * the state.
 */
#include "sim/demoline.h"
#include "sim/ptyline.h"

namespace tq::sim {

struct DemoLine::Line {
    PtyLine pty;
};

// The clock goes unused here; the parameter keeps the constructor the same on both systems.
DemoLine::DemoLine(Clock&) : line_(std::make_unique<Line>()) {}

DemoLine::~DemoLine() = default;

bool DemoLine::open(QString* error) {
    return line_->pty.open(error);
}

bool DemoLine::isOpen() const {
    return line_->pty.isOpen();
}

QString DemoLine::path() const {
    return line_->pty.slavePath();
}

void DemoLine::write(const QByteArray& bytes) {
    line_->pty.write(bytes);
}

void DemoLine::setReceiver(std::function<void(const QByteArray&)> receiver) {
    line_->pty.setReceiver(std::move(receiver));
}

}  // namespace tq::sim
