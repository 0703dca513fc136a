// tq7420ctl: the module from the command line.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "ctl/tool.h"
#include "platform/systemfonts.h"
#include "platform/terminal.h"

namespace {

QtMessageHandler g_previous = nullptr;

// The offscreen platform looks for a runtime folder a shell over ssh or a
// service does not set, and says so; the tool's output is the report's.
void WithoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_previous) g_previous(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    // The report's pages need fonts, and so a QGuiApplication; the tool never
    // shows a window, so it draws on a platform that needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (tq::ctl::DrawsPages(words)) {
        qputenv("QT_QPA_PLATFORM", tq::PagePlatform());
        g_previous = qInstallMessageHandler(WithoutRuntimeFolderNotice);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tq7420ctl"));
    tq::Terminal::UseUtf8Output();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tq::ctl::RunTool(QCoreApplication::arguments().mid(1), out, err);
}
