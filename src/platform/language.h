#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace tq {

class SettingsStore;

// The console's languages: Chinese is the program's own (its source texts),
// English comes from the embedded translation.
enum class Language { Chinese, English };

// "zh" or "en"; the settings value and the --lang word.
QString LanguageCode(Language language);
// Reads "zh" or "en" (any case, surrounding spaces ignored); anything else is none.
std::optional<Language> LanguageFromCode(const QString& code);

// The language of a first start: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty decides. C, POSIX, a Chinese locale (zh...), or
// none at all give Chinese; any other locale English.
Language LanguageFromLocale(const QString& lcAll, const QString& lcMessages, const QString& lang);
// The same rule over this process's environment.
Language LanguageFromEnvironment();

// The language of a start: the one given (the console's --lang), else the
// console's stored choice ("Config"/"Language"), else the locale's
// (LanguageFromEnvironment). The tool's report takes the same.
Language StartLanguage(const SettingsStore& settings, std::optional<Language> given);
void StoreLanguage(SettingsStore& settings, Language language);

// Runs `setTexts` now, and again each time the application's language
// changes, for as long as `owner` lives: a widget's texts are written once,
// in one place, and follow a switch of language at once.
void KeepTranslated(QObject* owner, std::function<void()> setTexts);

}  // namespace tq
