// What a configuration file and a module's values make together: what a dump
// reads and keeps, the differences, the writes of a restore and the line the
// module answers at afterwards.
#include <QtTest>
#include <optional>

#include "module/configplan.h"
#include "protocol/inputtypes.h"

using namespace tq;

namespace {

using Assignments = QList<QPair<QString, qint64>>;

// A module as it leaves the factory, with hardware ID 0x1234.
ParameterValues Factory() {
    ParameterValues values;
    values.insert(QStringLiteral("id"), 0x1234);
    // The zeros go in first because insert replaces the value of a key that is already there.
    // Moved below the lines that follow, this loop would wipe the station, the baud code, the
    // enables and the limits.
    for (const ModuleParameter& p : ConfigurationParameters()) values.insert(p.name, 0);
    values.insert(QStringLiteral("station"), 1);
    // Code 5 stands for 9600 baud.
    values.insert(QStringLiteral("baud"), 5);
    for (int c = 1; c <= ChannelCount; ++c) values.insert(QStringLiteral("enable%1").arg(c), 1);
    for (int r = 1; r <= RelayCount; ++r) {
        // Limits are held in tenths, so 300 and 200 are 30.0 and 20.0 degrees.
        values.insert(QStringLiteral("relay%1.upper").arg(r), 300);
        values.insert(QStringLiteral("relay%1.lower").arg(r), 200);
    }
    return values;
}

// Takes the values by copy, so the caller's set stays as it was. A name given twice ends with its
// last value, and a name not yet in the set is added.
ParameterValues With(ParameterValues values, const Assignments& changes) {
    for (const auto& [name, value] : changes) values.insert(name, value);
    return values;
}

// Model and time are fixed, so two dumps from this helper differ only in their values.
ConfigDump DumpOf(const ParameterValues& values) {
    return DumpOfValues(values, ModelTQ7420R, QDateTime(QDate(2026, 12, 31), QTime(14, 3, 7)));
}

// "name module file" for each change.
QStringList Described(const QList<ParameterChange>& changes) {
    QStringList lines;
    for (const ParameterChange& c : changes)
        lines << QStringLiteral("%1 %2 %3").arg(c.parameter.name).arg(c.module).arg(c.file);
    return lines;
}

// Keeps the order of the list, which lets the tests compare order as well as content.
QStringList NamesOf(const QList<ModuleParameter>& parameters) {
    QStringList names;
    for (const ModuleParameter& p : parameters) names << p.name;
    return names;
}

}  // namespace

// The tests work on values in memory alone: Factory gives a base, With changes a few names, and
// DumpOf turns the result into the file's side of a comparison.
class ConfigPlanTest : public QObject {
    Q_OBJECT

private slots:
    void a_dump_reads_the_hardware_id_then_every_configuration_value() {
        const QStringList read = NamesOf(DumpReadParameters());
        // 45 in all: the hardware ID, 4 serial settings, three sets of 8 channel values, and 4
        // values for each of the 4 relays.
        QCOMPARE(read.size(), 1 + 4 + 8 + 8 + 8 + 16);
        QCOMPARE(read.first(), QStringLiteral("id"));
        QCOMPARE(read.mid(1), NamesOf(ConfigurationParameters()));
        QCOMPARE(read.mid(1, 6),
                 (QStringList{"station", "baud", "stop-bits", "parity", "type1", "type2"}));
        QCOMPARE(read.last(), QStringLiteral("relay4.lower"));
        // Measured values and the manual switch are state, not configuration, so a dump must not
        // read them.
        for (const char* kept : {"temp1", "temp1.hires", "device-temp", "relay1.switch"})
            QVERIFY2(!read.contains(QLatin1String(kept)), kept);
    }

    void a_dump_of_values_keeps_the_configuration_in_catalogue_order() {
        // temp1 is put among the values on purpose, to show that the dump drops what is not
        // configuration.
        const ConfigDump dump = DumpOf(With(Factory(), {{"relay1.upper", 315}, {"temp1", 231}}));
        QCOMPARE(dump.hardwareId, quint16(0x1234));
        QCOMPARE(dump.model, ModelTQ7420R);
        QCOMPARE(dump.time, QDateTime(QDate(2026, 12, 31), QTime(14, 3, 7)));
        QCOMPARE(NamesOf(ParametersOf(dump)), NamesOf(ConfigurationParameters()));
        QCOMPARE(dump.value(QStringLiteral("relay1.upper")), std::optional<RawValue>(315));
        QCOMPARE(dump.value(QStringLiteral("baud")), std::optional<RawValue>(5));
        QCOMPARE(dump.value(QStringLiteral("temp1")), std::nullopt);
        // The hardware ID was among the values too, but it is kept in the dump's own field and not
        // in its parameter list.
        QCOMPARE(dump.value(QStringLiteral("id")), std::nullopt);
    }

