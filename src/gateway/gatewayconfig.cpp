/*
 * Reads the gateway's TOML file into a GatewayConfig and checks it as a whole, so that a result
 * holds either a configuration or the problems that refuse it. ReadGatewayConfig loads the bytes,
 * ParseGatewayConfig builds the TOML tree, and one ConfigParser walks it section by section,
 * filling its own config_ and reporting through a ConfigReader. Sections depend on earlier ones:
 * lines need the ports table and the general interval, MQTT defaults need the id, and unit
 * identifiers are settled last over all lines. Parsing continues after a problem so that later
 * ones are found too.
 */
#include "gateway/gatewayconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

#include "gateway/configreader.h"
#include "module/moduleparameters.h"
#include "platform/filereading.h"
#include "protocol/baudrates.h"
#include "protocol/inputtypes.h"
#include "protocol/linetime.h"
#include "protocol/listtexts.h"
#include "serial/portmap.h"

namespace tq::gateway {

namespace {

// A configuration is a page of text; anything larger is not one.
constexpr qint64 ConfigSizeLimit = 1024 * 1024;
// A first-byte wait beyond this would hold the line's other stations too long.
constexpr qint64 LongestTimeoutMs = 60 * 1000;
constexpr qint64 MostRetries = 10;
// libmosquitto refuses a keep-alive below 5 s; MQTT holds it in 16 bits.
constexpr qint64 ShortestKeepaliveS = 5;
constexpr qint64 LongestKeepaliveS = 65535;
// Readings, each a few hundred bytes on disk.
constexpr qint64 LargestQueue = 100000000;
// The two ports stand in when the broker's url names none; which one applies follows from its
// scheme.
constexpr quint16 MqttPort = 1883;
constexpr quint16 MqttsPort = 8883;
// Each Modbus TCP connection holds a descriptor: the lines need theirs.
constexpr qint64 MostModbusConnections = 256;
// Used when the file gives no state_directory and the environment's STATE_DIRECTORY is unset or
// empty.
const char* const DefaultStateDirectory = "/var/lib/tq7420-gateway";

// A temperature reading's request and its reply of eight words: the least
// a module's turn on the line takes, its reply wait aside.
constexpr int ReadingRequestCharacters = 8;
// Eight words are 16 characters, and five more surround them: 21 in the reply, 29 together with
// the request.
constexpr int ReadingReplyCharacters = 5 + 2 * 8;
// MQTT gives a string's length in 16 bits; a broker must take a client id
// of up to 23 bytes, and may refuse a longer one.
constexpr qint64 LongestMqttString = 65535;
constexpr qint64 LongestPortableClientId = 23;

qint64 ReadingLineTimeUs(qint32 baud) {
    return LineTimeUs(ReadingRequestCharacters + ReadingReplyCharacters, baud);
}

// Labels of every series and topic: no character that a topic or a label
// would have to escape.
bool IsLabelWord(const QString& text) {
    // The pattern is ASCII only and asks for at least one character, so an empty text or one with
    // an accented letter or a '/' is refused. The compiled expression is static and shared by
    // later calls.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return word.match(text).hasMatch();
}

// Where a COMn word leads when the file's [ports] table does not say.
PortMap OutsidePortMap() {
    // A variable that is set replaces the default map whole; the two are not merged.
    if (qEnvironmentVariableIsSet(PortMap::EnvironmentVariable))
        return PortMap::fromText(qEnvironmentVariable(PortMap::EnvironmentVariable));
    return PortMap::defaults();
}

// Two lines meet on one device when their keys are equal: a network
// server by host and port (whatever its protocol), a device by its path
// with links followed.
QString DeviceKey(const QString& device) {
    // Host names do not differ by case, so the host is lowered: "GW" and "gw" on port 4001 both
    // give "gw:4001".
    if (const auto endpoint = PortMap::networkEndpointOf(device))
        return endpoint->host.toLower() + QLatin1Char(':') + QString::number(endpoint->port);
    const QFileInfo info(device);
    // canonicalFilePath() is empty for a path that does not exist, as with an adapter that is
    // unplugged. The cleaned path then serves as the key, so equal spellings still meet, but links
    // cannot be followed.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(device) : canonical;
}

// A device path or a device server's address, as the file may name a
// line's device or a [ports] value; the reason otherwise.
QString DeviceProblem(const QString& device) {
    // There are three outcomes: an endpoint is a good network address; no endpoint but a reason is
    // a malformed one; neither means the text is no network address and is judged as a path. An
    // empty return means that the device is acceptable.
    QString problem;
    if (PortMap::networkEndpointOf(device, &problem)) return {};
    if (!problem.isEmpty()) return problem;
    if (device.isEmpty()) return QStringLiteral("it is empty");
    if (!QDir::isAbsolutePath(device))
        return QStringLiteral(
            "a device path must be absolute (a service has no meaningful current folder)");
    return {};
}

// The rates both the module and the PC's serial ports have.
QList<int> LineRates() {
    QList<int> rates;
    // The index is the module's rate code. The two codes skipped are rates left out of what a line
    // may use, so the list is shorter than BaudRates and its own indexes are not codes.
    for (int code = 0; code < int(BaudRates.size()); ++code)
        if (code != BaudCode43000 && code != BaudCode56000) rates << BaudRates[size_t(code)];
    return rates;
}

QString RatesText(const QList<int>& rates) {
    QStringList texts;
    for (int rate : rates) texts << QString::number(rate);
    return texts.join(QStringLiteral(", "));
}

std::optional<int> ModelNamed(const QString& text) {
    // The index that matches is the model number itself. Case is ignored, and nothing is returned
    // for an unknown name, so that the caller can word the problem.
    for (int model = 0; model < ModelCount; ++model)
        if (text.compare(ModelName(model), Qt::CaseInsensitive) == 0) return model;
    return std::nullopt;
}

// HOST:PORT with an IP address (an IPv6 one in brackets) or "localhost".
std::optional<MetricsConfig> ListenAddress(const QString& text) {
    // The last colon is the one before the port, as an IPv6 host has colons of its own:
    // "[::1]:9742" splits into "[::1]" and "9742". A result of 0 or below covers an empty host and
    // a text without a colon.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        // The brackets belong to the notation only, so the host is kept as "::1". An IPv6 address
        // without them fails the IPv4 test of the last branch.
        host = host.mid(1, host.size() - 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    } else if (host == QLatin1String("localhost")) {
        // Stored as a number because QHostAddress does not resolve names: isLoopback() builds one
        // from this text and would not recognise "localhost".
        host = QStringLiteral("127.0.0.1");
    } else if (QHostAddress(host).protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    bool ok = false;
    // An empty, signed-negative or non-numeric port clears `ok`. Port 0, which would let the
    // system pick one, is refused with those above 65535.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    // MetricsConfig serves here as a plain pair of host and port; the Modbus TCP section copies
    // the two out of it.
    MetricsConfig metrics;
    metrics.host = host;
    metrics.port = quint16(port);
    return metrics;
}

// An MQTT topic level path of our own: no wildcard, no empty level, not
// one of the broker's "$" topics.
QString TopicProblem(const QString& topic) {
    if (topic.isEmpty()) return QStringLiteral("it is empty");
    if (topic.contains(QLatin1Char('+')) || topic.contains(QLatin1Char('#')))
        return QStringLiteral("it may not hold '+' or '#'");
    if (topic.startsWith(QLatin1Char('$'))) return QStringLiteral("it may not begin with '$'");
    // split() keeps empty parts, so one test finds all three cases: "/a" gives "" and "a", "a/"
    // gives "a" and "", and "a//b" has "" in the middle.
    if (topic.split(QLatin1Char('/')).contains(QString()))
        return QStringLiteral("it may not begin or end with '/' or hold an empty level");
    if (topic.contains(QChar(0))) return QStringLiteral("it may not hold a NUL character");
    return {};
}

// Serves one parse: its maps of devices and units and the configuration itself fill up as sections
// are read and are not cleared. A section that finds a problem usually still stores what it has,
// because later checks compare against it; ParseGatewayConfig withholds the configuration if a
// problem was reported.
class ConfigParser {
public:
    ConfigParser(const QString& fileName, ConfigResult& result)
        : read_(fileName, result.problems, result.warnings) {}

    // The order of the steps matters. The id comes before [mqtt], whose client id and topic prefix
    // are built from it; the interval and [ports] come before the lines, which fall back on them;
    // units() comes last, since it needs every module and has to know whether [modbus_tcp] is
    // there.
    GatewayConfig parse(const toml::table& root) {
        const ConfigTable top{root, QStringLiteral("the top level")};
        read_.checkKeys(top, {"id", "interval", "slow_interval", "state_directory", "metrics",
                              "ports", "line", "mqtt", "modbus_tcp"});
        read_.setTopLevelKeys({"id", "interval", "slow_interval", "state_directory"});
        if (const auto id = read_.string(top, "id", true)) {
            if (IsLabelWord(*id))
                config_.id = *id;
            else
                read_.problem(read_.placeOf(top, "id"),
                              QStringLiteral("id '%1' may hold only letters, digits, '_', '.' "
                                             "and '-'")
                                  .arg(*id));
        }
        if (const auto ms = read_.duration(top, "interval")) {
            // The cast cannot overflow: the longest duration accepted is a day, 86400000 ms, well
            // within an int.
            config_.intervalMs = int(*ms);
            // Kept only when the file gives a usable interval, so that a later warning can point
            // at this key rather than at a line that inherits it.
            intervalPlace_ = read_.placeOf(top, "interval");
        }
        if (const auto ms = read_.duration(top, "slow_interval")) config_.slowIntervalMs = int(*ms);
        stateDirectory(top);
        if (const auto* metrics = read_.table(top, "metrics"))
            this->metrics({*metrics, QStringLiteral("[metrics]")});
        if (const auto* ports = read_.table(top, "ports"))
            this->ports({*ports, QStringLiteral("[ports]")});
        const auto lineTables = read_.tables(top, "line", QStringLiteral("[[line]]"));
        for (const toml::table* line : lineTables) this->line({*line, QStringLiteral("[[line]]")});
        // Only a warning, so a file without lines still yields a configuration. It has no key to
        // point at and is placed at the start of the file.
        if (lineTables.isEmpty())
            read_.warning({1, 1}, QStringLiteral("there is no [[line]]: nothing is polled"));
        if (const auto* mqtt = read_.table(top, "mqtt"))
            this->mqtt({*mqtt, QStringLiteral("[mqtt]")});
        if (const auto* modbus = read_.table(top, "modbus_tcp"))
            this->modbusTcp({*modbus, QStringLiteral("[modbus_tcp]")});
        // Units can be settled only now: whether a station number is unique depends on the modules
        // of all lines.
        units();
        return config_;
    }

private:
    void stateDirectory(const ConfigTable& top) {
        // The file's own value takes precedence over the environment. A relative path is reported
        // and ends the search, so the environment does not quietly stand in for a mistake.
        if (const auto dir = read_.string(top, "state_directory")) {
            if (QDir::isAbsolutePath(*dir))
                config_.stateDirectory = QDir::cleanPath(*dir);
            else
                read_.problem(
                    read_.placeOf(top, "state_directory"),
                    QStringLiteral("state_directory must be an absolute path, not '%1'").arg(*dir));
            return;
        }
        // systemd's StateDirectory= sets it, a list when several are named.
        const QString given =
            qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
        // Only the first entry of the list is used: "/var/lib/a:/var/lib/b" gives "/var/lib/a".
        config_.stateDirectory = given.isEmpty() ? QLatin1String(DefaultStateDirectory) : given;
    }

    void metrics(const ConfigTable& t) {
        read_.checkKeys(t, {"listen"});
        // The number is only the port shown in the example of the error message, not a default:
        // without `listen` nothing is stored.
        if (const auto address = listen(t, 9742)) config_.metrics = *address;
    }

    // A table's `listen` address, when it has a good one.
    std::optional<MetricsConfig> listen(const ConfigTable& t, int examplePort) {
        const auto listen = read_.string(t, "listen");
        // An absent key returns without a further word here; one of the wrong type has been
        // reported by string().
        if (!listen) return std::nullopt;
        const auto address = ListenAddress(*listen);
        if (!address)
            read_.problem(read_.placeOf(t, "listen"),
                          QStringLiteral("'listen' must be HOST:PORT with an IP address (IPv6 as "
                                         "[::1]:%1), not \"%2\"")
                              .arg(examplePort)
                              .arg(*listen));
        return address;
    }

    void modbusTcp(const ConfigTable& t) {
        read_.checkKeys(t, {"listen", "max_connections", "idle_timeout", "writes", "cached_reads"});
        // Starts from the type's defaults, and each key that reads well replaces one of them. The
        // result is stored even after a problem, because its presence is what makes units() warn
        // of modules that cannot be reached.
        ModbusTcpConfig modbus;
        if (const auto address = listen(t, 1502)) {
            modbus.host = address->host;
            modbus.port = address->port;
            // Tested only for an address that was accepted, and only as a warning, because whether
            // the bind succeeds depends on the rights the service runs with.
            if (modbus.port < 1024)
                read_.warning(read_.placeOf(t, "listen"),
                              QStringLiteral("port %1 is below 1024: the service may bind it only "
                                             "with CAP_NET_BIND_SERVICE (see its unit file)")
                                  .arg(modbus.port));
        }
        if (const auto n = read_.integerIn(t, "max_connections", 1, MostModbusConnections))
            modbus.maxConnections = int(*n);
        if (const auto ms = read_.duration(t, "idle_timeout")) modbus.idleTimeoutMs = int(*ms);
        if (const auto cached = read_.boolean(t, "cached_reads")) modbus.cachedReads = *cached;
        modbus.writes = parameterNames(t, "writes", false);
        config_.modbusTcp = modbus;
    }

    // Each module's unit identifier: its `unit`, else its station where no
    // other module without a `unit` has that station; two modules with one
    // are refused.
    void units() {
        // Modules with a `unit` of their own are not counted, so they do not spoil a station
        // number for others. Two modules at station 3 on different lines count 2 and get no unit
        // by default; if one of them has `unit = 7`, the count is 1 and the other becomes unit 3.
        QHash<int, int> stations;  // station -> modules without a `unit` that have it
        for (const LineConfig& line : config_.lines)
            for (const ModuleConfig& m : line.modules)
                if (!unitPlaces_.contains(m.fileLine)) ++stations[m.station];
        struct Holder {
            QString module;
            int fileLine;
        };
        // Maps each unit to the first module that took it. Later claimants are reported against
        // that one and do not replace it.
        QHash<int, Holder> held;
        // The ones given first, so that a module's own claim is what a
        // station's is compared with.
        for (const bool given : {true, false}) {
            for (LineConfig& line : config_.lines) {
                for (ModuleConfig& m : line.modules) {
                    const auto place = unitPlaces_.constFind(m.fileLine);
                    // Being in unitPlaces_ is what marks a unit as given, so the first pass takes
                    // only those modules and the second only the rest. If one module has `unit =
                    // 5` and another sits at station 5 without a `unit`, the given one holds 5
                    // first and the problem is reported at the second.
                    if ((place != unitPlaces_.constEnd()) != given) continue;
                    if (!given) {
                        // Cleared first, so that a module whose station is shared or above
                        // HighestUnit ends with no unit. That is not a problem in itself; it leads
                        // to the warning further down when Modbus TCP is configured.
                        m.unit.reset();
                        if (stations.value(m.station) == 1 && m.station <= HighestUnit)
                            m.unit = m.station;
                    }
                    if (!m.unit) continue;
                    const QString name = QStringLiteral("'%1' on line '%2'").arg(m.name, line.name);
                    const auto other = held.constFind(*m.unit);
                    if (other == held.constEnd()) {
                        held.insert(*m.unit, {name, m.fileLine});
                        continue;
                    }
                    // A given unit has a key to point at. One derived from the station has none,
                    // so the problem goes to the line where the module's table starts.
                    read_.problem(given ? *place : ConfigPlace{m.fileLine, 1},
                                  QStringLiteral("unit %1 %2 module %3 and module %4 (at line %5)")
                                      .arg(*m.unit)
                                      .arg(given ? QStringLiteral("is given to both")
                                                 : QStringLiteral("(its station) would name both"),
                                           name, other->module)
                                      .arg(other->fileLine));
                }
            }
        }
        // Clashes of units are problems with or without [modbus_tcp], while a module that has no
        // unit matters only when that section is present.
        if (!config_.modbusTcp) return;
        for (const LineConfig& line : config_.lines)
            for (const ModuleConfig& m : line.modules)
                if (!m.unit)
                    read_.warning({m.fileLine, 1},
                                  QStringLiteral("module '%1' on line '%2' has no unit identifier "
                                                 "on the Modbus TCP face: station %3 %4; give it "
                                                 "'unit'")
                                      .arg(m.name, line.name)
                                      .arg(m.station)
                                      .arg(m.station > HighestUnit
                                               ? QStringLiteral("is above %1").arg(HighestUnit)
                                               : QStringLiteral("is on more than one line")));
    }

    void ports(const ConfigTable& t) {
        for (auto&& [key, node] : t.table) {
            const QString name = TomlText(key.str());
            // 0 stands for a word that is not a port name, so it can be tested before anything is
            // stored under the number.
            const int port = PortMap::portNumberOf(name);
            if (port == 0) {
                read_.problem(
                    PlaceOf(key.source()),
                    QStringLiteral("unknown key '%1' in [ports]; its keys are COM1..COM%2")
                        .arg(name)
                        .arg(PortMap::HighestPort));
                continue;
            }
            const QByteArray ascii = name.toLatin1();
            // Reading through string() gives the type check and its message. It takes a C string,
            // so the bytes are held in `ascii`, which has to live until the call returns.
            const auto device = read_.string(t, ascii.constData());
            if (!device) continue;
            if (const QString why = DeviceProblem(*device); !why.isEmpty()) {
                read_.problem(PlaceOf(node.source()),
                              QStringLiteral("%1 = \"%2\": %3").arg(name, *device, why));
                continue;
            }
            config_.ports.insert(port, *device);
        }
    }

    // What opens for a line's port word; empty with a problem said.
    QString deviceOf(const QString& word, ConfigPlace place) {
        // For a COMn word the file's own table wins over the map from outside, port by port: a
        // [ports] table with only COM3 leaves COM4 to that map.
        if (const int number = PortMap::portNumberOf(word); number > 0) {
            if (config_.ports.contains(number)) return config_.ports.value(number);
            const QString device = outsidePorts_.deviceFor(number);
            if (device.isEmpty())
                read_.problem(
                    place, QStringLiteral("%1 is not in the [ports] table, nor in %2")
                               .arg(word, qEnvironmentVariableIsSet(PortMap::EnvironmentVariable)
                                              ? QLatin1String(PortMap::EnvironmentVariable)
                                              : QStringLiteral("the default map (COM1..COM64)")));
            return device;
        }
        // A word that is not COMn is taken as the device itself and has to pass the same test as a
        // value in [ports].
        if (const QString why = DeviceProblem(word); !why.isEmpty()) {
            read_.problem(place, QStringLiteral("port \"%1\": %2").arg(word, why));
            return {};
        }
        return word.trimmed();
    }

    void line(const ConfigTable& t) {
        read_.checkKeys(t, {"name", "port", "baud", "parity", "stop_bits", "timeout", "retries",
                            "interval", "module"});
        LineConfig line;
        line.fileLine = PlaceOf(t.table.source()).line;
        // Only a repeated name makes a line unusable. It is then left out so that names stay
        // unique in config_.lines, but its remaining keys and modules are still checked. A line
        // with any other problem is kept for comparison with later ones.
        bool usable = true;
        if (const auto name = read_.string(t, "name", true)) {
            line.name = *name;
            if (!IsLabelWord(*name)) {
                read_.problem(read_.placeOf(t, "name"),
                              QStringLiteral("line name '%1' may hold only letters, digits, '_', "
                                             "'.' and '-'")
                                  .arg(*name));
            } else if (const LineConfig* first = config_.line(*name)) {
                read_.problem(read_.placeOf(t, "name"),
                              QStringLiteral("line name '%1' is given twice (first at line %2)")
                                  .arg(*name)
                                  .arg(first->fileLine));
                usable = false;
            }
        }
        if (const auto port = read_.string(t, "port", true)) {
            line.port = *port;
            line.device = deviceOf(*port, read_.placeOf(t, "port"));
            if (!line.device.isEmpty()) {
                const QString key = DeviceKey(line.device);
                // The first line on a device keeps it, and later ones are reported against that
                // line. Comparing keys rather than the words in the file catches two spellings of
                // one device, such as a COMn word and the path it leads to.
                if (const auto it = deviceLines_.constFind(key); it != deviceLines_.constEnd())
                    read_.problem(read_.placeOf(t, "port"),
                                  QStringLiteral("line '%1' is on the device of line '%2' (%3)")
                                      .arg(line.name, *it, line.device));
                else
                    deviceLines_.insert(key, line.name);
            }
        }
        // Settings, timeout and interval are read before the modules are judged, because
        // intervalsWithinTheLine() needs the baud rate and the line's interval.
        lineSettings(t, line.settings);
        if (const auto ms = read_.duration(t, "timeout", LongestTimeoutMs))
            line.timeoutMs = int(*ms);
        if (const auto retries = read_.integerIn(t, "retries", 0, MostRetries))
            line.retries = int(*retries);
        if (const auto ms = read_.duration(t, "interval")) line.intervalMs = int(*ms);
        const QString moduleHeader = QStringLiteral("[[line.module]]");
        const auto moduleTables = read_.tables(t, "module", moduleHeader);
        // The line is passed while it is still growing, so each module is compared with those
        // accepted before it. One that is refused is not appended and takes no part in the round
        // time below.
        for (const toml::table* table : moduleTables)
            if (const auto module = this->module({*table, moduleHeader}, line))
                line.modules << *module;
        if (moduleTables.isEmpty())
            read_.warning(PlaceOf(t.table.source()),
                          QStringLiteral("line '%1' has no [[line.module]]").arg(line.name));
        intervalsWithinTheLine(t, line, moduleTables);
        if (usable) config_.lines << line;
    }

    // An interval shorter than one round of the line takes at its rate, its
    // modules' requests and replies alone, is never kept: said at the key
    // that sets it.
    void intervalsWithinTheLine(const ConfigTable& t, const LineConfig& line,
                                const QList<const toml::table*>& moduleTables) {
        // The sum is in microseconds and counts a hires module twice. Two modules, one of them
        // hires, make three readings of 29 characters, so the time of 87 characters at the line's
        // rate. Reply waits are left out, so the real round is longer.
        qint64 roundUs = 0;
        for (const ModuleConfig& m : line.modules)
            roundUs += ReadingLineTimeUs(line.settings.baud) * (m.hires ? 2 : 1);
        // Remembers the places already warned about: several modules that inherit one short
        // interval bring one warning for this line, not one each.
        QSet<QPair<int, int>> told;
        for (qsizetype i = 0; i < line.modules.size(); ++i) {
            const ModuleConfig& m = line.modules[i];
            // The nearest setting wins: the module's own, then the line's, then the general one,
            // which has a value even when the file gives none.
            const int ms = m.intervalMs.value_or(line.intervalMs.value_or(config_.intervalMs));
            // Widened before the multiplication, because a day's 86400000 ms times 1000 does not
            // fit in 32 bits. An interval exactly equal to the round is accepted.
            if (qint64(ms) * 1000 >= roundUs) continue;
            // When the interval in force is a default that no key sets, the warning is placed at
            // the line's table.
            ConfigPlace place = intervalPlace_.value_or(PlaceOf(t.table.source()));
            QString key = QStringLiteral("interval");
            if (m.intervalMs && i < moduleTables.size())
                place = read_.placeOf({*moduleTables[i], QString()}, "interval");
            else if (line.intervalMs)
                place = read_.placeOf(t, "interval");
            if (told.contains({place.line, place.column})) continue;
            told.insert({place.line, place.column});
            // The round time is rounded up to whole milliseconds, so 60001 us is told as 61 ms and
            // the figure is never below what the line needs.
            read_.warning(place, QStringLiteral("%1 = \"%2ms\" is shorter than one round of line "
                                                "'%3' takes at %4 baud (%5 ms for its modules' "
                                                "requests and replies alone): its modules are read "
                                                "as often as the line allows")
                                     .arg(key)
                                     .arg(ms)
                                     .arg(line.name)
                                     .arg(line.settings.baud)
                                     .arg((roundUs + 999) / 1000));
        }
    }

    // Each setting is independent: a refused or absent one leaves the value that `settings` came
    // with, and the others are still read.
    void lineSettings(const ConfigTable& t, LineSettings& settings) {
        if (const auto baud = read_.integer(t, "baud")) {
            // Built from the module's own rate table, so the check and the list in the message
            // cannot drift apart.
            const QList<int> rates = LineRates();
            if (rates.contains(*baud))
                settings.baud = qint32(*baud);
            else
                read_.problem(read_.placeOf(t, "baud"),
                              QStringLiteral("baud %1 is not one of the rates of the module and "
                                             "the serial ports: %2")
                                  .arg(*baud)
                                  .arg(RatesText(rates)));
        }
        if (const auto parity = read_.string(t, "parity")) {
            // The text is looked up among the names of the module's own parity register, and the
            // code of that register is what is stored, not the text.
            if (const auto code = ListCodeOfName(RegisterId::ParityCode, *parity))
                settings.parity = *code;
            else
                read_.problem(read_.placeOf(t, "parity"),
                              QStringLiteral("parity must be \"none\", \"odd\" or \"even\", not "
                                             "\"%1\"")
                                  .arg(*parity));
        }
        if (const auto stopBits = read_.integer(t, "stop_bits")) {
            if (*stopBits == 1 || *stopBits == 2)
                settings.stopBits = int(*stopBits);
            else
                read_.problem(read_.placeOf(t, "stop_bits"),
                              QStringLiteral("stop_bits must be 1 or 2, not %1").arg(*stopBits));
        }
    }

    std::optional<ModuleConfig> module(const ConfigTable& t, const LineConfig& line) {
        read_.checkKeys(
            t, {"station", "name", "model", "interval", "hires", "unit", "channels", "names"});
        ModuleConfig module;
        module.fileLine = PlaceOf(t.table.source()).line;
        // Turns false where the module cannot be told apart from others: no station, one out of
        // range or already used, or a repeated name. Any other problem leaves the module in the
        // line, so that the checks of rounds and units still count it.
        bool usable = true;
        if (const auto station = read_.integer(t, "station", true)) {
            const ConfigPlace place = read_.placeOf(t, "station");
            const auto same =
                std::find_if(line.modules.begin(), line.modules.end(),
                             [&](const ModuleConfig& m) { return m.station == *station; });
            // Compared as 64 bits before the cast to int below, so a huge number in the file
            // cannot wrap round into the valid range.
            if (*station < 1 || *station > HighestStation) {
                read_.problem(place,
                              QStringLiteral("station %1 is outside the module's range 1..%2")
                                  .arg(*station)
                                  .arg(HighestStation));
                usable = false;
            } else if (same != line.modules.end()) {
                read_.problem(place,
                              QStringLiteral("station %1 is given twice on line '%2' (first at "
                                             "line %3)")
                                  .arg(*station)
                                  .arg(line.name)
                                  .arg(same->fileLine));
                usable = false;
            } else {
                // The module's own range reaches beyond the one Modbus gives to single devices, so
                // such a station is accepted with a warning.
                if (*station > HighestModbusStation)
                    read_.warning(place,
                                  QStringLiteral("station %1 is outside Modbus's unicast range "
                                                 "1..%2; the module takes it, not every device "
                                                 "on a bus does")
                                      .arg(*station)
                                      .arg(HighestModbusStation));
                module.station = int(*station);
            }
        } else {
            usable = false;
        }
        if (const auto name = read_.string(t, "name", true)) {
            module.name = *name;
            const auto same = std::find_if(line.modules.begin(), line.modules.end(),
                                           [&](const ModuleConfig& m) { return m.name == *name; });
            // Spaces and letters of any script are allowed; only an empty name or a control
            // character, such as a tab or line break, is refused. A name repeated on another line
            // is accepted, since only this line's modules are compared.
            if (name->isEmpty() || std::any_of(name->begin(), name->end(), [](QChar c) {
                    return c.category() == QChar::Other_Control;
                })) {
                read_.problem(read_.placeOf(t, "name"),
                              QStringLiteral("a module's name must be printable text, not \"%1\"")
                                  .arg(*name));
            } else if (same != line.modules.end()) {
                read_.problem(read_.placeOf(t, "name"),
                              QStringLiteral("module name '%1' is given twice on line '%2' (first "
                                             "at line %3)")
                                  .arg(*name, line.name)
                                  .arg(same->fileLine));
                usable = false;
            }
        }
        if (const auto model = read_.string(t, "model")) {
            module.model = ModelNamed(*model);
            // An absent key leaves the model open without complaint; only a text that names no
            // model reaches this problem.
            if (!module.model)
                read_.problem(read_.placeOf(t, "model"),
                              QStringLiteral("model \"%1\" is none of %2, %3, %4")
                                  .arg(*model, ModelName(ModelTQ7420R), ModelName(ModelTQ7420P),
                                       ModelName(ModelTQ7420K)));
        }
        if (const auto ms = read_.duration(t, "interval")) module.intervalMs = int(*ms);
        if (const auto hires = read_.boolean(t, "hires")) module.hires = *hires;
        // The channels have to be read before their names, because channelNames() warns about a
        // name whose channel is not in the list.
        channels(t, module);
        channelNames(t, module);
        if (const auto unit = read_.integerIn(t, "unit", 1, HighestUnit)) {
            module.unit = int(*unit);
            // The module's starting line serves as its key here, since the module is copied into
            // its line and has no address that stays the same. units() takes the presence of this
            // entry to mean that the unit was given in the file.
            unitPlaces_.insert(module.fileLine, read_.placeOf(t, "unit"));
        }
        return usable ? std::optional<ModuleConfig>(module) : std::nullopt;
    }

    // channels = [1, 2, 5]: the channels published; each 1..8 once.
    void channels(const ConfigTable& t, ModuleConfig& module) {
        const toml::node* node = t.table.get("channels");
        // Without the key the module keeps the channels it starts with; an explicit empty list is
        // refused rather than read as publishing nothing.
        if (!node) return;
        const auto* array = node->as_array();
        if (!array || array->empty()) {
            read_.problem(PlaceOf(node->source()),
                          QStringLiteral("'channels' must be a list of channel numbers 1..%1 "
                                         "such as [1, 2, 5], not %2")
                              .arg(ChannelCount)
                              .arg(array ? QStringLiteral("an empty list") : TomlTypeName(*node)));
            return;
        }
        // Starts with every channel off, so the list replaces the default selection instead of
        // adding to it: [1, 2, 5] turns on indexes 0, 1 and 4.
        std::array<bool, ChannelCount> listed{};
        for (const toml::node& element : *array) {
            const auto* number = element.as_integer();
            // An element that is no integer becomes 0, which is outside the range, so both
            // mistakes share one branch; `number` then decides whether the message shows the value
            // or the type.
            const qint64 channel = number ? number->get() : 0;
            if (channel < 1 || channel > ChannelCount) {
                read_.problem(PlaceOf(element.source()),
                              QStringLiteral("a channel is a number 1..%1, not %2")
                                  .arg(ChannelCount)
                                  .arg(number ? QString::number(channel) : TomlTypeName(element)));
                continue;
            }
            if (listed[size_t(channel - 1)])
                read_.problem(PlaceOf(element.source()),
                              QStringLiteral("channel %1 is listed twice").arg(channel));
            listed[size_t(channel - 1)] = true;
        }
        // Stored even if some elements were refused, which lets the check of channel names go on
        // with the good ones.
        module.channels = listed;
    }

    // [line.module.names]: 1 = "supply", the names of the channels.
    void channelNames(const ConfigTable& t, ModuleConfig& module) {
        const toml::table* names = read_.table(t, "names");
        // The names are optional; a `names` of another type has already been reported by table().
        if (!names) return;
        for (auto&& [key, node] : *names) {
            const QString word = TomlText(key.str());
            bool isNumber = false;
            const int channel = word.toInt(&isNumber);
            // Turning the number back into text must give the key again. Otherwise "01" or "+1"
            // would also read as 1, and two different keys could name one channel.
            if (!isNumber || QString::number(channel) != word || channel < 1 ||
                channel > ChannelCount) {
                read_.problem(PlaceOf(key.source()),
                              QStringLiteral("unknown key '%1' in [line.module.names]; its keys "
                                             "are the channels 1..%2")
                                  .arg(word)
                                  .arg(ChannelCount));
                continue;
            }
            const auto* text = node.as_string();
            // A value of the wrong type becomes an empty name and falls into the same refusal. A
            // name of spaces alone is refused too, but an accepted name is stored with its spaces
            // as written.
            const QString name = text ? TomlText(text->get()) : QString();
            if (!text || name.trimmed().isEmpty() ||
                std::any_of(name.begin(), name.end(),
                            [](QChar c) { return c.category() == QChar::Other_Control; })) {
                read_.problem(
                    PlaceOf(node.source()),
                    QStringLiteral("channel %1's name must be printable text, not %2")
                        .arg(channel)
                        .arg(text ? QStringLiteral("\"%1\"").arg(name) : TomlTypeName(node)));
                continue;
            }
            module.channelNames[size_t(channel - 1)] = name;
            // The name is stored all the same; the warning tells that it has no effect while the
            // channel is not published.
            if (!module.channels[size_t(channel - 1)])
                read_.warning(PlaceOf(key.source()),
                              QStringLiteral("channel %1 is named but not among 'channels': its "
                                             "name is not shown")
                                  .arg(channel));
        }
    }

    void mqtt(const ConfigTable& t) {
        read_.checkKeys(t,
                        {"url", "ca_file", "cert_file", "key_file", "client_id", "username",
                         "password_file", "keepalive", "topic_prefix", "qos", "discovery",
                         "discovery_prefix", "max_queue", "commands"},
                        {"password"});
        MqttConfig mqtt;
        // The url comes first because it settles mqtt.tls, on which the certificate checks below
        // depend. After a refused url, tls, host and port keep their defaults.
        if (const auto url = read_.string(t, "url", true)) brokerAddress(t, *url, mqtt);
        mqtt.caFile = absoluteFile(t, "ca_file");
        mqtt.certFile = absoluteFile(t, "cert_file");
        mqtt.keyFile = read_.string(t, "key_file").value_or(QString());
        // True when exactly one of the two is given. The problem is then placed at the key that is
        // present, as the other has no place of its own.
        if (mqtt.certFile.isEmpty() != mqtt.keyFile.isEmpty())
            read_.problem(read_.placeOf(t, mqtt.certFile.isEmpty() ? "key_file" : "cert_file"),
                          QStringLiteral("cert_file and key_file go together"));
        if (mqtt.tls && mqtt.caFile.isEmpty() && read_.has(t, "url"))
            read_.problem(read_.placeOf(t, "url"),
                          QStringLiteral("mqtts:// needs ca_file, the authority that signed the "
                                         "broker's certificate"));
        if ((!mqtt.certFile.isEmpty() || read_.has(t, "ca_file")) && !mqtt.tls &&
            read_.has(t, "url"))
            read_.warning(read_.placeOf(t, "url"),
                          QStringLiteral("the certificates are not used: the url is not mqtts://"));
        // With an id of "plant1" the default is "tq7420-gateway-plant1". It goes through the same
        // check as a given one, since a long id makes it long too.
        mqtt.clientId = read_.string(t, "client_id")
                            .value_or(QStringLiteral("tq7420-gateway-%1").arg(config_.id));
        clientId(t, mqtt.clientId);
        mqtt.username = read_.string(t, "username").value_or(QString());
        mqtt.passwordFile = read_.string(t, "password_file").value_or(QString());
        if (!mqtt.passwordFile.isEmpty() && mqtt.username.isEmpty())
            read_.problem(read_.placeOf(t, "password_file"),
                          QStringLiteral("password_file needs a username"));
        // The key is in the `refused` list of checkKeys() above, so it brings this explanation
        // alone and not an "unknown key" problem as well.
        if (read_.has(t, "password"))
            read_.problem(read_.placeOf(t, "password"),
                          QStringLiteral("a password is never kept in the main file: put it in a "
                                         "file of its own that only the service reads, and name "
                                         "that file with password_file"));
        keepalive(t, mqtt);
        topic(t, "topic_prefix", mqtt.topicPrefix, QStringLiteral("tq7420/%1").arg(config_.id));
        if (const auto qos = read_.integerIn(t, "qos", 0, 2)) mqtt.qos = int(*qos);
        if (const auto discovery = read_.boolean(t, "discovery")) mqtt.discovery = *discovery;
        // The current value is also the fallback, so without a usable key the default of
        // MqttConfig stays as it is.
        topic(t, "discovery_prefix", mqtt.discoveryPrefix, mqtt.discoveryPrefix);
        if (const auto rows = read_.integerIn(t, "max_queue", 1, LargestQueue))
            mqtt.maxQueue = *rows;
        commands(t, mqtt);
        config_.mqtt = mqtt;
    }

    void clientId(const ConfigTable& t, const QString& id) {
        const ConfigPlace place = read_.placeOf(t, "client_id");
        // MQTT counts UTF-8 bytes, not characters: a name of 20 letters with four of them
        // accented, at two bytes each, is 24 bytes long.
        const qint64 bytes = id.toUtf8().size();
        // The cases run from refusal to advice, and only the first that applies is told. The last
        // is limited to a client_id written in the file: a default from a nine-letter id has 15 +
        // 9 = 24 bytes and passes without a warning.
        if (id.isEmpty())
            read_.problem(place, QStringLiteral("client_id is empty"));
        else if (bytes > LongestMqttString)
            read_.problem(place, QStringLiteral("client_id is %1 bytes: MQTT holds at most %2")
                                     .arg(bytes)
                                     .arg(LongestMqttString));
        else if (id.contains(QChar(0)))
            read_.problem(place, QStringLiteral("client_id may not hold a NUL character"));
        else if (bytes > LongestPortableClientId && read_.has(t, "client_id"))
            read_.warning(place, QStringLiteral("client_id is %1 bytes: MQTT lets a broker "
                                                "refuse one above %2 (Mosquitto takes it)")
                                     .arg(bytes)
                                     .arg(LongestPortableClientId));
    }

    QString absoluteFile(const ConfigTable& t, const char* key) {
        // An empty text counts as not given. A relative path is reported but still returned, so
        // the check that certificate and key go together judges by what the file says and does not
        // add a second, misleading problem.
        const QString file = read_.string(t, key).value_or(QString());
        if (!file.isEmpty() && !QDir::isAbsolutePath(file))
            read_.problem(read_.placeOf(t, key),
                          QStringLiteral("%1 must be an absolute path, not \"%2\"")
                              .arg(QLatin1String(key), file));
        return file;
    }

    void brokerAddress(const ConfigTable& t, const QString& text, MqttConfig& mqtt) {
        // Strict mode refuses malformed text instead of repairing it, so a typing mistake shows up
        // as an invalid url.
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        QString why;
        // The scheme is tested first, so "broker:1883", whose part before the colon reads as a
        // scheme, is told which forms are known. A single "/" after the port is let through
        // further down.
        if (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
            why = QStringLiteral("only mqtt://HOST:PORT and mqtts://HOST:PORT are known");
        else if (!url.isValid() || url.host().isEmpty())
            why = QStringLiteral("no host, or a host that does not read");
        else if (!url.userInfo().isEmpty() ||
                 (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() ||
                 url.hasFragment())
            why = QStringLiteral("nothing may follow HOST:PORT (a user is given by username)");
        if (!why.isEmpty()) {
            read_.problem(read_.placeOf(t, "url"), QStringLiteral("url \"%1\": %2").arg(text, why));
            // Leaves `mqtt` untouched: no part of a refused address is taken over.
            return;
        }
        mqtt.url = text.trimmed();
        mqtt.tls = scheme == QLatin1String("mqtts");
        mqtt.host = url.host();
        mqtt.port = url.port() > 0 ? quint16(url.port()) : (mqtt.tls ? MqttsPort : MqttPort);
    }

    void keepalive(const ConfigTable& t, MqttConfig& mqtt) {
        // The node is looked at directly because two types are allowed, 60 and "60s", while the
        // typed readers would report one of them as wrong.
        const toml::node* node = t.table.get("keepalive");
        if (!node) return;
        std::optional<qint64> seconds;
        if (const auto* whole = node->as_integer()) {
            seconds = whole->get();
        } else if (!node->is_string()) {
            read_.problem(PlaceOf(node->source()),
                          QStringLiteral("keepalive must be a duration such as \"60s\" or whole "
                                         "seconds, not %1")
                              .arg(TomlTypeName(*node)));
        } else if (const auto ms = read_.duration(t, "keepalive")) {
            // MQTT carries the keep-alive in whole seconds: "2m" gives 120, while "1500ms" leaves
            // a remainder of 500 and is refused rather than rounded.
            if (*ms % 1000 == 0)
                seconds = *ms / 1000;
            else
                read_.problem(read_.placeOf(t, "keepalive"),
                              QStringLiteral("keepalive must be whole seconds"));
        }
        // Empty here means that a problem has been reported already, so the range check does not
        // add another.
        if (!seconds) return;
        // Applies to both forms and to the full 64-bit number, which makes the cast to int below
        // lossless.
        if (*seconds < ShortestKeepaliveS || *seconds > LongestKeepaliveS)
            read_.problem(read_.placeOf(t, "keepalive"),
                          QStringLiteral("keepalive must be %1..%2 seconds, not %3")
                              .arg(ShortestKeepaliveS)
                              .arg(LongestKeepaliveS)
                              .arg(*seconds));
        else
            mqtt.keepaliveS = int(*seconds);
    }

    void topic(const ConfigTable& t, const char* key, QString& topic, const QString& fallback) {
        // Set before anything is read, so an absent, mistyped or refused value leaves the fallback
        // in place and `topic` is never the refused text.
        topic = fallback;
        const auto given = read_.string(t, key);
        if (!given) return;
        if (const QString why = TopicProblem(*given); !why.isEmpty())
            read_.problem(read_.placeOf(t, key),
                          QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(key), *given, why));
        else
            topic = *given;
    }

    void commands(const ConfigTable& t, MqttConfig& mqtt) {
        mqtt.commands = parameterNames(t, "commands", true);
    }

    // An array of parameter names that may be written from afar, each in
    // its canonical spelling, once; the module's two actions with `actions`
    // (MQTT's commands) or as the registers they write (Modbus TCP's writes).
    QStringList parameterNames(const ConfigTable& t, const char* key, bool actions) {
        // Here `actions` changes only the wording of the problems; the same names are accepted
        // either way. Refused elements are left out while the rest are still read, so one pass
        // reports every bad element.
        QStringList names;
        const toml::node* node = t.table.get(key);
        if (!node) return names;
        const auto* array = node->as_array();
        if (!array) {
            read_.problem(PlaceOf(node->source()),
                          QStringLiteral("'%1' must be an array of parameter names, not %2")
                              .arg(QLatin1String(key), TomlTypeName(*node)));
            return names;
        }
        for (const toml::node& element : *array) {
            const ConfigPlace place = PlaceOf(element.source());
            const auto* word = element.as_string();
            if (!word) {
                read_.problem(place, QStringLiteral("%1 must be a parameter name, not %2")
                                         .arg(actions ? QStringLiteral("a command")
                                                      : QStringLiteral("a write"),
                                              TomlTypeName(element)));
                continue;
            }
            const QString name = TomlText(word->get());
            if (const QString why = CommandProblem(name); !why.isEmpty()) {
                read_.problem(
                    place, QStringLiteral("%1 \"%2\": %3")
                               .arg(actions ? QStringLiteral("command") : QStringLiteral("write"),
                                    name, why));
                continue;
            }
            const auto parameter = ParameterNamed(name);
            // Past the check above, a name without a parameter can only be one of the two actions,
            // which are spelled in lower case: "Restart" and "restart" end as one entry. Repeats
            // are dropped without a message.
            const QString canonical = parameter ? parameter->name : name.toLower();
            if (!names.contains(canonical)) names << canonical;
        }
        return names;
    }

    static QString CommandProblem(const QString& name) {
        // The module's two actions, which no parameter names.
        if (name.compare(QLatin1String("restart"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("reset-comm"), Qt::CaseInsensitive) == 0)
            return {};
        const auto parameter = ParameterNamed(name);
        if (!parameter) return QStringLiteral("no parameter has this name");
        // Tested before `writable` so that a serial setting gets its own reason. The refusal holds
        // for MQTT commands and Modbus TCP writes alike, since both lists pass through here.
        if (IsSerialSetting(*parameter))
            return QStringLiteral(
                "a serial setting is never written from afar: the module would leave its line");
        if (!parameter->writable) return QStringLiteral("it cannot be written");
        return {};
    }

    // Holds references to the problem and warning lists of the ConfigResult given to the
    // constructor, so that result has to outlive the parser.
    ConfigReader read_;
    GatewayConfig config_;
    std::optional<ConfigPlace> intervalPlace_;  // the top level's interval, when given
    // The environment is read once, when the parser is made, so all lines of a file see the same
    // map.
    const PortMap outsidePorts_ = OutsidePortMap();
    QHash<QString, QString> deviceLines_;  // device key -> line name
    // Filled by module() and read by units(); it also holds entries of lines that were dropped,
    // which units() does not visit.
    QHash<int, ConfigPlace> unitPlaces_;   // a module's file line -> its `unit` key
};

}  // namespace

bool MetricsConfig::isLoopback() const {
    // Judged from the address text alone, without a name lookup. An empty host is no address and
    // so is not loopback.
    return QHostAddress(host).isLoopback();
}

bool ModbusTcpConfig::isLoopback() const {
    return QHostAddress(host).isLoopback();
}

const LineConfig* GatewayConfig::line(const QString& name) const {
    // The pointer refers to an element of `lines` and can dangle once the list changes, so it is
    // for immediate use. The first match wins.
    for (const LineConfig& l : lines)
        if (l.name == name) return &l;
    return nullptr;
}

ConfigResult ParseGatewayConfig(const QByteArray& text, const QString& fileName) {
    ConfigResult result;
    const QByteArray name = fileName.toUtf8();
    toml::table root;
    try {
        root = toml::parse(std::string_view(text.constData(), size_t(text.size())),
                           std::string_view(name.constData(), size_t(name.size())));
    } catch (const toml::parse_error& error) {
        // A syntax error leaves no tree to check, so it is the only problem told, with the place
        // where the TOML parser gave up.
        const ConfigPlace place = PlaceOf(error.source());
        result.problems << ConfigProblem{fileName, place.line, place.column,
                                         TomlText(error.description())};
        return result;
    }
    // The parser appends to `result` while it walks the tree. Its tables are held by reference, so
    // `root` has to stay alive during the call; the configuration returned is a separate value.
    const GatewayConfig config = ConfigParser(fileName, result).parse(root);
    const auto inFileOrder = [](const ConfigProblem& a, const ConfigProblem& b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    };
    // Checks such as the one for units run late and report about early lines, so the lists are put
    // into file order at the end. The sort is stable: two messages at one place stay in the order
    // they were found.
    std::stable_sort(result.problems.begin(), result.problems.end(), inFileOrder);
    std::stable_sort(result.warnings.begin(), result.warnings.end(), inFileOrder);
    // Warnings do not count here: a file that has only warnings still gives a configuration, while
    // one problem withholds it entirely.
    if (result.problems.isEmpty()) result.config = config;
    return result;
}

ConfigResult ReadGatewayConfig(const QString& path) {
    FileProblem problem;
    const auto text = ReadBoundedFile(path, ConfigSizeLimit, &problem);
    if (!text) {
        ConfigResult result;
        // Line and column 0 mark a problem without a place, which text() prints as the path and
        // the reason only.
        result.problems << ConfigProblem{path, 0, 0, problem.reason()};
        return result;
    }
    return ParseGatewayConfig(*text, path);
}

}  // namespace tq::gateway
