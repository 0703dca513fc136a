#include "platform/qsettingsstore.h"

namespace tq {

// Where Windows programs keep their settings: the registry, under
// HKEY_CURRENT_USER\Software\NAME\NAME (QSettings' native format).
QString QSettingsStore::UserFilePath(const QString& applicationName) {
    return QStringLiteral("\\HKEY_CURRENT_USER\\Software\\%1\\%1").arg(applicationName);
}

QSettingsStore::QSettingsStore(const QString& applicationName)
    : QSettingsStore(UserFilePath(applicationName), [&applicationName] {
          return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             applicationName, applicationName);
      }) {}

}  // namespace tq
