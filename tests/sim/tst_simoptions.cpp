// The simulator's command line.
#include <QtTest>

#include "protocol/stationlist.h"
#include "sim/simoptions.h"

using namespace tq::sim;

// Checks how the simulator's command line becomes a set of options. Each parsing test hands an
// argument list to the parser and looks at the result, which holds the options together with an
// exit flag, an exit code and the text to print. A usable command line leaves the exit flag clear;
// a bad one asks for exit code 2 with a message, while help and version ask for code 0. The
// station list reader is also called directly. In the table tests a data function adds the rows,
// and the test of the same name runs once for each row.
class TestSimOptions : public QObject {
    Q_OBJECT

private slots:
    void defaults_are_a_plain_tq7420r_on_the_default_link();
    void reads_every_option();
    void reads_a_bus_and_its_silent_stations();
    void station_lists_read_as_numbers_and_ranges_data();
    void station_lists_read_as_numbers_and_ranges();
    void refuses_bad_values_data();
    void refuses_bad_values();
    void help_names_every_option();
    void version_prints_the_name_and_the_version();
};

namespace {
// Puts a program name in front, as QCoreApplication::arguments() delivers it, so the tests list
// just the options. The list is taken by value, so the copy can be changed and callers can pass a
// braced list.
ParsedOptions Parse(QStringList args) {
    args.prepend(QStringLiteral("tq7420-sim"));
    return ParseSimOptions(args);
}
}  // namespace

void TestSimOptions::defaults_are_a_plain_tq7420r_on_the_default_link() {
    const ParsedOptions p = Parse({});
    QVERIFY(!p.exitNow);
    QCOMPARE(p.options.model, ModuleModel::R);
    // The ID is optional, so "none given" stays distinct from every number, 0 included.
    QVERIFY(!p.options.hardwareId);
    QCOMPARE(p.options.linkPath, SimOptions::DefaultLinkPath());
    QVERIFY(p.options.lineCheck);
    QVERIFY(!p.options.faults.any());
    QVERIFY(p.options.statePath.isEmpty());
    QVERIFY(p.options.stations.isEmpty());
    QCOMPARE(p.options.idleTimeoutS, 30);
}

void TestSimOptions::reads_a_bus_and_its_silent_stations() {
    // The stations are given out of order on purpose; they must come back ascending. A repeated
    // --drop-station adds to the list and does not replace the earlier value.
    const ParsedOptions p = Parse(
        {"--stations", "12,1-8", "--id", "100", "--drop-station", "5", "--drop-station", "12"});
    QVERIFY2(!p.exitNow, qPrintable(p.output));
    QCOMPARE(p.options.stations, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 12}));
    QCOMPARE(p.options.hardwareId, std::optional<quint16>(100));
    QCOMPARE(p.options.faults.silentStations, (QList<int>{5, 12}));
    // No other fault is set here, so silent stations alone must count as a fault.
    QVERIFY(p.options.faults.any());
    // The last IDs of a bus fit: 65528 + 7.
    QVERIFY(!Parse({"--stations", "1-8", "--id", "65528"}).exitNow);
}

void TestSimOptions::station_lists_read_as_numbers_and_ranges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");          // 0: refused
    QTest::addColumn<QString>("shortForm");  // the ascending list again
    QTest::newRow("one") << "7" << 1 << "7";
    QTest::newRow("a range") << "1-4" << 4 << "1-4";
    QTest::newRow("a range and one") << "1-8,12" << 9 << "1-8,12";
    // Spaces around items are ignored, and the range counts as two stations: 2, 3, 5 and 9 make
    // four.
    QTest::newRow("out of order, spaced") << " 9, 2-3 ,5" << 4 << "2-3,5,9";
    // 1-3 and 4-6 touch without sharing a station, so the short form joins them into one range.
    QTest::newRow("ranges that meet") << "4-6,1-3" << 6 << "1-6";
    QTest::newRow("the whole span") << "1-254" << 254 << "1-254";
    QTest::newRow("a range of one") << "4-4" << 1 << "4";
    QTest::newRow("station 0") << "0-3" << 0 << "";
    QTest::newRow("station 255") << "255" << 0 << "";
    QTest::newRow("backwards") << "8-1" << 0 << "";
    // 3 already lies within 1-4. An overlap is refused, not merged.
    QTest::newRow("named twice") << "1-4,3" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("an empty item") << "1,,2" << 0 << "";
    QTest::newRow("text") << "one" << 0 << "";
    QTest::newRow("three ends") << "1-2-3" << 0 << "";
}

