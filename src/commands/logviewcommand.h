#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "trend/trendlogwindow.h"

class QWidget;

namespace tq {

class FileDialogs;
class MessageSink;

// 工具 → 查看记录…: asks for a temperature log file and shows it in a log
// viewer of its own. Needs no port and never touches the line, so it is
// there whatever the window is doing. A file that is refused leaves no
// viewer behind.
class LogViewCommand : public QObject {
    Q_OBJECT
public:
    LogViewCommand(QWidget& window, FileDialogs& files, MessageSink& messages,
                   QObject* parent = nullptr);

    // Asks for the file; false when the user cancels.
    bool open();
    // Opens a viewer on a file.
    TrendLogWindow* openFile(const QString& path);
    // The viewer opened last, while it is open.
    TrendLogWindow* lastViewer() const { return last_; }

private:
    QWidget& window_;
    FileDialogs& files_;
    MessageSink& messages_;
    QPointer<TrendLogWindow> last_;
};

}  // namespace tq
