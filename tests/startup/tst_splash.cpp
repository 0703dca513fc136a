// Mouse events travel through the window system, so each click and move
// reaches whatever widget lies under the point, as on a real desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QtTest>
#include <memory>

#include "platform/appinfo.h"
#include "startup/frmsplash.h"
#include "startup/module1.h"
#include "startup/splashpicture.h"
#include "support/recordingplatform.h"
#include "support/virtualclock.h"

using tq::frmSplash;
using tq::Timer;
using tq::test::RecordingShellOpener;
using tq::test::VirtualClock;

namespace {

// The application's label text colour, chosen so that it differs from both
// colours the link takes on.
const QColor DefaultText(128, 64, 0);

// Points on the splash, in the coordinates of the named element.
enum class Spot { Picture, Strip, TitleLine, Link };

}  // namespace

// Lets Spot and QList<Spot> travel through the test data tables, where addColumn() and QFETCH need
// a registered type. The macro specialises a Qt template and so has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Spot)

class SplashTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init() and cleanup() around each run of a
    // test function, which means once per data row.
    void initTestCase();
    void init();
    void cleanup();

    void entry_routine_allows_the_timer_and_shows_the_splash_modeless();
    void timer_is_stopped_until_the_splash_first_becomes_active();
    void without_clicks_main_window_appears_at_tick_15_and_splash_closes_at_tick_20();
    void reactivation_before_hand_over_does_not_restart_the_countdown();
    // Not a test itself: Qt Test pairs a slot ending in _data with the slot of the same name and
    // runs that one once per row, so the two names must change together.
    void click_on_picture_before_hand_over_closes_splash_and_ends_program_data();
    void click_on_picture_before_hand_over_closes_splash_and_ends_program();
    void click_on_picture_after_hand_over_closes_splash_and_keeps_main_window_data();
    void click_on_picture_after_hand_over_closes_splash_and_keeps_main_window();
    void click_on_strip_before_hand_over_leaves_the_countdown_running_data();
    void click_on_strip_before_hand_over_leaves_the_countdown_running();
    void click_on_strip_after_hand_over_keeps_splash_until_picture_is_clicked_data();
    void click_on_strip_after_hand_over_keeps_splash_until_picture_is_clicked();
    void click_on_link_opens_the_address_without_directory_or_activation();
    void link_colour_follows_the_pointer_data();
    void link_colour_follows_the_pointer();
    void title_line_names_product_maker_and_version();
    void elements_have_their_names_places_and_fonts();
    void splash_is_borderless_and_centred_on_the_screen();
    void picture_is_a_colour_image_drawn_unscaled_at_top_left();

private:
    // Runs the entry routine and lets the desktop activate the new splash.
    void startProgram();
    // Moves virtual time on; the event loop then gets its turn, as between
    // real timer ticks.
    void advance(qint64 ms);
    // Delivers pending deferred deletions before it looks, so calling it can itself bring about
    // the deletion it reports.
    bool splashDeleted();
    QWidget* widgetAt(Spot spot) const;
    QPoint pointAt(Spot spot) const;
    void click(Spot spot);
    void moveTo(Spot spot);

    // Built anew for each run, so virtual time starts over and expected times such as 1500 count
    // from the start of the program.
    std::unique_ptr<VirtualClock> clock_;
    RecordingShellOpener shell_;
    // A QPointer turns null by itself when the splash is destroyed, which is how splashDeleted()
    // notices it.
    QPointer<frmSplash> splash_;
    // Null until the program hands over to its main window.
    std::unique_ptr<QWidget> mainWindow_;
    // One entry per hand-over, in virtual milliseconds; a list rather than a single value, so that
    // a second hand-over would show.
    QList<qint64> mainShownAt_;
    QList<bool> flagWhenMainShown_;
    int endProgramCalls_ = 0;
};

// The palette is set before any splash exists, so the labels inherit this colour. A link that no
// code has recoloured can then be told from one set to blue or black.
void SplashTest::initTestCase() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, DefaultText);
    QApplication::setPalette(palette);
}

// The fixture object is shared by all tests, so whatever one run recorded is wiped here. The timer
// flag starts out false, so a test that finds it true after startProgram() knows that the entry
// routine set it.
void SplashTest::init() {
    clock_ = std::make_unique<VirtualClock>();
    shell_.calls.clear();
    mainShownAt_.clear();
    flagWhenMainShown_.clear();
    endProgramCalls_ = 0;
    tq::AllowSplashTimer() = false;
}