void TestSimOptions::station_lists_read_as_numbers_and_ranges() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, shortForm);
    QString why;
    // 254 is the highest station accepted here, which is why the row with 255 is refused.
    const auto parsed = tq::StationListOf(text, &why, 254);
    if (count == 0) {
        QVERIFY(!parsed);
        QVERIFY(!why.isEmpty());
        // A refused list holds no value, so the test must stop before the lines below dereference
        // it.
        return;
    }
    QVERIFY2(parsed, qPrintable(why));
    QCOMPARE(parsed->size(), count);
    // Writing the parsed list back shows both its content and its order, since the short form is
    // built from the ascending numbers.
    QCOMPARE(tq::StationListText(*parsed), shortForm);
}

void TestSimOptions::reads_every_option() {
    const ParsedOptions p = Parse({"--model",
                                   "k",
                                   "--id",
                                   "4660",
                                   "--open-sensor",
                                   "2",
                                   "--open-sensor",
                                   "CH8",
                                   "--room",
                                   "18.5",
                                   "--link",
                                   "/tmp/x",
                                   "--garbage-on-mismatch",
                                   "--drop",
                                   "25",
                                   "--delay",
                                   "40",
                                   "--split",
                                   "15",
                                   "--twice",
                                   "--echo",
                                   "--pace",
                                   "--state",
                                   "/tmp/s.json"});
    QVERIFY2(!p.exitNow, qPrintable(p.output));
    const SimOptions& o = p.options;
    // The model letter was given in lower case, so case must not matter.
    QCOMPARE(o.model, ModuleModel::K);
    QCOMPARE(o.hardwareId, std::optional<quint16>(4660));
    // Channels count from 1 on the command line and from 0 in the array: "2" sets index 1 and
    // "CH8" sets index 7. Both spellings are accepted, and the option may be repeated.
    QVERIFY(o.openSensor[1] && o.openSensor[7] && !o.openSensor[0]);
    QCOMPARE(o.roomCelsius, 18.5);
    QCOMPARE(o.linkPath, QStringLiteral("/tmp/x"));
    QVERIFY(o.garbageOnMismatch);
    QCOMPARE(o.faults.dropPercent, 25);
    QCOMPARE(o.faults.delayMs, 40);
    QCOMPARE(o.faults.splitMs, 15);
    QVERIFY(o.faults.twice && o.faults.echo && o.faults.pace);
    QCOMPARE(o.statePath, QStringLiteral("/tmp/s.json"));
    // -1 stands for no listening port; a link path was given instead.
    QCOMPARE(o.listenPort, -1);
    QVERIFY(!o.steady);

    const ParsedOptions errors = Parse({"--channel-error", "3=+1.3", "--channel-error",
                                        "CH6=-0.455", "--noise", "5=0.5", "--steady"});
    QVERIFY2(!errors.exitNow, qPrintable(errors.output));
    // Values are kept in hundredths: +1.3 becomes 130 at index 2. -0.455 is -45.5 hundredths and
    // rounds away from zero to -46.
    QCOMPARE(errors.options.sensorErrors.offByHundredths,
             (std::array<qint32, tq::ChannelCount>{0, 0, 130, 0, 0, -46, 0, 0}));
    QCOMPARE(errors.options.sensorErrors.scatterHundredths,
             (std::array<qint32, tq::ChannelCount>{0, 0, 0, 0, 50, 0, 0, 0}));
    QVERIFY(errors.options.steady);

    // Needs a command line of its own, because --listen is refused together with --link.
    const ParsedOptions listening = Parse({"--listen", "4001", "--idle-timeout", "5"});
    QVERIFY2(!listening.exitNow, qPrintable(listening.output));
    // A port without a host listens on the loopback address, so other machines cannot reach it
    // unless a host is given.
    QCOMPARE(listening.options.listenHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(listening.options.listenPort, 4001);
    QCOMPARE(listening.options.idleTimeoutS, 5);
}

// Each row is meant to fail for one reason. Where two options clash, either one would do alone, so
// the refusal must come from the combination.
void TestSimOptions::refuses_bad_values_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("model X") << QStringList{"--model", "X"};
    QTest::newRow("id 65536") << QStringList{"--id", "65536"};
    QTest::newRow("id text") << QStringList{"--id", "abc"};
    QTest::newRow("open sensor 9") << QStringList{"--open-sensor", "9"};
    QTest::newRow("drop 101") << QStringList{"--drop", "101"};
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"};
    QTest::newRow("unknown option") << QStringList{"--fast"};
    QTest::newRow("stray argument") << QStringList{"now"};
    QTest::newRow("link and device") << QStringList{"--link", "/tmp/a", "--device", "/dev/ttyS0"};
    QTest::newRow("listen and link") << QStringList{"--listen", "4001", "--link", "/tmp/a"};
    QTest::newRow("listen and device") << QStringList{"--listen", "4001", "--device", "/dev/ttyS0"};
    QTest::newRow("listen on a name") << QStringList{"--listen", "gw:4001"};
    QTest::newRow("listen port 65536") << QStringList{"--listen", "65536"};
    QTest::newRow("stations 0") << QStringList{"--stations", "0"};
    QTest::newRow("stations backwards") << QStringList{"--stations", "8-1"};
    QTest::newRow("a station twice") << QStringList{"--stations", "1-8,2"};
    // Eight stations take eight consecutive IDs: 65529 + 7 is 65536, one more than 16 bits hold.
    // Starting at 65528 is accepted in the bus test.
    QTest::newRow("IDs past 65535") << QStringList{"--stations", "1-8", "--id", "65529"};
    QTest::newRow("drop station 255") << QStringList{"--drop-station", "255"};
    // NaN needs a check of its own: it is neither below a minimum nor above a maximum, so a plain
    // range test would let it pass.
    QTest::newRow("room NaN") << QStringList{"--room", "NaN"};
    QTest::newRow("room infinity") << QStringList{"--room", "inf"};
    // 1e2 is a valid way to write 100 as a floating-point number. It is refused for its form, as
    // is 1e1 for the noise below.
    QTest::newRow("room with an exponent") << QStringList{"--room", "1e2"};
    QTest::newRow("idle timeout 0") << QStringList{"--idle-timeout", "0"};
    QTest::newRow("idle timeout negative") << QStringList{"--idle-timeout", "-1"};
    // Twenty nines exceed even a 64-bit integer, so the conversion itself has to report the
    // failure.
    QTest::newRow("idle timeout overflowing")
        << QStringList{"--idle-timeout", "99999999999999999999"};
    QTest::newRow("idle timeout fractional") << QStringList{"--idle-timeout", "1.5"};
    QTest::newRow("channel error without a channel") << QStringList{"--channel-error", "+1.3"};
    QTest::newRow("channel error of channel 9") << QStringList{"--channel-error", "9=1"};
    // One hundredth past the limit of 100, the smallest step the options store.
    QTest::newRow("channel error beyond 100") << QStringList{"--channel-error", "1=100.01"};
    QTest::newRow("channel error not a number") << QStringList{"--channel-error", "1=warm"};
    // "2" and "CH2" name the same channel, so the repetition has to be noticed by channel number
    // and not by comparing text.
    QTest::newRow("a channel's error twice")
        << QStringList{"--channel-error", "2=1", "--channel-error", "CH2=2"};
    QTest::newRow("negative noise") << QStringList{"--noise", "3=-0.5"};
    QTest::newRow("noise with an exponent") << QStringList{"--noise", "3=1e1"};
}

