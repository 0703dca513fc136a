#pragma once

#include <QLocale>

#include "platform/language.h"

class QFileDialog;

namespace tq {

// The locale of a language's dates and numbers: zh_CN or en_US.
QLocale LocaleOf(Language language);

// Qt's own file dialog as the program shows it, in the window's language:
// its texts come from Qt's translation, its dates (which Qt's file model
// writes in the system's locale) in `language`'s, and its columns widen to
// what they hold once the folder is read, the dialog with them up to the
// screen, so that no name, size or date is cut.
void PrepareFileDialog(QFileDialog& dialog, Language language);

}  // namespace tq
