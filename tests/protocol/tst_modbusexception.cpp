// The exception codes' names: the window's in Chinese and through its English
// translation, the tool's always in English.
#include <QtTest>

#include "app/translations.h"
#include "protocol/modbusexception.h"

using namespace tq;

namespace {

// Casts without a check, so that rows can also ask for codes such as 0x00 and 0xFF, which have no
// name.
ModbusException Code(int byte) {
    return static_cast<ModbusException>(byte);
}

}  // namespace

class ModbusExceptionTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row, even one that stopped at a failed comparison. The test leaves the
    // language English, and the next row begins by expecting the Chinese name. The first row runs
    // before any cleanup, so it rests on Chinese being the language at the start.
    void cleanup() { ApplyLanguage(Language::Chinese); }

    // The Chinese column serves two functions: ExceptionName before the language changes, and
    // ExceptionChineseName both before and after.
    void each_code_has_its_name_in_both_languages_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");      // the window's translation
        QTest::addColumn<QString>("toolEnglish");  // the command-line tool's
        QTest::newRow("01") << 0x01 << "非法功能"
                            << "illegal function"
                            << "illegal function";
        QTest::newRow("02") << 0x02 << "非法数据地址"
                            << "illegal data address"
                            << "illegal data address";
        QTest::newRow("03") << 0x03 << "非法数据值"
                            << "illegal data value"
                            << "illegal data value";
        QTest::newRow("04") << 0x04 << "从站设备故障"
                            << "server device failure"
                            << "server device failure";
        // The standard's other codes: the window knows only the module's four.
        QTest::newRow("05") << 0x05 << "未知异常"
                            << "unknown exception"
                            << "acknowledge";
        QTest::newRow("06") << 0x06 << "未知异常"
                            << "unknown exception"
                            << "server device busy";
        QTest::newRow("08") << 0x08 << "未知异常"
                            << "unknown exception"
                            << "memory parity error";
        QTest::newRow("0A") << 0x0A << "未知异常"
                            << "unknown exception"
                            << "gateway path unavailable";
        QTest::newRow("0B") << 0x0B << "未知异常"
                            << "unknown exception"
                            << "gateway target failed to respond";
        // For 00, 07 and FF the tool has no name either, so all three columns hold the unknown
        // text.
        QTest::newRow("00") << 0x00 << "未知异常"
                            << "unknown exception"
                            << "unknown exception";
        QTest::newRow("07") << 0x07 << "未知异常"
                            << "unknown exception"
                            << "unknown exception";
        QTest::newRow("FF") << 0xFF << "未知异常"
                            << "unknown exception"
                            << "unknown exception";
    }
    // Each row asks for the names twice, around a change of language. Only ExceptionName may
    // answer differently the second time; the other two are tied to their language.
    void each_code_has_its_name_in_both_languages() {
        QFETCH(int, code);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(QString, toolEnglish);
        QCOMPARE(ExceptionName(Code(code)), chinese);
        QCOMPARE(ExceptionChineseName(Code(code)), chinese);
        QCOMPARE(ExceptionEnglishName(Code(code)), toolEnglish);

        // Verified because without the translation in force the next comparison would fail for a
        // reason that has nothing to do with the code's name.
        QVERIFY(ApplyLanguage(Language::English));
        QCOMPARE(ExceptionName(Code(code)), english);
        // The monitor's Chinese and the tool's English stay what they are.
        QCOMPARE(ExceptionChineseName(Code(code)), chinese);
        QCOMPARE(ExceptionEnglishName(Code(code)), toolEnglish);
    }
};

QTEST_GUILESS_MAIN(ModbusExceptionTest)
#include "tst_modbusexception.moc"
