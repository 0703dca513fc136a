#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <tuple>

#include "report/translationfile.h"

namespace tq {

namespace {

// Qt's own texts (file dialogs, message boxes) are English at the source;
// their Chinese comes from Qt's translations on the machine.
const QString QtChineseFile = QStringLiteral("qtbase_zh_CN");

// One translator for the process, installed while English is shown.
QTranslator& EnglishTranslator() {
    static QTranslator* translator = [] {
        auto* made = new QTranslator(QCoreApplication::instance());
        return made;
    }();
    return *translator;
}

// Qt's Chinese translation, loaded at the first use; empty when the machine
// lacks it (Qt's texts then stay English).
QTranslator& QtChineseTranslator() {
    static QTranslator* translator = [] {
        auto* made = new QTranslator(QCoreApplication::instance());
        std::ignore = made->load(QtChineseFile, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return made;
    }();
    return *translator;
}

Language& Current() {
    static Language current = Language::Chinese;
    return current;
}

}  // namespace

bool ApplyLanguage(Language language) {
    QTranslator& english = EnglishTranslator();
    QTranslator& qtChinese = QtChineseTranslator();
    if (language == Language::English && english.isEmpty() &&
        !english.load(EnglishTranslationFile()))
        return false;
    // Before the translators change: what follows their change asks for it.
    Current() = language;
    if (language == Language::English) {
        QCoreApplication::removeTranslator(&qtChinese);
        // Installing it again still announces a change: the texts are set anew.
        QCoreApplication::installTranslator(&english);
    } else {
        QCoreApplication::removeTranslator(&english);
        if (!qtChinese.isEmpty()) QCoreApplication::installTranslator(&qtChinese);
    }
    return true;
}

Language CurrentLanguage() {
    return Current();
}

}  // namespace tq
