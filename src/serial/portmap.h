#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/settingsstore.h"

namespace tq {

// A port reached through a serial device server: raw TCP carrying the line's
// bytes as they are (the line settings are the server's own), or Telnet with
// the COM-PORT-OPTION of RFC 2217, through which the PC sets the line.
struct NetworkEndpoint {
    enum class Kind { RawTcp, Rfc2217 };
    Kind kind = Kind::RawTcp;
    QString host;
    quint16 port = 0;

    // "HOST:PORT", an IPv6 address in brackets, for messages.
    QString hostAndPort() const;
    bool operator==(const NetworkEndpoint&) const = default;
};

// Which device stands behind each port number: port n is "COM" followed by n.
// The map comes from the environment variable TQ7420_PORTS when it is set
// (even when empty), written as "COM3=/dev/ttyUSB0;COM12=/tmp/vcom12";
// otherwise from the system's defaults, each overridden by the setting
// "Ports"/"COMn" when present (an empty value removes that port). On Linux the
// defaults are COM1-16 -> /dev/ttyUSB0-15, COM17-32 -> /dev/ttyACM0-15,
// COM33-64 -> /dev/ttyS0-31; on Windows port n is the device COMn itself,
// every number from 1 to 100.
//
// A value "tcp://HOST:PORT" or "rfc2217://HOST:PORT" names a network port
// instead of a device. A value that is written as an address ("SCHEME://...")
// but is not one of these two, complete with a port in 1..65535 and nothing
// after it, is left out of the map with a warning rather than taken for a
// device path: a typing error must not open whatever the text happens to name.
class PortMap {
public:
    // Port numbers the map can hold; the console lists no others.
    static constexpr int LowestPort = 1;
    static constexpr int HighestPort = 100;
    static constexpr const char* EnvironmentVariable = "TQ7420_PORTS";
    static constexpr const char* SettingsSection = "Ports";

    PortMap() = default;

    // Pieces "COMn=DEVICE" separated by ';'. Spaces around a piece, its name
    // and its device are ignored, "com" may be in any case, and a piece that
    // does not read as a port number in range with a device is skipped. A
    // later piece for the same port wins.
    static PortMap fromText(const QString& text);
    // The Linux-style defaults listed above.
    static PortMap defaults();
    // Windows' defaults: every port n is its own device (windowsDevice).
    static PortMap windowsDefaults();
    // The name Windows opens port n by: "COM5", and "\\.\COM10" from 10 up
    // (COM1 to COM9 alone are reserved names; the device namespace reaches
    // every port).
    static QString windowsDevice(int port);
    // The defaults of the system the program runs on (portmap_posix.cpp,
    // portmap_windows.cpp).
    static PortMap systemDefaults();
    // Those defaults in words, for --help: "Otherwise COM1-16 are ...".
    static QString systemDefaultsText();
    // The map that the console uses on this platform.
    static PortMap fromEnvironmentOrSettings(const SettingsStore& settings);

    static QString portName(int port) { return QStringLiteral("COM%1").arg(port); }
    // The port number of a name such as "COM3" or "com3"; 0 when it is none.
    static int portNumberOf(const QString& name);

    // An empty device removes the port; an address that does not read
    // removes it too, with a warning.
    void setDevice(int port, const QString& device);
    // Empty when the port has no device.
    QString deviceFor(int port) const { return devices_.value(port); }
    // The port numbers that have a device, in rising order.
    QList<int> ports() const { return devices_.keys(); }
    bool isEmpty() const { return devices_.isEmpty(); }

    // The device server behind a port, none for a device path.
    std::optional<NetworkEndpoint> networkFor(int port) const;
    bool isNetwork(int port) const { return networkFor(port).has_value(); }
    // One line for each value left out, naming the port and the value.
    QStringList warnings() const { return warnings_.values(); }

    // The endpoint of a value; none for a device path and for an address
    // that does not read, which `problem` then describes.
    static std::optional<NetworkEndpoint> networkEndpointOf(const QString& value,
                                                            QString* problem = nullptr);

    // Two maps are the same when they give every port the same device; the
    // warnings of the text they were read from are not part of the map.
    bool operator==(const PortMap& other) const { return devices_ == other.devices_; }

private:
    QMap<int, QString> devices_;
    QMap<int, QString> warnings_;  // by port, so that it stays bounded
};

}  // namespace tq
