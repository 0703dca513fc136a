/*
 * Takes name, site and notes from a dialog, reads one module and writes what it found as a PDF and
 * a JSON file. The dialog only emits a save request; save() does the work. It first settles what
 * can be refused without using the line (target, file name, writable files), then starts one
 * operation whose callbacks run in a chain: parameters, temperatures, stored records, files. One
 * report object is shared by that chain. A failure while the module is being read passes through a
 * single closure that ends the operation and tells why.
 */
#include "commands/reportcommand.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "commands/commissioninglog.h"
#include "commands/moduleoperation.h"
#include "console/frmmain.h"
#include "console/screenfit.h"
#include "module/configplan.h"
#include "module/modulereading.h"
#include "module/modulesession.h"
#include "module/parametertexts.h"
#include "platform/filedialogs.h"
#include "platform/filesave.h"
#include "platform/messages.h"
#include "platform/settingsstore.h"
#include "report/commissioningreport.h"
#include "report/reportpages.h"

namespace tq {

namespace {

// Name and site are stored under these keys; changing one loses the values already kept. The notes
// have no key and are not stored.
const QString kSection = QStringLiteral("Report");
const QString kTechnicianKey = QStringLiteral("Technician");
const QString kSiteKey = QStringLiteral("Site");

}  // namespace

ReportDialog::ReportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    technicianLabel_ = new QLabel(this);
    siteLabel_ = new QLabel(this);
    notesLabel_ = new QLabel(this);
    technician_ = new QLineEdit(this);
    technician_->setObjectName(QStringLiteral("txtReportTechnician"));
    site_ = new QLineEdit(this);
    site_->setObjectName(QStringLiteral("txtReportSite"));
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("txtReportNotes"));
    form->addRow(technicianLabel_, technician_);
    form->addRow(siteLabel_, site_);
    form->addRow(notesLabel_, notes_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("btnReportSave"));
    // Enter in the name or site field presses this button; in the notes field it starts a new
    // line.
    save_->setDefault(true);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("btnReportClose"));
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &ReportDialog::saveRequested);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // setTexts() is called from nowhere else, so the first texts of the labels and buttons come
    // through here too.
    KeepTranslated(this, [this] { setTexts(); });
}

void ReportDialog::setTexts() {
    setWindowTitle(tr("生成调试报告"));
    technicianLabel_->setText(tr("技术人员"));
    siteLabel_->setText(tr("现场"));
    notesLabel_->setText(tr("备注"));
    save_->setText(tr("保存报告…"));
    close_->setText(tr("关闭"));
}

// The three getters drop blanks at both ends, so a field holding only spaces counts as empty. Line
// breaks inside the notes stay.
QString ReportDialog::technician() const {
    return technician_->text().trimmed();
}
QString ReportDialog::site() const {
    return site_->text().trimmed();
}
QString ReportDialog::notes() const {
    return notes_->toPlainText().trimmed();
}
void ReportDialog::setTechnician(const QString& name) {
    technician_->setText(name);
}
void ReportDialog::setSite(const QString& site) {
    site_->setText(site);
}

ReportCommand::ReportCommand(frmMain& window, ModuleOperation& operation, CommissioningLog& log,
                             const Services& services, QObject* parent)
    : QObject(parent), window_(window), operation_(operation), log_(log), services_(services) {}

ReportCommand::~ReportCommand() {
    // The dialog is a child of the main window, not of this command, so it has to be deleted here.
    // If the window has already destroyed it, the QPointer is null and the delete does nothing.
    delete dialog_;
}

void ReportCommand::open() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new ReportDialog(&window_);
    // The stored values are filled in only when the dialog is created; one that already exists
    // keeps what was typed.
    dialog_->setTechnician(services_.settings.value(kSection, kTechnicianKey, {}));
    dialog_->setSite(services_.settings.value(kSection, kSiteKey, {}));
    connect(dialog_, &ReportDialog::saveRequested, this, &ReportCommand::save);
    // The larger of hint and minimum is taken for each side: a hint of 400 x 360 gives 480 x 360.
    dialog_->resize(dialog_->sizeHint().expandedTo(QSize(480, 320)));
    FitToScreen(*dialog_, window_.screen());
    dialog_->show();
}

