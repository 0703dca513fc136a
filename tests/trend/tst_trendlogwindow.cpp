// The log viewer on a log already read: the series to choose from, zoom and
// pan within the file, the values of the row under the mouse.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/translations.h"
#include "support/fiforelease.h"
#include "support/recordingplatform.h"
#include "trend/trendlogreader.h"
#include "trend/trendlogwindow.h"
#include "trend/trendplot.h"

using namespace tq;

namespace {

// Three rows for COM3/7 and one for COM4/1. The first two rows of COM3/7 are a second apart and
// the third comes an hour later, which gives both a close pair to choose between and a long
// stretch to zoom. ch1 has two decimals and ch2 one, so that the labels can be checked for keeping
// them.
const QByteArray kLog =
    "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
    "2026-12-31T06:00:00.000Z,COM3,7,21.53,22.0,,,,,,,\n"
    "2026-12-31T06:00:01.000Z,COM3,7,21.60,错误,,,,,,,\n"
    "2026-12-31T06:00:02.000Z,COM4,1,30.0,,,,,,,,\n"
    "2026-12-31T07:00:00.000Z,COM3,7,22.00,22.5,,,,,,,\n";
// The first row's time in ms. The tests give times as offsets from it: 1000 is the second row,
// 3'600'000 the last.
const qint64 kStart = QDateTime(QDate(2026, 12, 31), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch();

// The window is sized and shown before it gets the log, so that its plot has an area for the mouse
// to act in. The log must parse, as std::get throws on a fault.
struct Rig {
    Rig() : window(messages) {
        window.resize(900, 500);
        window.show();
        window.showLog(std::get<TrendLog>(TrendLogReader::Parse(kLog)));
    }
    QString label(const char* name) const {
        // The name must be that of a label in the window, since the child found is used at once.
        return window.findChild<QLabel*>(QLatin1String(name))->text();
    }
    // Handed to the window's constructor, so it has to be declared above it: members are built in
    // this order and destroyed in reverse, and the window must be gone first.
    test::RecordingMessageSink messages;
    TrendLogWindow window;
};

}  // namespace

class TrendLogWindowTest : public QObject {
    Q_OBJECT

private slots:
    void the_ports_and_stations_of_the_file_are_offered() {
        Rig rig;
        auto* series = rig.window.findChild<QComboBox*>(QStringLiteral("seriesBox"));
        QCOMPARE(series->count(), 2);
        // The number in brackets counts the rows of this series, not those of the file: three of
        // the four belong to COM3 station 7.
        QCOMPARE(series->itemText(0), QStringLiteral("COM3 地址 7（3 行）"));
        QCOMPARE(series->itemText(1), QStringLiteral("COM4 地址 1（1 行）"));
        QVERIFY(series->isEnabled());
        rig.window.chooseSeries(1);
        // Channels are counted from 0 here. COM4 has one row with ch1 at 30.0 and nothing in ch2,
        // so a single point is drawn in one channel and none in the other.
        QCOMPARE(rig.window.plot().lines(0).first().first().y(), 30.0);
        QVERIFY(rig.window.plot().lines(1).isEmpty());
    }

    void a_station_that_never_answered_is_left_out_of_the_list() {
        test::RecordingMessageSink messages;
        TrendLogWindow window(messages);
        // Station 1 has readings, station 5 only rows without a reply, and station 6 one row with
        // no reading but a sensor error in its note. Leaving out whatever has no reading would
        // wrongly drop station 6 as well.
        window.showLog(std::get<TrendLog>(
            TrendLogReader::Parse("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
                                  "2026-12-31T06:00:00.000Z,COM3,1,21.5,,,,,,,,\n"
                                  "2026-12-31T06:00:00.100Z,COM3,5,,,,,,,,,no reply\n"
                                  "2026-12-31T06:00:01.000Z,COM3,1,21.6,,,,,,,,\n"
                                  "2026-12-31T06:00:01.100Z,COM3,5,,,,,,,,,no reply\n"
                                  "2026-12-31T06:00:02.000Z,COM3,6,,,,,,,,,ch1 sensor error\n")));
        auto* series = window.findChild<QComboBox*>(QStringLiteral("seriesBox"));
        QCOMPARE(series->count(), 2);
        QCOMPARE(series->itemText(0), QStringLiteral("COM3 地址 1（2 行）"));
        // A sensor error is an answer: its station stays.
        QCOMPARE(series->itemText(1), QStringLiteral("COM3 地址 6（1 行）"));
        // A file where no station ever answered still shows what it has.
        window.showLog(std::get<TrendLog>(
            TrendLogReader::Parse("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
                                  "2026-12-31T06:00:00.100Z,COM3,5,,,,,,,,,no reply\n")));
        // With nothing but unanswered rows, leaving such a station out would leave an empty list,
        // so here it stays.
        QCOMPARE(series->count(), 1);
    }

