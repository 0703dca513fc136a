// The module's named parameters: list values and their texts both ways,
// numbers in their unit, ranges and refusals, register words.
#include <QtTest>
#include <cmath>
#include <limits>
#include <optional>

#include "module/moduleparameters.h"
#include "protocol/inputtypes.h"

using namespace tq;

namespace {

// Given as the model when none is known. An input type is then taken and shown as a bare code from
// 0 to 255, because its texts depend on the model.
constexpr int kNoModel = -1;

// A misspelled name in a table stops the whole program with that name, so the dereference below is
// reached only when the parameter exists.
ModuleParameter P(const QString& name) {
    const std::optional<ModuleParameter> p = ParameterNamed(name);
    if (!p) qFatal("no parameter %s", qPrintable(name));
    return *p;
}

// The list leaves out 43000 and 56000, codes 8 and 9, which the module knows and the PC side
// lacks. The closing parenthesis must stay the last character, because one row cuts it off to add
// the codes.
const QString kBauds = QStringLiteral(
    "300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 (or #N for a raw code)");

}  // namespace

// The tables name parameters by text and P looks them up, so each test runs against the real
// catalogue. Raw values are the module's own integers: codes, whole numbers, tenths or hundredths.
class ModuleParametersTest : public QObject {
    Q_OBJECT

private slots:
    // Each row goes both ways: the typed text must give the raw value, and the raw value must show
    // as the given text. The two texts may differ in case, in spaces or in using a code.
    void list_values_read_as_their_texts_both_ways_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("baud by text") << "baud" << kNoModel << "19200" << qint64(6) << "19200 (6)";
        // A leading # marks a raw code. The answer still shows the text, with the code in
        // parentheses.
        QTest::newRow("baud by code") << "baud" << kNoModel << "#11" << qint64(11) << "115200 (11)";
        QTest::newRow("the lowest baud") << "baud" << kNoModel << "300" << qint64(0) << "300 (0)";
        QTest::newRow("one and a half stop bits")
            << "stop-bits" << kNoModel << "1.5" << qint64(1) << "1.5 (1)";
        // Matching ignores case, but what is shown is the list's own spelling, so "even" comes
        // back as "EVEN".
        QTest::newRow("parity in any case")
            << "parity" << kNoModel << "even" << qint64(2) << "EVEN (2)";
        QTest::newRow("spaces around") << "parity" << kNoModel << " odd " << qint64(1) << "ODD (1)";
        // 关闭 is off and 开启 is on. These are the texts of the default language; the ASCII names
        // have a table of their own.
        QTest::newRow("a channel switched off")
            << "enable2" << kNoModel << "关闭" << qint64(0) << "关闭 (0)";
        QTest::newRow("a channel switched on")
            << "enable8" << kNoModel << "开启" << qint64(1) << "开启 (1)";
        QTest::newRow("relay mode")
            << "relay1.mode" << kNoModel << "温控模式" << qint64(1) << "温控模式 (1)";
        // The source code equals the channel number, with 0 left for remote control.
        QTest::newRow("relay source by channel")
            << "relay3.source" << kNoModel << "ch3温度" << qint64(3) << "CH3温度 (3)";
        QTest::newRow("relay source remote")
            << "relay4.source" << kNoModel << "远程控制" << qint64(0) << "远程控制 (0)";
        QTest::newRow("an input type of the R")
            << "type3" << ModelTQ7420R << "pt1000三线" << qint64(1) << "PT1000三线 (1)";
        // Code 16 shows that an input type must be looked up by its code. Using the code as an
        // index into the model's list would give a wrong entry or none.
        QTest::newRow("an input type whose code is not its place")
            << "type1" << ModelTQ7420K << "K型热电偶" << qint64(0x10) << "K型热电偶 (16)";
        // This row and the next share code 12 and differ in text, which is why the model has to be
        // passed along both when parsing and when showing.
        QTest::newRow("code 12 on the K")
            << "type7" << ModelTQ7420K << "+2V" << qint64(12) << "+2V (12)";
        QTest::newRow("code 12 on the R")
            << "type7" << ModelTQ7420R << "PT1000+2V(20MA)" << qint64(12) << "PT1000+2V(20MA) (12)";
        // With no model there is no text to show, so the code stands alone, without parentheses.
        QTest::newRow("an input type without a model, by its bare code")
            << "type5" << kNoModel << "#16" << qint64(16) << "16";
        // The manual switch shows just on or off, with no code after it, unlike the other
        // two-valued settings.
        QTest::newRow("manual switch on")
            << "relay1.switch" << kNoModel << "on" << qint64(1) << "on";
        QTest::newRow("manual switch off in capitals")
            << "relay2.switch" << kNoModel << "OFF" << qint64(0) << "off";
    }
    void list_values_read_as_their_texts_both_ways() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(QString, typed);
        QFETCH(qint64, raw);
        QFETCH(QString, shown);
        QString error;
        QCOMPARE(ParseValue(P(name), typed, model, &error), std::optional<RawValue>(raw));
        // A value that is taken must leave the error text untouched.
        QCOMPARE(error, QString());
        QCOMPARE(DisplayText(P(name), raw, model), shown);
    }

    // The same raw values as in the default language, now with ASCII names. Numbers keep their
    // form, and only the word for a sensor error changes.
    void english_text_shows_list_values_by_their_ascii_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("enable") << "enable1" << kNoModel << qint64(1) << "on (1)";
        QTest::newRow("parity") << "parity" << kNoModel << qint64(0) << "none (0)";
        QTest::newRow("odd parity") << "parity" << kNoModel << qint64(1) << "odd (1)";
        QTest::newRow("stop bits") << "stop-bits" << kNoModel << qint64(1) << "1.5 (1)";
        QTest::newRow("relay mode") << "relay1.mode" << kNoModel << qint64(1) << "temperature (1)";
        QTest::newRow("relay source") << "relay2.source" << kNoModel << qint64(3) << "ch3 (3)";
        QTest::newRow("an input type") << "type1" << ModelTQ7420R << qint64(0) << "pt100-3wire (0)";
        // The language makes no difference here: without a model the code is all there is to show.
        QTest::newRow("an input type without a model") << "type1" << kNoModel << qint64(16) << "16";
        QTest::newRow("a sensor error")
            << "temp3" << kNoModel << qint64(SensorErrorTenths) << "error";
        QTest::newRow("a temperature") << "temp3" << kNoModel << qint64(-55) << "-5.5";
    }
    void english_text_shows_list_values_by_their_ascii_names() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(qint64, raw);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText(P(name), raw, model, Language::English), shown);
    }

    // The whole message is compared, so a change in its wording, in the order of the list or in
    // the language of the names has to be made here as well.
    void values_a_parameter_does_not_take_are_refused_naming_what_it_takes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("43000, which the PC side lacks")
            << "baud" << kNoModel << "43000"
            << "baud: '43000' is not accepted; accepted: " + kBauds;
        // Code 9 is on the module's list but has no PC rate. It is refused with the plain list,
        // without the codes that a number past the list brings.
        QTest::newRow("56000 by its code") << "baud" << kNoModel << "#9"
                                           << "baud: '#9' is not accepted; accepted: " + kBauds;
        // For a code past the list the message also names the codes that are taken. They are put
        // in before the closing parenthesis, hence the text shortened by one character and closed
        // again at the end.
        QTest::newRow("a code past the list, with the codes")
            << "baud" << kNoModel << "#12"
            << "baud: '#12' is not accepted; accepted: " + kBauds.chopped(1) +
                   ": #0..#7, #10, #11)";
        QTest::newRow("a negative code") << "baud" << kNoModel << "#-1"
                                         << "baud: '#-1' is not accepted; accepted: " + kBauds;
        QTest::newRow("a text the list lacks")
            << "parity" << kNoModel << "mark"
            << "parity: 'mark' is not accepted; accepted: NONE, ODD, EVEN (or #N for a raw code)";
        // The list's texts are not ASCII, so the message adds the names that can be typed instead.
        // Two neighbouring codes are written out as "#0, #1", while a longer run is written with
        // dots, as "#0..#8" for the relay source.
        QTest::newRow("an enable code past the list")
            << "enable1" << kNoModel << "#2"
            << "enable1: '#2' is not accepted; accepted: 关闭, 开启; by name off, on (or #N for a "
               "raw code: #0, #1)";
        QTest::newRow("a relay source past CH8")
            << "relay1.source" << kNoModel << "#9"
            << "relay1.source: '#9' is not accepted; accepted: 远程控制, CH1温度, CH2温度, "
               "CH3温度, CH4温度, CH5温度, CH6温度, CH7温度, CH8温度; by name remote, ch1, ch2, "
               "ch3, ch4, "
               "ch5, ch6, ch7, ch8 (or #N for a raw code: #0..#8)";
        QTest::newRow("station 0, the shared address")
            << "station" << kNoModel << "0"
            << "station: '0' is not accepted; accepted: 1..254";
        QTest::newRow("station 255") << "station" << kNoModel << "255"
                                     << "station: '255' is not accepted; accepted: 1..254";
        // A station is a whole number. The fraction is refused, not rounded to 1 or 2.
        QTest::newRow("a station with a fraction")
            << "station" << kNoModel << "1.5"
            << "station: '1.5' is not accepted; accepted: 1..254";
        // An offset must fit a signed byte in tenths, -128 to 127. 12.8 degrees is 128 tenths, one
        // too many, while -12.8 still fits.
        QTest::newRow("an offset past the byte")
            << "offset1" << kNoModel << "12.8"
            << "offset1: '12.8' is not accepted; accepted: -12.8..12.7";
        QTest::newRow("an offset below the byte")
            << "offset1" << kNoModel << "-12.9"
            << "offset1: '-12.9' is not accepted; accepted: -12.8..12.7";
        // 12.75 is 127.5 tenths, and the half goes to the even 128, which is out of range. The
        // range therefore has to be checked after rounding; checked before, this value would slip
        // through.
        QTest::newRow("an offset that rounds past the byte")
            << "offset2" << kNoModel << "12.75"
            << "offset2: '12.75' is not accepted; accepted: -12.8..12.7";
        // Relay limits use the full signed word: 3276.8 degrees is 32768 tenths, one past the
        // highest value of 32767.
        QTest::newRow("a relay limit past the word")
            << "relay1.upper" << kNoModel << "3276.8"
            << "relay1.upper: '3276.8' is not accepted; accepted: -3276.8..3276.7";
        QTest::newRow("a relay limit below the word")
            << "relay1.lower" << kNoModel << "-3276.9"
            << "relay1.lower: '-3276.9' is not accepted; accepted: -3276.8..3276.7";
        // Only plain decimal notation is taken. The number meant would be 100 and well within
        // range, so it is the form that is refused.
        QTest::newRow("no exponents")
            << "relay1.upper" << kNoModel << "1e2"
            << "relay1.upper: '1e2' is not accepted; accepted: -3276.8..3276.7";
        // The text is valid for one of the models, but without a model it cannot be turned into a
        // code, and the message says how to give one.
        QTest::newRow("an input type text without a model")
            << "type1" << kNoModel << "PT100三线"
            << "type1: 'PT100三线' is not accepted; accepted: #0..#255 (a code; give --model for "
               "the texts)";
        // Even without a model a code has to fit one byte, so 255 is the last one taken.
        QTest::newRow("an input type code past a byte")
            << "type1" << kNoModel << "#256"
            << "type1: '#256' is not accepted; accepted: #0..#255 (a code; give --model for "
               "the texts)";
        QTest::newRow("an input type of another model")
            << "type1" << ModelTQ7420R << "K型热电偶"
            << "type1: 'K型热电偶' is not accepted; accepted: PT100三线, PT1000三线, "
               "PT100+(+300mV), PT1000+2V(20MA); by name pt100-3wire, pt1000-3wire, pt100-300mv, "
               "pt1000-2v-20ma (or #N for a raw code)";
        // When a code is refused for a known model, the message names the model and its codes,
        // because they differ from one model to the next.
        QTest::newRow("an input type code the model lacks")
            << "type2" << ModelTQ7420P << "#11"
            << "type2: '#11' is not accepted; accepted: PT100两线, PT1000两线; by name "
               "pt100-2wire, pt1000-2wire "
               "(or #N for a raw code; TQ7420P's codes: #0, #1)";
        // The codes of this model have a gap, 0, 1, 11 and 12. A check between the lowest and the
        // highest would let 2 through, so the code must be looked for in the list.
        QTest::newRow("an input type code another model has")
            << "type1" << ModelTQ7420R << "#2"
            << "type1: '#2' is not accepted; accepted: PT100三线, PT1000三线, "
               "PT100+(+300mV), PT1000+2V(20MA); by name pt100-3wire, pt1000-3wire, pt100-300mv, "
               "pt1000-2v-20ma (or #N for a raw code; TQ7420R's codes: #0, #1, #11, #12)";
        // The switch is typed as a word only. The raw value of on is 1, yet the digit is refused.
        QTest::newRow("the manual switch by number")
            << "relay1.switch" << kNoModel << "1"
            << "relay1.switch: '1' is not accepted; accepted: on, off";
        // A parameter that is only read is refused whatever the text is, and since it takes
        // nothing, the message lists nothing.
        QTest::newRow("a read-only value") << "id" << kNoModel << "5"
                                           << "id cannot be written";
        QTest::newRow("a temperature") << "temp1" << kNoModel << "20"
                                       << "temp1 cannot be written";
    }
    void values_a_parameter_does_not_take_are_refused_naming_what_it_takes() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QString given;
        // The result must be empty and not a default value, so a caller cannot write something
        // that was never typed.
        QCOMPARE(ParseValue(P(name), typed, model, &given), std::nullopt);
        QCOMPARE(given, error);
    }

    // The counterpart of the refusals: the last value at each end must still be taken, which
    // catches a bound that is off by one.
    void numbers_are_taken_up_to_the_ends_of_their_range_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("station 1") << "station" << kNoModel << "1" << qint64(1);
        QTest::newRow("station 254") << "station" << kNoModel << "254" << qint64(254);
        QTest::newRow("the highest offset") << "offset1" << kNoModel << "12.7" << qint64(127);
        // The low end of a signed byte reaches one step further than the high end, -128 against
        // 127.
        QTest::newRow("the lowest offset") << "offset8" << kNoModel << "-12.8" << qint64(-128);
        QTest::newRow("the highest relay limit")
            << "relay1.upper" << kNoModel << "3276.7" << qint64(32767);
        QTest::newRow("the lowest relay limit")
            << "relay4.lower" << kNoModel << "-3276.8" << qint64(-32768);
        QTest::newRow("the highest baud") << "baud" << kNoModel << "115200" << qint64(11);
        // No model narrows the choice here, so the whole byte is open, including codes that no
        // model may have.
        QTest::newRow("any input type code without a model")
            << "type1" << kNoModel << "#255" << qint64(255);
        QTest::newRow("input type code 0 without a model")
            << "type1" << kNoModel << "#0" << qint64(0);
    }
    void numbers_are_taken_up_to_the_ends_of_their_range() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(QString, typed);
        QFETCH(qint64, raw);
        QString error;
        QCOMPARE(ParseValue(P(name), typed, model, &error), std::optional<RawValue>(raw));
    }

    // These raw values are ones a module may already hold, not ones that were typed. The answer
    // names the range when the value could not be written back, and is empty when it could.
    void a_value_held_outside_the_writable_range_is_named_with_the_range_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("outside");  // empty: it can be written
        // The range text uses the true minus sign U+2212, while the refusals of ParseValue use the
        // ASCII hyphen. The two must not be compared with each other.
        const QString minus = QString(QChar(0x2212));
        // The raw value 500 is 50.0 degrees in tenths. The register can hold it, but the writable
        // range ends at 127.
        QTest::newRow("an offset of 50.0")
            << "offset1" << kNoModel << qint64(500) << "outside " + minus + "12.8..12.7";
        QTest::newRow("an offset of -12.9")
            << "offset3" << kNoModel << qint64(-129) << "outside " + minus + "12.8..12.7";
        QTest::newRow("the highest offset") << "offset1" << kNoModel << qint64(127) << QString();
        QTest::newRow("the lowest offset") << "offset1" << kNoModel << qint64(-128) << QString();
        QTest::newRow("station 0") << "station" << kNoModel << qint64(0) << "outside 1..254";
        QTest::newRow("station 255") << "station" << kNoModel << qint64(255) << "outside 1..254";
        QTest::newRow("a stop-bits code no list has")
            << "stop-bits" << kNoModel << qint64(7) << "outside #0..#2";
        // The gap for codes 8 and 9 shows in the range. Here even a run of two is written with
        // dots, "#10..#11", where a refusal has "#10, #11".
        QTest::newRow("baud 43000, which the PC side lacks")
            << "baud" << kNoModel << qint64(8) << "outside #0..#7, #10..#11";
        QTest::newRow("a baud code") << "baud" << kNoModel << qint64(5) << QString();
        // Code 200 is outside the two codes of this model. The next row has the same code without
        // a model, and there it is inside.
        QTest::newRow("an input type of another model")
            << "type1" << int(ModelTQ7420P) << qint64(200) << QStringLiteral("outside #0..#1");
        QTest::newRow("any input type without a model")
            << "type1" << kNoModel << qint64(200) << QString();
        QTest::newRow("a relay limit at the end of its word")
            << "relay1.upper" << kNoModel << qint64(-32768) << QString();
        // A value that cannot be written has no writable range to fall outside of, so even an odd
        // reading like 9999 gets no remark.
        QTest::newRow("a value that is only read")
            << "temp1" << kNoModel << qint64(9999) << QString();
        QTest::newRow("a sensor error") << "temp1" << kNoModel << qint64(-2048) << QString();
    }
    void a_value_held_outside_the_writable_range_is_named_with_the_range() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(qint64, raw);
        QFETCH(QString, outside);
        const std::optional<QString> found = OutsideWritableRange(P(name), raw, model);
        // No remark and an empty text count as the same here, which lets the table use an empty
        // string for none.
        QCOMPARE(found.value_or(QString()), outside);
    }

    // A typed value is turned into tenths, and an exact half goes to the even neighbour. Any digit
    // beyond the half decides the rounding by itself.
    void tenths_are_typed_in_degrees_with_halves_to_even_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("tenths");
        QTest::newRow("whole degrees") << "relay1.upper"
                                       << "30" << qint64(300);
        QTest::newRow("spaces around") << "relay1.upper"
                                       << " 30.0 " << qint64(300);
        // 31.45 is 314.5 tenths and goes to the even 314, and 31.55 is 315.5 and goes to 316.
        // Neither number is exact in binary, so the result has to follow the decimal digits as
        // typed.
        QTest::newRow("a half down to even") << "relay1.upper"
                                             << "31.45" << qint64(314);
        QTest::newRow("a half up to even") << "relay1.upper"
                                           << "31.55" << qint64(316);
        // -12.5 tenths goes to -12, towards zero, and in the next row -13.5 goes to -14, away from
        // it. Evenness decides, not the sign.
        QTest::newRow("a negative half to even") << "relay1.lower"
                                                 << "-1.25" << qint64(-12);
        QTest::newRow("a negative half away to even") << "relay1.lower"
                                                      << "-1.35" << qint64(-14);
        // 314.51 tenths is more than a half, so it goes up to 315 although 314 is the even one.
        QTest::newRow("more than half rounds up") << "relay1.upper"
                                                  << "31.451" << qint64(315);
        // A plus sign, a missing digit before the point and, in the next row, a missing digit
        // after it are all taken.
        QTest::newRow("a sign and no leading digit") << "relay2.upper"
                                                     << "+.5" << qint64(5);
        QTest::newRow("a trailing point") << "relay2.upper"
                                          << "7." << qint64(70);
        QTest::newRow("an offset half to even") << "offset6"
                                                << "-1.25" << qint64(-12);
    }
    void tenths_are_typed_in_degrees_with_halves_to_even() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(qint64, tenths);
        QString error;
        QCOMPARE(ParseValue(P(name), typed, kNoModel, &error), std::optional<RawValue>(tenths));
    }

    // Each raw value has two forms: the text for people and the one for JSON, where a list value
    // is its bare code and a sensor error is null.
    void values_show_in_their_unit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("json");
        QTest::newRow("tenths") << "relay1.upper" << qint64(315) << "31.5"
                                << "31.5";
        QTest::newRow("negative tenths") << "relay1.upper" << qint64(-10) << "-1.0"
                                         << "-1.0";
        // -2048 means a sensor error only in a measured temperature. In a relay limit it is an
        // ordinary setting of -204.8 degrees, so the test for the error must depend on the
        // parameter.
        QTest::newRow("a relay limit has no sensor error")
            << "relay1.upper" << qint64(-2048) << "-204.8"
            << "-204.8";
        QTest::newRow("no offset") << "offset1" << qint64(0) << "0.0"
                                   << "0.0";
        QTest::newRow("a channel") << "temp1" << qint64(231) << "23.1"
                                   << "23.1";
        QTest::newRow("a channel's sensor error") << "temp1" << qint64(-2048) << "错误"
                                                  << "null";
        QTest::newRow("the cold junction's sensor error")
            << "device-temp" << qint64(-2048) << "错误"
            << "null";
        QTest::newRow("hundredths") << "temp1.hires" << qint64(2345) << "23.45"
                                    << "23.45";
        // -5 hundredths has a whole part of 0, and an integer zero carries no sign. The minus has
        // to be written separately, or the text would read 0.05.
        QTest::newRow("negative hundredths below one") << "temp2.hires" << qint64(-5) << "-0.05"
                                                       << "-0.05";
        // In hundredths the sensor error is -20480, as the next row shows. -2048 is then a real
        // reading of -20.48, and the error value must match the resolution.
        QTest::newRow("-2048 hundredths is a temperature")
            << "temp3.hires" << qint64(-2048) << "-20.48"
            << "-20.48";
        QTest::newRow("the high-resolution sensor error")
            << "temp4.hires" << qint64(-20480) << "错误"
            << "null";
        QTest::newRow("a whole number") << "id" << qint64(4660) << "4660"
                                        << "4660";
        QTest::newRow("the station") << "station" << qint64(17) << "17"
                                     << "17";
        QTest::newRow("a list value shows its text, its JSON the code")
            << "baud" << qint64(5) << "9600 (5)"
            << "5";
        // A rate that cannot be typed can still be held by the module, so showing it must not
        // depend on what is accepted for writing.
        QTest::newRow("a code the PC side lacks still shows") << "baud" << qint64(8) << "43000 (8)"
                                                              << "8";
        // Beyond the end of the list there is no text, and the bare code is shown instead of an
        // error.
        QTest::newRow("a code past the list shows bare") << "baud" << qint64(12) << "12"
                                                         << "12";
    }
    void values_show_in_their_unit() {
        QFETCH(QString, name);
        QFETCH(qint64, raw);
        QFETCH(QString, shown);
        QFETCH(QString, json);
        QCOMPARE(DisplayText(P(name), raw, kNoModel), shown);
        // JSON takes no model and no language, so a file reads the same whichever of them was in
        // use when it was written.
        QCOMPARE(JsonText(P(name), raw), json);
    }

    // Numbers from JSON obey the same ranges and the same rounding as typed text, but they arrive
    // as doubles in the parameter's unit, so 30.0 degrees becomes 300 tenths.
    void json_numbers_come_back_as_raw_values_within_range_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("model");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("tenths") << "relay1.upper" << kNoModel << 30.0 << true << qint64(300);
        // As a double, 31.45 is only close to 31.45. It must still round as the decimal number in
        // the file does: 314.5 tenths to the even 314.
        QTest::newRow("tenths round as written")
            << "relay1.upper" << kNoModel << 31.45 << true << qint64(314);
        QTest::newRow("tenths past the word")
            << "relay1.upper" << kNoModel << 3276.8 << false << qint64(0);
        QTest::newRow("an offset") << "offset2" << kNoModel << 1.5 << true << qint64(15);
        QTest::newRow("an offset past the byte")
            << "offset2" << kNoModel << -12.9 << false << qint64(0);
        QTest::newRow("a list code") << "baud" << kNoModel << 5.0 << true << qint64(5);
        // A code is never rounded. 5.5 names no entry, and taking 5 or 6 would set a rate nobody
        // asked for.
        QTest::newRow("a list code with a fraction")
            << "baud" << kNoModel << 5.5 << false << qint64(0);
        QTest::newRow("a list code the PC side lacks")
            << "baud" << kNoModel << 8.0 << false << qint64(0);
        QTest::newRow("station 0") << "station" << kNoModel << 0.0 << false << qint64(0);
        QTest::newRow("station 254") << "station" << kNoModel << 254.0 << true << qint64(254);
        QTest::newRow("any input type without a model")
            << "type1" << kNoModel << 16.0 << true << qint64(16);
        QTest::newRow("an input type the model lacks")
            << "type1" << ModelTQ7420R << 16.0 << false << qint64(0);
        QTest::newRow("a read-only value") << "id" << kNoModel << 4660.0 << false << qint64(0);
        // Comparisons with NaN are false, so a test for being below the minimum or above the
        // maximum does not catch it. It has to be refused before the conversion to an integer,
        // which is undefined for NaN and infinity.
        QTest::newRow("not a number")
            << "relay1.upper" << kNoModel << std::numeric_limits<double>::quiet_NaN() << false
            << qint64(0);
        QTest::newRow("infinity") << "station" << kNoModel
                                  << std::numeric_limits<double>::infinity() << false << qint64(0);
    }
    void json_numbers_come_back_as_raw_values_within_range() {
        QFETCH(QString, name);
        QFETCH(int, model);
        QFETCH(double, number);
        QFETCH(bool, taken);
        QFETCH(qint64, raw);
        const std::optional<RawValue> value = FromJsonNumber(P(name), number, model);
        QCOMPARE(value.has_value(), taken);
        // The raw column has a meaning only for values that are taken. In the refused rows it is 0
        // and is not looked at.
        if (taken) QCOMPARE(*value, raw);
    }

    // A single write carries one 16-bit word, so a negative value is sent as 65536 plus the value:
    // -10 becomes 65526, which is 0xFFF6.
    void a_single_write_sends_the_values_twos_complement_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("word");
        QTest::newRow("a negative offset") << "offset3" << qint64(-10) << 0xFFF6;
        QTest::newRow("the lowest relay limit") << "relay1.lower" << qint64(-32768) << 0x8000;
        // 315 is 256 + 59, thus 0x013B. Positive values go out unchanged.
        QTest::newRow("a relay limit") << "relay1.upper" << qint64(315) << 0x013B;
        QTest::newRow("the station") << "station" << qint64(17) << 0x0011;
        QTest::newRow("a list code") << "baud" << qint64(11) << 0x000B;
        QTest::newRow("an input type") << "type2" << qint64(0x0C) << 0x000C;
        QTest::newRow("the manual switch") << "relay1.switch" << qint64(1) << 0x0001;
    }
    void a_single_write_sends_the_values_twos_complement() {
        QFETCH(QString, name);
        QFETCH(qint64, raw);
        QFETCH(int, word);
        QCOMPARE(RegisterWord(P(name), raw), static_cast<quint16>(word));
    }

    // The way back from a register word: it is first read as a signed number where the parameter
    // is signed, and then checked against the range that typed values have.
    void a_word_written_by_another_master_is_checked_as_a_typed_value_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("a relay limit") << "relay1.upper" << 0x013B << -1 << true << qint64(315);
        // 0xFFC9 is 65481, and 65481 - 65536 is -55, or -5.5 degrees.
        QTest::newRow("a negative limit") << "relay2.lower" << 0xFFC9 << -1 << true << qint64(-55);
        QTest::newRow("an offset within its byte")
            << "offset3" << 0xFFF6 << -1 << true << qint64(-10);
        // 0x0080 is 128 as a word, one past the offset's highest value. Reading only the low byte
        // as signed would turn it into -128 and let it pass.
        QTest::newRow("an offset beyond its byte")
            << "offset3" << 0x0080 << -1 << false << qint64(0);
        QTest::newRow("an enable") << "enable2" << 0x0001 << -1 << true << qint64(1);
        QTest::newRow("an enable of no code") << "enable2" << 0x0002 << -1 << false << qint64(0);
        // The whole word counts. With the high byte ignored, 0x0101 would pass for the valid code
        // 1.
        QTest::newRow("a list code with a high byte")
            << "enable2" << 0x0101 << -1 << false << qint64(0);
        // The number after the word is the model. The same parameter is taken or refused depending
        // on that model's codes.
        QTest::newRow("an input type of the model") << "type1" << 0x0001 << 1 << true << qint64(1);
        QTest::newRow("an input type the model lacks")
            << "type1" << 0x00F0 << 1 << false << qint64(0);
        QTest::newRow("the manual switch on")
            << "relay3.switch" << 0x0001 << -1 << true << qint64(1);
        QTest::newRow("the manual switch at 2")
            << "relay3.switch" << 0x0002 << -1 << false << qint64(0);
        QTest::newRow("a value that is only read") << "temp1" << 0x0010 << -1 << false << qint64(0);
        QTest::newRow("a rate the PC lacks") << "baud" << 0x0008 << -1 << false << qint64(0);
    }
    void a_word_written_by_another_master_is_checked_as_a_typed_value() {
        QFETCH(QString, name);
        QFETCH(int, word);
        QFETCH(int, model);
        QFETCH(bool, taken);
        QFETCH(qint64, raw);
        QString error;
        const std::optional<RawValue> value = ValueOfWord(P(name), quint16(word), model, &error);
        QCOMPARE(value.has_value(), taken);
        // A refusal must still name the parameter. The text starts with the name and a space for
        // values that are only read, as in "id cannot be written", and with the name and a colon
        // for the others.
        if (taken)
            QCOMPARE(*value, raw);
        else
            QVERIFY2(error.startsWith(name + QLatin1Char(' ')) ||
                         error.startsWith(name + QLatin1Char(':')),
                     qPrintable(error));
    }

    // The lookup goes from an address to a parameter and answers only when the register belongs to
    // that parameter alone. Registers that hold a part of a value, or several values, give none.
    void the_parameter_at_an_address_has_that_register_to_itself_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("name");  // empty: none
        QTest::newRow("a relay's upper limit") << 0x03AD << "relay2.upper";
        QTest::newRow("a channel's offset") << 0x02FF << "offset8";
        // The input types lie in consecutive registers: type1 is at 0x00DC and type8 seven further
        // on, at 0x00E3.
        QTest::newRow("the first input type") << 0x00DC << "type1";
        QTest::newRow("an input type of the block") << 0x00E3 << "type8";
        QTest::newRow("a channel's enable") << 0x0259 << "enable2";
        QTest::newRow("a temperature") << 0x002A << "temp3";
        QTest::newRow("a manual switch") << 0x03D7 << "relay4.switch";
        // A high-resolution temperature spans two words, so one of them alone is not a value and
        // has no parameter to name.
        QTest::newRow("a high-resolution word") << 0x02A8 << "";
        QTest::newRow("the offset block") << 0x01F4 << "";
        QTest::newRow("the restart key") << 0x0025 << "";
        QTest::newRow("no register") << 0x0500 << "";
    }
    void the_parameter_at_an_address_has_that_register_to_itself() {
        QFETCH(int, address);
        QFETCH(QString, name);
        const std::optional<ModuleParameter> p = ParameterAt(quint16(address));
        // No parameter is turned into an empty name, which is how the table marks an address
        // without one.
        QCOMPARE(p ? p->name : QString(), name);
    }

    // The words start at the parameter's first register. How many are needed, and whether they are
    // signed, depends on the parameter.
    void register_words_decode_to_values_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<quint16>>("words");  // from the parameter's first register
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("the station") << "station" << QList<quint16>{0x0011} << true << qint64(17);
        // Only the low byte holds the station on reading, so 0xFF11 still gives 0x11, or 17.
        QTest::newRow("the station from its low byte")
            << "station" << QList<quint16>{0xFF11} << true << qint64(17);
        QTest::newRow("a list code") << "baud" << QList<quint16>{0x0006} << true << qint64(6);
        // The hardware ID is unsigned: 0xFFFF is 65535 and not -1, unlike the signed tenths in the
        // next row.
        QTest::newRow("an unsigned word")
            << "id" << QList<quint16>{0xFFFF} << true << qint64(65535);
        QTest::newRow("signed tenths")
            << "relay1.upper" << QList<quint16>{0xFFF6} << true << qint64(-10);
        QTest::newRow("a sensor error in tenths")
            << "temp1" << QList<quint16>{0xF800} << true << qint64(-2048);
        // The high word comes first: 0x00000929 is 9 * 256 + 41 = 2345, or 23.45 degrees. With the
        // words swapped the value would be far off.
        QTest::newRow("hundredths over two words, high first")
            << "temp1.hires" << QList<quint16>{0x0000, 0x0929} << true << qint64(2345);
        // The two words form one signed 32-bit number, 0xFFFFB000, which is -20480. A sign taken
        // from each word separately would give a different value.
        QTest::newRow("the sensor error in hundredths")
            << "temp1.hires" << QList<quint16>{0xFFFF, 0xB000} << true << qint64(-20480);
        // Too few words must give no value; reading on would go past the end of the list.
        QTest::newRow("hundredths one word short")
            << "temp1.hires" << QList<quint16>{0x0000} << false << qint64(0);
        QTest::newRow("no word") << "baud" << QList<quint16>{} << false << qint64(0);
    }
    void register_words_decode_to_values() {
        QFETCH(QString, name);
        QFETCH(QList<quint16>, words);
        QFETCH(bool, decoded);
        QFETCH(qint64, raw);
        const std::optional<RawValue> value = DecodeWords(P(name), words);
        QCOMPARE(value.has_value(), decoded);
        if (decoded) QCOMPARE(*value, raw);
    }

    // A group name stands for several parameters and any other name for itself. The names come
    // back in the catalogue's spelling, whatever case was typed.
    void names_and_groups_expand_to_parameters_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("temps") << "temps" << QStringList{"temp1", "temp2", "temp3", "temp4",
                                                         "temp5", "temp6", "temp7", "temp8"};
        // The high-resolution group has four members, although there are eight channels.
        QTest::newRow("temps-hires")
            << "temps-hires"
            << QStringList{"temp1.hires", "temp2.hires", "temp3.hires", "temp4.hires"};
        QTest::newRow("a name in any case") << "Relay1.Upper" << QStringList{"relay1.upper"};
        QTest::newRow("spaces around") << " BAUD " << QStringList{"baud"};
        // An unknown name gives an empty list, so the caller can tell it from a valid one by the
        // size.
        QTest::newRow("an unknown name") << "temp9" << QStringList{};
    }
    void names_and_groups_expand_to_parameters() {
        QFETCH(QString, given);
        QFETCH(QStringList, names);
        QCOMPARE(ExpandParameterNames(given), names);
    }

    void all_is_every_readable_parameter_in_catalogue_order() {
        const QStringList all = ExpandParameterNames(QStringLiteral("all"));
        // 58 is the 44 configuration values together with the hardware ID, 8 temperatures, 4
        // high-resolution temperatures and the device temperature.
        QCOMPARE(all.size(), 58);
        QCOMPARE(all.first(), QStringLiteral("station"));
        QCOMPARE(all.last(), QStringLiteral("relay4.lower"));
        QVERIFY(!all.contains(QStringLiteral("relay1.switch")));
        // The four manual switches make up the difference between 58 and 62. A parameter added to
        // the catalogue changes this count, and the one above too if it can be read.
        QCOMPARE(ModuleParameters().size(), 62);
    }

    void the_serial_settings_are_station_baud_stop_bits_and_parity() {
        QStringList serial;
        for (const ModuleParameter& p : ModuleParameters())
            if (IsSerialSetting(p)) serial << p.name;
        // The list also fixes the order of the four, which is the order in which a restore writes
        // them.
        QCOMPARE(serial, (QStringList{"station", "baud", "stop-bits", "parity"}));
    }

    void unknown_names_name_no_parameter() {
        QCOMPARE(ParameterNamed(QStringLiteral("temp9")).has_value(), false);
        QCOMPARE(ParameterNamed(QStringLiteral("relay5.mode")).has_value(), false);
        // The lookup trims spaces and ignores case. The result is used directly, since this name
        // is known to be in the catalogue.
        QCOMPARE(ParameterNamed(QStringLiteral(" Relay4.Switch "))->name,
                 QStringLiteral("relay4.switch"));
    }

    // The letter or the full name is enough, in either case and with spaces around it. The value
    // -2 marks no model, because -1 already serves in this file as a model that was not given.
    void models_are_named_by_letter_or_full_name_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("model");  // -2 for none
        QTest::newRow("R") << "R" << ModelTQ7420R;
        QTest::newRow("a small letter") << "p" << ModelTQ7420P;
        QTest::newRow("the full name") << "TQ7420K" << ModelTQ7420K;
        QTest::newRow("the full name in small letters") << " tq7420r " << ModelTQ7420R;
        QTest::newRow("another letter") << "X" << -2;
        // Empty text names no model and must not fall back to one.
        QTest::newRow("nothing") << "" << -2;
    }
    void models_are_named_by_letter_or_full_name() {
        QFETCH(QString, given);
        QFETCH(int, model);
        const std::optional<int> found = ModelOfLetter(given);
        QCOMPARE(found.value_or(-2), model);
        // A model that was found must survive the way to its letter and back, so the letter can be
        // stored and read again.
        if (found) QCOMPARE(ModelOfLetter(ModelLetter(*found)), found);
    }
};

// Only a core application is created, since nothing here needs a window or a display.
QTEST_GUILESS_MAIN(ModuleParametersTest)
#include "tst_moduleparameters.moc"
