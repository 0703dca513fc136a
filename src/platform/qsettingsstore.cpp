/*
 * Checks the settings file before QSettings may touch it. If the check fails, settings_ stays null
 * for the object's life: reads then give the fallback and writes are dropped.
 */
#include "platform/qsettingsstore.h"

#include <QtDebug>

#include "platform/filereading.h"

namespace tq {

QSettingsStore::QSettingsStore(const QString& path,
                               const std::function<std::unique_ptr<QSettings>()>& make)
    : fileName_(path) {
    std::optional<FileProblem> problem = ReadableFileProblem(path, MaxFileBytes);
    // A missing file is the normal first start, so QSettings is still made for it.
    if (problem && problem->kind != FileProblem::Kind::Missing) {
        problem_ = problem;
        qWarning().noquote()
            << QStringLiteral("settings %1: not read, and nothing is kept").arg(problem->text());
        return;
    }
    settings_ = make();
    fileName_ = settings_->fileName();
}

std::unique_ptr<QSettingsStore> QSettingsStore::atFile(const QString& iniPath) {
    // The constructor is private, out of make_unique's reach. Capturing the path by reference
    // works because the factory runs inside the constructor and is not kept.
    return std::unique_ptr<QSettingsStore>(new QSettingsStore(iniPath, [&iniPath] {
        return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    }));
}

QString QSettingsStore::value(const QString& section, const QString& key,
                              const QString& fallback) const {
    if (!settings_) return fallback;
    return settings_->value(section + QLatin1Char('/') + key, fallback).toString();
}

void QSettingsStore::setValue(const QString& section, const QString& key, const QString& value) {
    if (!settings_) return;
    settings_->setValue(section + QLatin1Char('/') + key, value);
    // Writes the change out now rather than when QSettings next syncs by itself.
    settings_->sync();
}

}  // namespace tq
