#pragma once

#include <QSettings>
#include <functional>
#include <memory>
#include <optional>

#include "platform/fileproblem.h"
#include "platform/settingsstore.h"

namespace tq {

// Settings kept by QSettings: the user's own store under the application's
// name (an INI file on Linux, the registry on Windows: qsettingsstore_posix.cpp,
// qsettingsstore_windows.cpp), or an INI file at a given path (tests use a
// temporary one).
//
// The file is looked at before QSettings reads it: anything but a regular
// file of at most MaxFileBytes (a FIFO that would hold the program, a link to
// a device without end) is neither read nor written, with a warning naming
// it; the program then runs on its defaults.
class QSettingsStore final : public SettingsStore {
public:
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    explicit QSettingsStore(const QString& applicationName);
    static std::unique_ptr<QSettingsStore> atFile(const QString& iniPath);

    QString value(const QString& section, const QString& key,
                  const QString& fallback) const override;
    void setValue(const QString& section, const QString& key, const QString& value) override;
    // The file the settings are kept in.
    QString fileName() const { return fileName_; }
    // Why the file is left alone; nothing when it is used.
    const std::optional<FileProblem>& problem() const { return problem_; }

    // Where QSettings keeps the user's settings of an application: the INI
    // file, or on Windows the registry key.
    static QString UserFilePath(const QString& applicationName);

private:
    QSettingsStore(const QString& path, const std::function<std::unique_ptr<QSettings>()>& make);
    std::unique_ptr<QSettings> settings_;  // none when the file is left alone
    QString fileName_;
    std::optional<FileProblem> problem_;
};

}  // namespace tq