void ReportCommand::save() {
    if (!dialog_) return;
    const QString title = tr("生成调试报告");
    // The target is fixed before the file dialog opens; its port, baud rate and station are the
    // ones written into the report.
    const std::optional<frmMain::Target> target = window_.TargetOrRefuse();
    if (!target) return;
    const QString pdf = services_.files.saveFileName(title, QStringLiteral("tq7420-report.pdf"),
                                                     tr("PDF 文件 (*.pdf);;所有文件 (*)"));
    // An empty name means the file dialog was cancelled; nothing has been stored or sent yet.
    if (pdf.isEmpty()) return;
    const QString json = ReportJsonPath(pdf);
    // A file that cannot be written is said before anything is sent.
    for (const QString& path : {pdf, json})
        if (const std::optional<FileProblem> problem = SaveTargetProblem(path)) {
            // The PDF path is tried first and the first problem ends the save, before the settings
            // are touched.
            services_.messages.show(
                tr("无法写入文件 %1：%2\r\n未读取模块").arg(path, problem->windowReason()), title,
                MessageIcon::Warning);
            return;
        }
    // Stored before the module is read, so name and site are kept even when the reading fails.
    services_.settings.setValue(kSection, kTechnicianKey, dialog_->technician());
    services_.settings.setValue(kSection, kSiteKey, dialog_->site());

    // The callbacks below run after save() has returned, so each holds a share of the report
    // instead of a reference to a local.
    auto report = std::make_shared<CommissioningReport>();
    const QDateTime now = QDateTime::currentDateTime();
    // Keeps the local clock time but fixes its offset: 14:00 at UTC+8 stays 14:00 +08:00, whatever
    // time zone rules apply later.
    report->time = now.toOffsetFromUtc(now.offsetFromUtc());
    report->language = services_.language ? services_.language() : Language::Chinese;
    // Copied now, so typing in the dialog during the reading does not change this report.
    report->technician = dialog_->technician();
    report->site = dialog_->site();
    report->notes = dialog_->notes();
    report->port = target->port;
    report->baud = target->baud;
    report->station = target->station;
    const int model = window_.ChosenModel();
    // The same list gives both the request count and the read below, so the two agree.
    const QList<ModuleParameter> parameters = DumpReadParameters();
    // Ends the operation before the message appears, so it is already over while the user reads
    // why.
    const auto failed = [this, title](const QString& why) {
        operation_.end();
        services_.messages.show(tr("未能读取模块，报告未保存：\r\n%1").arg(why), title,
                                MessageIcon::Warning);
    };
    const auto failure = [this] {
        const ModuleSession& s = operation_.session();
        // Asked first, so that a cancelled session is reported as cancelled and not as a failed
        // step. This closure reads the session and must run before the operation ends; in
        // failed(failure()) the argument is evaluated first, which ensures that.
        if (s.isCancelled()) return tr("已取消");
        return tr("%1：%2").arg(WindowStepText(s.failedStep()), WindowResultText(s.failure()));
    };
    // The extra one counts the temperature reading that follows the parameters: 12 planned
    // requests would give a total of 13.
    operation_.begin(title, ModuleSession::PlannedReadRequests(parameters) + 1, [=, this] {
        operation_.session().read(parameters, [=, this](const auto& values) {
            if (!values) return failed(failure());
            // The dump gets the report's own time, so both carry the same moment.
            report->dump = DumpOfValues(*values, model, report->time);
            // The reader is a child of this command, so it is destroyed with it if its callback
            // never comes.
            auto* reader = new ModuleReader(operation_.session(), this);
            reader->readTemperatures(
                TemperatureBlocks{}, [=, this](const TemperatureReading& reading) {
                    // Deleted later because this callback is being called by the reader itself.
                    reader->deleteLater();
                    if (!reading.status.answered()) return failed(failure());
                    // The module is no longer needed: what follows works on files and on the log,
                    // so the operation ends before it.
                    operation_.end();
                    report->temperatures = reading;
                    // The id just read from the module selects which calibrations and relay tests
                    // belong in this report.
                    const quint16 id = report->dump.hardwareId;
                    FileProblem problem;
                    const auto calibrations =
                        ReadCalibrationRecords(CalibrationRecordPath(log_.folder()), id, &problem);
                    // Read even when the calibration file failed, so one unreadable file does not
                    // cost the records of the other.
                    const auto relayTests =
                        ReadRelayTestRecords(RelayTestRecordPath(log_.folder()), id, &problem);
                    // The report goes on with what the window itself keeps.
                    if (!calibrations || !relayTests)
                        services_.messages.show(
                            tr("无法读取记录 %1：%2\r\n报告中只有本窗口打开以来的结果")
                                .arg(problem.path, problem.windowReason()),
                            title, MessageIcon::Warning);
                    // An unreadable file counts as an empty list here, which leaves the
                    // calibrations held by the log. The relay tests below are treated alike.
                    report->calibrations = ReportCalibrations(
                        calibrations.value_or(QList<CalibrationRecord>{}), log_.calibrations(), id);
                    report->relayTests = ReportRelayTests(
                        relayTests.value_or(QList<RelayTestRecord>{}), log_.relayTests(), id);
                    // Both contents are built before the first file is written. The JSON goes
                    // first, and a refusal ends the loop, so a refused JSON leaves the PDF
                    // unwritten.
                    for (const auto& [path, bytes] :
                         {std::pair{json, ReportJson(*report)}, std::pair{pdf, ReportPdf(*report)}})
                        if (const auto refused = SaveWholeFile(path, bytes)) {
                            services_.messages.show(tr("无法写入文件 %1：%2\r\n原有文件未改动")
                                                        .arg(path, refused->windowReason()),
                                                    title, MessageIcon::Warning);
                            // Leaves the whole callback, so the message of success below appears
                            // only when both files were written.
                            return;
                        }
                    services_.messages.show(
                        tr("调试报告已保存到 %1 和 %2")
                            .arg(QFileInfo(pdf).fileName(), QFileInfo(json).fileName()),
                        title, MessageIcon::Information);
                });
        });
    });
}

}  // namespace tq
