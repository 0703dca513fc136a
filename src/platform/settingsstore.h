#pragma once

#include <QString>

namespace tq {

// The per-user settings store, keyed by section and key; values are text.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString& section, const QString& key,
                          const QString& fallback) const = 0;
    virtual void setValue(const QString& section, const QString& key, const QString& value) = 0;
};

}  // namespace tq
