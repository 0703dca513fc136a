/*
 * Switches the tr() texts by installing or removing one English translator, loaded on first need;
 * Chinese needs none, being the language of the source texts.
 */
#include "report/translationfile.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tq {

QString EnglishTranslationFile() {
    return QStringLiteral(":/i18n/tq7420-console_en.qm");
}

bool ShowTextsIn(Language language) {
    static QTranslator* english = nullptr;
    if (language == Language::Chinese) {
        if (english) QCoreApplication::removeTranslator(english);
        return true;
    }
    if (!english) {
        english = new QTranslator(QCoreApplication::instance());
        if (!english->load(EnglishTranslationFile())) {
            // Reset as well as deleted, so that a later call tries to load again.
            delete english;
            english = nullptr;
            return false;
        }
    }
    QCoreApplication::installTranslator(english);
    return true;
}

}  // namespace tq
