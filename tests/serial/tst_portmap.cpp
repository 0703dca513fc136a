/*
 * Checks how a port map is built from text, from the environment variable, from stored settings or
 * from the defaults, and what it then answers for each port number. Qt Test calls each slot ending
 * in _data first, to fill a table, and then runs the slot of the same name without that ending
 * once per row. The tests that depend on the environment variable change it for the whole process,
 * so they set up a guard first, then change the variable, and only then build the map. They are
 * compiled only off Windows, while the tests of the Windows names need no such device and run
 * everywhere.
 */
#include <QtTest>

#include "serial/portmap.h"
#include "support/recordingplatform.h"

using tq::PortMap;

namespace {

using Entries = QMap<int, QString>;

// Turns a map into a plain QMap so that one QCOMPARE covers numbers and devices together. A number
// repeated in ports() would collapse into one entry here, so only a comparison of ports() itself
// can reveal it.
Entries entriesOf(const PortMap& map) {
    Entries out;
    for (int port : map.ports()) out.insert(port, map.deviceFor(port));
    return out;
}

// Restores the variable as it was before the test touched it.
class EnvironmentGuard {
public:
    // Takes the state at the moment of construction, so it has to stand before the first qputenv
    // or qunsetenv of a test.
    EnvironmentGuard()
        : wasSet_(qEnvironmentVariableIsSet(PortMap::EnvironmentVariable)),
          value_(qgetenv(PortMap::EnvironmentVariable)) {}
    // Runs after a failed check too, because QCOMPARE and QVERIFY return from the test function;
    // the next test therefore starts from the original environment.
    ~EnvironmentGuard() {
        if (wasSet_)
            qputenv(PortMap::EnvironmentVariable, value_);
        else
            qunsetenv(PortMap::EnvironmentVariable);
    }

private:
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for one set to empty text, and the port map treats those two differently.
    bool wasSet_;
    QByteArray value_;
};

}  // namespace

class tst_PortMap : public QObject {
    Q_OBJECT
private slots:
    void map_text_gives_the_listed_devices_data();
    void map_text_gives_the_listed_devices();
    void port_names_are_com_followed_by_the_number();
    void a_port_without_device_has_an_empty_device();
    void network_values_name_a_device_server_data();
    void network_values_name_a_device_server();
    void an_address_that_does_not_read_is_left_out_with_a_warning_data();
    void an_address_that_does_not_read_is_left_out_with_a_warning();
#ifndef Q_OS_WIN
    // These declarations and their definitions below must stay under the same condition, since moc
    // makes calls to each declared slot.
    void defaults_cover_usb_acm_and_onboard_ports_data();
    void defaults_cover_usb_acm_and_onboard_ports();
    void settings_override_the_defaults_data();
    void settings_override_the_defaults();
    void environment_is_the_whole_map_even_when_empty_data();
    void environment_is_the_whole_map_even_when_empty();
    void without_environment_the_settings_apply();
#endif
    void windows_opens_port_n_as_com_n_and_from_10_through_the_device_namespace_data();
    void windows_opens_port_n_as_com_n_and_from_10_through_the_device_namespace();
    void windows_defaults_are_every_port_from_1_to_100();
};

