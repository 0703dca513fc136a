/*
 * Settles the text language from a snapshot of the option and the environment, so the choice
 * itself reads no global state: a wrong --lang or TQ7420_LANG is an error, while a locale of any
 * spelling gives a language.
 */
#include "ctl/textlanguage.h"

namespace tq::ctl {

namespace {

// "en_GB.UTF-8" as "en": what precedes '_', '.' or '@'.
QString LanguagePart(QString locale) {
    for (const QChar stop : {QLatin1Char('_'), QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = locale.indexOf(stop);
        if (at >= 0) locale.truncate(at);
    }
    return locale;
}

}  // namespace

std::optional<Language> TextLanguageOf(const TextLanguageSources& s, QString* error) {
    if (!s.option.isEmpty()) {
        if (const auto chosen = LanguageFromCode(s.option)) return chosen;
        if (error) *error = QStringLiteral("--lang must be en or zh");
        return std::nullopt;
    }
    // A value of blanks counts as unset; a wrong word stops here and does not fall through to the
    // locale.
    if (!s.environment.trimmed().isEmpty()) {
        if (const auto chosen = LanguageFromCode(s.environment)) return chosen;
        if (error)
            *error = QStringLiteral("%1 must be en or zh ('%2' is set)")
                         .arg(QLatin1String(TextLanguageVariable), s.environment);
        return std::nullopt;
    }
    for (const QString& value : {s.lcAll, s.lcMessages, s.lang}) {
        // Only an empty variable passes the turn on: LC_ALL=C with LANG=en_US.UTF-8 gives Chinese,
        // since "C" comes first and is not "en".
        if (value.isEmpty()) continue;
        return LanguagePart(value).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0
                   ? Language::English
                   : Language::Chinese;
    }
    return Language::Chinese;
}

TextLanguageSources TextLanguageSourcesHere(const QString& option) {
    return {option, qEnvironmentVariable(TextLanguageVariable), qEnvironmentVariable("LC_ALL"),
            qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")};
}

}  // namespace tq::ctl
