#include "sim/rtuframer.h"

#include <algorithm>

#include "protocol/hextext.h"
#include "protocol/linetime.h"
#include "protocol/registermap.h"

namespace tq::sim {

namespace {

// The length of the request that begins the buffer, 0 while it cannot be told.
int ExpectedLength(const QByteArray& buffer) {
    if (buffer.size() < 2) return 0;
    switch (static_cast<quint8>(buffer[1])) {
        case FnReadHolding:
        case FnWriteSingle:
            return 8;
        case FnWriteMultiple:
            return buffer.size() >= 7 ? 9 + static_cast<quint8>(buffer[6]) : 0;
        default:
            return 0;
    }
}

bool HasGoodCrc(const QByteArray& frame) {
    return frame.size() >= 4 && frame.size() <= 256 &&
           CheckFrameCrc(frame, static_cast<qint16>(frame.size()));
}

}  // namespace

RtuFramer::RtuFramer(Clock& clock, FrameSink onFrame, FrameSink onJunk)
    : onFrame_(std::move(onFrame)), onJunk_(std::move(onJunk)), silence_(clock.createTimer()) {
    silence_->setInterval(silenceMs_);
    QObject::connect(silence_.get(), &Timer::tick, silence_.get(), [this] { onSilence(); });
}

RtuFramer::~RtuFramer() = default;

int RtuFramer::SilenceMsFor(int baudRate, int bitsPerCharacter) {
    if (baudRate <= 0) return 4;
    // The protocol's silence at the module's own bits per character, on a
    // millisecond timer: rounded up, and never under 2 ms.
    const qint64 us = SilenceUs(baudRate, bitsPerCharacter);
    return std::max(2, static_cast<int>((us + 999) / 1000));
}

void RtuFramer::setSilenceMs(int ms) {
    silenceMs_ = std::max(1, ms);
    silence_->setInterval(silenceMs_);
}

void RtuFramer::push(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    buffer_.append(bytes);
    silence_->start();
    cutFrames();
}

void RtuFramer::clear() {
    buffer_.clear();
    broken_ = false;
    silence_->stop();
}

void RtuFramer::cutFrames() {
    while (!broken_) {
        const int length = ExpectedLength(buffer_);
        if (length == 0 || buffer_.size() < length) return;
        const QByteArray frame = buffer_.left(length);
        if (!HasGoodCrc(frame)) {
            broken_ = true;
            return;
        }
        buffer_.remove(0, length);
        onFrame_(frame);
    }
}

void RtuFramer::onSilence() {
    silence_->stop();
    const QByteArray rest = buffer_;
    const bool broken = broken_;
    buffer_.clear();
    broken_ = false;
    if (rest.isEmpty()) return;
    // A frame of a function without a known length ends here.
    if (!broken && ExpectedLength(rest) == 0 && HasGoodCrc(rest))
        onFrame_(rest);
    else
        onJunk_(rest);
}

}  // namespace tq::sim