void tst_PortMap::map_text_gives_the_listed_devices_data() {
    QTest::addColumn<QString>("text");
    // Name and type of a column must match the QFETCH that reads it; a mismatch shows only when
    // the test runs.
    QTest::addColumn<Entries>("expected");

    QTest::newRow("empty") << "" << Entries{};
    QTest::newRow("two pairs") << "COM3=/dev/ttyUSB0;COM12=/tmp/vcom12"
                               << Entries{{3, "/dev/ttyUSB0"}, {12, "/tmp/vcom12"}};
    QTest::newRow("spaces around pieces and parts")
        << "  COM3 = /dev/ttyUSB0 ;  COM12=/tmp/vcom12  "
        << Entries{{3, "/dev/ttyUSB0"}, {12, "/tmp/vcom12"}};
    QTest::newRow("empty trailing piece") << "COM3=/dev/ttyUSB0;" << Entries{{3, "/dev/ttyUSB0"}};
    QTest::newRow("empty middle piece")
        << "COM1=/dev/a;;COM2=/dev/b" << Entries{{1, "/dev/a"}, {2, "/dev/b"}};
    QTest::newRow("name in any case")
        << "com4=/dev/ttyACM1;Com5=/dev/ttyS2" << Entries{{4, "/dev/ttyACM1"}, {5, "/dev/ttyS2"}};
    QTest::newRow("space inside a device stays")
        << "COM2=/tmp/my port" << Entries{{2, "/tmp/my port"}};
    QTest::newRow("later piece wins") << "COM7=/dev/a;COM7=/dev/b" << Entries{{7, "/dev/b"}};
    QTest::newRow("highest port") << "COM100=/dev/x" << Entries{{100, "/dev/x"}};
    // Only COM10 survives, so a bad piece does not spoil its neighbours. 0 and 101 lie just
    // outside the range 1 to 100, COM03 and COM+3 are refused although a plain number conversion
    // would read 3, COM8 has no equals sign, and COM9= has no device.
    QTest::newRow("bad pieces are skipped")
        << "COM0=/dev/zero;COM101=/dev/far;COM=/dev/none;COMX=/dev/x;COM-1=/dev/neg;"
           "COM03=/dev/lead;COM+3=/dev/plus;LPT1=/dev/lp0;COM8;COM9=;=/dev/anon;"
           "COM 6=/dev/gap;COM10=/dev/good"
        << Entries{{10, "/dev/good"}};
    QTest::newRow("first equals sign splits") << "COM2=/dev/a=b" << Entries{{2, "/dev/a=b"}};
}

void tst_PortMap::map_text_gives_the_listed_devices() {
    QFETCH(QString, text);
    QFETCH(Entries, expected);
    const PortMap map = PortMap::fromText(text);
    QCOMPARE(entriesOf(map), expected);
    // keys() is ascending and free of repeats, so ports() has to be as well.
    QCOMPARE(map.ports(), expected.keys());
}

void tst_PortMap::port_names_are_com_followed_by_the_number() {
    QCOMPARE(PortMap::portName(1), QStringLiteral("COM1"));
    QCOMPARE(PortMap::portName(42), QStringLiteral("COM42"));
    QCOMPARE(PortMap::portNumberOf(QStringLiteral("COM42")), 42);
    QCOMPARE(PortMap::portNumberOf(QStringLiteral(" com7 ")), 7);
    // 0 stands for "not a port name"; it cannot be mistaken for a port, as the lowest is 1.
    QCOMPARE(PortMap::portNumberOf(QStringLiteral("COM")), 0);
}

void tst_PortMap::a_port_without_device_has_an_empty_device() {
    const PortMap map = PortMap::fromText(QStringLiteral("COM3=/dev/ttyUSB0"));
    // Asking for an unmapped number, one out of range, or any number of an empty map gives an
    // empty string, not an error.
    QVERIFY(map.deviceFor(4).isEmpty());
    QVERIFY(map.deviceFor(0).isEmpty());
    QVERIFY(PortMap().deviceFor(1).isEmpty());
    QVERIFY(PortMap().ports().isEmpty());
}

void tst_PortMap::network_values_name_a_device_server_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("raw TCP by address")
        << "tcp://10.0.0.5:4001" << false << "10.0.0.5" << 4001 << "10.0.0.5:4001";
    QTest::newRow("RFC 2217 by name")
        << "rfc2217://gw-line2:2217" << true << "gw-line2" << 2217 << "gw-line2:2217";
    QTest::newRow("scheme in any case, a slash at the end")
        << "TCP://127.0.0.1:47011/" << false << "127.0.0.1" << 47011 << "127.0.0.1:47011";
    // The host is held without brackets, and the shown form puts them back: otherwise ::1 and 2217
    // would run together as ::1:2217.
    QTest::newRow("IPv6 in brackets")
        << "rfc2217://[::1]:2217" << true << "::1" << 2217 << "[::1]:2217";
}

void tst_PortMap::network_values_name_a_device_server() {
    QFETCH(QString, value);
    QFETCH(bool, rfc2217);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    // COM3 is a local device beside the address, to show that the two kinds are told apart within
    // one map.
    const PortMap map = PortMap::fromText(QStringLiteral("COM3=/dev/ttyUSB0;COM7=") + value);
    QCOMPARE(map.ports(), (QList<int>{3, 7}));
    QCOMPARE(map.deviceFor(7), value);
    QVERIFY(!map.isNetwork(3));
    QVERIFY(map.isNetwork(7));
    const std::optional<tq::NetworkEndpoint> endpoint = map.networkFor(7);
    // Has to come before the endpoint is used: on failure it returns, so an empty optional is not
    // dereferenced.
    QVERIFY(endpoint);
    QCOMPARE(endpoint->kind == tq::NetworkEndpoint::Kind::Rfc2217, rfc2217);
    QCOMPARE(endpoint->host, host);
    QCOMPARE(endpoint->port, port);
    QCOMPARE(endpoint->hostAndPort(), shown);
    QVERIFY(map.warnings().isEmpty());
}

