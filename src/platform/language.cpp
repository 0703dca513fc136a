/*
 * Chooses the interface language and keeps texts in step with it. At a start the explicit choice
 * wins, then the stored code, then the locale variables, and the last step has an answer for every
 * input. The code written to the settings is one the parser reads back, so a stored choice lasts.
 * Switching is separate from choosing: a filter on the application object reruns a callback at
 * each language change.
 */
#include "platform/language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/settingsstore.h"

namespace tq {

namespace {

// A child of the owner that watches the application object: a language
// change is sent to the application first and at once (installTranslator),
// while widgets get it only later through posted events.
class LanguageWatcher final : public QObject {
public:
    LanguageWatcher(QObject* owner, std::function<void()> setTexts)
        : QObject(owner), setTexts_(std::move(setTexts)) {
        // Without an application object no filter is installed and the texts are never set again,
        // so the application must exist first.
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object also sees events bound for other objects; without the
        // first test each widget's own LanguageChange would set the texts again.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            setTexts_();
        // True would stop the event here, before the application handles it.
        return false;
    }

private:
    std::function<void()> setTexts_;
};

}  // namespace

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

std::optional<Language> LanguageFromCode(const QString& code) {
    const QString word = code.trimmed().toLower();
    if (word == QLatin1String("zh")) return Language::Chinese;
    if (word == QLatin1String("en")) return Language::English;
    return std::nullopt;
}

Language LanguageFromLocale(const QString& lcAll, const QString& lcMessages, const QString& lang) {
    for (const QString& value : {lcAll, lcMessages, lang}) {
        if (value.isEmpty()) continue;
        // "zh_CN.UTF-8", "C.UTF-8", "POSIX": the language is what precedes '_', '.' or '@'.
        QString name = value;
        // "en_US.UTF-8" is cut at '_' to "en"; "C.UTF-8" has no '_' and is cut at '.' to "C".
        for (const QChar stop : {QLatin1Char('_'), QLatin1Char('.'), QLatin1Char('@')}) {
            const qsizetype at = name.indexOf(stop);
            if (at >= 0) name.truncate(at);
        }
        if (name == QLatin1String("C") || name == QLatin1String("POSIX") ||
            name.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
            return Language::Chinese;
        return Language::English;
    }
    return Language::Chinese;
}

Language LanguageFromEnvironment() {
    return LanguageFromLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                              qEnvironmentVariable("LANG"));
}

void KeepTranslated(QObject* owner, std::function<void()> setTexts) {
    setTexts();
    // The owner, as parent, deletes the watcher, and its filter goes with it.
    new LanguageWatcher(owner, std::move(setTexts));
}

Language StartLanguage(const SettingsStore& settings, std::optional<Language> given) {
    if (given) return *given;
    // An unknown stored word counts as no choice and falls through to the environment.
    if (const auto stored = LanguageFromCode(
            settings.value(QStringLiteral("Config"), QStringLiteral("Language"), {})))
        return *stored;
    return LanguageFromEnvironment();
}

void StoreLanguage(SettingsStore& settings, Language language) {
    settings.setValue(QStringLiteral("Config"), QStringLiteral("Language"), LanguageCode(language));
}

}  // namespace tq
