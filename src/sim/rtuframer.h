#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace tq::sim {

// Cuts Modbus RTU request frames out of a byte stream. A request of a known
// function ends at its expected length (8 bytes for 03 and 06, 9 plus the
// byte count for 10); anything else ends with the line's silence. A frame is
// delivered only when its CRC is right; bytes that form no such frame are
// thrown away at the next silence and reported as junk.
class RtuFramer {
public:
    using FrameSink = std::function<void(const QByteArray&)>;

    RtuFramer(Clock& clock, FrameSink onFrame, FrameSink onJunk);
    ~RtuFramer();

    // The silence that ends a frame: the protocol's (protocol/linetime.h) at
    // the line's rate and bits per character.
    void setSilenceMs(int ms);
    int silenceMs() const { return silenceMs_; }
    static int SilenceMsFor(int baudRate, int bitsPerCharacter);

    void push(const QByteArray& bytes);
    // Drops what has been collected, without reporting it.
    void clear();
    bool isEmpty() const { return buffer_.isEmpty(); }

private:
    void cutFrames();
    void onSilence();

    FrameSink onFrame_;
    FrameSink onJunk_;
    std::unique_ptr<Timer> silence_;
    QByteArray buffer_;
    bool broken_ = false;  // a frame of known length failed its CRC: wait for silence
    int silenceMs_ = 4;
};

}  // namespace tq::sim
