// The temperature log's CSV rows, as tq7420ctl log and the trend window write them.
#include <QTemporaryDir>
#include <QtTest>

#include "module/temperaturecsv.h"

using namespace tq;

using Channels = std::array<ModuleValue, ChannelCount>;
// The alias is needed because the comma in std::array<ModuleValue, ChannelCount> would split the
// macro's argument in two.
Q_DECLARE_METATYPE(Channels)

namespace {

// Serves any channel: the parameter only sets the unit, and a reading's column comes from its
// place in the array. 215 is written as 21.5.
ModuleValue Tenths(RawValue raw) {
    return ModuleValue::Of(*ParameterNamed(QStringLiteral("temp5")), raw);
}

// The high-resolution parameter gives two decimals, so 2345 is written as 23.45.
ModuleValue Hundredths(RawValue raw) {
    return ModuleValue::Of(*ParameterNamed(QStringLiteral("temp1.hires")), raw);
}

const ModuleValue kSensorError = Tenths(SensorErrorTenths);
// A channel that was asked for but gave no value. Its cell is empty, as for a sensor error, but
// the note does not name it.
const ModuleValue kNotAnswered = ModuleValue::Missing(*ParameterNamed(QStringLiteral("temp1")));
// Default-constructed, the same value that fills the array in Channels{}.
const ModuleValue kNotRead;

}  // namespace

class TemperatureCsvTest : public QObject {
    Q_OBJECT

private slots:
    void rows_are_written_in_the_headers_order_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<Channels>("channels");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("line");
        // Channel 5 is in hundredths among tenths, so decimals are chosen cell by cell. Tenths(-5)
        // must keep its sign although the whole part is zero: -0.5. The final comma precedes an
        // empty note.
        QTest::newRow("eight readings")
            << "COM3" << Channels{Tenths(215),      Tenths(220), Tenths(-15), Tenths(-5),
                                  Hundredths(2345), Tenths(0),   Tenths(10),  Tenths(20)}
            << ""
            << "2024-05-01T08:00:00.000+08:00,COM3,7,21.5,22.0,-1.5,-0.5,23.45,0.0,1.0,2.0,";
        QTest::newRow("a sensor error leaves its cell empty and is named in the note")
            << "COM3" << Channels{Tenths(215),      Tenths(220), Tenths(-15), kSensorError,
                                  Hundredths(2345), Tenths(0),   Tenths(10),  Tenths(20)}
            << ""
            << "2024-05-01T08:00:00.000+08:00,COM3,7,21.5,22.0,-1.5,,23.45,0.0,1.0,2.0,"
               "ch4 sensor error";
        // Sensor errors come first, in channel order, and the row's own note follows. Channels 3
        // to 7 are empty but unnamed.
        QTest::newRow("several notes are joined with semicolons")
            << "COM3"
            << Channels{Hundredths(SensorErrorHundredths),
                        Hundredths(2201),
                        kNotAnswered,
                        kNotAnswered,
                        kNotRead,
                        kNotRead,
                        kNotRead,
                        kSensorError}
            << "no reply"
            << "2024-05-01T08:00:00.000+08:00,COM3,7,,22.01,,,,,,,"
               "ch1 sensor error; ch8 sensor error; no reply";
        // Nine commas follow the station: eight empty cells and then the note.
        QTest::newRow("a failed read leaves the cells empty and says why")
            << "/dev/ttyUSB0" << Channels{} << "no reply"
            << "2024-05-01T08:00:00.000+08:00,/dev/ttyUSB0,7,,,,,,,,,no reply";
        // A field with a comma or a quote is wrapped in quotes, and quotes inside it are doubled.
        QTest::newRow("commas and quotes are quoted")
            << "a,b" << Channels{} << "say \"x\""
            << "2024-05-01T08:00:00.000+08:00,\"a,b\",7,,,,,,,,,\"say \"\"x\"\"\"";
    }
    void rows_are_written_in_the_headers_order() {
        QFETCH(QString, port);
        QFETCH(Channels, channels);
        QFETCH(QString, note);
        QFETCH(QString, line);
        TemperatureRow row;
        row.time = QStringLiteral("2024-05-01T08:00:00.000+08:00");
        row.port = port;
        row.station = 7;
        row.channels = channels;
        row.note = note;
        QCOMPARE(TemperatureCsvLine(row), line);
    }

    void the_header_is_written_only_to_a_new_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        TemperatureRow row;
        row.time = QStringLiteral("t");
        // The file object is destroyed at the end of each pass, so the second pass opens a file
        // that already has a header and a row, and has to append to both.
        for (int i = 0; i < 2; ++i) {
            TemperatureCsvFile file;
            QVERIFY(file.open(path));
            file.write(row);
        }
        QFile file(path);
        // Text mode turns any platform line ending into \n, so one expected string serves
        // everywhere.
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
                                "t,,0,,,,,,,,,\nt,,0,,,,,,,,,\n"));
    }
};

QTEST_APPLESS_MAIN(TemperatureCsvTest)
#include "tst_temperaturecsv.moc"
