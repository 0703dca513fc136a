// Choosing the other language from the menu while the port is open changes
// the texts only: what the user chose and typed, the port, the monitor and
// the bytes a button sends stay as they were.
#include <QCheckBox>
#include <QtTest>

#include "app/translations.h"
#include "console/replydispatcher.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

// The index of an entry in the Model list, not its text.
constexpr int ModelK = 2;

// Every list's selection, every box's text and every check box of the window,
// by the control's name.
QMap<QString, QString> WindowState(const frmMain& window) {
    // Lists are recorded by index because the texts of their entries may change with the language
    // while the choice must not. Boxes are recorded by text, since that is what the user typed or
    // a reply filled in.
    QMap<QString, QString> state;
    for (const QComboBox* list : window.findChildren<QComboBox*>())
        state.insert(list->objectName(), QString::number(list->currentIndex()));
    for (const QLineEdit* box : window.findChildren<QLineEdit*>())
        state.insert(box->objectName(), box->text());
    for (const QCheckBox* check : window.findChildren<QCheckBox*>())
        state.insert(check->objectName(), check->isChecked() ? "checked" : "unchecked");
    return state;
}

// Serves the failure message only; the tests compare the whole maps. It walks the earlier state,
// and a control that is gone afterwards counts as having an empty value.
QString Differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            changed << QStringLiteral("%1: \"%2\" became \"%3\"")
                           .arg(it.key(), it.value(), after.value(it.key()));
    return changed.join(QStringLiteral("; "));
}

}  // namespace

class LanguageSwitchTest : public QObject {
    Q_OBJECT

    ConsoleFixture* f = nullptr;

    // The port open on COM3, a station typed, lists chosen, boxes typed into
    // and the ID read into its box.
    void prepare() {
        f->open();
        f->list("ComboPort")->setCurrentIndex(f->list("ComboPort")->findText("COM3"));
        f->openPort();
        f->setStation("1");
        f->list("Model")->setCurrentIndex(ModelK);
        QComboBox* types = f->list("IN_Type");
        types->setCurrentIndex(types->findText("+2V"));
        // findText() gives -1 for a missing entry, which would leave the list without a selection.
        // Asking for more than 0 catches that, and also makes sure the choice differs from the
        // first entry.
        QVERIFY(types->currentIndex() > 0);
        f->list("CHx")->setCurrentIndex(2);
        f->list("CH_EN")->setCurrentIndex(1);
        f->list("relay_mode")->setCurrentIndex(1);
        f->list("DACOUT_Type1")->setCurrentIndex(2);
        f->box("TM_User_revise")->setText("-1");
        f->click("Command29");
        // The reply carries two data bytes, 03E8, which is 1000 and is expected in the ID box
        // next.
        f->reply(Framed("01030203e8"));
        QCOMPARE(f->box("random_ID")->text(), QStringLiteral("1000"));
        // Forgets the bytes sent while preparing, so the tests see only what they cause
        // themselves.
        f->serial.clearWritten();
    }
    void choose(const char* languageAction) {
        f->action(languageAction)->trigger();
        // Widgets learn of a new language through events in the queue; without this the texts
        // could still be the old ones when the test looks.
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        QVERIFY(ApplyLanguage(Language::Chinese));
        f = new ConsoleFixture({1, 3});
        prepare();
    }
    // Runs after a failed test too, so the next one does not inherit English or a leftover window.
    void cleanup() {
        delete f;
        f = nullptr;
        ApplyLanguage(Language::Chinese);
    }

    void switching_to_english_and_back_keeps_the_choices_the_boxes_and_the_port() {
        const QMap<QString, QString> before = WindowState(*f->window);
        const QString monitor = f->window->monitor().text();
        const QString chineseCaption = f->button("Command29")->text();
        QCOMPARE(f->window->oComm().PortNumber(), 3);

        choose("actLanguageEnglish");
        QCOMPARE(CurrentLanguage(), Language::English);
        // Shows that the switch took effect. Without it the comparisons below would also pass if
        // nothing had happened.
        QVERIFY(f->button("Command29")->text() != chineseCaption);
        QVERIFY2(WindowState(*f->window) == before,
                 qPrintable(Differences(before, WindowState(*f->window))));
        QVERIFY(f->window->oComm().PortOpen());
        QCOMPARE(f->window->oComm().PortNumber(), 3);
        QCOMPARE(f->window->monitor().text(), monitor);

        choose("actLanguageChinese");
        QCOMPARE(f->button("Command29")->text(), chineseCaption);
        QVERIFY2(WindowState(*f->window) == before,
                 qPrintable(Differences(before, WindowState(*f->window))));
        QVERIFY(f->window->oComm().PortOpen());
        QCOMPARE(f->window->oComm().PortNumber(), 3);
        QCOMPARE(f->window->monitor().text(), monitor);
        // Counts from the end of prepare(), so neither switch may have sent a single byte to the
        // port.
        QCOMPARE(f->serial.written().size(), 0);
    }

    void a_button_sends_the_same_request_in_both_languages_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("read ID") << "Command29" << QByteArray::fromHex("01 03 0021 0001");
        QTest::newRow("set input type") << "Command31" << QByteArray::fromHex("01 06 00dc 000c");
        // The -1 typed in prepare() goes out in tenths as -10, which is FFF6 in two's complement.
        // This request is addressed to station 00 and not to the typed station 1.
        QTest::newRow("set offset") << "Command10" << QByteArray::fromHex("00 06 02fa fff6");
        QTest::newRow("read channel enable")
            << "Command15" << QByteArray::fromHex("01 03 025a 0001");
    }
    void a_button_sends_the_same_request_in_both_languages() {
        QFETCH(QString, button);
        QFETCH(QByteArray, request);
        // Kept in a variable because constData() points into it, and the name is used for both
        // clicks.
        const QByteArray name = button.toLatin1();
        f->click(name.constData());
        QCOMPARE(f->sentRequest(), request);

        // The same choices in a new window, since a read empties its target.
        delete f;
        f = new ConsoleFixture({1, 3});
        prepare();
        choose("actLanguageEnglish");
        QCOMPARE(CurrentLanguage(), Language::English);
        f->click(name.constData());
        QCOMPARE(f->sentRequest(), request);
    }

    void the_noise_verdict_is_shown_in_english_and_kept_in_chinese() {
        choose("actLanguageEnglish");
        f->click("Command20");
        const quint32 start = f->clock.tickCount();
        // Schedules 300 pieces of ten FF bytes, one every 10 ticks from 0 to 2990. The clock then
        // advances by 2000 only, so the noise does not stop within the time watched.
        for (int t = 0; t < 3000; t += 10) f->serial.arriveAt(start + t, QByteArray(10, '\xFF'));
        f->clock.advance(2000);
        // The number of bytes is left open, as it depends on when the program gives up waiting.
        const QRegularExpression shown("\r\nNo valid reply \\(line noise, \\d+ bytes\\)\r\n");
        QVERIFY2(shown.match(f->window->monitor().text()).hasMatch(),
                 qPrintable(f->window->monitor().text()));
        // The timed lines keep the Chinese wording while the monitor shows English. The $ requires
        // the verdict to end the line.
        QVERIFY2(f->window->monitor().TimedLines().last().contains(
                     QRegularExpression("无有效应答 \\(线路噪声 \\d+ 字节\\)$")),
                 qPrintable(f->window->monitor().TimedLines().last()));
    }
};

// The fixture builds real widgets, which need the application object this macro creates.
QTEST_MAIN(LanguageSwitchTest)
#include "tst_languageswitch.moc"
