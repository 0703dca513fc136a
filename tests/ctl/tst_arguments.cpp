// The tool's words: options long and short, values once unless an option
// takes several.
#include <QtTest>

#include "ctl/arguments.h"

using namespace tq::ctl;

namespace {

const QList<OptionDefinition>& Definitions() {
    // The second word is the value's name as messages show it, as in "-b needs a value (RATE)",
    // and the fourth is the short name, so -a means station. The closing true lets port be given
    // several times; the others take one value, except json, which is a flag. The list is built on
    // the first call and shared by the tests after that.
    static const QList<OptionDefinition> definitions{
        {QStringLiteral("port"), QStringLiteral("PORT"), QString(), QString(), true},
        {QStringLiteral("baud"), QStringLiteral("RATE"), QString(), QStringLiteral("b")},
        {QStringLiteral("parity"), QStringLiteral("P"), QString(), QStringLiteral("P")},
        {QStringLiteral("stop"), QStringLiteral("1|2"), QString(), QStringLiteral("s")},
        {QStringLiteral("station"), QStringLiteral("N"), QString(), QStringLiteral("a")},
        {QStringLiteral("json"), QString(), QString(), QString()},
    };
    return definitions;
}

}  // namespace

// Passes word lists straight to ParseArguments and compares the result; no process is started and
// no port opened.
class ArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    // The option column names the option whose values are compared. Where the row has none to
    // expect, baud stands there with an empty list, to show that no word was taken for its value.
    void words_read_as_options_and_positionals_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("positional");
        // The word after --baud is used up as its value, so "id" becomes the second positional.
        QTest::newRow("a long option") << QStringList{"get", "--baud", "19200", "id"} << "baud"
                                       << QStringList{"19200"} << QStringList{"get", "id"};
        QTest::newRow("with an equals sign") << QStringList{"get", "--baud=19200"} << "baud"
                                             << QStringList{"19200"} << QStringList{"get"};
        QTest::newRow("mbpoll's -b") << QStringList{"get", "-b", "19200"} << "baud"
                                     << QStringList{"19200"} << QStringList{"get"};
        QTest::newRow("mbpoll's -P") << QStringList{"-P", "even", "get"} << "parity"
                                     << QStringList{"even"} << QStringList{"get"};
        QTest::newRow("mbpoll's -s")
            << QStringList{"get", "-s", "2"} << "stop" << QStringList{"2"} << QStringList{"get"};
        QTest::newRow("mbpoll's -a")
            << QStringList{"get", "-a", "7"} << "station" << QStringList{"7"} << QStringList{"get"};
        // The values keep the order in which they were given.
        QTest::newRow("an option that takes several")
            << QStringList{"log", "--port", "COM3", "--port", "COM4"} << "port"
            << QStringList{"COM3", "COM4"} << QStringList{"log"};
        // Repeating a flag changes nothing, so it is no error, unlike a single-value option given
        // twice.
        QTest::newRow("a flag given twice") << QStringList{"get", "--json", "--json"} << "json"
                                            << QStringList{} << QStringList{"get"};
        // A minus before a number does not start an option; otherwise "-1.5" would end as an
        // unknown option.
        QTest::newRow("a negative number is a positional")
            << QStringList{"set", "offset1", "-1.5"} << "baud" << QStringList{}
            << QStringList{"set", "offset1", "-1.5"};
        QTest::newRow("standard input is a positional")
            << QStringList{"diff", "-"} << "baud" << QStringList{} << QStringList{"diff", "-"};
        // The "--" itself is dropped, and the "--baud" behind it stays a plain word that asks for
        // no value.
        QTest::newRow("after -- everything is a positional")
            << QStringList{"raw", "--", "--baud"} << "baud" << QStringList{}
            << QStringList{"raw", "--baud"};
    }
    void words_read_as_options_and_positionals() {
        QFETCH(QStringList, words);
        QFETCH(QString, option);
        QFETCH(QStringList, values);
        QFETCH(QStringList, positional);
        const Arguments args = ParseArguments(words, Definitions());
        // Compared first, so that words refused by mistake show their reason and not just a
        // missing value.
        QCOMPARE(args.error, QString());
        QCOMPARE(args.all(option), values);
        QCOMPARE(args.positional, positional);
    }

    // Short and long names count as one option, so -a and --station together are a repeat. The
    // message uses the spelling of the second: --station there, -b where -b came twice. Even an
    // equal value is refused.
    void words_that_do_not_read_say_why_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");
        QTest::newRow("a single-value option twice")
            << QStringList{"get", "--station", "1", "--station", "2"}
            << "--station is given twice; it takes one value";
        QTest::newRow("the short and the long name")
            << QStringList{"get", "-a", "1", "--station", "2"}
            << "--station is given twice; it takes one value";
        QTest::newRow("the same value twice") << QStringList{"get", "-b", "9600", "-b", "9600"}
                                              << "-b is given twice; it takes one value";
        QTest::newRow("an unknown option") << QStringList{"get", "-x"} << "unknown option -x";
        // The option is the last word, so there is nothing left to take as its value.
        QTest::newRow("a value missing") << QStringList{"get", "-b"} << "-b needs a value (RATE)";
        QTest::newRow("a value to a flag")
            << QStringList{"get", "--json=1"} << "--json takes no value";
    }
    // Only the error text is compared, so the other fields of a refused result are left open.
    void words_that_do_not_read_say_why() {
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        QCOMPARE(ParseArguments(words, Definitions()).error, error);
    }
};

// Parsing needs no application object and no event loop, so none is made.
QTEST_APPLESS_MAIN(ArgumentsTest)
#include "tst_arguments.moc"
