// The console on the screens technicians have: every control of the main
// window can be reached, and the other windows fit, at the scale factor and
// on the screen that the test's environment gives (QT_SCALE_FACTOR and the
// offscreen platform's screen; tests/app/CMakeLists.txt runs it on each).
// On a screen that holds the frame it keeps its fixed size, centred.
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/aboutdialog.h"
#include "commands/logviewcommand.h"
#include "commands/trendcommand.h"
#include "console/screenfit.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

QString Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's outer rectangle as a window manager will draw it.
QRect Outer(const QWidget& window) {
    return window.geometry().marginsAdded(ExpectedFrame(window));
}

}  // namespace

class ScreensTest : public QObject {
    Q_OBJECT

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void a_window_keeps_its_size_where_it_fits_and_takes_the_room_where_not_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("fits: centred with its frame")
            << QSize(716, 676) << QRect(0, 0, 1366, 738) << true << QRect(325, 45, 716, 676);
        QTest::newRow("too high: the room's height, centred across")
            << QSize(716, 676) << QRect(0, 0, 1093, 590) << false << QRect(189, 32, 716, 554);
        QTest::newRow("too small both ways: the whole room")
            << QSize(716, 676) << QRect(0, 0, 683, 384) << false << QRect(4, 32, 675, 348);
        QTest::newRow("a panel at the top moves the room")
            << QSize(716, 676) << QRect(0, 40, 1366, 520) << false << QRect(325, 72, 716, 484);
    }
    void a_window_keeps_its_size_where_it_fits_and_takes_the_room_where_not() {
        QFETCH(QSize, natural);
        QFETCH(QRect, available);
        QFETCH(bool, fits);
        QFETCH(QRect, geometry);
        const WindowPlacement placement = PlaceWindow(natural, TypicalFrame, available);
        QCOMPARE(placement.fits, fits);
        QCOMPARE(placement.geometry, geometry);
    }

    void the_frame_is_placed_on_the_screen() {
        ConsoleFixture f;
        f.open();
        f.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
        const QRect screen = available();
        qInfo("screen %s at scale %s: frame %s", qPrintable(Text(screen)),
              qgetenv("QT_SCALE_FACTOR").constData(), qPrintable(Text(Outer(*f.frame))));
        QVERIFY2(screen.contains(Outer(*f.frame)), qPrintable(Text(Outer(*f.frame))));
        // The client keeps its size and every control its place in either case.
        QCOMPARE(f.window->size(), QSize(frmMain::ClientWidth, frmMain::ClientHeight));
        const QSize natural(frmMain::ClientWidth,
                            frmMain::ClientHeight + f.frame->menuBar()->sizeHint().height());
        const bool fits = PlaceWindow(natural, TypicalFrame, screen).fits;
        QCOMPARE(f.frame->scrollArea() == nullptr, fits);
        if (fits) {
            QCOMPARE(f.frame->minimumSize(), f.frame->maximumSize());
        } else {
            QCOMPARE(f.frame->maximumSize(), natural + ScrollBarRoom(*f.frame->scrollArea()));
            QVERIFY(f.frame->minimumSize().width() < f.frame->width());
        }
    }

    void the_scrolled_window_enlarged_to_its_widest_needs_no_bar_across() {
        ConsoleFixture f;
        f.open();
        f.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
        QScrollArea* scroll = f.frame->scrollArea();
        if (!scroll) QSKIP("the window fits this screen: it keeps its fixed size");
        // Short of the screen's height, as wide as it may grow: the bar down
        // the side takes its width, and the whole width still shows.
        const int height = qMin(f.frame->height(), f.window->height() - 40);
        f.frame->resize(f.frame->maximumWidth(), height);
        QTRY_COMPARE(f.frame->width(), f.frame->maximumWidth());
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->viewport()->width() >= f.window->width());
    }

    void every_control_can_be_scrolled_into_view() {
        ConsoleFixture f;
        f.open();
        f.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
        QScrollArea* scroll = f.frame->scrollArea();
        const QRect screen = available();
        QStringList unreachable;
        int controls = 0;
        for (QWidget* control : f.window->findChildren<QWidget*>()) {
            // The controls: the window's own and those in its group boxes.
            const QWidget* parent = control->parentWidget();
            if (!control->isVisibleTo(f.window) ||
                (parent != f.window && !parent->inherits("QGroupBox")))
                continue;
            ++controls;
            // Scrolled as a user would, to the control's whole rectangle (not
            // only to a text box's cursor, as ensureWidgetVisible does).
            if (scroll) {
                const QRect inClient(control->mapTo(f.window, QPoint(0, 0)), control->size());
                const QPoint centre =
                    inClient.topLeft() + QPoint(inClient.width() / 2, inClient.height() / 2);
                scroll->ensureVisible(centre.x(), centre.y(), (inClient.width() + 1) / 2,
                                      (inClient.height() + 1) / 2);
            }
            // What of the control lies on the screen and in the viewport.
            QRect seen(control->mapToGlobal(QPoint(0, 0)), control->size());
            if (scroll)
                seen &= QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)),
                              scroll->viewport()->size());
            seen &= screen;
            // Whole where the viewport can hold it, else as much as it holds.
            const QSize room = scroll ? scroll->viewport()->size() : screen.size();
            const QSize whole = control->size().boundedTo(room);
            // A pixel may go to rounding at a scale of 1.25 or 1.5.
            if (seen.width() < whole.width() - 1 || seen.height() < whole.height() - 1)
                unreachable << control->objectName() + QLatin1Char(' ') + Text(seen) +
                                   QStringLiteral(" of ") + Text(QRect(QPoint(), whole)) +
                                   QStringLiteral(" at %1,%2")
                                       .arg(scroll ? scroll->horizontalScrollBar()->value() : 0)
                                       .arg(scroll ? scroll->verticalScrollBar()->value() : 0);
        }
        QVERIFY(controls > 60);
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("; "))));
    }

    void the_about_dialog_opens_at_its_contents_size_up_to_the_screen() {
        ConsoleFixture f;
        f.open();
        f.frame->show();
        f.action("actAbout")->trigger();
        auto* about = f.window->findChild<AboutDialog*>();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        auto* scroll = about->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const QRect screen = available();
        const QRect outer = Outer(*about);
        QVERIFY2(screen.contains(outer), qPrintable(Text(outer)));
        // Its texts scroll only where the screen is full that way.
        const QSize page = scroll->widget()->size();
        const QSize view = scroll->viewport()->size();
        qInfo("about %s: texts %dx%d in %dx%d", qPrintable(Text(outer)), page.width(),
              page.height(), view.width(), view.height());
        if (scroll->verticalScrollBar()->isVisible())
            QVERIFY2(outer.height() >= screen.height() - 1, qPrintable(Text(outer)));
        if (scroll->horizontalScrollBar()->isVisible())
            QVERIFY2(outer.width() >= screen.width() - 1, qPrintable(Text(outer)));
        // And no room is left over below them.
        QVERIFY2(view.height() <= page.height() + 1,
                 qPrintable(QStringLiteral("%1 below").arg(view.height() - page.height())));
    }

    void the_other_windows_fit_the_screen() {
        ConsoleFixture f;
        f.open();
        f.frame->show();
        f.openPort();
        f.setStation(QStringLiteral("1"));
        f.action("actManual")->trigger();
        f.action("actAbout")->trigger();
        QVERIFY(MenusOf(*f.frame).trend().open());
        TrendLogWindow* viewer = MenusOf(*f.frame).logView().openFile(QStringLiteral("/none.csv"));
        viewer->disconnect();  // its refusal would close it
        const QRect screen = available();
        for (QWidget* window :
             QList<QWidget*>{f.window->findChild<QDialog*>(QStringLiteral("ManualDialog")),
                             f.window->findChild<AboutDialog*>(),
                             MenusOf(*f.frame).trend().trendWindow(), viewer}) {
            QVERIFY(window);
            QVERIFY2(screen.contains(Outer(*window)),
                     qPrintable(window->objectName() + QLatin1Char(' ') + Text(Outer(*window))));
            // Its layout does not ask for more than it got.
            const QSize least = window->layout()->minimumSize();
            QVERIFY2(least.width() <= window->width() && least.height() <= window->height(),
                     qPrintable(window->objectName() + QStringLiteral(" needs ") +
                                Text(QRect(QPoint(), least))));
        }
        viewer->close();
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
