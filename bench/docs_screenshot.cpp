// The pictures of docs/: the console on a small laptop's screen in either
// language, and a week's temperature log in the log viewer; shown offscreen
// on simulated readings and grabbed to PNG files (scripts/docs_screenshots.sh).
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "app/translations.h"
#include "console/fonts.h"
#include "module/temperaturecsv.h"
#include "protocol/hextext.h"
#include "support/consolefixture.h"
#include "support/simulatedmodules.h"
#include "trend/trendlogwindow.h"
#include "trend/trendplot.h"

namespace {

// Each run makes one picture. main matches the arguments to Console or Log, which brings a real
// window to a fixed state, lets Qt handle the pending events, and saves what it grabs. Console
// presses buttons on a fixture whose clock moves only when told, while Log first writes a week of
// invented rows to a temporary CSV file and then has the viewer load it. Both return 0 once the
// PNG is saved and 1 if it could not be, and main hands that on as the exit status.
int Console(const QString& language, const QString& out) {
    tq::ApplyLanguage(*tq::LanguageFromCode(language));
    tq::test::ConsoleFixture f;
    const tq::test::SimulatedModules module(f.clock, f.serial);
    f.open();
    f.frame->show();
    f.openPort();
    f.setStation(QStringLiteral("1"));
    for (const char* button : {"Command45", "Command37", "Command29", "Command20", "Command7"}) {
        f.click(button);
        f.clock.advance(500);
    }
    qApp->processEvents();
    if (QScrollArea* scroll = f.frame->scrollArea())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
    qApp->processEvents();
    return f.frame->grab().save(out, "PNG") ? 0 : 1;
}

int Log(const QString& out) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write((tq::TemperatureCsvHeader() + QLatin1Char('\n')).toUtf8());
    const tq::ModuleParameter temp = *tq::ParameterNamed(QStringLiteral("temp1"));
    // The fixed offset of eight hours keeps the written stamps the same whatever the time zone of
    // the machine.
    const QDateTime start(QDate(2026, 12, 24), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600);
    for (qint64 r = 0; r < 7 * 24 * 3600; ++r) {
        tq::TemperatureRow row;
        row.time = start.addSecs(r).toString(Qt::ISODateWithMs);
        row.port = QStringLiteral("COM3");
        row.station = 1;
        const double hour = r / 3600.0;
        for (int c = 0; c < 8; ++c) {
            // A furnace cycle a day over a room's swing; channels along its wall.
            const double cycle = std::fmod(hour, 24.0);
            const double furnace =
                cycle > 8 && cycle < 17 ? 40 * (1 - std::exp(-(cycle - 8) / 1.5)) : 0;
            // At 14:00 the furnace term is 40 * (1 - e^-4), about 39.3, and the room is at 16.75:
            // c = 0 gets about 56.0 and c = 7, with 0.3 of the furnace and 10.5 added, about 39.0.
            const double v = 18 + 2.5 * std::sin(hour / 24 * 6.283) + furnace * (1 - c / 10.0) +
                             c * 1.5 + 0.2 * std::sin(r / (70.0 + 9 * c));
            row.channels[c] = tq::ModuleValue::Of(temp, std::lround(v * 10));
        }
        // This overwrites a value set by the loop above, so it has to follow it. The error lasts
        // from 08:00 to 11:00 on the fourth day.
        if (hour > 80 && hour < 83) {
            row.channels[5] = tq::ModuleValue::Of(temp, tq::SensorErrorTenths);
        }
        file.write((tq::TemperatureCsvLine(row) + QLatin1Char('\n')).toUtf8());
    }
    // Closing flushes the buffered rows, which the window would otherwise miss when it opens the
    // file by its path.
    file.close();
    tq::test::RecordingMessageSink messages;
    tq::TrendLogWindow window(messages);
    window.resize(1100, 620);
    window.show();
    QSignalSpy finished(&window, &tq::TrendLogWindow::loadFinished);
    window.openFile(path);
    if (!finished.wait(30'000) || !window.log()) return 1;
    // The cursor on the third afternoon.
    window.showRowAt(start.addSecs(2 * 86400 + 14 * 3600).toMSecsSinceEpoch());
    // 2 * 86400 + 14 * 3600 is 223200 s, or 14:00 on the third day, with the furnace near its
    // peak.
    window.plot().setMarker(start.addSecs(2 * 86400 + 14 * 3600).toMSecsSinceEpoch());
    qApp->processEvents();
    return window.grab().save(out, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that; a value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tq::InstallFontFallbacks();
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("console")) return Console(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("log")) return Log(args[2]);
    std::puts(
        "Usage: tq7420-docs-screenshot console zh|en FILE.png\n"
        "       tq7420-docs-screenshot log FILE.png\n"
        "The console on simulated readings, or a week's log in the log viewer, saved as PNG.");
    return 2;
}