void tst_PortMap::an_address_that_does_not_read_is_left_out_with_a_warning_data() {
    QTest::addColumn<QString>("value");
    // A fragment that the warning must contain, not its full text.
    QTest::addColumn<QString>("problem");
    QTest::newRow("no port") << "tcp://10.0.0.5"
                             << "port";
    QTest::newRow("port 0") << "tcp://10.0.0.5:0"
                            << "port";
    // 65535 is the largest 16-bit port number, so this is the first value beyond it.
    QTest::newRow("port above 65535") << "tcp://10.0.0.5:65536"
                                      << "host";
    QTest::newRow("no host") << "rfc2217://:2217"
                             << "host";
    QTest::newRow("an unknown scheme") << "udp://10.0.0.5:4001"
                                       << "only tcp";
    QTest::newRow("a path after the port") << "tcp://10.0.0.5:4001/line2"
                                           << "nothing may follow";
    QTest::newRow("a user") << "tcp://me@10.0.0.5:4001"
                            << "nothing may follow";
}

void tst_PortMap::an_address_that_does_not_read_is_left_out_with_a_warning() {
    QFETCH(QString, value);
    QFETCH(QString, problem);
    const PortMap map = PortMap::fromText(QStringLiteral("COM3=/dev/ttyUSB0;COM7=") + value);
    QCOMPARE(map.ports(), QList<int>{3});
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(map.warnings().size(), 1);
    QVERIFY2(map.warnings().first().startsWith(QStringLiteral("COM7=") + value),
             qPrintable(map.warnings().first()));
    QVERIFY2(map.warnings().first().contains(problem), qPrintable(map.warnings().first()));
}

#ifndef Q_OS_WIN

// The rows are the edges of three blocks: COM1 to COM16 are ttyUSB0 to 15, COM17 to COM32 are
// ttyACM0 to 15, and COM33 to COM64 are ttyS0 to 31. COM65 and up are valid numbers without a
// default device.
void tst_PortMap::defaults_cover_usb_acm_and_onboard_ports_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << 1 << "/dev/ttyUSB0";
    QTest::newRow("COM16") << 16 << "/dev/ttyUSB15";
    QTest::newRow("COM17") << 17 << "/dev/ttyACM0";
    QTest::newRow("COM32") << 32 << "/dev/ttyACM15";
    QTest::newRow("COM33") << 33 << "/dev/ttyS0";
    QTest::newRow("COM64") << 64 << "/dev/ttyS31";
    QTest::newRow("COM65") << 65 << "";
    QTest::newRow("COM100") << 100 << "";
}

void tst_PortMap::defaults_cover_usb_acm_and_onboard_ports() {
    QFETCH(int, port);
    QFETCH(QString, device);
    EnvironmentGuard guard;
    // Unset, not emptied: an empty value would count as a map without ports.
    qunsetenv(PortMap::EnvironmentVariable);
    tq::test::MemorySettingsStore settings;
    const PortMap map = PortMap::fromEnvironmentOrSettings(settings);
    QCOMPARE(map.deviceFor(port), device);
    // 16 + 16 + 32 ports from the three blocks.
    QCOMPARE(map.ports().size(), 64);
    QCOMPARE(map, PortMap::defaults());
}

void tst_PortMap::settings_override_the_defaults_data() {
    QTest::addColumn<Entries>("settings");  // port -> stored value
    QTest::addColumn<Entries>("changed");   // port -> expected device, "" for none

    QTest::newRow("nothing stored") << Entries{} << Entries{};
    QTest::newRow("replace a default")
        << Entries{{3, "/dev/serial/by-id/module"}} << Entries{{3, "/dev/serial/by-id/module"}};
    QTest::newRow("add a port beyond the defaults")
        << Entries{{80, "/tmp/vcom80"}} << Entries{{80, "/tmp/vcom80"}};
    // An empty stored value takes the default away, whereas in map text a piece such as "COM9=" is
    // merely skipped.
    QTest::newRow("empty value removes a default")
        << Entries{{1, ""}, {40, ""}} << Entries{{1, ""}, {40, ""}};
    // The device is trimmed before it is judged, so three spaces on COM5 count as empty and remove
    // its default.
    QTest::newRow("spaces around the device")
        << Entries{{2, "  /dev/ttyUSB9  "}, {5, "   "}} << Entries{{2, "/dev/ttyUSB9"}, {5, ""}};
}

