#pragma once

#include <QString>

#include "link/linesettings.h"
#include "link/linetiming.h"
#include "link/transport.h"
#include "serial/seriallibrary.h"

namespace tq {

// A port of the serial library opened for the transaction engine alone, at
// the given line settings, 8 data bits, no flow control, DTR and RTS on.
class SerialTransport final : public Transport {
    Q_OBJECT
public:
    SerialTransport(SerialLibrary& library, int port, QObject* parent = nullptr);
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Opens (or reopens at new settings); false with a reason in `error`.
    bool open(const LineSettings& line, QString* error = nullptr);
    void close();
    int port() const { return port_; }
    const LineSettings& lineSettings() const { return line_; }

    bool isOpen() const override { return open_; }
    QByteArray takeArrived() override;
    bool write(const QByteArray& frame) override;
    int extraLatencyMs() const override;
    void setArrivalNotices(bool on) override;

private:
    SerialLibrary& library_;
    int port_;
    bool open_ = false;
    bool notices_ = false;
    LineSettings line_;
};

}  // namespace tq
