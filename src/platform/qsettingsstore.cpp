#include "platform/qsettingsstore.h"

namespace tq {

QSettingsStore::QSettingsStore(const QString& applicationName)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            applicationName, applicationName)) {}

QSettingsStore::QSettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

std::unique_ptr<QSettingsStore> QSettingsStore::atFile(const QString& iniPath) {
    return std::unique_ptr<QSettingsStore>(
        new QSettingsStore(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)));
}

QString QSettingsStore::value(const QString& section, const QString& key,
                              const QString& fallback) const {
    return settings_->value(section + QLatin1Char('/') + key, fallback).toString();
}

void QSettingsStore::setValue(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + QLatin1Char('/') + key, value);
    settings_->sync();
}

}  // namespace tq
