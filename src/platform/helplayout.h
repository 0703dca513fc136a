#pragma once

#include <QString>

namespace tq {

// How a program's help is laid out on a terminal, for every program that
// prints one from a table (the tool's commands and options, the gateway's
// options).

// The columns a text takes on a terminal: East Asian wide characters (the
// window's Chinese texts) take two, others one.
int DisplayWidth(const QString& text);

// The text in lines of at most `width` columns, each word whole (a word wider
// than a line gets a line of its own); `firstIndent` spaces before the first
// line, `indent` before the others. A blank line ("\n\n") begins a new
// paragraph; a single line end is a space, so that texts are written once
// and wrapped to any width. Every line ends with "\n".
QString Wrapped(const QString& text, int width, int indent = 0, int firstIndent = 0);

// `left` in a column of `column` characters and `right` wrapped beside it
// (from the next line when `left` fills the column): the layout of option
// and command lists.
QString HelpEntry(const QString& left, const QString& right, int column, int width);

// The first sentence of a text, whole: up to the first full stop that a
// space and a capital letter follow, or the whole text.
QString FirstSentence(const QString& text);

}  // namespace tq
