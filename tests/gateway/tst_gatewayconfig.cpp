// The gateway's configuration file: the faults it refuses with their place,
// the values and defaults it reads, the sample it installs.
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "gateway/gatewayconfig.h"

using namespace tq::gateway;

namespace {

// The smallest file the gateway takes; rows add to it or change it.
const char* const Small = R"(id = "c1"
[[line]]
name = "bus1"
port = "/dev/ttyUSB0"
[[line.module]]
station = 1
name = "m1"
)";

// The keys that the gateway's first configurations were written with, as
// they read: the installed sample begins with them.
const char* const FirstKeys = R"(id = "cabinet-1"            # labels every series and topic
interval = "1s"             # default poll interval ("500ms", "10s", "1m")
[metrics]
listen = "127.0.0.1:9742"
[[line]]
name = "bus1"
port = "/dev/ttyUSB0"       # a device path, tcp://HOST:PORT, rfc2217://HOST:PORT or COMn
baud = 9600
parity = "none"             # none, odd, even
stop_bits = 1
[[line.module]]
station = 1
name = "boiler-1"
)";

// Puts one problem on each line, so a failing check can print the whole list that the parser gave.
// The warning checks use it too, to search all warnings at once.
QString Joined(const QList<ConfigProblem>& problems) {
    QStringList texts;
    for (const ConfigProblem& p : problems) texts << p.text();
    return texts.join(QLatin1Char('\n'));
}

