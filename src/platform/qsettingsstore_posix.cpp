#include <QStandardPaths>

#include "platform/qsettingsstore.h"

namespace tq {

QString QSettingsStore::UserFilePath(const QString& applicationName) {
    // As QSettings finds it for IniFormat and UserScope, organisation and
    // application both of this name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + applicationName + QLatin1Char('/') + applicationName +
           QStringLiteral(".ini");
}

QSettingsStore::QSettingsStore(const QString& applicationName)
    : QSettingsStore(UserFilePath(applicationName), [&applicationName] {
          return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             applicationName, applicationName);
      }) {}

}  // namespace tq