void SplashTest::cleanup() {
    // The pointer is null when the splash has already gone, and deleting null does nothing. The
    // clock is released last, because the splash was given *clock_ and must not outlive it.
    delete splash_.data();
    mainWindow_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.reset();
}

void SplashTest::startProgram() {
    tq::Module1::Main(
        *clock_, shell_,
        [this] {
            // Time and flag are noted before the window is built, so they show the state in which
            // the program asks for its main window.
            mainShownAt_.append(clock_->now());
            flagWhenMainShown_.append(tq::AllowSplashTimer());
            // Kept well away from the splash; showing it makes it the active
            // window, as a desktop does with a new main window.
            mainWindow_ = std::make_unique<QWidget>();
            mainWindow_->setGeometry(2000, 2000, 320, 200);
            mainWindow_->show();
        },
        [this] { ++endProgramCalls_; });
    // The splash is looked up among the top-level windows, since the test does not create it
    // itself. cleanup() has removed the one of the run before, so no stale splash can be picked
    // up.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<frmSplash*>(w)) splash_ = s;
    }
    QVERIFY(splash_);
    // Activation arrives through the event loop, and the countdown starts only when the splash
    // becomes active. Without this turn, a following advance() could move the clock while the
    // timer is still stopped.
    QCoreApplication::processEvents();
    QVERIFY(splash_->isActiveWindow());
}

void SplashTest::advance(qint64 ms) {
    clock_->advance(ms);
    QCoreApplication::processEvents();
}

bool SplashTest::splashDeleted() {
    // The splash is destroyed through a deferred deletion, which an ordinary processEvents() may
    // leave in the queue; asking for this event type by name delivers it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return splash_.isNull();
}

QWidget* SplashTest::widgetAt(Spot spot) const {
    switch (spot) {
        case Spot::Picture:
            // The picture has no widget of its own: the splash paints it, so its points are in
            // splash coordinates.
            return splash_;
        case Spot::Strip:
            return splash_->findChild<QGroupBox*>(QStringLiteral("Frame1"));
        case Spot::TitleLine:
            return splash_->findChild<QLabel*>(QStringLiteral("Label1"));
        case Spot::Link:
            return splash_->findChild<QLabel*>(QStringLiteral("labURL"));
    }
    return nullptr;
}

QPoint SplashTest::pointAt(Spot spot) const {
    switch (spot) {
        case Spot::Picture:
            return QPoint(400, 300);
        // Right of both labels, below the group box's caption.
        case Spot::Strip:
            return QPoint(650, 30);
        case Spot::TitleLine:
        case Spot::Link:
            // The title line is 484 by 19 at (9, 18) in the group box, so its centre falls at
            // (250, 27) there. That is clear of the link, which starts at x 346.
            return widgetAt(spot)->rect().center();
    }
    return {};
}

void SplashTest::click(Spot spot) {
    QWidget* target = widgetAt(spot);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pointAt(spot));
}

void SplashTest::moveTo(Spot spot) {
    QWidget* target = widgetAt(spot);
    QVERIFY(target);
    QTest::mouseMove(target, pointAt(spot));
}

void SplashTest::entry_routine_allows_the_timer_and_shows_the_splash_modeless() {
    startProgram();
    QVERIFY(tq::AllowSplashTimer());
    QVERIFY(splash_->isVisible());
    QCOMPARE(splash_->windowModality(), Qt::NonModal);
    QCOMPARE(splash_->SplashTicks(), 0);
}

void SplashTest::timer_is_stopped_until_the_splash_first_becomes_active() {
    // This test builds the splash directly, without the entry routine, so it has to raise the flag
    // itself: a splash activated with the flag cleared does not count down.
    tq::AllowSplashTimer() = true;
    splash_ = new frmSplash(
        *clock_, shell_, [] {}, [] {});
    auto* timer = splash_->findChild<Timer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 100);
    QVERIFY(!timer->isActive());

    splash_->show();
    QCoreApplication::processEvents();
    QVERIFY(splash_->isActiveWindow());
    QVERIFY(timer->isActive());
}

