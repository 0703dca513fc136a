#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "module/configdump.h"
#include "module/configplan.h"

namespace tq {

class FileDialogs;
class MessageSink;
class ModuleOperation;
class QuestionSink;
class frmMain;

// The menu's configuration commands: save the module's configuration to a
// tq7420-config file (the format of `tq7420ctl dump`), compare a file with
// the module, restore a file to the module. Each runs as one operation on
// the event loop; a bad file or a model that differs from 型号选择 is refused
// with a message before anything is sent.
class ConfigCommands : public QObject {
    Q_OBJECT
public:
    ConfigCommands(frmMain& window, ModuleOperation& operation, FileDialogs& files,
                   QuestionSink& questions, MessageSink& messages, QObject* parent = nullptr);

    void SaveConfig();
    void CompareConfig();
    void RestoreConfig();

    // The table of the last comparison or restore, while it is open.
    QDialog* differences() const { return differences_; }

private:
    // The model chosen in 型号选择, -1 for none.
    int ChosenModel() const;
    std::optional<ConfigDump> ReadFileOrRefuse(const QString& caption);
    // Begins the operation and reads `params`: a failed read ends it and
    // says `failed` with the reason for %1; else `read` has the values while
    // the operation still runs.
    void ReadInOperation(const QString& title, const QList<ModuleParameter>& params, int model,
                         const QString& failed, std::function<void(const ParameterValues&)> read);
    void ShowDifferences(const QString& title, const QList<ParameterChange>& changes, int model,
                         const QString& note);
    void WriteNext(const ConfigDump& dump, const ParameterValues& before,
                   QList<ParameterChange> remaining, QList<ParameterChange> written, int model);
    void ReportRestore(const ConfigDump& dump, const ParameterValues& before,
                       const QList<ParameterChange>& written,
                       const QList<ParameterChange>& notWritten, const QString& failure, int model,
                       bool operationCancelled);
    QString FailureText(int model) const;
    void Tell(const QString& text, const QString& title);

    frmMain& window_;
    ModuleOperation& operation_;
    FileDialogs& files_;
    QuestionSink& questions_;
    MessageSink& messages_;
    QPointer<QDialog> differences_;
};

// The text of a file's fault in the window's words.
QString ConfigFileFaultText(const QString& reason);

}  // namespace tq
