/*
 * Shows the About box: a scrolling page of texts above a row of buttons. The constructor makes the
 * widgets, and updateTexts gives them their captions through KeepTranslated, so that an open box
 * can follow a change of language. The first showEvent takes the size from sizeHint and fits it to
 * the screen; later shows leave it alone. The port map and the settings path come from the caller,
 * the licence from the program's resources when its button is pressed.
 */
#include "app/aboutdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "console/screenfit.h"
#include "console/windowicon.h"
#include "platform/appinfo.h"
#include "platform/language.h"

namespace tq {

namespace {

constexpr int SettingsWidth = 420;
constexpr int MinimumWidth = 560;
const QString ProjectAddress = QStringLiteral("https://www.example.com/tq7420");

}  // namespace

AboutDialog::AboutDialog(const QStringList& portMap, const QString& settingsPath, QWidget* parent)
    : QDialog(parent), settingsPath_(settingsPath) {
    setObjectName(QStringLiteral("AboutDialog"));
    auto* icon = new QLabel;
    icon->setPixmap(ConsoleWindowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("aboutHeading"));
    details_ = new QLabel;
    details_->setObjectName(QStringLiteral("aboutDetails"));
    details_->setTextFormat(Qt::RichText);
    details_->setOpenExternalLinks(true);
    details_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    portsTitle_ = new QLabel;
    ports_ = new QPlainTextEdit(portMap.join(QLatin1Char('\n')));
    ports_->setObjectName(QStringLiteral("aboutPorts"));
    ports_->setReadOnly(true);
    ports_->setMaximumHeight(QFontMetrics(ports_->font()).lineSpacing() * 5 + 12);
    settingsTitle_ = new QLabel;
    settings_ = new QLabel;
    settings_->setObjectName(QStringLiteral("aboutSettings"));
    settings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    settings_->setText(
        WrapAtSeparators(settingsPath, QFontMetrics(settings_->font()), SettingsWidth));

    licence_ = new QPushButton;
    licence_->setObjectName(QStringLiteral("aboutLicence"));
    manual_ = new QPushButton;
    manual_->setObjectName(QStringLiteral("aboutManual"));
    aboutQt_ = new QPushButton;
    aboutQt_->setObjectName(QStringLiteral("aboutQt"));
    // Close carries the reject role, so pressing it ends in QDialog::reject, as Escape does. The
    // three buttons added below have roles that emit neither accepted nor rejected, and leave the
    // dialog open.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons_ = buttons;
    close_ = buttons->button(QDialogButtonBox::Close);
    buttons->addButton(licence_, QDialogButtonBox::ActionRole);
    buttons->addButton(manual_, QDialogButtonBox::HelpRole);
    buttons->addButton(aboutQt_, QDialogButtonBox::ActionRole);

    auto* text = new QVBoxLayout;
    text->addWidget(heading_);
    text->addWidget(details_);
    text->addSpacing(6);
    text->addWidget(portsTitle_);
    text->addWidget(ports_);
    text->addWidget(settingsTitle_);
    text->addWidget(settings_);
    // The texts scroll on a screen too small for them; the buttons stay.
    auto* page = new QWidget;
    auto* top = new QHBoxLayout(page);
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    scroll->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(licence_, &QPushButton::clicked, this, &AboutDialog::showLicence);
    connect(manual_, &QPushButton::clicked, this, &AboutDialog::manualRequested);
    connect(aboutQt_, &QPushButton::clicked, this, [this] { QMessageBox::aboutQt(this); });
    // Comes last, because updateTexts writes to labels and buttons that must exist by then.
    KeepTranslated(this, [this] { updateTexts(); });
}

// Adds up what the layout stacks: the texts, one spacing, the buttons and the margins; the width
// is that of the wider of the two. Texts of 500×400 and buttons of 450×30, with a spacing of 6 and
// margins of 9, give 500 + 18 = 518 by 400 + 6 + 30 + 18 = 454.
QSize AboutDialog::sizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    const QSize texts = scroll_->widget()->sizeHint();
    const QSize buttons = buttons_->sizeHint();
    return QSize(qMax(texts.width(), buttons.width()) + margins.left() + margins.right(),
                 texts.height() + layout()->spacing() + buttons.height() + margins.top() +
                     margins.bottom())
        .expandedTo(minimumSizeHint());
}