void tst_PortMap::settings_override_the_defaults() {
    QFETCH(Entries, settings);
    QFETCH(Entries, changed);
    EnvironmentGuard guard;
    qunsetenv(PortMap::EnvironmentVariable);
    tq::test::MemorySettingsStore store;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        store.setValue(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(it.key()), it.value());

    const PortMap map = PortMap::fromEnvironmentOrSettings(store);
    const PortMap defaults = PortMap::defaults();
    // Goes through the whole range so that an override that disturbs another port is noticed: with
    // only COM3 stored, COM4 must still be /dev/ttyUSB3.
    for (int port = 1; port <= 100; ++port) {
        // contains() is asked first because changed[port] would insert an empty entry for a
        // missing port, which here means "no device".
        const QString expected = changed.contains(port) ? changed[port] : defaults.deviceFor(port);
        QCOMPARE(map.deviceFor(port), expected);
    }
}

void tst_PortMap::environment_is_the_whole_map_even_when_empty_data() {
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<Entries>("expected");
    // On Unix qputenv with empty text leaves the variable set but empty; on Windows it removes it,
    // so this row could not hold there.
    QTest::newRow("empty text: no ports at all") << QByteArray("") << Entries{};
    QTest::newRow("one pty") << QByteArray("COM7=/dev/pts/4;") << Entries{{7, "/dev/pts/4"}};
    // Text without one usable piece still counts as the whole map; there is no falling back to the
    // defaults.
    QTest::newRow("only bad pieces") << QByteArray("COM0=/dev/x") << Entries{};
}

void tst_PortMap::environment_is_the_whole_map_even_when_empty() {
    QFETCH(QByteArray, environment);
    QFETCH(Entries, expected);
    EnvironmentGuard guard;
    qputenv(PortMap::EnvironmentVariable, environment);
    // Settings and defaults play no part once the variable is set.
    tq::test::MemorySettingsStore store;
    store.setValue(QStringLiteral("Ports"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB7"));
    const PortMap map = PortMap::fromEnvironmentOrSettings(store);
    QCOMPARE(entriesOf(map), expected);
}

void tst_PortMap::without_environment_the_settings_apply() {
    EnvironmentGuard guard;
    qunsetenv(PortMap::EnvironmentVariable);
    tq::test::MemorySettingsStore store;
    // COM3 is /dev/ttyUSB2 by default, so reading back ttyUSB7 proves that the stored value was
    // used.
    store.setValue(QStringLiteral("Ports"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB7"));
    QCOMPARE(PortMap::fromEnvironmentOrSettings(store).deviceFor(3),
             QStringLiteral("/dev/ttyUSB7"));
}

#endif

void tst_PortMap::windows_opens_port_n_as_com_n_and_from_10_through_the_device_namespace_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << 1 << "COM1";
    QTest::newRow("COM9") << 9 << "COM9";
    // With the C++ escapes resolved this is \\.\COM10. Windows knows only COM1 to COM9 as plain
    // file names; higher ports need the prefix.
    QTest::newRow("COM10") << 10 << "\\\\.\\COM10";
    QTest::newRow("COM100") << 100 << "\\\\.\\COM100";
}

void tst_PortMap::windows_opens_port_n_as_com_n_and_from_10_through_the_device_namespace() {
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(PortMap::windowsDevice(port), device);
    QCOMPARE(PortMap::windowsDefaults().deviceFor(port), device);
}

void tst_PortMap::windows_defaults_are_every_port_from_1_to_100() {
    const PortMap map = PortMap::windowsDefaults();
    // Together with the first and last number, this leaves no room for a gap as long as ports() is
    // ascending without repeats.
    QCOMPARE(map.ports().size(), PortMap::HighestPort);
    QCOMPARE(map.ports().first(), PortMap::LowestPort);
    QCOMPARE(map.ports().last(), PortMap::HighestPort);
    QVERIFY(!map.isNetwork(5));
    QVERIFY(map.warnings().isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_PortMap)
#include "tst_portmap.moc"