void SplashTest::without_clicks_main_window_appears_at_tick_15_and_splash_closes_at_tick_20() {
    startProgram();

    // With a tick every 100 ms, the last one up to 1499 is tick 14 at 1400. The next millisecond
    // brings tick 15, so the two checks pin the hand-over to 1500 exactly.
    advance(1499);
    QVERIFY(mainShownAt_.isEmpty());
    QCOMPARE(splash_->SplashTicks(), 14);

    advance(1);
    QCOMPARE(mainShownAt_, QList<qint64>{1500});
    // The flag is already cleared when the main window is asked for, not just afterwards.
    QCOMPARE(flagWhenMainShown_, QList<bool>{false});
    QVERIFY(!tq::AllowSplashTimer());
    QVERIFY(splash_->isVisible());

    // Now at 1999: tick 19 came at 1900 and tick 20 is one millisecond away.
    advance(499);
    QVERIFY(!splashDeleted());
    QCOMPARE(splash_->SplashTicks(), 19);

    advance(1);
    QVERIFY(splashDeleted());
    QCOMPARE(endProgramCalls_, 0);
    QVERIFY(mainWindow_->isVisible());
    QCOMPARE(mainShownAt_.size(), 1);
}

void SplashTest::reactivation_before_hand_over_does_not_restart_the_countdown() {
    startProgram();
    advance(700);

    QWidget other;
    other.setGeometry(2000, 2000, 100, 100);
    other.show();
    QCoreApplication::processEvents();
    QVERIFY(!splash_->isActiveWindow());
    // Between two ticks, so a restarted countdown would shift every later tick.
    advance(350);

    splash_->activateWindow();
    QCoreApplication::processEvents();
    QVERIFY(splash_->isActiveWindow());
    advance(449);
    QVERIFY(mainShownAt_.isEmpty());
    advance(1);
    QCOMPARE(mainShownAt_, QList<qint64>{1500});
}

void SplashTest::click_on_picture_before_hand_over_closes_splash_and_ends_program_data() {
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QPoint>("where");
    QTest::newRow("at once, mid-picture") << qint64(0) << QPoint(400, 300);
    QTest::newRow("after tick 14, top-left corner") << qint64(1400) << QPoint(0, 0);
    // 1499 is the last millisecond before the hand-over, and (799, 640) is the last pixel of the
    // 800 by 641 picture; the strip begins at y 642.
    QTest::newRow("after tick 14, bottom-right of picture") << qint64(1499) << QPoint(799, 640);
}

void SplashTest::click_on_picture_before_hand_over_closes_splash_and_ends_program() {
    QFETCH(qint64, after);
    QFETCH(QPoint, where);
    startProgram();
    advance(after);

    QTest::mouseClick(splash_.data(), Qt::LeftButton, Qt::NoModifier, where);
    QVERIFY(splashDeleted());
    QCOMPARE(endProgramCalls_, 1);

    // Runs well past ticks 15 and 20, to show that the closed splash neither hands over late nor
    // ends the program a second time.
    advance(3000);
    QVERIFY(mainShownAt_.isEmpty());
    QCOMPARE(endProgramCalls_, 1);
}

void SplashTest::click_on_picture_after_hand_over_closes_splash_and_keeps_main_window_data() {
    QTest::addColumn<qint64>("after");
    // The rows are the first and the last millisecond of the span in which both windows exist,
    // since tick 20 would close the splash at 2000.
    QTest::newRow("at tick 15") << qint64(1500);
    QTest::newRow("at tick 19") << qint64(1999);
}

void SplashTest::click_on_picture_after_hand_over_closes_splash_and_keeps_main_window() {
    QFETCH(qint64, after);
    startProgram();
    advance(after);
    QCOMPARE(mainShownAt_.size(), 1);

    click(Spot::Picture);
    QVERIFY(splashDeleted());
    // The same click that ends the program before the hand-over now only closes the splash.
    QCOMPARE(endProgramCalls_, 0);
    QVERIFY(mainWindow_->isVisible());
    advance(3000);
    QCOMPARE(mainShownAt_.size(), 1);
}

void SplashTest::click_on_strip_before_hand_over_leaves_the_countdown_running_data() {
    // The link has no row here, because a click on it opens the address and would break the check
    // that the shell was not called.
    QTest::addColumn<Spot>("spot");
    QTest::newRow("strip") << Spot::Strip;
    QTest::newRow("title line") << Spot::TitleLine;
}