void AboutDialog::showEvent(QShowEvent* event) {
    // Once per dialog, so that a size the user has chosen survives hiding and showing again.
    if (!sized_) {
        sized_ = true;
        const QSize wanted = sizeHint().expandedTo(QSize(MinimumWidth, 0));
        const QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
        resize(wanted);
        FitToScreen(*this, on);
        // Cut short in height, its texts scroll: the bar takes room across.
        if (height() < wanted.height()) {
            // Starts again from the wanted size, not the cut one, with the bar's width added; the
            // second fit then limits the height anew.
            resize(wanted + QSize(ScrollBarRoom(*scroll_).width(), 0));
            FitToScreen(*this, on);
        }
    }
    // After the sizing: QDialog places a dialog that nobody has moved in its own showEvent, and
    // needs the final size for that.
    QDialog::showEvent(event);
}

// Runs again after a change of language, so each text is set whole and never appended to.
void AboutDialog::updateTexts() {
    setWindowTitle(tr("关于"));
    heading_->setText(QStringLiteral("<b style=\"font-size: large\">%1</b><br>%2")
                          .arg(ApplicationTitle().toHtmlEscaped(),
                               tr("版本 %1").arg(ProgramVersion()).toHtmlEscaped()));
    details_->setText(
        tr("TQ7420 温度变送模块的配置与测试软件，附模块模拟器 tq7420-sim 与命令行工具 "
           "tq7420ctl。") +
        QStringLiteral("<br><br>") +
        tr("版权所有 © 2026 The tq7420-console developers").toHtmlEscaped() +
        QStringLiteral("<br>") +
        tr("许可证：%1（GNU 通用公共许可证第 3 版或更新版本）").arg(LicenceName()).toHtmlEscaped() +
        QStringLiteral("<br>") + tr("本软件不提供任何担保。").toHtmlEscaped() +
        QStringLiteral("<br><br><a href=\"%1\">%1</a><br>").arg(ProjectAddress) +
        tr("使用说明：帮助 → 使用说明 (F1)，或 man tq7420-console").toHtmlEscaped());
    portsTitle_->setText(tr("端口映射："));
    if (ports_->toPlainText().isEmpty()) ports_->setPlainText(tr("（无）"));
    settingsTitle_->setText(tr("设置文件："));
    if (settingsPath_.isEmpty()) settings_->setText(tr("（无）"));
    licence_->setText(tr("许可证全文…"));
    manual_->setText(tr("使用说明"));
    aboutQt_->setText(tr("关于 Qt…"));
}

// Gives an empty string if the resource cannot be opened; the licence window then opens with no
// text and no message.
QString AboutDialog::LicenceText() {
    QFile file(QStringLiteral(":/about/LICENSE"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Splits the path into parts, then puts as many on each line as fit. With a width of 70 and 10
// pixels a character, /home/u/x.ini has the parts /, home/, u/ and x.ini: /home/ takes 60, u/
// would make it 80, so the line ends there, and u/x.ini just fits with 70. An empty path gives an
// empty string.
QString AboutDialog::WrapAtSeparators(const QString& path, const QFontMetrics& metrics, int width) {
    // The parts, each with the separator that ends it.
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\')) {
            parts << path.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < path.size()) parts << path.mid(start);
    QStringList lines;
    QString line;
    for (const QString& part : parts) {
        // Without the test for an empty line, a first part wider than the limit would leave a
        // blank line above it.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + part) > width) {
            lines << line;
            line.clear();
        }
        line += part;
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

// Heading and details come with their markup and escapes as set, not as they look on screen;
// section titles and button captions are left out.
QString AboutDialog::text() const {
    return QStringList{heading_->text(), details_->text(), ports_->toPlainText(), settings_->text()}
        .join(QLatin1Char('\n'));
}

void AboutDialog::showLicence() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("LicenceDialog"));
    // The window deletes itself when closed, and each press builds a new one; as a child it also
    // goes when the About box does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("许可证 — %1").arg(LicenceName()));
    auto* text = new QPlainTextEdit(LicenceText());
    text->setObjectName(QStringLiteral("txtLicence"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons_ = buttons;
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog->resize(640, 560);
    FitToScreen(*dialog, screen());
    dialog->show();
}

}  // namespace tq