    void the_notes_of_the_line_are_marked_on_the_time_axis_once_a_run() {
        test::RecordingMessageSink messages;
        TrendLogWindow window(messages);
        // Seconds 1 and 2 are one run without a reply, the answer at 3 ends it, 4 and 5 are one
        // run of a lost port, and 6 tells of the reconnection along with a sensor error, which
        // gets no mark of its own. Second 7 opens a new run, so the same kind is marked again.
        window.showLog(std::get<TrendLog>(TrendLogReader::Parse(
            "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
            "2026-12-31T06:00:00.000Z,COM3,1,21.5,,,,,,,,\n"
            "2026-12-31T06:00:01.000Z,COM3,1,,,,,,,,,no reply\n"
            "2026-12-31T06:00:02.000Z,COM3,1,,,,,,,,,no reply\n"
            "2026-12-31T06:00:03.000Z,COM3,1,21.6,,,,,,,,\n"
            "2026-12-31T06:00:04.000Z,COM3,1,,,,,,,,,port lost: No such file or directory\n"
            "2026-12-31T06:00:05.000Z,COM3,1,,,,,,,,,port lost: No such file or directory\n"
            "2026-12-31T06:00:06.000Z,COM3,1,21.7,,,,,,,,reconnected; ch2 sensor error\n"
            "2026-12-31T06:00:07.000Z,COM3,1,,,,,,,,,no reply\n")));
        QStringList marks;
        // Each mark is reduced to its second after kStart and its colour, the colour being what
        // tells the kinds apart.
        for (const TrendPlot::TimeMark& mark : window.plot().timeMarks())
            marks << QStringLiteral("%1 %2")
                         .arg((mark.timeMs - kStart) / 1000)
                         .arg(mark.color.name());
        using Kind = TrendLogSeries::NoteKind;
        QCOMPARE(marks,
                 (QStringList{
                     QStringLiteral("1 ") + TrendLogWindow::NoteColor(Kind::NoReply).name(),
                     QStringLiteral("4 ") + TrendLogWindow::NoteColor(Kind::PortLost).name(),
                     QStringLiteral("6 ") + TrendLogWindow::NoteColor(Kind::Reconnected).name(),
                     QStringLiteral("7 ") + TrendLogWindow::NoteColor(Kind::NoReply).name(),
                 }));
        // A set drops duplicates, so three names remain only if no two kinds share a colour.
        // Without this the list above would also pass with one colour for all.
        QCOMPARE(QSet<QString>({TrendLogWindow::NoteColor(Kind::NoReply).name(),
                                TrendLogWindow::NoteColor(Kind::PortLost).name(),
                                TrendLogWindow::NoteColor(Kind::Reconnected).name()})
                     .size(),
                 3);
    }

