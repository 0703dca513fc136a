// The language of a first start, from the locale variables.
#include <QtTest>

#include "platform/language.h"

using namespace tq;

// Lets the enum serve as the type of a test table's column; it has to stand outside any namespace.
Q_DECLARE_METATYPE(tq::Language)

namespace {

// Sets the locale variables for one test and restores them after; an empty
// value in the table unsets the variable.
class LocaleVariables {
public:
    // Each variable's old state is stored before it is changed, as the destructor has nothing else
    // to restore from.
    LocaleVariables(const QByteArray& lcAll, const QByteArray& lcMessages, const QByteArray& lang) {
        // The first element spells out std::pair to give the list its type; the two braced ones
        // after it are converted to that type.
        for (const auto& [name, value] :
             {std::pair{"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}}) {
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            // A null value, not merely an empty one, unsets the variable. QByteArray() removes it,
            // while QByteArray("") sets it to an empty string, a case the table below needs.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Runs on every way out of the test function, including the early return of a failed
    // comparison, so one row's locale does not leak into the next.
    ~LocaleVariables() {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    // The name points to a string literal, which outlives the object. The flag is needed because
    // the value alone does not tell an unset variable from one set to nothing.
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // The expected rule: the first of LC_ALL, LC_MESSAGES and LANG that is not empty decides
    // alone. A value for Chinese, C or POSIX gives Chinese, and so does having no value at all;
    // the other locales here give English.
    void the_first_locale_variable_set_chooses_the_language_data() {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Language>("expected");
        const QString none;
        const auto zh = Language::Chinese;
        const auto en = Language::English;
        QTest::newRow("none set") << none << none << none << zh;
        QTest::newRow("C") << none << none << "C" << zh;
        QTest::newRow("C.UTF-8") << none << none << "C.UTF-8" << zh;
        QTest::newRow("POSIX") << none << none << "POSIX" << zh;
        QTest::newRow("zh_CN.UTF-8") << none << none << "zh_CN.UTF-8" << zh;
        QTest::newRow("zh_TW") << none << none << "zh_TW" << zh;
        QTest::newRow("zh") << none << none << "zh" << zh;
        QTest::newRow("en_US.UTF-8") << none << none << "en_US.UTF-8" << en;
        // A language that is neither Chinese nor English gets English, not the default used when
        // nothing is set.
        QTest::newRow("de_DE") << none << none << "de_DE" << en;
        QTest::newRow("de_DE@euro") << none << none << "de_DE@euro" << en;
        QTest::newRow("LC_ALL wins over LC_MESSAGES") << "en_US.UTF-8"
                                                      << "zh_CN.UTF-8" << none << en;
        QTest::newRow("LC_ALL wins over LANG") << "zh_CN.UTF-8" << none << "de_DE" << zh;
        // C counts as a set value and ends the search, unlike an empty one: the English and German
        // values behind it are not consulted.
        QTest::newRow("LC_ALL wins over both") << "C"
                                               << "en_US.UTF-8"
                                               << "de_DE" << zh;
        // German in LC_MESSAGES gives English although LANG names Chinese, so the search does not
        // go on to look for a better match.
        QTest::newRow("LC_MESSAGES wins over LANG") << none << "de_DE"
                                                    << "zh_CN.UTF-8" << en;
        QTest::newRow("LC_MESSAGES wins over LANG, Chinese") << none << "zh_TW"
                                                             << "en_US.UTF-8" << zh;
        // An empty variable counts as not set: the next one decides.
        QTest::newRow("empty LC_ALL") << ""
                                      << "en_US.UTF-8"
                                      << "zh_CN.UTF-8" << en;
        QTest::newRow("empty LC_ALL and LC_MESSAGES") << ""
                                                      << ""
                                                      << "de_DE" << en;
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << zh;
    }
    // LanguageFromLocale gets the three values as arguments, so these rows leave the process's
    // environment alone.
    void the_first_locale_variable_set_chooses_the_language() {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(Language, expected);
        QCOMPARE(LanguageFromLocale(lcAll, lcMessages, lang), expected);
    }

    void the_environment_is_read_by_the_same_rule_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<Language>("expected");
        // A null array, which LocaleVariables turns into an unset variable.
        const QByteArray unset;
        QTest::newRow("none set") << unset << unset << unset << Language::Chinese;
        QTest::newRow("LANG English")
            << unset << unset << QByteArray("en_GB.UTF-8") << Language::English;
        QTest::newRow("LC_MESSAGES over LANG")
            << unset << QByteArray("zh_CN.UTF-8") << QByteArray("en_GB.UTF-8") << Language::Chinese;
        // Set but empty, so LC_ALL is passed over; LC_MESSAGES is unset, and de_DE in LANG decides
        // for English.
        QTest::newRow("empty LC_ALL is not set")
            << QByteArray("") << unset << QByteArray("de_DE") << Language::English;
        QTest::newRow("LC_ALL over everything")
            << QByteArray("en_US") << QByteArray("zh_CN") << QByteArray("C") << Language::English;
    }
    void the_environment_is_read_by_the_same_rule() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(Language, expected);
        // Must be a named object made before the call: a temporary would restore the old variables
        // at the end of its own statement.
        const LocaleVariables variables(lcAll, lcMessages, lang);
        QCOMPARE(LanguageFromEnvironment(), expected);
    }
};

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