    void differences_are_the_values_that_differ_in_the_dumps_order_data() {
        QTest::addColumn<Assignments>("module");  // the module's values beside the factory file
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("nothing") << Assignments{} << QStringList{};
        QTest::newRow("a list value") << Assignments{{"enable3", 0}} << QStringList{"enable3 0 1"};
        QTest::newRow("a negative number")
            << Assignments{{"relay2.lower", -55}} << QStringList{"relay2.lower -55 200"};
        // The changes are given as relay, offset, baud and expected as baud, offset, relay, the
        // catalogue order that DumpOf follows.
        QTest::newRow("in the file's order, not the order they changed")
            << Assignments{{"relay1.mode", 1}, {"offset8", 3}, {"baud", 7}}
            << QStringList{"baud 7 5", "offset8 3 0", "relay1.mode 1 0"};
        QTest::newRow("values a dump does not keep are no difference")
            << Assignments{{"id", 0x9999}, {"temp1", 231}} << QStringList{};
    }
    void differences_are_the_values_that_differ_in_the_dumps_order() {
        QFETCH(Assignments, module);
        QFETCH(QStringList, changes);
        // The file is always the factory state here and the module varies, so each line reads
        // name, module value, file value.
        QCOMPARE(Described(DifferencesOf(DumpOf(Factory()), With(Factory(), module))), changes);
    }

    void a_restore_writes_only_what_differs_serial_settings_last_data() {
        QTest::addColumn<Assignments>("file");  // the file's values beside a factory module
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("nothing differs") << Assignments{} << QStringList{};
        // The station and the baud come first in the catalogue, yet they are expected after the
        // offset and the relay mode. The order within each of the two groups stays that of the
        // file.
        QTest::newRow("the station and the baud after the rest")
            << Assignments{{"station", 9}, {"baud", 6}, {"relay1.mode", 1}, {"offset2", 15}}
            << QStringList{"offset2 0 15", "relay1.mode 0 1", "station 1 9", "baud 5 6"};
        QTest::newRow("stop bits and parity after an input type")
            << Assignments{{"parity", 2}, {"stop-bits", 2}, {"type1", 1}}
            << QStringList{"type1 0 1", "stop-bits 0 2", "parity 0 2"};
        QTest::newRow("only serial settings, in catalogue order")
            << Assignments{{"parity", 1}, {"stop-bits", 1}, {"baud", 11}, {"station", 254}}
            << QStringList{"station 1 254", "baud 5 11", "stop-bits 0 1", "parity 0 1"};
        QTest::newRow("no serial setting") << Assignments{{"relay4.lower", -100}, {"enable1", 0}}
                                           << QStringList{"enable1 1 0", "relay4.lower 200 -100"};
    }
    void a_restore_writes_only_what_differs_serial_settings_last() {
        QFETCH(Assignments, file);
        QFETCH(QStringList, writes);
        // The roles are the reverse of the test of differences: the file varies and the module is
        // in its factory state, so the first number is the factory value and the second the one to
        // write.
        QCOMPARE(Described(RestoreWrites(DumpOf(With(Factory(), file)), Factory())), writes);
    }

    void a_station_that_comes_first_in_the_file_is_still_written_last() {
        ConfigDump dump;
        // Built by hand because DumpOf would put the parameters in catalogue order. The dump holds
        // only two parameters, and a restore writes nothing for those it lacks.
        dump.parameters = {{QStringLiteral("station"), 9}, {QStringLiteral("relay1.upper"), 315}};
        QCOMPARE(Described(RestoreWrites(dump, Factory())),
                 (QStringList{"relay1.upper 300 315", "station 1 9"}));
    }

