#include "commands/logviewcommand.h"

#include <QWidget>

#include "console/screenfit.h"
#include "platform/filedialogs.h"
#include "trend/trendlogwindow.h"

namespace tq {

LogViewCommand::LogViewCommand(QWidget& window, FileDialogs& files, MessageSink& messages,
                               QObject* parent)
    : QObject(parent), window_(window), files_(files), messages_(messages) {}

bool LogViewCommand::open() {
    const QString path = files_.openFileName(tr("查看记录"), tr("CSV 文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty()) return false;
    openFile(path);
    return true;
}

TrendLogWindow* LogViewCommand::openFile(const QString& path) {
    // A window of its own; the main window's child, so it goes with it.
    auto* viewer = new TrendLogWindow(messages_, &window_);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setOpenChooser([this](const QString& caption, const QString& filter) {
        return files_.openFileName(caption, filter);
    });
    viewer->setSaveChooser([this](const QString& caption, const QString& filter) {
        return files_.saveFileName(caption, QStringLiteral("trend.png"), filter);
    });
    // A file that is refused: the message has been shown, the viewer goes.
    connect(viewer, &TrendLogWindow::loadFinished, viewer, [viewer](bool shown) {
        if (!shown && !viewer->log()) viewer->close();
    });
    FitToScreen(*viewer, window_.screen());
    viewer->show();
    viewer->openFile(path);
    last_ = viewer;
    return viewer;
}

}  // namespace tq
