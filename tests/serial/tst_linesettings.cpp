/*
 * Turns a rate code and a line control word into serial settings, and a flow word into a
 * handshake, and compares the results with fixed expectations. The slots ending in _data build
 * tables whose rows Qt Test feeds, one at a time, to the slot of the same base name. Codes without
 * a meaning must come back as an empty result, not as a default setting.
 */
#include <QtTest>

#include "serial/qtseriallibrary.h"

using tq::SerialLineSettings;

// Qt Test keeps column values by metatype, so these declarations must precede the addColumn and
// QFETCH uses of the enums.
Q_DECLARE_METATYPE(QSerialPort::DataBits)
Q_DECLARE_METATYPE(QSerialPort::Parity)
Q_DECLARE_METATYPE(QSerialPort::StopBits)
Q_DECLARE_METATYPE(QSerialPort::FlowControl)

class tst_LineSettings : public QObject {
    Q_OBJECT
private slots:
    void rate_codes_select_the_table_rates_data();
    void rate_codes_select_the_table_rates();
    void line_control_word_selects_framing_data();
    void line_control_word_selects_framing();
    void codes_that_select_no_setting_give_none_data();
    void codes_that_select_no_setting_give_none();
    void flow_word_selects_the_handshake();
};

void tst_LineSettings::rate_codes_select_the_table_rates_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rate");
    const int rates[] = {50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
                         4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    // The index is the code, so the order of the table is the mapping: code 0 gives 50, code 12
    // gives 9600 and code 19 gives 921600. The bound must equal the number of entries.
    for (int code = 0; code < 20; ++code) QTest::addRow("code %d", code) << code << rates[code];
}

void tst_LineSettings::rate_codes_select_the_table_rates() {
    QFETCH(int, code);
    QFETCH(int, rate);
    const auto settings = tq::lineSettingsOf(code, 0x03);
    QVERIFY(settings);
    QCOMPARE(settings->baudRate, rate);
}

void tst_LineSettings::line_control_word_selects_framing_data() {
    QTest::addColumn<int>("lineControl");
    QTest::addColumn<QSerialPort::DataBits>("dataBits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");

    // The low two bits add to five data bits, bit 2 asks for two stop bits, and the bits worth 8,
    // 16 and 32 choose the parity. For example 0x1F is 3 + 4 + 24: eight data bits, two stop bits,
    // even parity.
    QTest::newRow("8N1") << 0x03 << QSerialPort::Data8 << QSerialPort::NoParity
                         << QSerialPort::OneStop;
    QTest::newRow("8N2") << 0x07 << QSerialPort::Data8 << QSerialPort::NoParity
                         << QSerialPort::TwoStop;
    QTest::newRow("8O1") << 0x0B << QSerialPort::Data8 << QSerialPort::OddParity
                         << QSerialPort::OneStop;
    QTest::newRow("8E1") << 0x1B << QSerialPort::Data8 << QSerialPort::EvenParity
                         << QSerialPort::OneStop;
    QTest::newRow("8E2") << 0x1F << QSerialPort::Data8 << QSerialPort::EvenParity
                         << QSerialPort::TwoStop;
    QTest::newRow("7 mark 1") << 0x2A << QSerialPort::Data7 << QSerialPort::MarkParity
                              << QSerialPort::OneStop;
    QTest::newRow("6 space 2") << 0x3D << QSerialPort::Data6 << QSerialPort::SpaceParity
                               << QSerialPort::TwoStop;
    QTest::newRow("5N1") << 0x00 << QSerialPort::Data5 << QSerialPort::NoParity
                         << QSerialPort::OneStop;
}

void tst_LineSettings::line_control_word_selects_framing() {
    QFETCH(int, lineControl);
    QFETCH(QSerialPort::DataBits, dataBits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopBits);
    const auto settings = tq::lineSettingsOf(12, lineControl);
    QVERIFY(settings);
    QCOMPARE(*settings, (SerialLineSettings{9600, dataBits, parity, stopBits}));
}

void tst_LineSettings::codes_that_select_no_setting_give_none_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("lineControl");
    QTest::newRow("rate code 20") << 20 << 0x03;
    QTest::newRow("rate code -1") << -1 << 0x03;
    QTest::newRow("parity bits 16") << 12 << 0x13;
    QTest::newRow("parity bits 32") << 12 << 0x23;
    QTest::newRow("parity bits 48") << 12 << 0x33;
    QTest::newRow("bit beyond the word") << 12 << 0x43;
    // With its upper bits masked off, -1 would pass as 0x3F, a valid word, so the whole value has
    // to be checked.
    QTest::newRow("negative word") << 12 << -1;
}

void tst_LineSettings::codes_that_select_no_setting_give_none() {
    QFETCH(int, code);
    QFETCH(int, lineControl);
    QVERIFY(!tq::lineSettingsOf(code, lineControl));
}

void tst_LineSettings::flow_word_selects_the_handshake() {
    QCOMPARE(tq::flowControlOf(0), QSerialPort::NoFlowControl);
    QCOMPARE(tq::flowControlOf(3), QSerialPort::HardwareControl);
    QCOMPARE(tq::flowControlOf(12), QSerialPort::SoftwareControl);
    // 3 and 12 count only as whole pairs: a single bit of either, or both pairs together as 15,
    // selects nothing.
    for (int flow : {1, 2, 4, 8, 15, -1})
        QVERIFY2(!tq::flowControlOf(flow), qPrintable(QString::number(flow)));
}

QTEST_GUILESS_MAIN(tst_LineSettings)
#include "tst_linesettings.moc"
