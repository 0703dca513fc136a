#pragma once

#include <QString>

#include "platform/language.h"

namespace tq {

// The English translation of the window's texts, embedded at build time.
QString EnglishTranslationFile();

// For a program without the window's language switch (the tool): its
// translated texts in `language` from now on; false when the English
// translation could not be loaded.
bool ShowTextsIn(Language language);

}  // namespace tq
