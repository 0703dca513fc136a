#pragma once

#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

namespace tq {

// How often a save draws a new temporary name when the one drawn exists.
inline constexpr int TemporaryNameAttempts = 100;

// A hidden name beside `file` in `folder` for the temporary that a save
// writes and then renames over it: drawn afresh at each call.
inline QString TemporaryNameBeside(const QString& folder, const QString& file) {
    // Joined, not formatted: a '%' in a path is no place holder.
    return folder + QStringLiteral("/.") + QFileInfo(file).fileName() + QLatin1Char('.') +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                    QLatin1Char('0')) +
           QStringLiteral(".tmp");
}

}  // namespace tq
