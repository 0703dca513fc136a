// The order of a restore's and a provisioning's writes: one planner, serial
// settings last.
#include <QtTest>

#include "module/configplan.h"

using namespace tq;

using Parameters = QList<QPair<QString, RawValue>>;

namespace {

ConfigDump DumpOf(const Parameters& parameters) {
    ConfigDump dump;
    dump.parameters = parameters;
    return dump;
}

// "name=value" for each write, in order.
QStringList Written(const QList<ParameterChange>& writes) {
    // Joins name and value so that a wrong order and a wrong value both show in a single list
    // comparison.
    QStringList out;
    for (const ParameterChange& w : writes)
        out << QStringLiteral("%1=%2").arg(w.parameter.name).arg(w.file);
    return out;
}

}  // namespace

class WriteOrderTest : public QObject {
    Q_OBJECT

private slots:
    void a_provisioning_writes_every_value_with_the_new_station_and_serial_settings_last_data() {
        QTest::addColumn<Parameters>("dump");
        QTest::addColumn<QStringList>("writes");
        // The dump's station 1 gives way to the 9 passed in and moves behind the other settings.
        // Within both groups the dump's order is kept.
        QTest::newRow("the dump's station replaced")
            << Parameters{{"station", 1}, {"baud", 7},    {"stop-bits", 0}, {"parity", 2},
                          {"type1", 11},  {"enable1", 1}, {"offset1", -15}, {"relay1.upper", 300}}
            << QStringList{"type1=11",  "enable1=1", "offset1=-15", "relay1.upper=300",
                           "station=9", "baud=7",    "stop-bits=0", "parity=2"};
        // With no station in the dump to replace, station=9 is added after the serial settings
        // instead of before them.
        QTest::newRow("a dump without a station: the station is written last")
            << Parameters{{"baud", 5}, {"type2", 3}, {"parity", 1}}
            << QStringList{"type2=3", "baud=5", "parity=1", "station=9"};
        // Here the station keeps its place ahead of baud, as the dump has it.
        QTest::newRow("a dump of serial settings only")
            << Parameters{{"station", 4}, {"baud", 5}} << QStringList{"station=9", "baud=5"};
    }
    void a_provisioning_writes_every_value_with_the_new_station_and_serial_settings_last() {
        QFETCH(Parameters, dump);
        QFETCH(QStringList, writes);
        QCOMPARE(Written(ProvisionWrites(DumpOf(dump), 9)), writes);
    }

    void a_restore_writes_only_what_differs_serial_settings_last() {
        // baud and relay1.upper equal the module's values and are left out. type1 differs, 11
        // against 3, and so does station, 2 against 1; station stands first in the dump but is
        // written last.
        const ConfigDump dump =
            DumpOf({{"station", 2}, {"baud", 5}, {"type1", 11}, {"relay1.upper", 300}});
        const ParameterValues module{
            {"station", 1}, {"baud", 5}, {"type1", 3}, {"relay1.upper", 300}};
        QCOMPARE(Written(RestoreWrites(dump, module)), (QStringList{"type1=11", "station=2"}));
    }
};

QTEST_APPLESS_MAIN(WriteOrderTest)
#include "tst_writeorder.moc"
