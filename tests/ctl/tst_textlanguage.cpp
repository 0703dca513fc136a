// The language of tq7420ctl's text output: --lang, TQ7420_LANG, then an
// English locale; everything else keeps the module's own texts.
#include <QtTest>

#include "ctl/textlanguage.h"

using tq::Language;
using tq::ctl::TextLanguageOf;
using tq::ctl::TextLanguageSources;

Q_DECLARE_METATYPE(tq::Language)

class TextLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void english_comes_from_the_option_the_variable_or_an_english_locale_only_data() {
        QTest::addColumn<QStringList>("sources");  // option, variable, LC_ALL, LC_MESSAGES, LANG
        QTest::addColumn<Language>("language");
        const auto row = [](const char* name, QStringList sources, Language language) {
            QTest::newRow(name) << sources << language;
        };
        row("nothing set", {"", "", "", "", ""}, Language::Chinese);
        row("C", {"", "", "", "", "C"}, Language::Chinese);
        row("C.UTF-8", {"", "", "", "", "C.UTF-8"}, Language::Chinese);
        row("POSIX", {"", "", "POSIX", "", ""}, Language::Chinese);
        row("a German locale", {"", "", "", "", "de_DE.UTF-8"}, Language::Chinese);
        row("a Chinese locale", {"", "", "", "", "zh_CN.UTF-8"}, Language::Chinese);
        row("an English LANG", {"", "", "", "", "en_US.UTF-8"}, Language::English);
        row("a bare en", {"", "", "", "", "en"}, Language::English);
        row("en@euro in LC_MESSAGES", {"", "", "", "en_IE@euro", "C"}, Language::English);
        row("LC_ALL before LANG", {"", "", "C", "", "en_GB.UTF-8"}, Language::Chinese);
        row("LC_ALL English over C", {"", "", "en_GB.UTF-8", "", "C"}, Language::English);
        row("the variable over the locale", {"", "en", "", "", "C"}, Language::English);
        row("the variable zh over English", {"", "zh", "", "", "en_US.UTF-8"}, Language::Chinese);
        row("the option over the variable", {"zh", "en", "", "", ""}, Language::Chinese);
        row("the option in capitals", {"EN", "", "", "", ""}, Language::English);
    }
    void english_comes_from_the_option_the_variable_or_an_english_locale_only() {
        QFETCH(QStringList, sources);
        QFETCH(Language, language);
        QString error;
        const auto chosen = TextLanguageOf(
            TextLanguageSources{sources[0], sources[1], sources[2], sources[3], sources[4]},
            &error);
        QVERIFY2(chosen.has_value(), qPrintable(error));
        QCOMPARE(*chosen, language);
    }

    void a_word_other_than_en_or_zh_is_refused_by_name_data() {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("error");
        QTest::newRow("the option")
            << QStringList{"fr", "", "", "", ""} << "--lang must be en or zh";
        QTest::newRow("the variable") << QStringList{"", "english", "", "", ""}
                                      << "TQ7420_LANG must be en or zh ('english' is set)";
    }
    void a_word_other_than_en_or_zh_is_refused_by_name() {
        QFETCH(QStringList, sources);
        QFETCH(QString, error);
        QString why;
        QVERIFY(!TextLanguageOf(TextLanguageSources{sources[0], sources[1], sources[2], sources[3],
                                                    sources[4]},
                                &why)
                     .has_value());
        QCOMPARE(why, error);
    }
};

QTEST_GUILESS_MAIN(TextLanguageTest)
#include "tst_textlanguage.moc"
