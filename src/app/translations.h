#pragma once

#include <optional>

#include "platform/language.h"

namespace tq {

// The language the console shows: Chinese (its own texts) or English from the
// translation embedded at build time (EnglishTranslationFile()); the start's
// language and the stored choice are platform/language.h's.

// Shows the application in `language` from now on: every text kept by
// KeepTranslated follows at once. False when the English translation could
// not be loaded (the texts stay Chinese).
bool ApplyLanguage(Language language);
Language CurrentLanguage();

}  // namespace tq