void TestSimOptions::refuses_bad_values() {
    QFETCH(QStringList, args);
    const ParsedOptions p = Parse(args);
    QVERIFY(p.exitNow);
    // Code 2 marks a usage error and keeps it apart from the 0 of help and version.
    QCOMPARE(p.exitCode, 2);
    QVERIFY(p.output.contains(QLatin1String("tq7420-sim:")));
}

// The names are listed by hand, so a new option must be added here to be covered. The option is
// also the failure message, which tells which name is absent from the help text.
void TestSimOptions::help_names_every_option() {
    const ParsedOptions p = Parse({"--help"});
    QVERIFY(p.exitNow);
    QCOMPARE(p.exitCode, 0);
    for (const char* option : {"--model",       "--id",
                               "--open-sensor", "--channel-error",
                               "--noise",       "--steady",
                               "--room",        "--link",
                               "--device",      "--garbage-on-mismatch",
                               "--any-line",    "--drop",
                               "--delay",       "--split",
                               "--twice",       "--echo",
                               "--pace",        "--state",
                               "--listen",      "--idle-timeout",
                               "--stations",    "--drop-station",
                               "--help"})
        QVERIFY2(p.output.contains(QLatin1String(option)), option);
}

void TestSimOptions::version_prints_the_name_and_the_version() {
    const ParsedOptions p = Parse({"--version"});
    QVERIFY(p.exitNow);
    QCOMPARE(p.exitCode, 0);
    // The literals are joined at compile time, so TQ_VERSION has to be defined as a quoted string.
    QCOMPARE(p.output, QStringLiteral("tq7420-sim " TQ_VERSION "\n"));
    QVERIFY(Parse({"--help"}).output.contains(QLatin1String("--version")));
}

QTEST_GUILESS_MAIN(TestSimOptions)
#include "tst_simoptions.moc"
