#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

class QLabel;
class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace tq {

// 帮助 → 关于: the program and its version, its licence (GPL-3.0-or-later,
// with the whole text a button away), the copyright, the project's address
// and manual, the port map in force, the settings file, and Qt's own About.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QStringList& portMap, const QString& settingsPath, QWidget* parent = nullptr);

    static QString LicenceName() { return QStringLiteral("GPL-3.0-or-later"); }
    // The licence's whole text, as the program carries it.
    static QString LicenceText();
    // A path in lines of at most `width` pixels, each broken after a path
    // separator; a part longer than a line stays whole on a line of its own.
    static QString WrapAtSeparators(const QString& path, const QFontMetrics& metrics, int width);

    // The texts shown, for tests.
    QString text() const;
    // Its texts' whole size with the buttons below, not the few lines a
    // scroll area asks for.
    QSize sizeHint() const override;

protected:
    // The first show sizes it so, up to the screen: only then are its
    // texts measured in the style and fonts they are shown with.
    void showEvent(QShowEvent* event) override;

signals:
    // 使用说明 was pressed.
    void manualRequested();

private:
    void showLicence();
    void updateTexts();

    QString settingsPath_;
    QLabel* heading_;
    QLabel* details_;
    QLabel* portsTitle_;
    QPlainTextEdit* ports_;
    QLabel* settingsTitle_;
    QLabel* settings_;
    QPushButton* licence_;
    QPushButton* manual_;
    QPushButton* aboutQt_;
    QPushButton* close_;
    QScrollArea* scroll_;
    QDialogButtonBox* buttons_;
    bool sized_ = false;
};

}  // namespace tq
