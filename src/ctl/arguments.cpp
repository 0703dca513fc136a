/*
 * Sorts command-line words into positional words and option values by a table of definitions, and
 * formats that same table as help text. ParseArguments walks the words once, looks each option up
 * with Find, and stops at the first mistake with args.error set, leaving what was read before it
 * in place.
 */
#include "ctl/arguments.h"

#include "ctl/helptext.h"

namespace tq::ctl {

namespace {

const OptionDefinition* Find(const QList<OptionDefinition>& definitions, const QString& word) {
    for (const OptionDefinition& option : definitions) {
        if (word == QLatin1String("--") + option.name) return &option;
        if (!option.shortName.isEmpty() && word == QLatin1Char('-') + option.shortName)
            return &option;
    }
    return nullptr;
}

// Lets negative numbers such as "-5" or "-.5" pass as positional words instead of unknown options.
bool LooksLikeNumber(const QString& word) {
    return word.size() > 1 && word.at(0) == QLatin1Char('-') &&
           (word.at(1).isDigit() || word.at(1) == QLatin1Char('.'));
}

}  // namespace

Arguments ParseArguments(const QStringList& words, const QList<OptionDefinition>& definitions) {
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
        // Splits at the first "=", so "--name=a=b" gives the value "a=b". A short option is not
        // split: "-n=5" is looked up whole.
        if (const qsizetype eq = word.indexOf(QLatin1Char('='));
            word.startsWith(QLatin1String("--")) && eq > 0) {
            inlineValue = word.mid(eq + 1);
            word = word.left(eq);
            hasInline = true;
        }
        const OptionDefinition* option = Find(definitions, word);
        if (!option) {
            args.error = QStringLiteral("unknown option %1").arg(word);
            return args;
        }
        if (option->valueName.isEmpty()) {
            if (hasInline) {
                args.error = QStringLiteral("%1 takes no value").arg(word);
                return args;
            }
            // The mere lookup inserts an empty list, which makes contains() true for the flag;
            // repeating a flag changes nothing.
            args.values[option->name];  // present, no values
            continue;
        }
        if (!hasInline) {
            if (i + 1 >= words.size()) {
                args.error = QStringLiteral("%1 needs a value (%2)").arg(word, option->valueName);
                return args;
            }
            // The next word is taken whatever it looks like, even "--" or another option's name,
            // and ++i keeps the loop from reading it again.
            inlineValue = words.at(++i);
        }
        // Values are stored under the long name, so "-n 1 --name 2" counts as given twice.
        if (!option->repeatable && args.values.contains(option->name)) {
            args.error = QStringLiteral("%1 is given twice; it takes one value").arg(word);
            return args;
        }
        args.values[option->name] << inlineValue;
    }
    return args;
}

QString OptionHelp(const QList<OptionDefinition>& definitions, int width) {
    constexpr int kColumn = 29;
    QString text;
    for (const OptionDefinition& option : definitions) {
        QString left = QStringLiteral("  ");
        if (!option.shortName.isEmpty())
            left += QLatin1Char('-') + option.shortName + QStringLiteral(", ");
        left += QStringLiteral("--") + option.name;
        if (!option.valueName.isEmpty()) left += QLatin1Char(' ') + option.valueName;
        text += HelpEntry(left, option.help, kColumn, width);
    }
    return text;
}

}  // namespace tq::ctl
