// Every caption and list item of the main window fits its control whole, in
// Chinese and in English, measured with the fonts this machine has and the
// style that draws them.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include "app/translations.h"
#include "console/fonts.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

// The size `text` takes, one or more lines: the widest line's advance, and
// from the first line's ink to the last line's. Line spacing is not counted
// around the ink, since the CJK fonts leave much of it empty.
QSize TextSize(const QFontMetrics& metrics, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    int inkHeight = 0;
    for (const QString& line : lines) {
        // Width is the advance, which includes the space a glyph reserves, while height is the ink
        // alone.
        width = qMax(width, metrics.horizontalAdvance(line));
        inkHeight = qMax(inkHeight, metrics.tightBoundingRect(line).height());
    }
    // Each line after the first adds one full line spacing, and the tallest ink is added once. Two
    // lines at a spacing of 16 with ink 11 high take 16 + 11 = 27 pixels.
    return {width, static_cast<int>(lines.size() - 1) * metrics.lineSpacing() + inkHeight};
}

// QFontInfo names the family actually in use, which may differ from the one asked for, so a
// failure shows which font made the text too wide.
QString Where(const QWidget* control, const QString& text) {
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(control->objectName(), text, QFontInfo(control->font()).family());
}

}  // namespace

// Measures each control with the style's own rectangles and collects what does not fit, so that
// one run names all the texts at fault in a test and not just the first. The fixture is built anew
// by init() and deleted by cleanup(), so a test may change the window freely.
class TextFitTest : public QObject {
    Q_OBJECT

    ConsoleFixture* f = nullptr;

private slots:
    // Runs once before the tests, so the fallbacks are in place before a window is built and
    // measured.
    void initTestCase() { InstallFontFallbacks(); }
    // Every test runs once per language; the window is switched after it is
    // shown, as the menu does, at the geometry it has in Chinese.
    void initTestCase_data() {
        // Data of initTestCase is global: Qt Test repeats the tests for each row, and init() reads
        // the row with QFETCH_GLOBAL.
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << "zh";
        QTest::newRow("English") << "en";
    }
    // Runs before each test function and each of its data rows. The four rows of the geometry
    // test, in two languages, thus open eight windows.
    void init() {
        QFETCH_GLOBAL(QString, language);
        // The longest port name there can be, and the ones the lists clipped.
        f = new ConsoleFixture({1, 33, 100});
        f->open();
        // The codes in the table must be ones that LanguageFromCode knows, since its result is
        // dereferenced here.
        QVERIFY(ApplyLanguage(*LanguageFromCode(language)));
    }
    // Qt Test calls this after a failed test too. The language is not part of the fixture, so
    // Chinese is set again for the next window to be built in.
    void cleanup() {
        delete f;
        f = nullptr;
        ApplyLanguage(Language::Chinese);
    }

    void every_list_item_fits_the_list_field() {
        QStringList clipped;
        auto measure = [&](QComboBox* list) {
            // The style needs the list's state to place the field. QComboBox keeps its own
            // initStyleOption protected, so the option is filled from public getters.
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = list->isEditable();
            option.frame = list->hasFrame();
            // The edit field is what the style leaves between the frame and the arrow, so it is
            // narrower than the list itself.
            const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, list);
            const QFontMetrics metrics(list->font());
            // The label keeps one pixel from each side of the field, which clips it.
            for (int i = 0; i < list->count(); ++i) {
                const QString item = list->itemText(i);
                // In a field 42 pixels wide an item may take 40; at 41 it is reported.
                if (metrics.horizontalAdvance(item) > field.width() - 2 ||
                    metrics.tightBoundingRect(item).height() > field.height())
                    clipped << Where(list, item) + QStringLiteral(": %1 px in %2")
                                                       .arg(metrics.horizontalAdvance(item))
                                                       .arg(field.width() - 2);
            }
        };
        // The input-type list holds the types of the chosen model.
        QComboBox* model = f->list("Model");
        // Choosing a model refills the input-type list, so that list is measured once per model.
        // The count check keeps an empty list from passing unmeasured.
        for (int m = 0; m < model->count(); ++m) {
            model->setCurrentIndex(m);
            QVERIFY(f->list("IN_Type")->count() > 0);
            measure(f->list("IN_Type"));
        }
        // Makes sure that the longest port name is really among the items before the lists are
        // measured.
        QVERIFY(f->list("ComboPort")->findText(QStringLiteral("COM100")) >= 0);
        for (QComboBox* list : f->window->findChildren<QComboBox*>()) measure(list);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void every_button_caption_lies_inside_the_button_frame() {
        QStringList clipped;
        for (QPushButton* button : f->window->findChildren<QPushButton*>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // The contents rectangle lies inside the button's frame and margins, so a caption that
            // merely fits the outer size can still fail.
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QFontMetrics metrics(button->font());
            // Captions may have several lines, which is why TextSize is used here and not a single
            // advance.
            const QSize text = TextSize(metrics, button->text());
            if (text.width() > contents.width() || text.height() > contents.height())
                clipped << Where(button, button->text()) + QStringLiteral(": %1x%2 in %3x%4")
                                                               .arg(text.width())
                                                               .arg(text.height())
                                                               .arg(contents.width())
                                                               .arg(contents.height());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void every_group_caption_fits_its_group() {
        QStringList clipped;
        for (QGroupBox* group : f->window->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            // The style works out the label's rectangle from the title and its alignment, so both
            // must be set before asking for it.
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            const QFontMetrics metrics(group->font());
            // QRect::right() is the last column inside: in a group 100 wide, 99 still fits and 100
            // does not. The second condition catches a rectangle that the style has made narrower
            // than the title.
            if (label.right() >= group->width() ||
                metrics.horizontalAdvance(group->title()) > label.width())
                clipped << Where(group, group->title());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void every_label_and_check_box_caption_fits() {
        QStringList clipped;
        for (QLabel* label : f->window->findChildren<QLabel*>()) {
            const QFontMetrics metrics(label->font());
            // contentsRect leaves out the label's frame and margins, where no text is drawn.
            const QRect room = label->contentsRect();
            if (metrics.horizontalAdvance(label->text()) > room.width() ||
                metrics.tightBoundingRect(label->text()).height() > room.height())
                clipped << Where(label, label->text());
        }
        for (QCheckBox* box : f->window->findChildren<QCheckBox*>()) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The part beside the tick box; the indicator and its spacing are already taken off.
            const QRect room =
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            const QFontMetrics metrics(box->font());
            if (metrics.horizontalAdvance(box->text()) > room.width() ||
                metrics.tightBoundingRect(box->text()).height() > room.height())
                clipped << Where(box, box->text());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // The rectangles are x, y, width and height within the parent widget.
    void the_lists_that_clipped_keep_their_place_and_size_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("port list") << "ComboPort" << QRect(8, 16, 65, 20);
        QTest::newRow("model") << "Model" << QRect(8, 16, 73, 20);
        QTest::newRow("relay mode") << "relay_mode" << QRect(88, 80, 65, 22);
        QTest::newRow("relay input source") << "DACOUT_Type1" << QRect(88, 112, 65, 22);
    }
    // Keeps the fit from being bought by moving or widening these lists. The check runs after the
    // language switch, so a translation may not shift them either.
    void the_lists_that_clipped_keep_their_place_and_size() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QCOMPARE(f->list(qPrintable(name))->geometry(), geometry);
    }
};

// Real widgets and fonts are measured, so the test needs the QApplication made here.
QTEST_MAIN(TextFitTest)
#include "tst_textfit.moc"
