#pragma once

#include <QSettings>
#include <memory>

#include "platform/settingsstore.h"

namespace tq {

// Settings kept by QSettings: the user's native store under the application's
// name, or an INI file at a given path (tests use a temporary one).
class QSettingsStore final : public SettingsStore {
public:
    explicit QSettingsStore(const QString& applicationName);
    static std::unique_ptr<QSettingsStore> atFile(const QString& iniPath);

    QString value(const QString& section, const QString& key,
                  const QString& fallback) const override;
    void setValue(const QString& section, const QString& key, const QString& value) override;
    // The file the settings live in.
    QString fileName() const { return settings_->fileName(); }

private:
    explicit QSettingsStore(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> settings_;
};

}  // namespace tq
