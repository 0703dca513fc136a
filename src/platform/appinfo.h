#pragma once

#include <QCoreApplication>
#include <QString>

namespace tq {

// The program's name: the settings store is keyed by it.
inline QString ApplicationName() {
    return QStringLiteral("tq7420-console");
}
// The title of every message box that names no title of its own.
inline QString ApplicationTitle() {
    return QCoreApplication::translate("tq::AppInfo", "TQ7420调试软件");
}
// The maker's web address, shown on the splash and in the title bar. The
// example domain is reserved, so the link never reaches a stranger's site.
inline QString MakerWebAddress() {
    return QStringLiteral("http://www.example.com/tq7420");
}
// The version that --version prints, the project's version in the build.
inline QString ProgramVersion() {
    return QStringLiteral(TQ_VERSION);
}
inline QString VersionText() {
    return QStringLiteral("V1.0");
}

}  // namespace tq