    void the_whole_file_is_in_view_and_a_zoom_stays_within_it() {
        Rig rig;
        // The pair is copied, so it still holds the first view after the zooms below, both as the
        // limit to keep to and as what the button must bring back.
        const auto [from, to] = rig.window.view();
        // Strictly less and greater: the first and the last row keep a margin and do not lie on
        // the edge.
        QVERIFY(from < kStart && to > kStart + 3'600'000);
        QCOMPARE(rig.window.plot().timeRange(), rig.window.view());
        // The wheel over the plot: a narrower range around the mouse.
        const QRect area = rig.window.plot().plotArea();
        // One notch of the wheel is 120. The mouse is a pixel inside the left edge, where zooming
        // about it leaves the least room on one side.
        QWheelEvent wheel(QPointF(area.left() + 1, area.center().y()), QPointF(), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&rig.window.plot(), &wheel);
        QVERIFY(rig.window.view().second - rig.window.view().first < to - from);
        // Never beyond the file, never narrower than ten seconds.
        rig.window.setView(kStart - 86'400'000, kStart - 86'000'000);
        // The range asked for lies a whole day before the file. The view is moved back until it
        // begins where the whole file's view does.
        QCOMPARE(rig.window.view().first, from);
        rig.window.setView(kStart, kStart + 10);
        // 10 ms were asked for; the view is widened to 10,000 ms.
        QCOMPARE(rig.window.view().second - rig.window.view().first, 10'000);
        QTest::mouseClick(rig.window.findChild<QPushButton*>(QStringLiteral("wholeButton")),
                          Qt::LeftButton);
        QCOMPARE(rig.window.view(), std::make_pair(from, to));
    }

    void the_row_under_the_mouse_shows_its_values_as_read() {
        Rig rig;
        // 900 ms lies 900 from the first row and 100 from the second, so the second is shown. Its
        // 21.60 keeps the final zero because ch1 was logged in hundredths.
        rig.window.showRowAt(kStart + 900);  // nearer the second row
        QCOMPARE(rig.label("valueLabel1"), QStringLiteral("21.60 ℃"));
        QCOMPARE(rig.label("valueLabel2"), QStringLiteral("错误"));
        QCOMPARE(rig.label("valueLabel3"), QStringLiteral("—"));
        // 50 minutes in, the last row is 10 minutes away and the second nearly 50, so 22.5 is
        // shown although the mouse is still ahead of that row.
        rig.window.showRowAt(kStart + 3'000'000);
        QCOMPARE(rig.label("valueLabel2"), QStringLiteral("22.5 ℃"));
        // The window is already open when the language changes: its value texts and the entries of
        // the list must both follow.
        QVERIFY(ApplyLanguage(Language::English));
        rig.window.showRowAt(kStart + 1000);
        QCOMPARE(rig.label("valueLabel2"), QStringLiteral("Error"));
        QCOMPARE(rig.window.findChild<QComboBox*>(QStringLiteral("seriesBox"))->itemText(0),
                 QStringLiteral("COM3 station 7 (3 rows)"));
        // The language holds for the whole process. Left in English, it would fail the tests after
        // this one that compare Chinese texts.
        ApplyLanguage(Language::Chinese);
    }

    void a_channel_switched_off_is_not_drawn_and_leaves_the_value_axis() {
        Rig rig;
        // ch2 reaches 22.5, higher than the 22.00 of ch1, so it is ch2 that decides the top of the
        // axis while it is drawn.
        QVERIFY(rig.window.plot().valueRange().second >= 23);
        rig.window.findChild<QCheckBox*>(QStringLiteral("channelBox2"))->setChecked(false);
        QVERIFY(rig.window.plot().lines(1).isEmpty());
        QVERIFY(!rig.window.plot().lines(0).isEmpty());
        // Only ch1 is left, from 21.53 to 22.00. A degree beyond on either side gives 20.53 and
        // 23.00, rounded outward to 20 and 23.
        QCOMPARE(rig.window.plot().valueRange(), std::make_pair(20.0, 23.0));
    }

    void opening_another_file_while_one_is_read_does_not_wait_for_the_first() {
        Rig rig;
        QTemporaryDir dir;
        // A plain open of this FIFO for reading would block, as nobody writes to it; it plays the
        // file that keeps the window busy.
        const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString week = dir.filePath(QStringLiteral("week.csv"));
        QFile file(week);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kLog) == kLog.size());
        file.close();
        // Takes the place of the file dialog, so that the button's click leads straight to the
        // second file.
        rig.window.setOpenChooser([&week](const QString&, const QString&) { return week; });
        // Connected before the first file is opened, so that no signal of either load is missed.
        QSignalSpy finished(&rig.window, &TrendLogWindow::loadFinished);
        const test::FifoRelease release(fifo, 5000);
        rig.window.openFile(fifo);
        // 打开… before the first file has been read.
        QTest::mouseClick(rig.window.findChild<QPushButton*>(QStringLiteral("openButton")),
                          Qt::LeftButton);
        // Checked right after the click: had the window first waited for the load under way, the
        // wait would already lie behind us.
        QVERIFY2(!release.released(), "opening the second file waited for the first");
        // Runs the event loop until the signal comes, for five seconds at most.
        QVERIFY(finished.wait(5000));
        // Two files were opened and only one end is told. The load that was overtaken reports
        // neither by signal nor, as the last check demands, by a message.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(rig.window.log()->path, week);
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void the_fault_names_the_file_and_the_line() {
        // The remaining members keep their defaults. The text is built from path and fault alone,
        // without a window, and shows the file's name without its folder.
        const TrendLogFault fault{TrendLogFault::Kind::BadTemperature, 5,
                                  QStringLiteral("ch2 \"abc\"")};
        QCOMPARE(TrendLogWindow::FaultText(QStringLiteral("/tmp/week.csv"), fault),
                 QStringLiteral("无法打开记录 week.csv：第 5 行的温度 ch2 \"abc\" 无法识别"));
    }
};

// Widgets need an application object, which this main makes before it runs the tests.
QTEST_MAIN(TrendLogWindowTest)
#include "tst_trendlogwindow.moc"