// Sets environment variables for one test function and puts them back.
class Environment {
public:
    // Takes NAME=VALUE pieces parted by spaces, so a value can hold no space. The cut is at the
    // first '=' alone: "TQ7420_PORTS=COM3=/dev/ttyS9" sets TQ7420_PORTS to "COM3=/dev/ttyS9", and
    // "STATE_DIRECTORY=" sets an empty value rather than removing the variable. An empty string
    // changes nothing.
    explicit Environment(const QString& assignments) {
        for (const QString& piece : assignments.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QByteArray name = piece.section(QLatin1Char('='), 0, 0).toUtf8();
            // The old value has to be read before qputenv overwrites it. Whether the variable was
            // set is kept apart, because qgetenv gives an empty array both for an unset variable
            // and for an empty one.
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, piece.section(QLatin1Char('='), 1).toUtf8());
        }
    }
    // Runs on every way out of the test function, also when a failed QVERIFY returns early, so one
    // row's variables do not reach the next row.
    ~Environment() {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    // The state of one variable before the change. value has a meaning only where wasSet is true;
    // otherwise the variable is removed again.
    struct Saved {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    // Filled by the constructor, one entry for each piece, and read back by the destructor.
    QList<Saved> saved_;
};

// A value of a read configuration as text, by a short name of the row.
using Field = std::function<QString(const GatewayConfig&)>;

// Takes qint64 so that channel numbers, stations and millisecond counts all pass through the same
// function without narrowing.
QString Number(qint64 n) {
    return QString::number(n);
}

// Gives the words that the expected values of the rows are written with, where a bool passed
// straight to arg() would not read as one.
QString Truth(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Maps the name in a row's "field" column to a function that writes that part of the configuration
// as one string. This lets a single test body compare values of quite different types. The map is
// built on the first call and shared afterwards; a new field needs an entry here before a row can
// name it.
const QMap<QString, Field>& Fields() {
    static const QMap<QString, Field> fields = {
        {"interval", [](const GatewayConfig& c) { return Number(c.intervalMs); }},
        {"slow_interval", [](const GatewayConfig& c) { return Number(c.slowIntervalMs); }},
        {"state_directory", [](const GatewayConfig& c) { return c.stateDirectory; }},
        {"metrics",
         [](const GatewayConfig& c) {
             // Each arg() call fills the lowest numbered marker still left, so the order of the
             // calls has to follow the order of the markers. The last word shows what isLoopback()
             // says of the host.
             return QStringLiteral("%1 %2 %3")
                 .arg(c.metrics.host)
                 .arg(c.metrics.port)
                 .arg(c.metrics.isLoopback() ? "loopback" : "open");
         }},
        {"device", [](const GatewayConfig& c) { return c.lines.value(0).device; }},
        {"line",
         [](const GatewayConfig& c) {
             // value(0) gives a default LineConfig when the list is empty, where an index would be
             // out of range. It returns by value, and binding the result to a const reference
             // keeps it alive to the end of the function.
             const LineConfig& l = c.lines.value(0);
             // Parity appears as the number held in the settings: the rows expect 0 for none and 2
             // for "even". A "-" for the interval means that the line has none of its own, which
             // is different from having the gateway's interval copied into it.
             return QStringLiteral("%1 %2 %3 timeout %4 retries %5 interval %6")
                 .arg(l.settings.baud)
                 .arg(l.settings.parity)
                 .arg(l.settings.stopBits)
                 .arg(l.timeoutMs)
                 .arg(l.retries)
                 .arg(l.intervalMs ? Number(*l.intervalMs) : QStringLiteral("-"));
         }},
        {"module",
         [](const GatewayConfig& c) {
             // Both steps use value(0), so a configuration without a line or a module gives
             // default values here instead of failing on an index. The optional model and interval
             // show as "-" when the file does not give them.
             const ModuleConfig m = c.lines.value(0).modules.value(0);
             return QStringLiteral("%1 %2 model %3 interval %4 hires %5")
                 .arg(m.station)
                 .arg(m.name)
                 .arg(m.model ? Number(*m.model) : QStringLiteral("-"))
                 .arg(m.intervalMs ? Number(*m.intervalMs) : QStringLiteral("-"))
                 .arg(Truth(m.hires));
         }},
        {"mqtt",
         [](const GatewayConfig& c) {
             // The optional is empty when the file has no [mqtt] table; that case needs its own
             // word, as there is nothing to dereference.
             if (!c.mqtt) return QStringLiteral("none");
             const MqttConfig& m = *c.mqtt;
             // The tenth marker is read as %10 and not as %1 followed by a zero, since arg() takes
             // markers of up to two digits. The value after "discovery" is the switch, and the one
             // after it is the prefix.
             return QStringLiteral(
                        "%1:%2 tls %3 id %4 keepalive %5 prefix %6 qos %7 "
                        "discovery %8 %9 queue %10")
                 .arg(m.host)
                 .arg(m.port)
                 .arg(Truth(m.tls))
                 .arg(m.clientId)
                 .arg(m.keepaliveS)
                 .arg(m.topicPrefix)
                 .arg(m.qos)
                 .arg(Truth(m.discovery))
                 .arg(m.discoveryPrefix)
                 .arg(m.maxQueue);
         }},
        {"mqtt.files",
         [](const GatewayConfig& c) {
             // Dereferences mqtt without asking first, so a row that names this field must have an
             // [mqtt] table in its text. The same holds for "commands" below.
             return QStringList{c.mqtt->caFile, c.mqtt->certFile, c.mqtt->keyFile, c.mqtt->username,
                                c.mqtt->passwordFile}
                 .join(QLatin1Char(' '));
         }},
        {"commands", [](const GatewayConfig& c) { return c.mqtt->commands.join(' '); }},
        {"channels",
         [](const GatewayConfig& c) {
             // Writes two lists parted by " | ": the numbers of the channels that are switched on,
             // then number=name for each channel with a name. The two are gathered separately, so
             // a name given to a channel that is off would still show.
             const ModuleConfig m = c.lines.value(0).modules.value(0);
             QStringList listed;
             QStringList named;
             for (int ch = 0; ch < 8; ++ch) {
                 // The arrays count from 0 while the file counts channels from 1, hence ch + 1 in
                 // the text: index 4 is channel 5.
                 if (m.channels[size_t(ch)]) listed << Number(ch + 1);
                 if (!m.channelNames[size_t(ch)].isEmpty())
                     named << QStringLiteral("%1=%2").arg(ch + 1).arg(m.channelNames[size_t(ch)]);
             }
             // Without names the joined text would end in "| " with a space after the bar;
             // trimmed() removes it, so the expected value for a plain module ends in "8 |".
             return (listed.join(' ') + " | " + named.join(' ')).trimmed();
         }},
        {"modbus_tcp",
         [](const GatewayConfig& c) {
             // An absent table is told from an empty one: "none" means that the optional holds
             // nothing, while "[modbus_tcp]" alone gives the defaults.
             if (!c.modbusTcp) return QStringLiteral("none");
             const ModbusTcpConfig& m = *c.modbusTcp;
             // An empty list of writes shows as "-", so that the text keeps the same number of
             // words whatever the list holds.
             return QStringLiteral("%1 %2 %3 connections idle %4 writes %5 cached %6")
                 .arg(m.host)
                 .arg(m.port)
                 .arg(m.maxConnections)
                 .arg(m.idleTimeoutMs)
                 .arg(m.writes.isEmpty() ? QStringLiteral("-") : m.writes.join(QLatin1Char(',')))
                 .arg(Truth(m.cachedReads));
         }},
        {"units",
         [](const GatewayConfig& c) {
             // Goes through all modules of all lines in their order in the configuration, because
             // a unit must be unique across lines and not just within one. A module without a unit
             // shows as "-".
             QStringList units;
             for (const LineConfig& l : c.lines)
                 for (const ModuleConfig& m : l.modules)
                     units << QStringLiteral("%1:%2").arg(
                         m.name, m.unit ? Number(*m.unit) : QStringLiteral("-"));
             return units.join(QLatin1Char(' '));
         }},
    };
    return fields;
}

}  // namespace

// Feeds TOML text to ParseGatewayConfig, or a path to ReadGatewayConfig, and checks the
// ConfigResult: a configuration with its warnings, or problems and no configuration. Qt Test runs
// the private slots; a slot whose name ends in _data fills the table for the slot of the same
// name, which then runs once for each row. QFETCH finds a column by name, so names and types must
// agree in both.
class GatewayConfigTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each row of its table. A TQ7420_PORTS in
    // the shell of whoever runs the tests would otherwise change what a COMn port means. A row
    // that needs the variable sets it afterwards through Environment.
    void init() { qunsetenv("TQ7420_PORTS"); }

    // Each row is a file with one fault, the place where it must be reported and a part of the
    // message. Places count from 1. A wrong value is reported at the value, an unknown key at the
    // key, and a missing key at the head of the table that lacks it.
    void a_faulty_file_is_refused_at_the_place_of_the_fault_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // Compared with contains(), so a row may give just the part that matters to it, such as
        // the beginning of a long message.
        QTest::addColumn<QString>("message");
        const QString small = QLatin1String(Small);
        // Returns a changed copy of Small. replace() returns a reference to the local text, but
        // the return type deduced for the lambda is a plain QString, so the caller gets a copy of
        // its own. A "from" that does not occur leaves the file good, and the row then fails for
        // want of a problem.
        const auto with = [&](const char* from, const char* to) {
            QString text = small;
            return text.replace(QLatin1String(from), QLatin1String(to));
        };
        const QString secondLine = small + "[[line]]\nname = \"bus2\"\nport = \"/dev/ttyUSB1\"\n";
        const QString secondModule = small + "[[line.module]]\nstation = 2\nname = \"m2\"\n";
        const QString mqtt = small + "[mqtt]\nurl = \"mqtt://127.0.0.1\"\n";
        const QString modbus = small + "[modbus_tcp]\n";
        // Two lines, each with a module at station 1 (line 6 and line 13).
        const QString twoBuses = secondLine + "[[line.module]]\nstation = 1\nname = \"k1\"\n";

        // Without the closing quote the string runs into the end of the line. The text name =
        // "bus1 has 12 characters, so the newline, a control character that a string may not hold,
        // stands at column 13.
        QTest::newRow("a TOML syntax error") << with("name = \"bus1\"", "name = \"bus1") << 3 << 13
                                             << "unescaped control characters";
        // The keys that the table takes are more than those listed here, for example unit and
        // channels. The expected text stops after hires, and because the test looks for a part of
        // the message, keys listed later do not disturb the row.
        QTest::newRow("an unknown key lists the known ones")
            << with("name = \"m1\"", "name = \"m1\"\nstatoin = 2") << 8 << 1
            << "unknown key 'statoin' in [[line.module]]; known keys: station, name, model, "
               "interval, hires";
        // Put in front of Small, as a key appended at the end would belong to the module table.
        QTest::newRow("an unknown key of the top level")
            << "idd = \"x\"\n" + small << 1 << 1 << "unknown key 'idd' in the top level";
        // Column 8 is the opening quote of the value: "baud = " takes seven characters. The same
        // count gives the columns of the other rows about values.
        QTest::newRow("a wrong type") << with("name = \"bus1\"", "name = \"bus1\"\nbaud = \"9600\"")
                                      << 4 << 8 << "'baud' must be an integer, not a string";
        // Has its own text, since [line] and [[line]] in one file would be a TOML error before any
        // check of the keys.
        QTest::newRow("[line] as a single table")
            << "id = \"c1\"\n[line]\nname = \"bus1\"\n"
            << 2 << 1 << "'line' must be tables written [[line]], not a table";
        // Only the text of the line is removed and its newline stays. The missing key has no place
        // of its own, so the start of the file stands for it.
        QTest::newRow("no id") << with("id = \"c1\"", "") << 1 << 1 << "the top level has no 'id'";
        QTest::newRow("a line without a name")
            << with("name = \"bus1\"\n", "") << 2 << 1 << "[[line]] has no 'name'";
        QTest::newRow("a line without a port")
            << with("port = \"/dev/ttyUSB0\"\n", "") << 2 << 1 << "[[line]] has no 'port'";
        QTest::newRow("a module without a station")
            << with("station = 1\n", "") << 5 << 1 << "[[line.module]] has no 'station'";
        QTest::newRow("a module without a name")
            << with("name = \"m1\"\n", "") << 5 << 1 << "[[line.module]] has no 'name'";
        // The name is quoted in the message as the file has it, so a space in it can be seen.
        QTest::newRow("a line name with a space")
            << with("\"bus1\"", "\"bus 1\"") << 3 << 8
            << "line name 'bus 1' may hold only letters, digits, '_', '.' and '-'";
        // '+' stands for one level of an MQTT topic filter.
        QTest::newRow("a line name of a topic's wildcard")
            << with("\"bus1\"", "\"bus+\"") << 3 << 8 << "line name 'bus+' may hold only";
        // replace() changes the string it is called on, and secondLine is const and shared by
        // several rows, so each row works on a copy. The second use is the one reported; the
        // message points back to the head of the first line.
        QTest::newRow("the same line name twice")
            << QString(secondLine).replace("bus2", "bus1") << 9 << 8
            << "line name 'bus1' is given twice (first at line 2)";
        QTest::newRow("two lines on one device")
            << QString(secondLine).replace("ttyUSB1", "ttyUSB0") << 10 << 8
            << "line 'bus2' is on the device of line 'bus1' (/dev/ttyUSB0)";
        // The addresses differ in their scheme alone. A device is the same when host and port are
        // the same, however it is spoken to, so this counts as one device used twice.
        QTest::newRow("two lines on one device server")
            << QString(secondLine)
                   .replace("/dev/ttyUSB0", "tcp://10.0.0.5:4001")
                   .replace("/dev/ttyUSB1", "rfc2217://10.0.0.5:4001")
            << 10 << 8 << "line 'bus2' is on the device of line 'bus1'";
        // A station must be unique on its own line. The same station on another line is allowed,
        // as the rows with two buses below show.
        QTest::newRow("the same station twice on a line")
            << QString(secondModule).replace("station = 2", "station = 1") << 9 << 11
            << "station 1 is given twice on line 'bus1' (first at line 5)";
        QTest::newRow("a module name twice on a line")
            << QString(secondModule).replace("\"m2\"", "\"m1\"") << 10 << 8
            << "module name 'm1' is given twice on line 'bus1' (first at line 5)";
        // 0 and 255 are the nearest numbers outside 1..254 on either side, so these two rows fix
        // both ends of the range.
        QTest::newRow("station 0") << with("station = 1", "station = 0") << 6 << 11
                                   << "station 0 is outside the module's range 1..254";
        QTest::newRow("station 255") << with("station = 1", "station = 255") << 6 << 11
                                     << "station 255 is outside the module's range 1..254";
        QTest::newRow("a network port without its port number")
            << with("/dev/ttyUSB0", "tcp://10.0.0.5") << 4 << 8
            << "port \"tcp://10.0.0.5\": the port must be a number in 1..65535";
        QTest::newRow("a network port without a host")
            << with("/dev/ttyUSB0", "rfc2217://:4001") << 4 << 8
            << "port \"rfc2217://:4001\": no host";
        QTest::newRow("an address of no known kind")
            << with("/dev/ttyUSB0", "udp://10.0.0.5:4001") << 4 << 8
            << "only tcp://HOST:PORT and rfc2217://HOST:PORT are known";
        // The file has no [ports] table and init() has removed TQ7420_PORTS, so what is left is
        // the default map, which ends at COM64.
        QTest::newRow("a COMn outside every map")
            << with("/dev/ttyUSB0", "COM70") << 4 << 8
            << "COM70 is not in the [ports] table, nor in the default map (COM1..COM64)";
        QTest::newRow("a relative device path")
            << with("/dev/ttyUSB0", "ttyUSB0") << 4 << 8
            << "port \"ttyUSB0\": a device path must be absolute (a service has no meaningful "
               "current folder)";
        // A path in the map has to meet the same rule as one in a line's port, even though no line
        // of this file uses COM3.
        QTest::newRow("a relative path in [ports]")
            << small + "[ports]\nCOM3 = \"ttyUSB2\"\n"
            << 9 << 8 << "COM3 = \"ttyUSB2\": a device path must be absolute";
        // Reported at the key, column 1, as the key is wrong whatever its value. The table takes
        // numbers up to COM100, beyond the default map's COM64.
        QTest::newRow("a [ports] key that is no COMn")
            << small + "[ports]\nUSB3 = \"/dev/ttyUSB2\"\n"
            << 9 << 1 << "unknown key 'USB3' in [ports]; its keys are COM1..COM100";
        // The id becomes part of the default topic prefix, tq7420/c1 for the id c1, where a slash
        // would add a level to the topic.
        QTest::newRow("an id with a slash")
            << with("\"c1\"", "\"hall/c1\"") << 1 << 6
            << "id 'hall/c1' may hold only letters, digits, '_', '.' and '-'";
        // "interval = " takes 11 characters, so the value begins at column 12; for slow_interval
        // below, 16 characters lead to column 17.
        QTest::newRow("a duration with a fraction")
            << "interval = \"1.5s\"\n" + small << 1 << 12
            << "'interval' must be a duration such as \"500ms\", \"10s\", \"1m\" or \"1h\", not "
               "\"1.5s\"";
        QTest::newRow("a duration in days") << "slow_interval = \"2d\"\n" + small << 1 << 17
                                            << "'slow_interval' must be a duration";
        // A number without a unit is refused by its type, before it is read as a duration. The
        // keep-alive of [mqtt] is different: it takes whole seconds too.
        QTest::newRow("a duration of a number alone")
            << "interval = 1000\n" + small << 1 << 12
            << "'interval' must be a string, not an integer";
        QTest::newRow("a duration of nothing")
            << "interval = \"0s\"\n" + small << 1 << 12
            << "'interval' must be above 0 and at most a day, not 0s";
        // 25h is well formed and fails on its size: the limit is a day, 24h. The message repeats
        // the value as the file wrote it and does not convert it.
        QTest::newRow("a duration over a day")
            << "interval = \"25h\"\n" + small << 1 << 12
            << "'interval' must be above 0 and at most a day, not 25h";
        QTest::newRow("a module's interval")
            << with("name = \"m1\"", "name = \"m1\"\ninterval = \"fast\"") << 8 << 12
            << "'interval' must be a duration";
        // The time-out has a tighter limit than the intervals: 2m is 120 s, above the 60 s allowed
        // here, though it would do for an interval.
        QTest::newRow("a first-byte wait over a minute")
            << with("name = \"bus1\"", "name = \"bus1\"\ntimeout = \"2m\"") << 4 << 11
            << "'timeout' must be above 0 and at most 60 s, not 2m";
        // The one row that expects the complete list of rates; the next one checks the beginning
        // of the same message.
        QTest::newRow("a rate the module lacks")
            << with("name = \"bus1\"", "name = \"bus1\"\nbaud = 14400") << 4 << 8
            << "baud 14400 is not one of the rates of the module and the serial ports: 300, 600, "
               "1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
        QTest::newRow("a module rate the PC lacks")
            << with("name = \"bus1\"", "name = \"bus1\"\nbaud = 43000") << 4 << 8
            << "baud 43000 is not one of the rates";
        QTest::newRow("a parity of no name")
            << with("name = \"bus1\"", "name = \"bus1\"\nparity = \"mark\"") << 4 << 10
            << "parity must be \"none\", \"odd\" or \"even\", not \"mark\"";
        QTest::newRow("three stop bits")
            << with("name = \"bus1\"", "name = \"bus1\"\nstop_bits = 3") << 4 << 13
            << "stop_bits must be 1 or 2, not 3";
        // The model is refused by name, and the message lists the names that are taken. Their
        // order also gives the numbers that the "module" field shows.
        QTest::newRow("a model of another family")
            << with("name = \"m1\"", "name = \"m1\"\nmodel = \"TQ7410\"") << 8 << 9
            << "model \"TQ7410\" is none of TQ7420R, TQ7420P, TQ7420K";
        QTest::newRow("hires as a word") << with("name = \"m1\"", "name = \"m1\"\nhires = \"yes\"")
                                         << 8 << 9 << "'hires' must be true or false, not a string";
        QTest::newRow("listen without a port")
            << small + "[metrics]\nlisten = \"127.0.0.1\"\n"
            << 9 << 10
            << "'listen' must be HOST:PORT with an IP address (IPv6 as [::1]:9742), not "
               "\"127.0.0.1\"";
        // Without brackets the colon before the port cannot be told from those of the address:
        // ::1:9742 is itself a valid way to write an IPv6 address.
        QTest::newRow("listen on IPv6 without brackets")
            << small + "[metrics]\nlisten = \"::1:9742\"\n"
            << 9 << 10 << "'listen' must be HOST:PORT";
        // 65536 is one above the highest port, so a parser that cut the number down to 16 bits
        // would get 0 here.
        QTest::newRow("listen on a port out of range")
            << small + "[metrics]\nlisten = \"127.0.0.1:65536\"\n"
            << 9 << 10 << "'listen' must be HOST:PORT";
        QTest::newRow("a password in the main file")
            << mqtt + "username = \"gw\"\npassword = \"secret\"\n"
            << 11 << 12 << "a password is never kept in the main file";
        // Reported at the url, because that is where the file asks for TLS; the missing ca_file
        // has no place to point to.
        QTest::newRow("mqtts without the authority's certificate")
            << QString(mqtt).replace("mqtt://", "mqtts://") << 9 << 7 << "mqtts:// needs ca_file";
        QTest::newRow("a broker address of another scheme")
            << QString(mqtt).replace("mqtt://", "http://") << 9 << 7
            << "url \"http://127.0.0.1\": only mqtt://HOST:PORT and mqtts://HOST:PORT are known";
        QTest::newRow("a broker address with a path")
            << QString(mqtt).replace("127.0.0.1", "127.0.0.1:1883/x") << 9 << 7
            << "nothing may follow HOST:PORT";
        QTest::newRow("an [mqtt] table without a url") << small + "[mqtt]\nqos = 1\n"
                                                       << 8 << 1 << "[mqtt] has no 'url'";
        QTest::newRow("a password file without a user")
            << mqtt + "password_file = \"pw\"\n"
            << 10 << 17 << "password_file needs a username";
        QTest::newRow("qos 3") << mqtt + "qos = 3\n" << 10 << 7 << "'qos' must be in 0..2, not 3";
        // The lowest keep-alive taken is 5 seconds.
        QTest::newRow("a keep-alive libmosquitto refuses")
            << mqtt + "keepalive = 2\n"
            << 10 << 13 << "keepalive must be 5..65535 seconds, not 2";
        // Both forms, a duration and whole seconds, are named in the message, since this key takes
        // either. A float is neither.
        QTest::newRow("a keep-alive of a float")
            << mqtt + "keepalive = 1.5\n"
            << 10 << 13
            << "keepalive must be a duration such as \"60s\" or whole seconds, not a float";
        QTest::newRow("a topic prefix with a wildcard")
            << mqtt + "topic_prefix = \"plant/#\"\n"
            << 10 << 16 << "topic_prefix \"plant/#\": it may not hold '+' or '#'";
        // The place is that of the faulty element and not of the list: "commands = [" takes 12
        // characters, "relay1.switch" with its quotes fills columns 13 to 27, and after the comma
        // and the space "baud" begins at column 30.
        QTest::newRow("a command of a serial setting")
            << mqtt + "commands = [\"relay1.switch\", \"baud\"]\n"
            << 10 << 30 << "command \"baud\": a serial setting is never written from afar";
        QTest::newRow("a command of a value that is only read")
            << mqtt + "commands = [\"temp1\"]\n"
            << 10 << 13 << "command \"temp1\": it cannot be written";
        // The 1 is at column 13 and the 9 at column 16, so this row too shows that the element is
        // reported and not the list.
        QTest::newRow("a channel outside the module's eight")
            << small + "channels = [1, 9]\n"
            << 8 << 16 << "a channel is a number 1..8, not 9";
        // The second 2, at column 16, is the one at fault; the first is taken.
        QTest::newRow("a channel listed twice") << small + "channels = [2, 2]\n"
                                                << 8 << 16 << "channel 2 is listed twice";
        // An empty list has no element to point to, so the place is the list itself at column 12.
        QTest::newRow("no channel at all")
            << small + "channels = []\n"
            << 8 << 12
            << "'channels' must be a list of channel numbers 1..8 such as [1, 2, 5], "
               "not an empty list";
        QTest::newRow("channels as one number") << small + "channels = 3\n"
                                                << 8 << 12 << "not an integer";
        QTest::newRow("a name of no channel")
            << small + "[line.module.names]\n9 = \"x\"\n"
            << 9 << 1 << "unknown key '9' in [line.module.names]; its keys are the channels 1..8";
        QTest::newRow("an empty channel name") << small + "[line.module.names]\n1 = \"\"\n"
                                               << 9 << 5 << "channel 1's name must be printable";
        // In TOML a key belongs to the table head last seen above it, so slow_interval becomes a
        // key of [metrics] here. The message has to say more than "unknown key", because the key
        // is spelled correctly and merely stands in the wrong place.
        QTest::newRow("a top-level key under a table")
            << small + "[metrics]\nlisten = \"127.0.0.1:9742\"\nslow_interval = \"2m\"\n"
            << 10 << 1
            << "unknown key 'slow_interval' in [metrics]; known keys: listen; 'slow_interval' is "
               "a key of the top level, which in TOML stands above every table: move it above "
               "the first table";
        // MQTT writes the length of a string in two bytes, which makes 65535 the most it can hold;
        // 65536 is one more.
        QTest::newRow("a client id longer than MQTT holds")
            << mqtt + "client_id = \"" + QString(65536, QLatin1Char('x')) + "\"\n"
            << 10 << 13 << "client_id is 65536 bytes: MQTT holds at most 65535";
        QTest::newRow("a unit given to two modules")
            << QString(twoBuses).replace("name = \"m1\"", "name = \"m1\"\nunit = 5") + "unit = 5\n"
            << 15 << 8
            << "unit 5 is given to both module 'k1' on line 'bus2' and module 'm1' on line "
               "'bus1' (at line 5)";
        QTest::newRow("a unit that another module's station gives")
            << secondModule +
                   "[[line]]\nname = \"bus2\"\nport = \"/dev/ttyUSB1\"\n"
                   "[[line.module]]\nstation = 1\nname = \"k1\"\nunit = 2\n"
            << 8 << 1
            << "unit 2 (its station) would name both module 'm2' on line 'bus1' and module 'k1' "
               "on line 'bus2' (at line 14)";
        // The unit has a narrower range than the station: a module may be at station 248, but no
        // unit may be 248.
        QTest::newRow("a unit outside Modbus's unicast range")
            << with("name = \"m1\"", "name = \"m1\"\nunit = 248") << 8 << 8
            << "'unit' must be in 1..247, not 248";
        // A host name is refused even though it may resolve: the address to listen on must be
        // written as an IP address.
        QTest::newRow("a Modbus TCP address that is not one")
            << modbus + "listen = \"plc:1502\"\n"
            << 9 << 10 << "'listen' must be HOST:PORT with an IP address (IPv6 as [::1]:1502)";
        // 0 is the nearest number below the range, so the row fixes its lower end.
        QTest::newRow("no Modbus TCP connection at all")
            << modbus + "max_connections = 0\n"
            << 9 << 19 << "'max_connections' must be in 1..256, not 0";
        // Unlike the keep-alive of [mqtt], this key takes no bare number of seconds.
        QTest::newRow("an idle time-out that is no duration")
            << modbus + "idle_timeout = 60\n"
            << 9 << 16 << "'idle_timeout' must be a string, not an integer";
        // The second element begins at column 27. The rule is the one for MQTT commands, but the
        // message begins with "write", so the reader knows which list is meant.
        QTest::newRow("a Modbus TCP write of a serial setting")
            << modbus + "writes = [\"relay1.upper\", \"parity\"]\n"
            << 9 << 27 << "write \"parity\": a serial setting is never written from afar";
        QTest::newRow("a Modbus TCP write of a temperature")
            << modbus + "writes = [\"temp1\"]\n"
            << 9 << 11 << "write \"temp1\": it cannot be written";
        QTest::newRow("an unknown key of [modbus_tcp]")
            << modbus + "write = []\n"
            << 9 << 1
            << "unknown key 'write' in [modbus_tcp]; known keys: listen, max_connections, "
               "idle_timeout, writes, cached_reads";
        // relay9.switch has the form of a parameter name, so this row is about looking the name up
        // and not about how it is written.
        QTest::newRow("a command of no parameter")
            << mqtt + "commands = [\"relay9.switch\"]\n"
            << 10 << 13 << "command \"relay9.switch\": no parameter has this name";
    }
    // Checks the first problem against the row and then that there is no second one. The list is
    // printed when the comparison fails, so the place and message that did come out can be read
    // from the log.
    void a_faulty_file_is_refused_at_the_place_of_the_fault() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        // A file with a problem gives no configuration at all, not a partly filled one.
        QVERIFY(!result.config);
        QVERIFY2(!result.problems.isEmpty(), "no problem found");
        const ConfigProblem& problem = result.problems.first();
        const QString where = QStringLiteral("gw.toml:%1:%2: ").arg(line).arg(column);
        QVERIFY2(problem.text().startsWith(where) && problem.message.contains(message),
                 qPrintable(Joined(result.problems)));
        // One fault must give one problem: a refused value should not lead to a second message,
        // for example that the key is missing.
        QCOMPARE(result.problems.size(), 1);
    }

    // The parser goes on after a fault, so a user can mend a file in one go. The text has four
    // faults of different kinds, found by different checks: a bad id, an unmapped port, an unknown
    // key and a station out of range.
    void every_fault_of_a_file_is_said_in_the_order_of_the_file() {
        const QByteArray text = R"(id = "c 1"
[[line]]
name = "bus1"
port = "COM70"
bauds = 9600
[[line.module]]
station = 0
name = "m1"
)";
        const ConfigResult result = ParseGatewayConfig(text, QStringLiteral("gw.toml"));
        QVERIFY(!result.config);
        QStringList places;
        for (const ConfigProblem& p : result.problems)
            places << QStringLiteral("%1:%2").arg(p.line).arg(p.column);
        QCOMPARE(places, QStringList({"1:6", "4:8", "5:1", "7:11"}));
    }

    // Two different paths lead to one device when one is a symbolic link to the other, as with the
    // stable names that Linux gives to USB adapters. Comparing the paths as text would not notice
    // it.
    void two_lines_on_one_device_through_a_link_are_refused() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
        const QString link = dir.filePath(QStringLiteral("usb-FTDI-if00"));
        // An ordinary empty file stands in for the device. Opening it for writing creates it, so
        // that the link has something to lead to; the temporary folder removes both at the end.
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(device, link));
        const QString text = QString::fromLatin1(Small).replace("/dev/ttyUSB0", device) +
                             QStringLiteral("[[line]]\nname = \"bus2\"\nport = \"%1\"\n").arg(link);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.problems.first().text().startsWith(
                     "gw.toml:10:8: line 'bus2' is on the device of line 'bus1'"),
                 qPrintable(Joined(result.problems)));
    }

    // These files are usable, so they give a configuration together with a warning. The rows are
    // about the Modbus TCP table: a module that cannot be reached through it, and a port that the
    // service may not be able to open.
    void a_module_without_a_unit_identifier_is_taken_with_a_warning_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        const QString small = QLatin1String(Small);
        // Both modules are at station 1 and neither has a unit, so the station cannot serve as
        // one. Compare the row further down where k1 has unit 101 and m1 keeps 1.
        QTest::newRow("a station on two lines")
            << small +
                   "[[line]]\nname = \"bus2\"\nport = \"/dev/ttyUSB1\"\n[[line.module]]\n"
                   "station = 1\nname = \"k1\"\n[modbus_tcp]\n"
            << "gw.toml:5:1: module 'm1' on line 'bus1' has no unit identifier on the Modbus TCP "
               "face: station 1 is on more than one line; give it 'unit'";
        // Ports below 1024 are reserved for privileged processes on Linux. The address is taken
        // all the same, since the service may have been given that right.
        QTest::newRow("a port below 1024")
            << small + "[modbus_tcp]\nlisten = \"0.0.0.0:502\"\n"
            << "gw.toml:9:10: port 502 is below 1024: the service may bind it only with "
               "CAP_NET_BIND_SERVICE (see its unit file)";
    }
    void a_module_without_a_unit_identifier_is_taken_with_a_warning() {
        QFETCH(QString, text);
        QFETCH(QString, warning);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        // Looks for the text anywhere among the warnings, so the row does not depend on how many
        // there are.
        QVERIFY2(Joined(result.warnings).contains(warning), qPrintable(Joined(result.warnings)));
    }

    // 250 lies between two limits: the module takes stations up to 254, while Modbus ends its
    // unicast range at 247. Hence the station is kept as given and only a warning tells of it.
    void a_station_above_modbus_unicast_range_is_taken_with_a_warning() {
        QString text = QLatin1String(Small);
        text.replace("station = 1", "station = 250");
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        QCOMPARE(result.config->lines.first().modules.first().station, 250);
        QCOMPARE(result.warnings.size(), 1);
        QVERIFY2(result.warnings.first().text().startsWith(
                     "gw.toml:6:11: station 250 is outside Modbus's unicast range 1..247"),
                 qPrintable(Joined(result.warnings)));
    }

    // An interval shorter than the time on the wire is no fault, as the line is then simply read
    // as often as it can be. Two rows at the end use the same test for other settings that are
    // taken but may not do what was meant.
    void a_setting_the_line_cannot_keep_is_taken_with_a_warning_at_its_key_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");  // empty: none
        const QString small = QLatin1String(Small);
        // The time in the message grows with the number of modules and shrinks with the baud rate.
        // One module at 9600 baud takes 34 ms, far above the 1 ms asked for.
        QTest::newRow("the gateway's interval below one reading at 9600 baud")
            << "interval = \"1ms\"\n" + small
            << "gw.toml:1:12: interval = \"1ms\" is shorter than one round of line 'bus1' takes "
               "at 9600 baud (34 ms for its modules' requests and replies alone): its modules "
               "are read as often as the line allows";
        QTest::newRow("a module's interval below its own reading")
            << QString(small).replace("name = \"m1\"", "name = \"m1\"\ninterval = \"20ms\"")
            << "gw.toml:8:12: interval = \"20ms\" is shorter than one round of line 'bus1'";
        QTest::newRow("a line's interval below two readings at 19200 baud")
            << QString(small).replace("port = ", "baud = 19200\ninterval = \"30ms\"\nport = ") +
                   "[[line.module]]\nstation = 2\nname = \"m2\"\n"
            << "gw.toml:5:12: interval = \"30ms\" is shorter than one round of line 'bus1' takes "
               "at 19200 baud (34 ms";
        // The counterpart of the first row: 50 ms is above 34 ms, and no warning may appear.
        QTest::newRow("an interval the line keeps") << "interval = \"50ms\"\n" + small << "";
        QTest::newRow("a channel named but not listed")
            << small + "channels = [1]\n[line.module.names]\n2 = \"spare\"\n"
            << "gw.toml:10:1: channel 2 is named but not among 'channels': its name is not shown";
        // MQTT obliges a broker to take client ids of up to 23 bytes; longer ones are left to the
        // broker. 24 is the first length to be warned about.
        QTest::newRow("a client id some brokers refuse")
            << small + "[mqtt]\nurl = \"mqtt://b\"\nclient_id = \"" +
                   QString(24, QLatin1Char('g')) + "\"\n"
            << "gw.toml:10:13: client_id is 24 bytes: MQTT lets a broker refuse one above 23";
    }
    void a_setting_the_line_cannot_keep_is_taken_with_a_warning_at_its_key() {
        QFETCH(QString, text);
        QFETCH(QString, warning);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        // An empty text asks for no warning at all. Without this branch the row would reach the
        // count below, which expects exactly one.
        if (warning.isEmpty()) {
            QVERIFY2(result.warnings.isEmpty(), qPrintable(Joined(result.warnings)));
            return;
        }
        QCOMPARE(result.warnings.size(), 1);
        // The text begins with the place, so startsWith checks the line and the column together
        // with the message.
        QVERIFY2(result.warnings.first().text().startsWith(warning),
                 qPrintable(Joined(result.warnings)));
    }

    // Each row names one field of Fields() and the text it must have. The rows come in pairs or
    // groups: first the default that Small leads to, then the value that a key gives.
    void a_good_file_reads_as_its_values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("environment");  // NAME=VALUE pieces
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QString small = QLatin1String(Small);
        const auto with = [&](const char* from, const char* to) {
            QString text = small;
            return text.replace(QLatin1String(from), QLatin1String(to));
        };
        // The url has no port, so the rows built on it also show the default port of the scheme.
        const QString mqtt = small + "[mqtt]\nurl = \"mqtt://broker.example\"\n";

        QTest::newRow("the default interval") << small << ""
                                              << "interval"
                                              << "1000";
        QTest::newRow("an interval in milliseconds") << "interval = \"500ms\"\n" + small << ""
                                                     << "interval"
                                                     << "500";
        QTest::newRow("the default slow interval") << small << ""
                                                   << "slow_interval"
                                                   << "60000";
        QTest::newRow("a slow interval in hours") << "slow_interval = \"1h\"\n" + small << ""
                                                  << "slow_interval"
                                                  << "3600000";
        // systemd passes the folders of a service in STATE_DIRECTORY, parted by colons when there
        // are several. The first one is used.
        QTest::newRow("the state directory of systemd")
            << small << "STATE_DIRECTORY=/var/lib/gw:/var/lib/other"
            << "state_directory"
            << "/var/lib/gw";
        // Sets the variable to an empty value, which counts as not given. This also keeps a value
        // from the surroundings of the test run out of the row.
        QTest::newRow("the state directory without systemd") << small << "STATE_DIRECTORY="
                                                             << "state_directory"
                                                             << "/var/lib/tq7420-gateway";
        // The slash at the end is dropped, so that the path reads the same however it was written.
        QTest::newRow("the state directory of the file")
            << "state_directory = \"/srv/gw/\"\n" + small << ""
            << "state_directory"
            << "/srv/gw";
        QTest::newRow("metrics on loopback by default") << small << ""
                                                        << "metrics"
                                                        << "127.0.0.1 9742 loopback";
        // "open" is what the field shows for an address that others than this computer can reach.
        QTest::newRow("metrics on every address")
            << small + "[metrics]\nlisten = \"0.0.0.0:9100\"\n"
            << ""
            << "metrics"
            << "0.0.0.0 9100 open";
        // The brackets belong to the notation HOST:PORT and are gone from the stored host.
        QTest::newRow("metrics on IPv6 loopback") << small + "[metrics]\nlisten = \"[::1]:9742\"\n"
                                                  << ""
                                                  << "metrics"
                                                  << "::1 9742 loopback";
        // The parity and stop bits are 0 and 1, the time-out is 0 where the file gives none, and
        // the line has no interval of its own.
        QTest::newRow("line defaults") << small << ""
                                       << "line"
                                       << "9600 0 1 timeout 0 retries 1 interval -";
        QTest::newRow("line settings")
            << with("name = \"bus1\"",
                    "name = \"bus1\"\nbaud = 19200\nparity = \"even\"\nstop_bits = 2\n"
                    "timeout = \"300ms\"\nretries = 3\ninterval = \"2s\"")
            << ""
            << "line"
            << "19200 2 2 timeout 300 retries 3 interval 2000";
        QTest::newRow("a device path") << small << ""
                                       << "device"
                                       << "/dev/ttyUSB0";
        // A network address is kept as written, with its scheme, as the device of the line.
        QTest::newRow("a device server") << with("/dev/ttyUSB0", "rfc2217://10.0.0.5:4001") << ""
                                         << "device"
                                         << "rfc2217://10.0.0.5:4001";
        // COM3 is in both maps, and the file's [ports] table wins over the environment variable.
        QTest::newRow("COMn through [ports]")
            << with("/dev/ttyUSB0", "COM3") + "[ports]\nCOM3 = \"tcp://10.0.0.5:4001\"\n"
            << "TQ7420_PORTS=COM3=/dev/ttyS9"
            << "device"
            << "tcp://10.0.0.5:4001";
        // The port is written in small letters here and still finds COM3 in the map. The file has
        // no [ports] table, so the variable decides.
        QTest::newRow("COMn through TQ7420_PORTS")
            << with("/dev/ttyUSB0", "com3") << "TQ7420_PORTS=COM3=/dev/ttyS9"
            << "device"
            << "/dev/ttyS9";
        // With neither a table nor a variable the default map answers. Its device numbers are one
        // lower: COM3 is /dev/ttyUSB2.
        QTest::newRow("COMn through the defaults") << with("/dev/ttyUSB0", "COM3") << ""
                                                   << "device"
                                                   << "/dev/ttyUSB2";
        QTest::newRow("module defaults") << small << ""
                                         << "module"
                                         << "1 m1 model - interval - hires false";
        // The model is taken in small letters as well. It reads as 2, its place counted from 0 in
        // the order TQ7420R, TQ7420P, TQ7420K.
        QTest::newRow("a module's own values")
            << with("name = \"m1\"",
                    "name = \"m1\"\nmodel = \"tq7420k\"\ninterval = \"10s\"\nhires = true")
            << ""
            << "module"
            << "1 m1 model 2 interval 10000 hires true";
        // The line's interval is not copied into its modules. Whoever needs the interval of a
        // module has to look at the module first and then at its line.
        QTest::newRow("a line's interval is not its modules' own")
            << with("name = \"bus1\"", "name = \"bus1\"\ninterval = \"2s\"") << ""
            << "module"
            << "1 m1 model - interval - hires false";
        QTest::newRow("a module's interval beside its line's")
            << with("name = \"bus1\"", "name = \"bus1\"\ninterval = \"2s\"")
                   .replace("name = \"m1\"", "name = \"m1\"\ninterval = \"5s\"")
            << ""
            << "module"
            << "1 m1 model - interval 5000 hires false";
        QTest::newRow("no mqtt") << small << ""
                                 << "mqtt"
                                 << "none";
        // The client id and the topic prefix are both made from the gateway's id, c1 in Small.
        QTest::newRow("mqtt defaults")
            << mqtt << ""
            << "mqtt"
            << "broker.example:1883 tls false id tq7420-gateway-c1 keepalive 60 prefix tq7420/c1 "
               "qos 1 discovery true homeassistant queue 1000000";
        // The scheme alone changes the default port from 1883 to 8883 and turns TLS on. ca_file
        // has to be there, or the file would be refused.
        QTest::newRow("mqtts on its own port")
            << QString(mqtt).replace("mqtt://", "mqtts://") + "ca_file = \"/etc/ca.pem\"\n"
            << ""
            << "mqtt"
            << "broker.example:8883 tls true id tq7420-gateway-c1 keepalive 60 prefix tq7420/c1 "
               "qos 1 discovery true homeassistant queue 1000000";
        // Gives every key of the first group a value different from its default, so a key that was
        // ignored would show. "2m" becomes 120, as the keep-alive is held in seconds and not in
        // milliseconds.
        QTest::newRow("mqtt values")
            << QString(mqtt).replace("broker.example", "[::1]:1884") +
                   "client_id = \"gw\"\nkeepalive = \"2m\"\ntopic_prefix = \"plant/hall\"\n"
                   "qos = 2\ndiscovery = false\ndiscovery_prefix = \"ha\"\nmax_queue = 500\n"
            << ""
            << "mqtt"
            << "::1:1884 tls false id gw keepalive 120 prefix plant/hall qos 2 discovery false "
               "ha queue 500";
        QTest::newRow("a keep-alive in seconds")
            << mqtt + "keepalive = 30\n"
            << ""
            << "mqtt"
            << "broker.example:1883 tls false id tq7420-gateway-c1 keepalive 30 prefix tq7420/c1 "
               "qos 1 discovery true homeassistant queue 1000000";
        // Relative paths such as gw.key stay as they are in the file; the parser does not ask
        // whether any of these files exist.
        QTest::newRow("mqtt files")
            << QString(mqtt).replace("mqtt://", "mqtts://") +
                   "ca_file = \"/etc/ca.pem\"\ncert_file = \"/etc/gw.pem\"\nkey_file = \"gw.key\"\n"
                   "username = \"gw\"\npassword_file = \"mqtt-password\"\n"
            << ""
            << "mqtt.files"
            << "/etc/ca.pem /etc/gw.pem gw.key gw mqtt-password";
        QTest::newRow("every channel without a channels key") << small << ""
                                                              << "channels"
                                                              << "1 2 3 4 5 6 7 8 |";
        // The list is written as 5, 1, 2 and comes back as 1, 2, 5, since the configuration holds
        // a flag for each channel and no order. The last two literals join to the one name "return
        // line".
        QTest::newRow("a module's channels and their names")
            << small +
                   "channels = [5, 1, 2]\n[line.module.names]\n1 = \"supply\"\n5 = \"return "
                   "line\"\n"
            << ""
            << "channels"
            << "1 2 5 | 1=supply 5=return line";
        QTest::newRow("no Modbus TCP") << small << ""
                                       << "modbus_tcp"
                                       << "none";
        // The head of the table is enough to turn the server on.
        QTest::newRow("Modbus TCP defaults")
            << small + "[modbus_tcp]\n"
            << ""
            << "modbus_tcp"
            << "127.0.0.1 1502 16 connections idle 60000 writes - cached true";
        // Names are stored in small letters: "Relay1.Upper" becomes relay1.upper. Port 1503 is
        // used because a port below 1024 would bring a warning, and this test allows none.
        QTest::newRow("Modbus TCP values")
            << small +
                   "[modbus_tcp]\nlisten = \"0.0.0.0:1503\"\nmax_connections = 4\n"
                   "idle_timeout = \"5s\"\nwrites = [\"Relay1.Upper\", \"offset2\", \"restart\"]\n"
                   "cached_reads = false\n"
            << ""
            << "modbus_tcp"
            << "0.0.0.0 1503 4 connections idle 5000 writes relay1.upper,offset2,restart cached "
               "false";
        QTest::newRow("a module's unit is its station")
            << small + "[[line.module]]\nstation = 2\nname = \"m2\"\n"
            << ""
            << "units"
            << "m1:1 m2:2";
        // Once k1 has a unit of its own, station 1 is no longer claimed twice, and m1 can have 1
        // as its unit without a warning.
        QTest::newRow("a unit given beside a station of the same number elsewhere")
            << small +
                   "[[line]]\nname = \"bus2\"\nport = \"/dev/ttyUSB1\"\n[[line.module]]\n"
                   "station = 1\nname = \"k1\"\nunit = 101\n"
            << ""
            << "units"
            << "m1:1 k1:101";
        QTest::newRow("commands by their own names")
            << mqtt + "commands = [\"Relay1.Switch\", \"relay2.upper\", \"restart\"]\n"
            << ""
            << "commands"
            << "relay1.switch relay2.upper restart";
    }
    void a_good_file_reads_as_its_values() {
        QFETCH(QString, text);
        QFETCH(QString, environment);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Needs a name: an unnamed object would be destroyed at the end of this statement and put
        // the variables back before the file is read.
        const Environment set(environment);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        // A row here must be free of warnings as well as problems, so the files of this table
        // cannot be borrowed from the warning tests.
        QVERIFY2(result.warnings.isEmpty(), qPrintable(Joined(result.warnings)));
        // Guards the next line: on a const map, [] gives an empty function for an unknown name,
        // and calling that would throw. This way a misspelled field fails as a check.
        QVERIFY(Fields().contains(field));
        QCOMPARE(Fields()[field](*result.config), value);
    }

    // The values carry LL because the column is qint64, and Qt Test insists on the exact type of a
    // column. The refused rows show that the text must be digits followed directly by one of the
    // units ms, s, m or h in small letters.
    void durations_read_as_milliseconds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");  // -1: not a duration
        QTest::newRow("milliseconds") << "500ms" << 500LL;
        QTest::newRow("seconds") << "10s" << 10000LL;
        QTest::newRow("minutes") << "1m" << 60000LL;
        QTest::newRow("hours") << "1h" << 3600000LL;
        QTest::newRow("a fraction") << "1.5s" << -1LL;
        QTest::newRow("a space") << "10 s" << -1LL;
        QTest::newRow("no unit") << "10" << -1LL;
        QTest::newRow("no number") << "s" << -1LL;
        QTest::newRow("a sign") << "-1s" << -1LL;
        QTest::newRow("a capital unit") << "10S" << -1LL;
        QTest::newRow("days") << "1d" << -1LL;
    }
    void durations_read_as_milliseconds() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        // An empty result becomes -1, which no accepted duration can give, so one column serves
        // for both outcomes.
        QCOMPARE(DurationMs(text).value_or(-1), ms);
    }

    // The kind tells the test what to put at the path; the reason is a part of the message. These
    // faults concern the file as a whole, before any TOML is read.
    void a_file_that_is_no_page_of_text_is_refused_with_the_reason_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << "no such file";
        QTest::newRow("a folder") << "folder"
                                  << "a directory";
        QTest::newRow("a FIFO") << "fifo"
                                << "a FIFO";
        QTest::newRow("over 1 MiB") << "huge"
                                    << "1 MiB";
    }
    // Builds the object at the path, reads it with ReadGatewayConfig and expects a single problem.
    // For "missing" no branch applies and the path stays empty.
    void a_file_that_is_no_page_of_text_is_refused_with_the_reason() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("gateway.toml"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gateway.toml")));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a FIFO to read waits until someone writes to it, and nobody does here. A
            // reader that did not look at the kind of file first could hang in this row.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("huge")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The text is a good configuration followed by one long comment. Its size is thus the
            // one thing that can be refused: the comment alone fills 1 MiB, and Small comes on
            // top.
            QByteArray text = QByteArray(Small) + "# ";
            text += QByteArray(1024 * 1024, 'x') + "\n";
            QCOMPARE(file.write(text), text.size());
        }
        const ConfigResult result = ReadGatewayConfig(path);
        QVERIFY(!result.config);
        QCOMPARE(result.problems.size(), 1);
        const QString text = result.problems.first().text();
        // The message begins with the path and goes straight on to the reason, since there is no
        // line or column to give.
        QVERIFY2(text.startsWith(path + QStringLiteral(": ")) && text.contains(reason),
                 qPrintable(text));
    }

    // Reads the sample from the source tree through the same function as a file on disk. It must
    // give no warnings either, as a user starts from it. TQ7420_SOURCE_DIR is a string literal set
    // by the build, which is why it joins with the text beside it.
    void the_sample_configuration_reads_without_a_problem() {
        const QString path = QStringLiteral(TQ7420_SOURCE_DIR "/packaging/gateway.toml");
        const ConfigResult result = ReadGatewayConfig(path);
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        QVERIFY2(result.warnings.isEmpty(), qPrintable(Joined(result.warnings)));
        QCOMPARE(result.config->id, QStringLiteral("cabinet-1"));
        QCOMPARE(result.config->lines.size(), 2);
        // The sample carries its [mqtt] table as a comment, so MQTT stays off until a user turns
        // it on. A later test removes the comment signs and reads that table.
        QVERIFY(!result.config->mqtt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray sample = file.readAll();
        // Compared byte for byte, with the comments and the spacing, so even a changed comment in
        // that part of the sample fails here.
        QVERIFY2(sample.startsWith(FirstKeys),
                 "the sample no longer begins with the first configurations' keys");
    }

    // The gateway's page links the sample, as installed, rather than copying
    // it, and its own examples read as the page says: the two buses whole,
    // a module's channels, and the [modbus_tcp] and [mqtt] tables on top of them.
    void the_gateway_page_links_the_sample_and_its_examples_read() {
        QFile page(QStringLiteral(TQ7420_SOURCE_DIR "/docs/gateway.md"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY2(text.contains(QLatin1String("](../packaging/gateway.toml)")),
                 "docs/gateway.md no longer links packaging/gateway.toml");
        QStringList examples;
        // Takes what stands between the fences of each toml block. The dot must match newlines to
        // span a block, and the lazy .*? stops at the first closing fence; a greedy one would run
        // on to the last fence of the page.
        static const QRegularExpression block(QStringLiteral("```toml\n(.*?)```"),
                                              QRegularExpression::DotMatchesEverythingOption);
        for (const QRegularExpressionMatch& m : block.globalMatch(text)) examples << m.captured(1);
        // The examples are used by index below, so their number and order are settled first. A new
        // toml block on the page has to be taken up here.
        QCOMPARE(examples.size(), 4);
        QVERIFY(examples[0].startsWith(QLatin1String("id = ")));
        QVERIFY(examples[1].startsWith(QLatin1String("[[line.module]]")));
        QVERIFY(examples[2].startsWith(QLatin1String("[modbus_tcp]")));
        QVERIFY(examples[3].startsWith(QLatin1String("[mqtt]")));
        const ConfigResult buses =
            ParseGatewayConfig(examples[0].toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(buses.config, qPrintable(Joined(buses.problems)));
        QCOMPARE(buses.config->lines.size(), 2);
        QCOMPARE(buses.config->lines[1].modules.first().name, QStringLiteral("kiln-1"));
        // The channels of a module, on the last line of the first example.
        const ConfigResult channels =
            ParseGatewayConfig((examples[0] + examples[1]).toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(channels.config, qPrintable(Joined(channels.problems)));
        QVERIFY2(channels.warnings.isEmpty(), qPrintable(Joined(channels.warnings)));
        const ModuleConfig& loop = channels.config->lines[1].modules.last();
        // Channels 1, 2 and 5 are on, at the indexes 0, 1 and 4.
        QCOMPARE(loop.channels,
                 (std::array<bool, 8>{true, true, false, false, true, false, false, false}));
        // Index 1 is channel 2.
        QCOMPARE(loop.channelNames[1], QStringLiteral("return"));
        const ConfigResult modbus =
            ParseGatewayConfig((examples[0] + examples[2]).toUtf8(), QStringLiteral("gw.toml"));
        // Both parts are needed: a file that parsed but lost its table would otherwise be
        // dereferenced below.
        QVERIFY2(modbus.config && modbus.config->modbusTcp, qPrintable(Joined(modbus.problems)));
        QVERIFY2(modbus.warnings.isEmpty(), qPrintable(Joined(modbus.warnings)));
        // The expected units are 1 on the first bus and 11 on the second, so the page's buses can
        // share one Modbus TCP server without a clash.
        QCOMPARE(modbus.config->lines[0].modules[0].unit, std::optional<int>(1));
        QCOMPARE(modbus.config->lines[1].modules[0].unit, std::optional<int>(11));
        const ConfigResult mqtt =
            ParseGatewayConfig((examples[0] + examples[3]).toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(mqtt.config && mqtt.config->mqtt, qPrintable(Joined(mqtt.problems)));
        QCOMPARE(mqtt.config->mqtt->host, QStringLiteral("broker.plant"));
        QCOMPARE(mqtt.config->mqtt->commands, QStringList({"relay1.switch", "relay1.upper"}));
    }

    // Turns the commented table on as a user would, by removing the comment signs, and parses the
    // result. This keeps an example that is never read in normal use from falling out of step with
    // the parser.
    void the_sample_mqtt_table_reads_once_it_is_turned_on() {
        QFile file(QStringLiteral(TQ7420_SOURCE_DIR "/packaging/gateway.toml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // The newlines on both sides make sure that the whole line matches, and not a mention of
        // [mqtt] in running text. The index is that of the newline in front, so the table itself
        // begins at table + 1.
        const qsizetype table = text.indexOf(QLatin1String("\n# [mqtt]\n"));
        QVERIFY(table > 0);
        QStringList lines = text.mid(table + 1).split(QLatin1Char('\n'));
        // Works from the table to the end of the file, removing one "# " at the start of a line.
        // Lines that do not begin so are left alone.
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("# "))) line.remove(0, 2);
        text = text.left(table + 1) + lines.join(QLatin1Char('\n'));
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config && result.config->mqtt, qPrintable(Joined(result.problems)));
        const MqttConfig& mqtt = *result.config->mqtt;
        QCOMPARE(mqtt.host, QStringLiteral("broker.example"));
        // 8883 and tls together show that the sample uses an mqtts address.
        QCOMPARE(mqtt.port, quint16(8883));
        QVERIFY(mqtt.tls);
        QCOMPARE(mqtt.commands, QStringList({"relay1.switch", "relay2.upper"}));
    }

    // Does for [modbus_tcp] what the test above does for [mqtt], but just for the block up to the
    // next blank line, as what follows it must stay a comment.
    void the_sample_modbus_tcp_table_reads_once_it_is_turned_on() {
        QFile file(QStringLiteral(TQ7420_SOURCE_DIR "/packaging/gateway.toml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        const qsizetype table = text.indexOf(QLatin1String("\n# [modbus_tcp]\n"));
        const qsizetype end = text.indexOf(QLatin1String("\n\n"), table);
        // indexOf gives -1 when the text is not found; a missing table or blank line must stop the
        // test before the cuts below.
        QVERIFY(table > 0 && end > table);
        QStringList lines = text.mid(table + 1, end - table - 1).split(QLatin1Char('\n'));
        // Removes two characters from every line without looking, so each line of the block in the
        // sample has to begin with "# ".
        for (QString& line : lines) line.remove(0, 2);
        // Puts the text together again from what stood before the block, the block itself and the
        // rest, beginning with the blank line that ends it.
        text = text.left(table + 1) + lines.join(QLatin1Char('\n')) + text.mid(end);
        const ConfigResult result = ParseGatewayConfig(text.toUtf8(), QStringLiteral("gw.toml"));
        QVERIFY2(result.config && result.config->modbusTcp, qPrintable(Joined(result.problems)));
        QVERIFY2(result.warnings.isEmpty(), qPrintable(Joined(result.warnings)));
        const ModbusTcpConfig& modbus = *result.config->modbusTcp;
        QCOMPARE(modbus.port, quint16(1502));
        QCOMPARE(modbus.writes, QStringList({"relay1.upper", "relay1.lower"}));
        QStringList units;
        for (const LineConfig& line : result.config->lines)
            for (const ModuleConfig& m : line.modules) units << QString::number(m.unit.value_or(0));
        // Five units over the two lines of the sample, all different, as they must be to share one
        // server.
        QCOMPARE(units, QStringList({"1", "2", "3", "11", "12"}));
    }

    // Guards files already in use: the keys of FirstKeys must keep their meaning, whatever is
    // added later. Unlike the sample test, this one checks the values and not the text.
    void the_first_configurations_keys_read_as_they_were_meant() {
        const ConfigResult result = ParseGatewayConfig(FirstKeys, QStringLiteral("gw.toml"));
        QVERIFY2(result.config, qPrintable(Joined(result.problems)));
        const GatewayConfig& c = *result.config;
        QCOMPARE(c.id, QStringLiteral("cabinet-1"));
        QCOMPARE(c.intervalMs, 1000);
        QCOMPARE(c.metrics.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.metrics.port, quint16(9742));
        QCOMPARE(c.lines.size(), 1);
        const LineConfig& line = c.lines.first();
        QCOMPARE(line.name, QStringLiteral("bus1"));
        QCOMPARE(line.device, QStringLiteral("/dev/ttyUSB0"));
        // The same order as in the "line" field: baud rate, parity, where 0 is none, and stop
        // bits.
        QCOMPARE(line.settings, (tq::LineSettings{9600, 0, 1}));
        QCOMPARE(line.modules.size(), 1);
        QCOMPARE(line.modules.first().station, 1);
        QCOMPARE(line.modules.first().name, QStringLiteral("boiler-1"));
        // Compares addresses: line() must return a pointer to the element in the configuration
        // itself and not to a copy. This works because c and line are both references into the
        // same result.
        QCOMPARE(c.line(QStringLiteral("bus1")), &line);
        // A name that the configuration does not have gives a null pointer, which a caller has to
        // check for.
        QCOMPARE(c.line(QStringLiteral("bus2")), nullptr);
    }
};

// Makes a main() with a QCoreApplication and no GUI, so the tests run without a display. The moc
// output is included after it because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(GatewayConfigTest)
#include "tst_gatewayconfig.moc"