    void the_line_after_a_restore_data() {
        QTest::addColumn<Assignments>("file");
        QTest::addColumn<Assignments>("module");
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("baudCode");
        QTest::addColumn<int>("baud");  // 0: the PC side has no such rate
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("the file's station and baud") << Assignments{{"station", 9}, {"baud", 6}}
                                                     << Assignments{} << 9 << 6 << 19200 << 0 << 1;
        QTest::newRow("odd parity and two stop bits")
            << Assignments{{"parity", 1}, {"stop-bits", 2}} << Assignments{} << 1 << 5 << 9600 << 1
            << 2;
        // The module's stop-bits code 1 means one and a half, which the PC side takes as two.
        QTest::newRow("one and a half stop bits as two")
            << Assignments{{"stop-bits", 1}} << Assignments{} << 1 << 5 << 9600 << 0 << 2;
        // DumpOf keeps every configuration value, so the file also brings the factory station 1,
        // and that replaces the module's 7.
        QTest::newRow("the file's settings over the module's")
            << Assignments{{"baud", 11}, {"parity", 2}}
            << Assignments{{"station", 7}, {"baud", 7}, {"parity", 1}} << 1 << 11 << 115200 << 2
            << 1;
        QTest::newRow("43000, which the PC side lacks")
            << Assignments{{"baud", 8}} << Assignments{} << 1 << 8 << 0 << 0 << 1;
    }
    void the_line_after_a_restore() {
        QFETCH(Assignments, file);
        QFETCH(Assignments, module);
        QFETCH(int, station);
        QFETCH(int, baudCode);
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        const LineAfterRestart after =
            LineAfterRestore(DumpOf(With(Factory(), file)), With(Factory(), module));
        // Station and baud code are checked before the early return, since they must be right even
        // when the PC side has no matching line.
        QCOMPARE(after.station, station);
        QCOMPARE(after.baudCode, baudCode);
        QCOMPARE(after.line.has_value(), baud != 0);
        // Without a line there is nothing to dereference below, and the remaining columns of that
        // row do not count.
        if (baud == 0) return;
        QCOMPARE(after.line->baud, baud);
        QCOMPARE(after.line->parity, parity);
        QCOMPARE(after.line->stopBits, stopBits);
    }

    // Each setting the file lacks must come from the module. Codes 7, 2 and 2 then give 38400
    // baud, parity 2 and two stop bits.
    void without_serial_settings_in_the_file_the_module_keeps_its_own_line() {
        ConfigDump dump;
        dump.parameters = {{QStringLiteral("relay1.upper"), 315}};
        const LineAfterRestart after = LineAfterRestore(
            dump, With(Factory(), {{"station", 7}, {"baud", 7}, {"parity", 2}, {"stop-bits", 2}}));
        QCOMPARE(after.station, 7);
        QCOMPARE(after.baudCode, 7);
        QCOMPARE(after.parityCode, 2);
        QCOMPARE(after.stopBitsCode, 2);
        QVERIFY(after.line == (LineSettings{38400, 2, 2}));
    }

    void module_codes_stand_for_pc_line_settings_data() {
        QTest::addColumn<int>("baudCode");
        QTest::addColumn<int>("parityCode");
        QTest::addColumn<int>("stopBitsCode");
        QTest::addColumn<int>("baud");  // 0 for none
        QTest::addColumn<int>("stopBits");
        QTest::newRow("the factory setting") << 5 << 0 << 0 << 9600 << 1;
        QTest::newRow("the lowest rate, odd, one and a half") << 0 << 1 << 1 << 300 << 2;
        QTest::newRow("the highest rate, even, two") << 11 << 2 << 2 << 115200 << 2;
        // Codes 8 and 9 have no PC rate, but they keep their places, so 57600 is code 10 and not
        // 8.
        QTest::newRow("57600 past the two the PC lacks") << 10 << 0 << 0 << 57600 << 1;
        QTest::newRow("43000") << 8 << 0 << 0 << 0 << 0;
        QTest::newRow("56000") << 9 << 0 << 0 << 0 << 0;
        QTest::newRow("a baud code past the list") << 12 << 0 << 0 << 0 << 0;
        // A negative code must be refused before it can serve as an index into a list.
        QTest::newRow("a negative baud code") << -1 << 0 << 0 << 0 << 0;
        QTest::newRow("a parity code past the list") << 5 << 3 << 0 << 0 << 0;
        QTest::newRow("a stop-bits code past the list") << 5 << 0 << 3 << 0 << 0;
    }
    void module_codes_stand_for_pc_line_settings() {
        QFETCH(int, baudCode);
        QFETCH(int, parityCode);
        QFETCH(int, stopBitsCode);
        QFETCH(int, baud);
        QFETCH(int, stopBits);
        const std::optional<LineSettings> line =
            LineOfModuleCodes(baudCode, parityCode, stopBitsCode);
        QCOMPARE(line.has_value(), baud != 0);
        if (!line) return;
        // The parity code is expected unchanged in the line, while baud and stop bits are
        // translated.
        QVERIFY(*line == (LineSettings{baud, parityCode, stopBits}));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(ConfigPlanTest)
#include "tst_configplan.moc"