void SplashTest::click_on_strip_before_hand_over_leaves_the_countdown_running() {
    QFETCH(Spot, spot);
    startProgram();
    advance(500);

    click(spot);
    QVERIFY(!splashDeleted());
    QVERIFY(splash_->isVisible());
    QVERIFY(shell_.calls.isEmpty());

    // 500 + 1000 reaches tick 15 and another 500 reaches tick 20, the same times as without a
    // click.
    advance(1000);
    QCOMPARE(mainShownAt_, QList<qint64>{1500});
    advance(500);
    QVERIFY(splashDeleted());
    QCOMPARE(endProgramCalls_, 0);
}

void SplashTest::click_on_strip_after_hand_over_keeps_splash_until_picture_is_clicked_data() {
    QTest::addColumn<Spot>("spot");
    QTest::addColumn<int>("shellCalls");
    QTest::newRow("strip") << Spot::Strip << 0;
    QTest::newRow("title line") << Spot::TitleLine << 0;
    // A click on the link both activates the splash and opens the address, hence the one shell
    // call.
    QTest::newRow("link") << Spot::Link << 1;
}

void SplashTest::click_on_strip_after_hand_over_keeps_splash_until_picture_is_clicked() {
    QFETCH(Spot, spot);
    QFETCH(int, shellCalls);
    startProgram();
    advance(1700);
    QCOMPARE(mainShownAt_.size(), 1);
    QVERIFY(mainWindow_->isActiveWindow());

    // The click brings the splash to the front; being activated with the flag
    // cleared stops its countdown.
    click(spot);
    QVERIFY(splash_->isActiveWindow());
    QVERIFY(!splash_->findChild<Timer*>(QStringLiteral("Timer1"))->isActive());
    QCOMPARE(shell_.calls.size(), shellCalls);

    advance(5000);
    QVERIFY(!splashDeleted());
    QVERIFY(splash_->isVisible());
    // The count stands at 17, as it did at 1700, although the clock is now at 6700. Had the timer
    // gone on, tick 20 would have closed the splash at 2000.
    QCOMPARE(splash_->SplashTicks(), 17);
    QCOMPARE(mainShownAt_.size(), 1);

    click(Spot::Picture);
    QVERIFY(splashDeleted());
    QCOMPARE(endProgramCalls_, 0);
    QVERIFY(mainWindow_->isVisible());
}

void SplashTest::click_on_link_opens_the_address_without_directory_or_activation() {
    startProgram();
    advance(500);

    click(Spot::Link);
    QCOMPARE(shell_.calls.size(), 1);
    QCOMPARE(shell_.calls[0].document, tq::MakerWebAddress());
    // isNull() is stricter than isEmpty(): the directory has to be absent, and an empty but
    // non-null string would fail.
    QVERIFY(shell_.calls[0].directory.isNull());
    QCOMPARE(shell_.calls[0].showMode, 4);
    QVERIFY(!splashDeleted());

    // The splash was active already, so its countdown carries on unchanged.
    advance(999);
    QVERIFY(mainShownAt_.isEmpty());
    advance(1);
    QCOMPARE(mainShownAt_, QList<qint64>{1500});
}

void SplashTest::link_colour_follows_the_pointer_data() {
    // Only the link and the strip set the colour: blue over the link, black over the strip. The
    // picture and the title line leave it as it was, so the result depends on the order of the
    // moves and not just on the last one.
    QTest::addColumn<QList<Spot>>("moves");
    QTest::addColumn<QColor>("colour");
    const QColor blue(0, 0, 255);
    const QColor black(0, 0, 0);
    QTest::newRow("no move yet") << QList<Spot>{} << DefaultText;
    QTest::newRow("over the picture only") << QList<Spot>{Spot::Picture} << DefaultText;
    QTest::newRow("over the title line only") << QList<Spot>{Spot::TitleLine} << DefaultText;
    QTest::newRow("onto the link") << QList<Spot>{Spot::Link} << blue;
    QTest::newRow("link, then strip") << QList<Spot>{Spot::Link, Spot::Strip} << black;
    QTest::newRow("link, then picture") << QList<Spot>{Spot::Link, Spot::Picture} << blue;
    QTest::newRow("link, then title line") << QList<Spot>{Spot::Link, Spot::TitleLine} << blue;
    // The strip turns the link black even when the pointer has never been on the link.
    QTest::newRow("strip only") << QList<Spot>{Spot::Strip} << black;
    QTest::newRow("strip, then link") << QList<Spot>{Spot::Strip, Spot::Link} << blue;
    // Blue on the link, black on the strip, still black over the picture, then blue again: a
    // return to the link works after a detour.
    QTest::newRow("link, strip, picture, link")
        << QList<Spot>{Spot::Link, Spot::Strip, Spot::Picture, Spot::Link} << blue;
}

