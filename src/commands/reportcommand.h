#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/language.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace tq {

class CommissioningLog;
class FileDialogs;
class MessageSink;
class ModuleOperation;
class SettingsStore;
class frmMain;

// The technician's part of a report: name, site and notes.
class ReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportDialog(QWidget* parent = nullptr);

    QString technician() const;
    QString site() const;
    QString notes() const;
    void setTechnician(const QString& name);
    void setSite(const QString& site);

signals:
    void saveRequested();

private:
    void setTexts();

    QLabel* technicianLabel_;
    QLabel* siteLabel_;
    QLabel* notesLabel_;
    QLineEdit* technician_;
    QLineEdit* site_;
    QPlainTextEdit* notes_;
    QPushButton* save_;
    QPushButton* close_;
};

// 文件 → 生成调试报告…: the dialog; then the file, and one operation that
// reads the module at the station in "地址" (every setting as a dump reads
// it, the eight temperatures) and writes the report as PDF and the same as
// JSON beside it (reportpages.h), in the window's language, with the
// calibrations and relay tests made since the window opened and those of the
// records. A file
// that cannot be written is said before the module is read; a save that
// fails leaves the old file as it was. Name and site are kept for next time.
class ReportCommand : public QObject {
    Q_OBJECT
public:
    struct Services {
        FileDialogs& files;
        MessageSink& messages;
        SettingsStore& settings;
        std::function<Language()> language;
    };
    ReportCommand(frmMain& window, ModuleOperation& operation, CommissioningLog& log,
                  const Services& services, QObject* parent = nullptr);
    ~ReportCommand() override;

    void open();
    ReportDialog* dialog() const { return dialog_; }

private:
    void save();

    frmMain& window_;
    ModuleOperation& operation_;
    CommissioningLog& log_;
    Services services_;
    QPointer<ReportDialog> dialog_;
};

}  // namespace tq
