#pragma once

#include <optional>

#include "platform/language.h"

namespace tq {

class SettingsStore;

// The language the console shows: Chinese (its own texts) or English from the
// translation embedded at build time (":/i18n/tq7420-console_en.qm").

// The language of this start: --lang when given, else the stored choice
// ("Config"/"Language"), else the locale's (LanguageFromEnvironment).
Language StartLanguage(const SettingsStore& settings, std::optional<Language> commandLine);
void StoreLanguage(SettingsStore& settings, Language language);

// Shows the application in `language` from now on: every text kept by
// KeepTranslated follows at once. False when the English translation could
// not be loaded (the texts stay Chinese).
bool ApplyLanguage(Language language);
Language CurrentLanguage();

}  // namespace tq
