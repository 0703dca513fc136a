// The trend window's picture for the documents: twenty minutes of a simulated
// module on the virtual clock, shown offscreen and grabbed to a PNG.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <cstdio>

#include "console/fonts.h"
#include "trendrig.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Asking for help alone ends with 0; a missing or extra argument prints the same text and ends
    // with 2.
    if (args.size() != 2 || args[1] == QLatin1String("--help")) {
        std::puts(
            "Usage: tq7420-trend-screenshot FILE.png\n"
            "Runs the trend window offscreen on simulated readings and saves its picture.");
        return args.size() == 2 ? 0 : 2;
    }
    tq::InstallFontFallbacks();
    tq::bench::TrendRig rig;
    // A fixed date and time keeps the clock times in the picture the same from run to run.
    rig.window->setWallClock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0)); });
    rig.window->resize(1100, 620);
    rig.window->show();
    rig.window->findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    rig.window->findChild<QComboBox*>(QStringLiteral("limitsBox"))->setCurrentIndex(1);
    // Twenty minutes, 1,200,000 ms, pass in this one call without waiting in real time. The events
    // are processed afterwards, so the window has caught up before it is grabbed.
    rig.clock.advance(20 * 60 * 1000);
    app.processEvents();
    if (!rig.window->grab().save(args[1], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
