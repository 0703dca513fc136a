#pragma once

#include <QSet>
#include <memory>

#include "platform/clock.h"
#include "serial/networkseriallibrary.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "serial/seriallibrary.h"

namespace tq {

// The serial library of the programs: each port goes to the backend that its
// port-map entry calls for, a device path to QtSerialLibrary, a tcp:// or
// rfc2217:// address to NetworkSerialLibrary.
class CompositeSerialLibrary final : public SerialLibrary {
public:
    CompositeSerialLibrary(const PortMap& map, Clock& clock);

    const PortMap& portMap() const { return map_; }
    QtSerialLibrary& devices() { return devices_; }
    NetworkSerialLibrary& network() { return network_; }

    int open(int port) override { return of(port).open(port); }
    int close(int port) override { return of(port).close(port); }
    int ioctl(int port, int baudCode, int lineControl) override {
        return of(port).ioctl(port, baudCode, lineControl);
    }
    int flowCtrl(int port, int flow) override { return of(port).flowCtrl(port, flow); }
    int setDtr(int port, int state) override { return of(port).setDtr(port, state); }
    int setRts(int port, int state) override { return of(port).setRts(port, state); }
    int read(int port, char* buffer, int length) override {
        return of(port).read(port, buffer, length);
    }
    int write(int port, const char* data, int length) override {
        return of(port).write(port, data, length);
    }
    int baudRate(int port) override { return of(port).baudRate(port); }
    int writeTimeout(int port, qint32& totalMs) override {
        return of(port).writeTimeout(port, totalMs);
    }
    int setWriteTimeout(int port, qint32 totalMs) override {
        return of(port).setWriteTimeout(port, totalMs);
    }
    Error lastError(int port) const override { return of(port).lastError(port); }
    QString deviceName(int port) const override { return of(port).deviceName(port); }
    bool isLost(int port) const override { return of(port).isLost(port); }
    int setArrivalNotifier(int port, std::function<void()> notify) override {
        return of(port).setArrivalNotifier(port, std::move(notify));
    }
    bool isNetwork(int port) const override { return networkPorts_.contains(port); }
    int extraLatencyMs(int port) const override { return of(port).extraLatencyMs(port); }
    QString openFailure(int port) const override { return of(port).openFailure(port); }
    QString listingProblem(int port) const override { return of(port).listingProblem(port); }
    QString openFailureReason(int port) const override { return of(port).openFailureReason(port); }

private:
    // Every read and write asks: the map's entries are read once.
    SerialLibrary& of(int port) {
        return networkPorts_.contains(port) ? static_cast<SerialLibrary&>(network_) : devices_;
    }
    const SerialLibrary& of(int port) const {
        return networkPorts_.contains(port) ? static_cast<const SerialLibrary&>(network_)
                                            : devices_;
    }

    PortMap map_;
    QSet<int> networkPorts_;
    QtSerialLibrary devices_;
    NetworkSerialLibrary network_;
};

// The serial library that a program uses for its port map: every kind of
// entry works, and the map's warnings (addresses left out) go to the log.
std::unique_ptr<SerialLibrary> MakeSerialLibrary(const PortMap& map, Clock& clock);

}  // namespace tq
