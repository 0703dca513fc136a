#pragma once

#include <QString>
#include <string>

namespace tq {

// What the Windows implementations of the file layer share (filesave_windows.cpp,
// filereading_windows.cpp, lineappender_windows.cpp); plain text and numbers,
// so that it is built and checked on every system.

// The errno value that stands for a Windows system error code
// (GetLastError()), so that a FileProblem says a refusal in the same words
// on every system: ERROR_DISK_FULL is ENOSPC, ERROR_ACCESS_DENIED EACCES.
// A code without a counterpart is EIO.
int ErrnoOfWindowsError(unsigned long code);

// A path as the wide-character functions of Windows take it: backslashes
// for slashes ("C:/data/a.csv" -> L"C:\\data\\a.csv").
std::wstring WindowsPath(const QString& path);

}  // namespace tq
