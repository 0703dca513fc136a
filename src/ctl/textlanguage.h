#pragma once

#include <QString>
#include <optional>

#include "platform/language.h"

namespace tq::ctl {

// The language of the tool's text output: --lang first, then TQ7420_LANG,
// then the locale. Unlike the window's first start, only an English locale
// ("en", "en_GB.UTF-8" as the first of LC_ALL, LC_MESSAGES and LANG that is
// set) gives English: under C, POSIX and every other locale the texts stay the
// module's own, so that a script sees the same lines wherever it runs.
struct TextLanguageSources {
    QString option;       // --lang, empty when not given
    QString environment;  // TQ7420_LANG, empty when not set
    QString lcAll;
    QString lcMessages;
    QString lang;
};

// The language the sources give; nothing with `error` set when --lang or
// TQ7420_LANG holds a word other than "en" or "zh".
std::optional<Language> TextLanguageOf(const TextLanguageSources& sources, QString* error);

// The sources of this process: `option` and its environment.
TextLanguageSources TextLanguageSourcesHere(const QString& option);

inline constexpr const char* TextLanguageVariable = "TQ7420_LANG";

}  // namespace tq::ctl
