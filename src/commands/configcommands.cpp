/*
 * Saves a module's parameters to a file, compares a file with the module, and restores a file to
 * it. All three read the module through ReadInOperation, which leaves the operation open on
 * success, so whoever receives the values must end it. A restore keeps the same operation through
 * the question and all its writes; WriteNext sends them one after another and ReportRestore tells
 * how far it came. Files are checked before the line is used, and results are worded for the
 * window by the text helpers at the top.
 */
#include "commands/configcommands.h"

#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "commands/moduleoperation.h"
#include "commands/parametertexts.h"
#include "console/frmmain.h"
#include "module/modulesession.h"
#include "platform/appinfo.h"
#include "platform/filedialogs.h"
#include "platform/filereading.h"
#include "platform/filesave.h"
#include "platform/messages.h"
#include "protocol/inputtypes.h"

namespace tq {

namespace {

QString FileFilter() {
    return ConfigCommands::tr("模块配置 (*.json);;所有文件 (*)");
}

QString FaultText(const ConfigDumpFault& fault, int model) {
    using Kind = ConfigDumpFault::Kind;
    // A name that belongs to no known parameter is shown just as it stands in the file.
    const auto nameOf = [&](const QString& name) {
        const std::optional<ModuleParameter> p = ParameterNamed(name);
        return p ? WindowParameterName(*p) : name;
    };
    Q_UNUSED(model);
    switch (fault.kind) {
        case Kind::NotJson:
            return ConfigCommands::tr("文件已损坏：不是有效的 JSON（第 %1 个字符处）")
                .arg(fault.detail);
        case Kind::NotConfiguration:
            return ConfigCommands::tr("不是模块配置文件");
        case Kind::OtherVersion:
            return ConfigCommands::tr("配置文件的格式版本为 %1，本程序只能读取版本 %2")
                .arg(fault.detail.isEmpty() ? ConfigCommands::tr("（无）") : fault.detail)
                .arg(ConfigDump::Version);
        case Kind::BadField:
            return ConfigCommands::tr("字段 \"%1\" 缺失或无效").arg(fault.field);
        case Kind::UnknownParameter:
            return ConfigCommands::tr("未知参数 \"%1\"").arg(fault.field);
        case Kind::NotANumber:
            return ConfigCommands::tr("参数 %1 的值不是数字").arg(nameOf(fault.field));
        case Kind::OutOfRange:
            return ConfigCommands::tr("参数 %1 的值超出范围（%2）")
                .arg(nameOf(fault.field), fault.detail);
    }
    return {};
}

QString ResultText(const TransactionResult& result) {
    using S = TransactionResult::Status;
    switch (result.status) {
        case S::Ok:
            // Success has no wording, since FailureText asks only after a step has failed.
            return {};
        case S::Exception:
            return ConfigCommands::tr("模块回复异常码 %1").arg(result.exceptionCode);
        case S::NoReply:
            return ConfigCommands::tr("模块无应答");
        case S::Incomplete:
            return ConfigCommands::tr("应答不完整");
        case S::BadCrc:
            return ConfigCommands::tr("应答校验错误");
        case S::WrongReply:
            return ConfigCommands::tr("应答与请求不符");
        case S::PortError:
            return ConfigCommands::tr("串口错误");
        case S::LineBusy:
            return ConfigCommands::tr("线路一直不静默");
        case S::Cancelled:
            return ConfigCommands::tr("已取消");
    }
    return {};
}

QString ChangeLine(const ParameterChange& c, int model) {
    // The module's present value stands left of the arrow and the file's value, which would
    // replace it, on the right. All three texts go in through one arg call, so a percent sign
    // inside a value is not taken for a place marker.
    return ConfigCommands::tr("%1：%2 → %3")
        .arg(WindowParameterName(c.parameter), WindowValueText(c.parameter, c.module, model),
             WindowValueText(c.parameter, c.file, model));
}

QString WrittenLine(const ParameterChange& c, int model) {
    // Shows the value from the file, because that is what was sent or was due to be sent.
    return QStringLiteral("%1 = %2").arg(WindowParameterName(c.parameter),
                                         WindowValueText(c.parameter, c.file, model));
}

}  // namespace

QString ConfigFileFaultText(const QString& reason) {
    // The text ends by saying that nothing was written, so it suits only faults found before the
    // first write, as in ReadFileOrRefuse.
    return ConfigCommands::tr("无法使用此配置文件：%1\r\n未写入模块").arg(reason);
}

ConfigCommands::ConfigCommands(frmMain& window, ModuleOperation& operation, FileDialogs& files,
                               QuestionSink& questions, MessageSink& messages, QObject* parent)
    : QObject(parent),
      window_(window),
      operation_(operation),
      files_(files),
      questions_(questions),
      messages_(messages) {}

int ConfigCommands::ChosenModel() const {
    return window_.ChosenModel();
}

void ConfigCommands::Tell(const QString& text, const QString& title) {
    messages_.show(text, title, MessageIcon::Information);
}

QString ConfigCommands::FailureText(int model) const {
    Q_UNUSED(model);
    const ModuleSession& s = operation_.session();
    // A cancel is looked at first, so that it is not reported as a fault of the step it
    // interrupted. Callers fetch this text before they end the operation, while the session still
    // belongs to it.
    if (s.isCancelled()) return tr("已取消");
    return tr("%1：%2").arg(WindowStepText(s.failedStep()), ResultText(s.failure()));
}

void ConfigCommands::SaveConfig() {
    const QString title = tr("保存模块配置");
    const QString path =
        files_.saveFileName(title, QStringLiteral("tq7420-config.json"), FileFilter());
    if (path.isEmpty()) return;
    // A file that cannot be written is said before anything is sent.
    if (const std::optional<FileProblem> problem = SaveTargetProblem(path)) {
        messages_.show(tr("无法写入文件 %1：%2\r\n未读取模块").arg(path, problem->windowReason()),
                       title, MessageIcon::Warning);
        return;
    }
    const int model = ChosenModel();
    // The callback holds its own copies of the path, model and title, since the reply may come
    // after SaveConfig has returned.
    ReadInOperation(
        title, DumpReadParameters(), model, tr("未能读取模块配置，文件未保存：\r\n%1"),
        [this, path, model, title](const ParameterValues& values) {
            // All that follows works on values already read, so the line is given back before a
            // message or the file write can hold it up.
            operation_.end();
            // A value the module holds but a restore would refuse: no file
            // that its own restore could not take.
            if (const QList<ModuleParameter> outside = UnrestorableParameters(values, model);
                !outside.isEmpty()) {
                QStringList named;
                for (const ModuleParameter& p : outside)
                    named << tr("%1 = %2（可写范围 %3）")
                                 .arg(WindowParameterName(p),
                                      WindowValueText(p, values.value(p.name), model),
                                      WritableRangeText(p, model));
                messages_.show(tr("模块中的值超出可写范围，恢复时会被拒绝，文件未保存：\r\n%1")
                                   .arg(named.join(QStringLiteral("\r\n"))),
                               title, MessageIcon::Warning);
                return;
            }
            // The time gets a fixed offset from UTC. Qt's ISO text of a plain local time leaves
            // the offset out, while one with a fixed offset carries it, for example +02:00.
            const QDateTime now = QDateTime::currentDateTime();
            const ConfigDump dump =
                DumpOfValues(values, model, now.toOffsetFromUtc(now.offsetFromUtc()));
            // The file is touched only now, after the read and the range check have both
            // succeeded, so a failure before this point leaves an existing file as it was.
            if (const std::optional<FileProblem> problem =
                    SaveWholeFile(path, WriteConfigDump(dump))) {
                messages_.show(
                    tr("无法写入文件 %1：%2\r\n原有文件未改动").arg(path, problem->windowReason()),
                    title, MessageIcon::Warning);
                return;
            }
            Tell(tr("模块配置已保存到 %1\r\n硬件 ID %2，%3 项参数")
                     .arg(QFileInfo(path).fileName())
                     .arg(dump.hardwareId)
                     .arg(dump.parameters.size()),
                 title);
        });
}

// Starts an operation, reads the parameters in it and hands the values to the callback. On failure
// the operation is ended here and the user is told; on success it stays open and the callback has
// to end it. The text for a failure must contain one place marker for the reason.
void ConfigCommands::ReadInOperation(const QString& title, const QList<ModuleParameter>& params,
                                     int model, const QString& failed,
                                     std::function<void(const ParameterValues&)> read) {
    operation_.begin(title, ModuleSession::PlannedReadRequests(params),
                     [this, params, model, title, failed, read = std::move(read)] {
                         operation_.session().read(
                             params, [this, model, title, failed, read](const auto& values) {
                                 if (!values) {
                                     // The reason comes from the session, so it is taken before
                                     // the operation ends.
                                     const QString why = FailureText(model);
                                     operation_.end();
                                     Tell(failed.arg(why), title);
                                     return;
                                 }
                                 // No end() here: a restore goes on to write in the same
                                 // operation.
                                 read(*values);
                             });
                     });
}

std::optional<ConfigDump> ConfigCommands::ReadFileOrRefuse(const QString& caption) {
    const QString path = files_.openFileName(caption, FileFilter());
    // A cancelled file dialog is no fault and returns without a message; each later refusal shows
    // one.
    if (path.isEmpty()) return std::nullopt;
    FileProblem problem;
    // The size limit keeps a wrongly chosen huge file from being read into memory as a whole.
    const std::optional<QByteArray> bytes =
        ReadBoundedFile(path, ConfigDump::MaxFileBytes, &problem);
    if (!bytes) {
        messages_.show(
            ConfigFileFaultText(tr("无法读取文件 %1：%2").arg(path, problem.windowReason())),
            caption, MessageIcon::Warning);
        return std::nullopt;
    }
    QString error;
    ConfigDumpFault fault;
    std::optional<ConfigDump> dump = ReadConfigDump(*bytes, &error, &fault);
    if (!dump) {
        messages_.show(ConfigFileFaultText(FaultText(fault, ChosenModel())), caption,
                       MessageIcon::Warning);
        return std::nullopt;
    }
    const int chosen = ChosenModel();
    // A negative number means that no model is known, and then there is nothing to contradict. A
    // file for model 2 is refused when model 0 is chosen, but accepted when the choice is -1.
    if (dump->model >= 0 && chosen >= 0 && dump->model != chosen) {
        messages_.show(ConfigFileFaultText(tr("文件的型号是 %1，型号选择是 %2")
                                               .arg(ModelName(dump->model), ModelName(chosen))),
                       caption, MessageIcon::Warning);
        return std::nullopt;
    }
    return dump;
}

void ConfigCommands::ShowDifferences(const QString& title, const QList<ParameterChange>& changes,
                                     int model, const QString& note) {
    // At most one differences window stays open; the one from an earlier compare or restore goes
    // before the new one is built.
    delete differences_;
    auto* dialog = new QDialog(&window_);
    dialog->setObjectName(QStringLiteral("ConfigDifferences"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    QString summary =
        changes.isEmpty() ? tr("模块与文件相同") : tr("%1 项参数不同").arg(changes.size());
    // The note is optional: a compare uses it for differing hardware IDs, a restore passes none.
    if (!note.isEmpty()) summary += QStringLiteral("\n") + note;
    auto* label = new QLabel(summary, dialog);
    label->setObjectName(QStringLiteral("lblDifferences"));
    layout->addWidget(label);
    auto* table = new QTableWidget(static_cast<int>(changes.size()), 3, dialog);
    table->setObjectName(QStringLiteral("tblDifferences"));
    table->setHorizontalHeaderLabels({tr("参数"), tr("模块"), tr("文件")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < changes.size(); ++row) {
        const ParameterChange& c = changes.at(row);
        table->setItem(row, 0, new QTableWidgetItem(WindowParameterName(c.parameter)));
        table->setItem(row, 1, new QTableWidgetItem(WindowValueText(c.parameter, c.module, model)));
        table->setItem(row, 2, new QTableWidgetItem(WindowValueText(c.parameter, c.file, model)));
    }
    table->resizeColumnsToContents();
    layout->addWidget(table);
    dialog->resize(420, 360);
    differences_ = dialog;
    // show returns at once, so in a restore the question that follows appears with this table
    // already on the screen.
    dialog->show();
}

void ConfigCommands::CompareConfig() {
    const QString title = tr("比较模块配置");
    const std::optional<ConfigDump> dump = ReadFileOrRefuse(title);
    if (!dump) return;
    QList<ModuleParameter> params = ParametersOf(*dump);
    // The hardware ID is read along with the file's parameters, so that the note below can tell
    // when the file came from another module.
    params.prepend(*ParameterNamed(QStringLiteral("id")));
    // The window's choice comes first and the file's model fills in when none is chosen. Two known
    // models that differ were already refused with the file, so this never decides between them.
    // With -1 chosen and 2 in the file, the result is 2.
    const int model = ChosenModel() >= 0 ? ChosenModel() : dump->model;
    ReadInOperation(
        title, params, model, tr("未能读取模块配置：\r\n%1"),
        [this, dump = *dump, model, title](const ParameterValues& values) {
            operation_.end();
            const auto moduleId = static_cast<quint16>(values.value(QStringLiteral("id")));
            // Another hardware ID does not stop the comparison; it only adds a line above the
            // table.
            const QString note =
                moduleId == dump.hardwareId
                    ? QString()
                    : tr("文件的硬件 ID 为 %1，模块为 %2").arg(dump.hardwareId).arg(moduleId);
            ShowDifferences(title, DifferencesOf(dump, values), model, note);
        });
}

// Runs in one operation from the first read to the last write, so the values compared, the
// question asked and the writes belong together. Each way out ends that operation: here when there
// is nothing to write or the user declines, otherwise in WriteNext.
void ConfigCommands::RestoreConfig() {
    const QString title = tr("恢复模块配置");
    const std::optional<ConfigDump> dump = ReadFileOrRefuse(title);
    if (!dump) return;
    const int model = ChosenModel() >= 0 ? ChosenModel() : dump->model;
    ReadInOperation(title, ParametersOf(*dump), model, tr("未能读取模块配置，未写入模块：\r\n%1"),
                    [this, dump = *dump, model, title](const ParameterValues& values) {
                        // This list decides what is sent, and WriteNext sends it from front to
                        // back. DifferencesOf below only fills the table, so the question lists
                        // the writes and not the table's rows.
                        const QList<ParameterChange> writes = RestoreWrites(dump, values);
                        if (writes.isEmpty()) {
                            operation_.end();
                            Tell(tr("模块与文件相同，未写入"), title);
                            return;
                        }
                        ShowDifferences(title, DifferencesOf(dump, values), model, QString());
                        QStringList lines;
                        for (const ParameterChange& c : writes) lines << ChangeLine(c, model);
                        const bool go =
                            questions_.ask(tr("将把以下 %1 项参数写入模块：\r\n%2\r\n是否继续？")
                                               .arg(writes.size())
                                               .arg(lines.join(QStringLiteral("\r\n"))),
                                           title);
                        // The operation can be cancelled while the question is open, so a yes
                        // counts only if the session is still live.
                        if (!go || operation_.session().isCancelled()) {
                            operation_.end();
                            Tell(tr("未写入模块"), title);
                            return;
                        }
                        WriteNext(dump, values, writes, {}, model);
                    });
}

// Writes the first remaining parameter and calls itself from the reply until none is left. The
// lists are passed by value, so each pending reply owns its state, and together they hold every
// planned write. With three writes of which the second fails, written has one entry and remaining
// two, the failed one in front.
void ConfigCommands::WriteNext(const ConfigDump& dump, const ParameterValues& before,
                               QList<ParameterChange> remaining, QList<ParameterChange> written,
                               int model) {
    if (remaining.isEmpty()) {
        operation_.end();
        ReportRestore(dump, before, written, {}, QString(), model, false);
        return;
    }
    const ParameterChange next = remaining.first();
    operation_.session().write(
        next.parameter, next.file, true,
        [this, dump, before, remaining, written, model, next](bool ok) mutable {
            if (!ok) {
                // A read-back value exists when the module answered but holds something other than
                // what was sent. This case gets its own text with both values, as the transaction
                // itself has no failure to describe.
                const std::optional<RawValue> back = operation_.session().mismatch();
                const QString why =
                    back ? tr("%1 写入 %2 后读回 %3")
                               .arg(WindowParameterName(next.parameter),
                                    WindowValueText(next.parameter, next.file, model),
                                    WindowValueText(next.parameter, *back, model))
                         : FailureText(model);
                // A mismatch outweighs a cancel, because it shows that the write was already sent.
                // Counting it as cancelled would list that parameter as not written.
                const bool cancelled = operation_.session().isCancelled() && !back;
                operation_.end();
                ReportRestore(dump, before, written, remaining, why, model, cancelled);
                return;
            }
            // Moved only after success, so a failed parameter stays at the front of remaining,
            // where ReportRestore looks for it.
            remaining.removeFirst();
            written.append(next);
            WriteNext(dump, before, remaining, written, model);
        });
}

// Sorts the planned writes into confirmed, unconfirmed and not written. If the third of five
// writes gets no reply, the report counts two, one and two; if the operation was cancelled at that
// point, it counts two confirmed and three not written. An empty notWritten list is what marks the
// restore as complete, and failure is then unused.
void ConfigCommands::ReportRestore(const ConfigDump& dump, const ParameterValues& before,
                                   const QList<ParameterChange>& written,
                                   const QList<ParameterChange>& notWritten, const QString& failure,
                                   int model, bool operationCancelled) {
    QStringList text;
    const bool complete = notWritten.isEmpty();
    text << (complete ? tr("已恢复 %1 项参数，每项已读回校验：").arg(written.size())
                      : tr("恢复未完成：%1").arg(failure));
    if (!complete) text << tr("已写入并校验 %1 项：").arg(written.size());
    for (const ParameterChange& c : written) text << QStringLiteral("  ") + WrittenLine(c, model);
    if (!complete) {
        QList<ParameterChange> rest = notWritten;
        // Unless cancelled between writes, the first may have reached the
        // module without its read-back.
        if (!operationCancelled) {
            // takeFirst always finds an entry, since an incomplete restore has at least the failed
            // write in the list, and it removes that entry from the count below.
            text << tr("写入未确认 1 项：")
                 << QStringLiteral("  ") + WrittenLine(rest.takeFirst(), model);
        }
        text << tr("未写入 %1 项：").arg(rest.size());
        for (const ParameterChange& c : rest) text << QStringLiteral("  ") + WrittenLine(c, model);
    }
    // Only confirmed writes count here; a serial setting that failed or was never sent does not
    // bring up the restart line.
    bool serialWritten = false;
    for (const ParameterChange& c : written)
        serialWritten = serialWritten || IsSerialSetting(c.parameter);
    if (serialWritten) {
        const LineAfterRestart after = LineAfterRestore(dump, before);
        // Turns a setting's code into the window's wording. The three names used below must exist
        // as parameters, because the lookup is dereferenced unchecked.
        const auto named = [&](const char* name, int code) {
            const ModuleParameter p = *ParameterNamed(QLatin1String(name));
            return WindowValueText(p, code, model);
        };
        text << tr("新的通信参数在重启模块后生效：站地址 %1，波特率 %2，停止位 %3，校验 %4")
                    .arg(after.station)
                    .arg(named("baud", after.baudCode), named("stop-bits", after.stopBitsCode),
                         named("parity", after.parityCode));
    }
    Tell(text.join(QStringLiteral("\r\n")), tr("恢复模块配置"));
}

}  // namespace tq
