/*
 * Puts the demo line on a TcpLine that listens on the loopback address.
 */
#include "sim/demoline.h"
#include "sim/tcpline.h"

namespace tq::sim {

struct DemoLine::Line {
    explicit Line(Clock& clock) : tcp(clock) {}
    TcpLine tcp;
    // Result of the latest listen; isOpen() and path() go by it.
    bool listening = false;
};

DemoLine::DemoLine(Clock& clock) : line_(std::make_unique<Line>(clock)) {}

DemoLine::~DemoLine() = default;

bool DemoLine::open(QString* error) {
    // A free port of the loopback address only: the demo is for this window.
    line_->listening = line_->tcp.listen(QHostAddress::LocalHost, 0, error);
    return line_->listening;
}

bool DemoLine::isOpen() const {
    return line_->listening;
}

QString DemoLine::path() const {
    return line_->listening ? QStringLiteral("tcp://127.0.0.1:%1").arg(line_->tcp.port())
                            : QString();
}

void DemoLine::write(const QByteArray& bytes) {
    line_->tcp.write(bytes);
}

void DemoLine::setReceiver(std::function<void(const QByteArray&)> receiver) {
    line_->tcp.setReceiver(std::move(receiver));
}

}  // namespace tq::sim
