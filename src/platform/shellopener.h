#pragma once

#include <QString>

namespace tq {

// Show modes of the shell call that the console uses.
inline constexpr int SW_SHOWNOACTIVATE = 4;

// Opens a document or web address with the desktop's default handler. The
// result is of no interest to any caller.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual void open(const QString& document, const QString& directory, int showMode) = 0;
};

}  // namespace tq
