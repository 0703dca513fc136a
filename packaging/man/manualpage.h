#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tq::manual {

// One entry of a manual page's option list, as a program's option table
// holds it: the names as typed ("-b", "--baud"), the value's name (empty for
// a flag), a remark after the names (the commands that take it), what --help
// says, and what the page adds after it.
struct OptionEntry {
    QStringList names;
    QString valueName;
    QString remark;
    QString help;
    QString manual;
};

// Plain text as roff reads it on a line of its own: backslashes and hyphens
// escaped (so that an option copied from the page is typed with ASCII
// hyphens), the line's first character guarded from being read as a request.
QString RoffText(const QString& text);

// The entries as tagged paragraphs: the names in bold and the value in
// italics, then the help's text as a sentence and the page's additions.
QString RoffOptionList(const QList<OptionEntry>& entries);

// The template with every "@NAME@" replaced by parts[NAME]. A placeholder
// without its part, or a part without its placeholder, is an error: the page
// and its generator go together.
std::optional<QString> FilledTemplate(const QString& text, const QMap<QString, QString>& parts,
                                      QString* error);

}  // namespace tq::manual
