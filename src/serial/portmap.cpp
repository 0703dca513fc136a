/*
 * Turns text from the environment, the settings or built-in tables into a map of port numbers to
 * device texts, and reads network addresses out of those texts. Each source ends in setDevice(),
 * which alone decides whether a value is stored, removes the port or leaves a warning. Addresses
 * stay in the map as text and are parsed again by networkEndpointOf() on each lookup.
 */
#include "serial/portmap.h"

#include <QStringList>
#include <QUrl>

namespace tq {

namespace {

struct DefaultRange {
    int firstPort;
    int count;
    const char* devicePrefix;
};

constexpr DefaultRange defaultRanges[] = {
    {1, 16, "/dev/ttyUSB"},
    {17, 16, "/dev/ttyACM"},
    {33, 32, "/dev/ttyS"},
};

// A value no settings store returns for a key it holds: tells an absent key
// from one set to an empty text.
const QString absentSetting = QStringLiteral("\x01absent");

}  // namespace

int PortMap::portNumberOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.startsWith(QLatin1String("com"), Qt::CaseInsensitive)) return 0;
    const QStringView digits = QStringView(trimmed).mid(3);
    // Plain decimal digits without a leading zero: "COM03" and "COM+3" name no port.
    if (digits.isEmpty() || digits.front() == QLatin1Char('0')) return 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    }
    // A number too long for an int clears ok, so "COM99999999999" gives 0 just as "COM101" does.
    bool ok = false;
    const int port = digits.toInt(&ok);
    return ok && port >= LowestPort && port <= HighestPort ? port : 0;
}

PortMap PortMap::fromText(const QString& text) {
    PortMap map;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        // Split at the first '=' only, so the device may hold more of them: "COM3=/tmp/a=b" maps
        // to "/tmp/a=b".
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const int port = portNumberOf(piece.left(eq));
        const QString device = piece.mid(eq + 1).trimmed();
        // An empty device is skipped before setDevice() sees it, so "COM3=" does not undo an
        // earlier piece for COM3, whereas an empty setting does remove the port.
        if (port == 0 || device.isEmpty()) continue;
        map.setDevice(port, device);
    }
    return map;
}

PortMap PortMap::defaults() {
    PortMap map;
    for (const DefaultRange& range : defaultRanges) {
        // Device numbers restart at 0 in each range: in the second one i = 3 gives COM20 the
        // device /dev/ttyACM3.
        for (int i = 0; i < range.count; ++i)
            map.setDevice(range.firstPort + i,
                          QLatin1String(range.devicePrefix) + QString::number(i));
    }
    return map;
}

PortMap PortMap::windowsDefaults() {
    PortMap map;
    for (int port = LowestPort; port <= HighestPort; ++port)
        map.setDevice(port, windowsDevice(port));
    return map;
}

QString PortMap::windowsDevice(int port) {
    return port < 10 ? portName(port) : QStringLiteral("\\\\.\\") + portName(port);
}

PortMap PortMap::fromEnvironmentOrSettings(const SettingsStore& settings) {
    if (qEnvironmentVariableIsSet(EnvironmentVariable))
        return fromText(qEnvironmentVariable(EnvironmentVariable));
    PortMap map = systemDefaults();
    const QString section = QLatin1String(SettingsSection);
    for (int port = LowestPort; port <= HighestPort; ++port) {
        const QString value = settings.value(section, portName(port), absentSetting);
        if (value != absentSetting) map.setDevice(port, value.trimmed());
    }
    return map;
}

void PortMap::setDevice(int port, const QString& device) {
    if (port < LowestPort || port > HighestPort) return;
    // The old warning goes first, so that a port never has both a device and a warning from an
    // earlier value.
    warnings_.remove(port);
    QString problem;
    // No endpoint can mean a device path or a bad address; only the bad address fills in the
    // problem.
    if (!networkEndpointOf(device, &problem) && !problem.isEmpty()) {
        warnings_.insert(
            port, QStringLiteral("%1=%2 is left out: %3").arg(portName(port), device, problem));
        devices_.remove(port);
    } else if (device.isEmpty()) {
        devices_.remove(port);
    } else {
        devices_.insert(port, device);
    }
}

std::optional<NetworkEndpoint> PortMap::networkFor(int port) const {
    const auto it = devices_.constFind(port);
    return it == devices_.constEnd() ? std::nullopt : networkEndpointOf(*it);
}

std::optional<NetworkEndpoint> PortMap::networkEndpointOf(const QString& value, QString* problem) {
    QString ignored;
    // From here on problem can be written without a null check.
    if (!problem) problem = &ignored;
    problem->clear();
    const qsizetype schemeEnd = value.indexOf(QLatin1String("://"));
    if (schemeEnd < 0) return std::nullopt;  // a device path
    const QString scheme = value.left(schemeEnd).trimmed().toLower();
    NetworkEndpoint endpoint;
    if (scheme == QLatin1String("tcp")) {
        endpoint.kind = NetworkEndpoint::Kind::RawTcp;
    } else if (scheme == QLatin1String("rfc2217")) {
        endpoint.kind = NetworkEndpoint::Kind::Rfc2217;
    } else {
        *problem = QStringLiteral("only tcp://HOST:PORT and rfc2217://HOST:PORT are known");
        return std::nullopt;
    }
    // Strict mode makes a malformed address invalid, where QUrl's default mode would try to
    // correct it.
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *problem = QStringLiteral("no host, or a host that does not read");
        return std::nullopt;
    }
    // port() is -1 when none is written, so this refuses a missing port as well as 0. A valid QUrl
    // holds none above 65535, so the cast below loses nothing.
    if (url.port() < 1) {
        *problem = QStringLiteral("the port must be a number in 1..65535");
        return std::nullopt;
    }
    if (!url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment()) {
        *problem = QStringLiteral("nothing may follow HOST:PORT");
        return std::nullopt;
    }
    endpoint.host = url.host();
    endpoint.port = static_cast<quint16>(url.port());
    return endpoint;
}

// QUrl gives an IPv6 host without its brackets, and a colon in the host marks one: "::1" with port
// 4000 is shown as "[::1]:4000".
QString NetworkEndpoint::hostAndPort() const {
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

}  // namespace tq
