#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tq::ctl {

// One option of a command line: "--name VALUE" (or "--name=VALUE") when it
// takes a value, else a flag; `shortName` for a one-letter alias ("-o").
// `help` is what --help and the manual page say; `manual` what the manual
// page adds after it.
struct OptionDefinition {
    QString name;
    QString valueName;  // empty for a flag
    QString help;
    QString shortName;
    bool repeatable = false;  // else a second value is refused
    QString manual = QString();
};

// Options anywhere among the words; everything else, including negative
// numbers such as "-1.5", is positional. "--" ends the options.
struct Arguments {
    QStringList positional;
    QMap<QString, QStringList> values;  // every value of each option given
    QString error;                      // empty when the words parsed

    bool has(const QString& name) const { return values.contains(name); }
    QString value(const QString& name) const {
        return values.value(name).isEmpty() ? QString() : values.value(name).last();
    }
    QStringList all(const QString& name) const { return values.value(name); }
};

Arguments ParseArguments(const QStringList& words, const QList<OptionDefinition>& definitions);
// The option lines of a help text, wrapped to `width`.
QString OptionHelp(const QList<OptionDefinition>& definitions, int width);

}  // namespace tq::ctl
