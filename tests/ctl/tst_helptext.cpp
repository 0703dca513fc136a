// The tool's help: wrapped to any width, words whole, the Chinese texts at
// two columns a character, and each command's summary a whole sentence.
#include <QtTest>

#include "ctl/commands.h"
#include "ctl/helptext.h"
#include "ctl/listvalueshelp.h"

using namespace tq;
using namespace tq::ctl;

namespace {

// Reduces a text to its words, dropping line ends, indents and blank lines, so that a wrapped text
// can be compared with its source. Only plain spaces and line ends separate words; a no-break
// space stays inside one. The copy is needed because replace() changes the string in place.
QStringList Words(const QString& text) {
    return QString(text)
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Every line within `width`, unless it is one word that is wider.
bool FitsIn(const QString& text, int width, QString* line) {
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        // An indented word still counts as one, because Words() drops the empty pieces that the
        // indent leaves. Such a line may be too wide, as there is no place to break it.
        if (DisplayWidth(l) <= width || Words(l).size() == 1) continue;
        *line = l;
        // The line is set only on failure, for the caller's message, and the pointer must not be
        // null.
        return false;
    }
    return true;
}

}  // namespace

// The tables fix the exact output of the layout functions on small texts. The tests over
// Commands() and ListValuesHelp() check rules instead, such as width and lost words, so most help
// texts can be reworded without touching this class.
class HelpTextTest : public QObject {
    Q_OBJECT

private slots:
    void text_is_wrapped_at_word_ends_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("indent");
        QTest::addColumn<int>("firstIndent");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("fits") << "one two three" << 20 << 0 << 0 << "one two three\n";
        // "one two" takes 7 of 8 columns; with " three" it would be 13, so the third word moves
        // down.
        QTest::newRow("a word to the next line")
            << "one two three" << 8 << 0 << 0 << "one two\nthree\n";
        // 4 + 1 + 4 columns make 9, so a line may fill the width completely; the next row has one
        // column fewer and must break.
        QTest::newRow("exactly the width") << "abcd efgh" << 9 << 0 << 0 << "abcd efgh\n";
        QTest::newRow("one column short") << "abcd efgh" << 8 << 0 << 0 << "abcd\nefgh\n";
        // The indent of 2 applies from the second line on and counts toward the width: "  three
        // four" would take 12 of 10 columns.
        QTest::newRow("a hanging indent")
            << "one two three four" << 10 << 2 << 0 << "one two\n  three\n  four\n";
        QTest::newRow("both indents") << "one two three" << 9 << 4 << 4
                                      << "    one\n    two\n"
                                         "    three\n";
        QTest::newRow("a word wider than the line stays whole")
            << "a abcdefghijkl b" << 5 << 0 << 0 << "a\nabcdefghijkl\nb\n";
        QTest::newRow("line ends are spaces")
            << "one\ntwo\nthree" << 40 << 0 << 0 << "one two three\n";
        QTest::newRow("a blank line begins a paragraph")
            << "one two\n\nthree" << 40 << 0 << 0 << "one two\n\nthree\n";
        QTest::newRow("spaces run together") << "  one   two  " << 40 << 0 << 0 << "one two\n";
        // The four characters take 8 columns, so "ab" and a space before them make 11, over the
        // width of 10. Counted as one column each, the whole text would be exactly 10 and would
        // wrongly stay on one line.
        QTest::newRow("Chinese takes two columns a character")
            << "ab 温控模式 cd" << 10 << 0 << 0 << "ab\n温控模式\ncd\n";
        // With a plain space the result would be "aa bb" and then "cc", as "aa bb" takes 5 of 6
        // columns. The no-break space makes "bb cc" one word, which moves down whole.
        QTest::newRow("a no-break space holds words together")
            << QStringLiteral("aa bb\u00A0cc") << 6 << 0 << 0 << QStringLiteral("aa\nbb\u00A0cc\n");
        // An empty text gives no line at all, not even a line end.
        QTest::newRow("nothing") << "" << 40 << 0 << 0 << "";
    }
    void text_is_wrapped_at_word_ends() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, indent);
        QFETCH(int, firstIndent);
        QFETCH(QString, wrapped);
        QCOMPARE(Wrapped(text, width, indent, firstIndent), wrapped);
    }

    void display_width_counts_wide_characters_twice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ASCII") << "--stations LIST" << 15;
        QTest::newRow("Chinese") << "错误" << 4;
        QTest::newRow("mixed") << "CH3温度" << 7;
        // Seven characters at one column each: the plus-minus, the degree sign and the space count
        // like the ASCII ones.
        QTest::newRow("the degree sign and plus-minus are narrow") << "±75mV ℃" << 7;
        // The full-width parentheses take two columns each and the digit one: 2 + 1 + 2.
        QTest::newRow("full-width parentheses") << "（1）" << 5;
    }
    void display_width_counts_wide_characters_twice() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(DisplayWidth(text), width);
    }

    void an_entry_puts_its_text_beside_or_under_the_name_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("entry");
        // With the arguments used below, the text starts at column 12 and lines end at 20, which
        // leaves 8 columns. "  --json" is 8 wide, so four spaces follow it, and "one item" just
        // fits.
        QTest::newRow("beside") << "  --json"
                                << "one item"
                                << "  --json    one item\n";
        QTest::newRow("wrapped beside") << "  -b"
                                        << "default 9600 at first"
                                        << "  -b        default\n"
                                           "            9600 at\n"
                                           "            first\n";
        // The name is 23 columns wide and reaches past column 12, so the text starts on the next
        // line, at the same column as in the other entries.
        QTest::newRow("a name that fills the column") << "  --apply-line-settings"
                                                      << "restart"
                                                      << "  --apply-line-settings\n"
                                                         "            restart\n";
        // Without text the line ends right after the name; no padding is left behind it.
        QTest::newRow("no text") << "  --help"
                                 << ""
                                 << "  --help\n";
    }
    void an_entry_puts_its_text_beside_or_under_the_name() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, entry);
        QCOMPARE(HelpEntry(left, right, 12, 20), entry);
    }

    void the_first_sentence_is_whole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("two sentences") << "Restarts it. Never retried."
                                       << "Restarts it.";
        // The stop in 2.0 is followed by a digit, not by a space, so it does not end the sentence.
        QTest::newRow("a stop inside a number") << "Writes 2.0 bits. Then stops."
                                                << "Writes 2.0 bits.";
        // The stop after "e.g" is followed by a space, yet the sentence goes on, as no capital
        // letter comes next.
        QTest::newRow("an abbreviation before a small letter") << "Takes e.g. 1-8 as a list. More."
                                                               << "Takes e.g. 1-8 as a list.";
        QTest::newRow("over line ends") << "Reads the\nmodule. More."
                                        << "Reads the module.";
        QTest::newRow("one sentence") << "Compares: exit 0 same."
                                      << "Compares: exit 0 same.";
        // A blank line ends the sentence even without a stop, so the result may lack one.
        QTest::newRow("only the first paragraph") << "One\n\nTwo. Three."
                                                  << "One";
    }
    void the_first_sentence_is_whole() {
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        QCOMPARE(FirstSentence(text), sentence);
    }

    void every_commands_help_fits_any_width_and_keeps_every_word_data() {
        QTest::addColumn<int>("width");
        for (int width : {MinimumHelpWidth, 60, DefaultHelpWidth, 100, 160})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void every_commands_help_fits_any_width_and_keeps_every_word() {
        QFETCH(int, width);
        // One row covers all the commands and stops at the first that fails, which is why the
        // messages carry the command's name.
        for (const Command& c : Commands()) {
            const QString wrapped = Wrapped(c.description, width);
            QString line;
            QVERIFY2(FitsIn(wrapped, width, &line), qPrintable(c.name + ": " + line));
            // Equal word lists mean that wrapping has neither lost, doubled, split nor reordered a
            // word, whatever the width.
            QCOMPARE(Words(wrapped), Words(c.description));
            const QString summary = FirstSentence(c.description);
            // Fails for a description whose first paragraph has no full stop, as FirstSentence()
            // then gives back the paragraph as it stands.
            QVERIFY2(summary.endsWith(QLatin1Char('.')), qPrintable(c.name + ": " + summary));
            QVERIFY(Words(c.description).mid(0, Words(summary).size()) == Words(summary));
        }
        QString line;
        QVERIFY2(FitsIn(ListValuesHelp(width), width, &line), qPrintable(line));
    }

    void the_list_values_name_each_value_with_its_text_and_code() {
        const QString help = ListValuesHelp(DefaultHelpWidth);
        // contains() matches the exact characters, so at this width no item may be broken over two
        // lines. A value whose text says nothing more than its name, such as even, is listed with
        // its code alone.
        for (const char* item :
             {"off = 关闭 (0)", "on = 开启 (1)", "alarm = 报警模式 (0)",
              "temperature = 温控模式 (1)", "remote = 远程控制 (0)", "ch3 = CH3温度 (3)",
              "even (2)", "1.5 (1)", "2 = 2.0 (2)", "pt100-3wire = PT100三线 (0)",
              "pt1000-2wire = PT1000两线 (1)", "k-thermocouple = K型热电偶 (16)", "115200 (11)"})
            QVERIFY2(help.contains(QString::fromUtf8(item)), item);
    }
};

QTEST_APPLESS_MAIN(HelpTextTest)
#include "tst_helptext.moc"
