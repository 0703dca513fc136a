// What a module session's request is for, in the tool's words and in the
// window's in either language.
#include <QtTest>

#include "app/translations.h"
#include "module/parametertexts.h"
#include "module/sessionstep.h"

using namespace tq;

// The step travels through the data table as a QVariant, and QFETCH can take it out again only for
// a declared metatype.
Q_DECLARE_METATYPE(tq::SessionStep)

namespace {

// The lookup result is dereferenced unchecked, so a name has to be one the parameter table knows.
// The caller gets a copy.
ModuleParameter Named(const char* name) {
    return *ParameterNamed(QString::fromLatin1(name));
}

}  // namespace

class StepTextsTest : public QObject {
    Q_OBJECT

private slots:
    // The language is state of the whole process and a row ends in English. Qt Test runs this
    // after each row, also after a failed one, so the next row's Chinese comparison starts from
    // Chinese again.
    void cleanup() { ApplyLanguage(Language::Chinese); }

    void each_step_is_said_in_the_tools_and_the_windows_words_data() {
        QTest::addColumn<SessionStep>("step");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("read of a parameter") << SessionStep::Read(Named("baud")) << "read of baud"
                                             << "读取 波特率"
                                             << "Reading Baud rate";
        QTest::newRow("read of the hardware ID") << SessionStep::Read(Named("id")) << "read of id"
                                                 << "读取 ID"
                                                 << "Reading ID";
        QTest::newRow("block read of the input types")
            << SessionStep::ReadGroup(RegisterId::InputType) << "read of input type"
            << "读取 输入类型"
            << "Reading Input type";
        QTest::newRow("block read of the channel enables")
            << SessionStep::ReadGroup(RegisterId::ChannelEnable) << "read of channel enable"
            << "读取 通道使能"
            << "Reading Channel on";
        // This step is built from the parameter about to be written, yet its text names the whole
        // group and not type3. The tool says "input types" here and "input type" for the plain
        // block read; the window words both alike.
        QTest::newRow("the input types read before one is written")
            << SessionStep::ReadBeforeWrite(Named("type3")) << "read of input types"
            << "读取 输入类型"
            << "Reading Input type";
        // The tool repeats the parameter's own name, while the window turns the 3 of type3 into
        // the channel label CH3.
        QTest::newRow("write of an input type")
            << SessionStep::Write(Named("type3")) << "write of type3"
            << "写入 CH3 输入类型"
            << "Writing CH3 input type";
        QTest::newRow("write of a relay limit")
            << SessionStep::Write(Named("relay1.upper")) << "write of relay1.upper"
            << "写入 继电器1 上限"
            << "Writing Relay 1 upper limit";
        QTest::newRow("restart") << SessionStep::Restart() << "restart"
                                 << "重启模块"
                                 << "Restarting the module";
        QTest::newRow("communication reset") << SessionStep::CommReset() << "communication reset"
                                             << "复位通信参数"
                                             << "Resetting the communication settings";
        QTest::newRow("probe") << SessionStep::Probe() << "probe"
                               << "查找模块"
                               << "Looking for the module";
    }
    void each_step_is_said_in_the_tools_and_the_windows_words() {
        QFETCH(SessionStep, step);
        QFETCH(QString, tool);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QCOMPARE(StepText(step), tool);
        QCOMPARE(WindowStepText(step), chinese);
        // A language that could not be applied stops the row here, before the English comparison
        // could fail for a misleading reason.
        QVERIFY(ApplyLanguage(Language::English));
        QCOMPARE(WindowStepText(step), english);
        QCOMPARE(StepText(step), tool);  // the tool speaks English in either
    }
};

// No widget is made here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(StepTextsTest)
#include "tst_steptexts.moc"
