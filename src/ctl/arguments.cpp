#include "ctl/arguments.h"

namespace tq::ctl {

namespace {

const OptionSpec* Find(const QList<OptionSpec>& specs, const QString& word) {
    for (const OptionSpec& spec : specs) {
        if (word == QLatin1String("--") + spec.name) return &spec;
        if (!spec.shortName.isEmpty() && word == QLatin1Char('-') + spec.shortName) return &spec;
    }
    return nullptr;
}

bool LooksLikeNumber(const QString& word) {
    return word.size() > 1 && word.at(0) == QLatin1Char('-') &&
           (word.at(1).isDigit() || word.at(1) == QLatin1Char('.'));
}

}  // namespace

Arguments ParseArguments(const QStringList& words, const QList<OptionSpec>& specs) {
    Arguments args;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words.at(i);
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-") ||
            LooksLikeNumber(word)) {
            args.positional << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString inlineValue;
        bool hasInline = false;
        if (const qsizetype eq = word.indexOf(QLatin1Char('='));
            word.startsWith(QLatin1String("--")) && eq > 0) {
            inlineValue = word.mid(eq + 1);
            word = word.left(eq);
            hasInline = true;
        }
        const OptionSpec* spec = Find(specs, word);
        if (!spec) {
            args.error = QStringLiteral("unknown option %1").arg(word);
            return args;
        }
        if (spec->valueName.isEmpty()) {
            if (hasInline) {
                args.error = QStringLiteral("%1 takes no value").arg(word);
                return args;
            }
            args.values[spec->name];  // present, no values
            continue;
        }
        if (!hasInline) {
            if (i + 1 >= words.size()) {
                args.error = QStringLiteral("%1 needs a value (%2)").arg(word, spec->valueName);
                return args;
            }
            inlineValue = words.at(++i);
        }
        args.values[spec->name] << inlineValue;
    }
    return args;
}

QString OptionHelp(const QList<OptionSpec>& specs) {
    QString text;
    for (const OptionSpec& spec : specs) {
        QString left = QStringLiteral("  ");
        if (!spec.shortName.isEmpty())
            left += QLatin1Char('-') + spec.shortName + QStringLiteral(", ");
        left += QStringLiteral("--") + spec.name;
        if (!spec.valueName.isEmpty()) left += QLatin1Char(' ') + spec.valueName;
        text += left.leftJustified(28) + QLatin1Char(' ') + spec.help + QLatin1Char('\n');
    }
    return text;
}

}  // namespace tq::ctl
