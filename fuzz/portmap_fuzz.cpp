// The port map text: whatever is typed into TQ7420_PORTS, the map holds only
// ports in range with a trimmed, non-empty device, and written back as text
// it reads as the same map.
#include <QStringList>

#include "fuzzcheck.h"
#include "serial/portmap.h"

using namespace tq;
using tq::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(tq::fuzz::Bytes(data, size));
    const PortMap map = PortMap::fromText(text);

    QStringList pieces;
    for (int port : map.ports()) {
        Require(port >= PortMap::LowestPort && port <= PortMap::HighestPort, "ports in range",
                text);
        const QString device = map.deviceFor(port);
        Require(!device.isEmpty() && device == device.trimmed(), "devices trimmed and present",
                text);
        Require(!device.contains(QLatin1Char(';')), "a device never holds the separator", text);
        Require(PortMap::portNumberOf(PortMap::portName(port)) == port, "port names read back");
        pieces << PortMap::portName(port) + QLatin1Char('=') + device;
    }
    const QString written = pieces.join(QLatin1Char(';'));
    Require(PortMap::fromText(written) == map, "the map written as text reads back", written);

    // The whole text as one port name.
    const int number = PortMap::portNumberOf(text);
    Require(number == 0 || (number >= PortMap::LowestPort && number <= PortMap::HighestPort),
            "a port number is 0 or in range", text);
    if (number != 0)
        Require(text.trimmed().compare(PortMap::portName(number), Qt::CaseInsensitive) == 0,
                "a name that reads as a port is that port's name", text);
    return 0;
}