void SplashTest::link_colour_follows_the_pointer() {
    QFETCH(QList<Spot>, moves);
    QFETCH(QColor, colour);
    startProgram();
    for (Spot spot : moves) moveTo(spot);
    auto* link = splash_->findChild<QLabel*>(QStringLiteral("labURL"));
    // The palette gives the label's own colour if one was set and otherwise the application's,
    // which is how DefaultText shows up in the first rows.
    QCOMPARE(link->palette().color(QPalette::WindowText), colour);
}

void SplashTest::title_line_names_product_maker_and_version() {
    startProgram();
    auto* title = splash_->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(title->text(), QStringLiteral("TQ7420 温度变送模块调试软件 澜屿测控有限公司 V1.0"));
    auto* link = splash_->findChild<QLabel*>(QStringLiteral("labURL"));
    QCOMPARE(link->text(), tq::MakerWebAddress());
    QVERIFY(link->text().startsWith(QStringLiteral("http://")));
}

void SplashTest::elements_have_their_names_places_and_fonts() {
    startProgram();
    auto* frame = splash_->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    auto* title = splash_->findChild<QLabel*>(QStringLiteral("Label1"));
    auto* link = splash_->findChild<QLabel*>(QStringLiteral("labURL"));
    QVERIFY(frame && title && link);

    QCOMPARE(splash_->size(), QSize(801, 712));
    QCOMPARE(frame->title(), QStringLiteral("版权信息"));
    QCOMPARE(frame->geometry(), QRect(0, 642, 802, 67));
    QCOMPARE(title->parentWidget(), frame);
    // The title line covers rows 18 to 36 and the link starts at row 36, so the two share one row
    // of the group box where their columns overlap.
    QCOMPARE(title->geometry(), QRect(9, 18, 484, 19));
    QCOMPARE(link->parentWidget(), frame);
    QCOMPARE(link->pos(), QPoint(346, 36));
    // The link is as large as its text needs, which varies with the fonts installed, so its size
    // is compared with the hint instead of fixed numbers.
    QCOMPARE(link->size(), link->sizeHint());
    QVERIFY(link->alignment() & Qt::AlignRight);
    for (QLabel* label : {title, link}) {
        // family() returns the name that was asked for, not the font that was found, so this holds
        // on a machine without that font.
        QCOMPARE(label->font().family(), QStringLiteral("宋体"));
        QCOMPARE(label->font().pointSize(), 9);
    }
}

void SplashTest::splash_is_borderless_and_centred_on_the_screen() {
    startProgram();
    QCOMPARE(splash_->windowType(), Qt::SplashScreen);
    QVERIFY(splash_->windowFlags() & Qt::FramelessWindowHint);

    const QPoint offset = splash_->geometry().center() - splash_->screen()->geometry().center();
    // One pixel of leeway for rounding: a splash 801 wide cannot sit exactly in the middle of a
    // screen with an even width.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
}

void SplashTest::picture_is_a_colour_image_drawn_unscaled_at_top_left() {
    const QImage picture = tq::SplashPicture();
    QCOMPARE(picture.size(), QSize(800, 641));
    QVERIFY(!picture.isGrayscale());
    QSet<QRgb> colours;
    // Every seventh pixel both ways gives 115 by 92 samples, 10580 in all. An image limited to 256
    // colours could not pass the check for more than 1000.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 1000);

    startProgram();
    const QImage shown = splash_->grab().toImage();
    // The four corners and two inner points would show a shift or a change of scale. They are read
    // as device pixels, so the comparison presumes a device pixel ratio of 1.
    for (const QPoint& p : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 640), QPoint(799, 640),
                            QPoint(123, 456), QPoint(600, 300)})
        QCOMPARE(shown.pixel(p), picture.pixel(p));
}

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(SplashTest)
#include "tst_splash.moc"
