/*
 * Lets the user choose relays, start a test, answer its questions and read the results; it reaches
 * the module only through the signals it emits. The constructor builds and connects the widgets,
 * and setTexts gives them their words. setRunning switches between choosing and testing, ask opens
 * the answer buttons, and answer or showRestoring shuts them again. showRelay adds a result row
 * and showRun ends the test. running_ and closeWhenDone_ together hold back a close until the test
 * is over.
 */
#include "commands/relaytestdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "commands/rundialogparts.h"
#include "module/parametertexts.h"
#include "platform/language.h"

namespace tq {

namespace {

using RelayOutcome = RelayCheck::Outcome;
using RelayStep = RelayCheck::Step;

// NotAsked leaves the switch for the text at the end, which also covers a value outside the list.
QString RelayStepText(RelayStep step) {
    switch (step) {
        case RelayStep::Yes:
            return RelayTestDialog::tr("是");
        case RelayStep::No:
            return RelayTestDialog::tr("否");
        case RelayStep::Skipped:
            return RelayTestDialog::tr("跳过");
        case RelayStep::NotWitnessed:
            return RelayTestDialog::tr("无人确认");
        case RelayStep::NotAsked:
            break;
    }
    return RelayTestDialog::tr("未询问");
}

// Relays count from 0 here and from 1 in parameter names: relay 0 with the field "mode" looks up
// relay1.mode. The result is dereferenced unchecked, so the field must be one that ParameterNamed
// knows. A value that was never read shows as a dash. The -1 stands for no chosen model.
QString RelaySettingText(int relay, const char* field, const std::optional<RawValue>& raw) {
    if (!raw) return QStringLiteral("-");
    return WindowValueText(*ParameterNamed(QStringLiteral("relay%1.%2").arg(relay + 1).arg(field)),
                           *raw, -1);
}

}  // namespace

// Only Passed reads as a pass; a skipped or unwitnessed relay is worded as not passed too. An
// interrupted one carries its reason from c.note.
QString RelayOutcomeText(const RelayCheck& c) {
    switch (c.outcome) {
        case RelayOutcome::Passed:
            return RelayTestDialog::tr("通过");
        case RelayOutcome::Failed:
            return RelayTestDialog::tr("未通过");
        case RelayOutcome::Skipped:
            return RelayTestDialog::tr("已跳过，未通过");
        case RelayOutcome::NotWitnessed:
            return RelayTestDialog::tr("无人确认，未通过");
        case RelayOutcome::Interrupted:
            return RelayTestDialog::tr("已中断：%1").arg(c.note);
        case RelayOutcome::NotTested:
            break;
    }
    return RelayTestDialog::tr("未测试");
}

RelayTestDialog::RelayTestDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RelayTestDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* choice = new QHBoxLayout;
    // The position in relays_ is the relay's number from 0, and the start button's handler relies
    // on that. Labels and object names count from 1, so position 0 is RY1 and chkRelay1.
    for (int r = 0; r < RelayCount; ++r) {
        auto* box = new QCheckBox(QStringLiteral("RY%1").arg(r + 1), this);
        box->setObjectName(QStringLiteral("chkRelay%1").arg(r + 1));
        box->setChecked(true);
        choice->addWidget(box);
        relays_ << box;
    }
    unwitnessed_ = new QCheckBox(this);
    unwitnessed_->setObjectName(QStringLiteral("chkRelayUnwitnessed"));
    choice->addWidget(unwitnessed_);
    choice->addStretch();
    layout->addLayout(choice);

    question_ = new QLabel(this);
    question_->setObjectName(QStringLiteral("lblRelayQuestion"));
    QFont big = question_->font();
    big.setBold(true);
    question_->setFont(big);
    layout->addWidget(question_);
    auto* answers = new QHBoxLayout;
    yes_ = new QPushButton(this);
    yes_->setObjectName(QStringLiteral("btnRelayYes"));
    no_ = new QPushButton(this);
    no_->setObjectName(QStringLiteral("btnRelayNo"));
    skip_ = new QPushButton(this);
    skip_->setObjectName(QStringLiteral("btnRelaySkip"));
    answers->addWidget(yes_);
    answers->addWidget(no_);
    answers->addWidget(skip_);
    answers->addStretch();
    layout->addLayout(answers);

    // The seven columns must agree with the header labels in setTexts and the cells in showRelay,
    // in number and order.
    table_ = AddResultTable(layout, this, 7, QStringLiteral("tblRelayTest"));
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    status_ = AddStatusLine(layout, this, QStringLiteral("lblRelayStatus"));
    const RunButtons buttons = AddRunButtons(layout, this, QStringLiteral("Relay"));
    start_ = buttons.start;
    stop_ = buttons.stop;
    close_ = buttons.close;

    connect(start_, &QPushButton::clicked, this, [this] {
        QList<int> chosen;
        for (int r = 0; r < RelayCount; ++r)
            if (relays_[r]->isChecked()) chosen << r;
        // With no relay chosen the rows of the last test stay, as the table is emptied only after
        // this check.
        if (chosen.isEmpty()) return showStatus(tr("请选择要测试的继电器"), true);
        table_->setRowCount(0);
        // The box says that nobody is watching, while the signal carries whether somebody is,
        // hence the negation.
        emit startRequested(chosen, !unwitnessed_->isChecked());
    });
    connect(yes_, &QPushButton::clicked, this, [this] { answer(RelayAnswer::Yes); });
    connect(no_, &QPushButton::clicked, this, [this] { answer(RelayAnswer::No); });
    connect(skip_, &QPushButton::clicked, this, [this] { answer(RelayAnswer::Skip); });
    connect(stop_, &QPushButton::clicked, this, [this] { emit interruptRequested(tr("已停止")); });
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // The widgets were made without words, and this is the one place that hands setTexts over to
    // be called.
    KeepTranslated(this, [this] { setTexts(); });
    setRunning(false);
}

void RelayTestDialog::setTexts() {
    setWindowTitle(tr("继电器测试"));
    unwitnessed_->setText(tr("无人确认（只开关，不询问）"));
    yes_->setText(tr("是"));
    no_->setText(tr("否"));
    skip_->setText(tr("跳过"));
    start_->setText(tr("开始测试"));
    stop_->setText(tr("停止"));
    close_->setText(tr("关闭"));
    table_->setHorizontalHeaderLabels({tr("继电器"), tr("原模式"), tr("原输入源"), tr("接通"),
                                       tr("断开"), tr("已恢复"), tr("结果")});
    note_->setText(tr("继电器开关在测试前的状态未知（模块无法读出）；测试结束时开关为断开。"));
}

// The answer buttons go off in both directions, because only ask() may open them. Going idle
// leaves the status line as it is, so the caller says how the test ended.
void RelayTestDialog::setRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    for (QCheckBox* box : relays_) box->setEnabled(!running);
    unwitnessed_->setEnabled(!running);
    yes_->setEnabled(false);
    no_->setEnabled(false);
    skip_->setEnabled(false);
    question_->clear();
    if (running) showStatus(tr("正在测试……"), false);
}

void RelayTestDialog::ask(int relay, RelayPhase phase) {
    question_->setText(RelayQuestionText(relay, phase));
    yes_->setEnabled(true);
    no_->setEnabled(true);
    skip_->setEnabled(true);
}

// The buttons are shut and the question cleared before the signal goes out. A receiver may ask the
// next question straight away through ask(), and shutting them afterwards would wipe that question
// and leave it without buttons.
void RelayTestDialog::answer(RelayAnswer given) {
    yes_->setEnabled(false);
    no_->setEnabled(false);
    skip_->setEnabled(false);
    question_->clear();
    emit answered(given);
}

// The question is over by now, whether it was answered or the test was interrupted in the middle
// of it, so no answer may be given any more.
void RelayTestDialog::showRestoring(int relay) {
    yes_->setEnabled(false);
    no_->setEnabled(false);
    skip_->setEnabled(false);
    question_->clear();
    showStatus(tr("正在恢复继电器 %1 的模式和输入源（最多 %2 秒）……")
                   .arg(relay + 1)
                   .arg(RelayTester::RestoreWithinMs / 1000),
               false);
}

void RelayTestDialog::showRelay(const RelayCheck& c) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    // The sixth cell looks at touched first: a relay whose settings were not changed reads 未改动,
    // whatever restored says.
    const QStringList cells{QStringLiteral("RY%1").arg(c.relay + 1),
                            RelaySettingText(c.relay, "mode", c.mode),
                            RelaySettingText(c.relay, "source", c.source),
                            RelayStepText(c.on),
                            RelayStepText(c.off),
                            !c.touched   ? tr("未改动")
                            : c.restored ? tr("是")
                                         : tr("否"),
                            RelayOutcomeText(c)};
    for (int col = 0; col < cells.size(); ++col) {
        auto* item = new QTableWidgetItem(cells.at(col));
        // Red marks a relay that was not put back, not one that failed: a failed relay with its
        // settings restored keeps the normal colour.
        if (!c.restored) item->setForeground(Qt::red);
        table_->setItem(row, col, item);
    }
    table_->resizeColumnsToContents();
}

void RelayTestDialog::showRun(const RelayTestRun& run) {
    // Must come first: closeEvent refuses while running_ is set, so the close() at the end would
    // otherwise be turned into another interrupt request.
    setRunning(false);
    // Relays the run did not get to have their rows added here, below those already shown.
    for (const RelayCheck& c : run.relays)
        if (c.outcome == RelayOutcome::NotTested) showRelay(c);
    QStringList notRestored;
    for (const RelayCheck& c : run.relays)
        if (!c.restored)
            notRestored << tr("继电器 %1 未能恢复为 %2、%3，请手动设置")
                               .arg(c.relay + 1)
                               .arg(RelaySettingText(c.relay, "mode", c.mode),
                                    RelaySettingText(c.relay, "source", c.source));
    // A relay left on other settings outranks the result, even a full pass. A pending close is
    // dropped, so that the dialog stays open with the values to set by hand, one line for each
    // such relay.
    if (!notRestored.isEmpty()) {
        closeWhenDone_ = false;
        return showStatus(notRestored.join(QLatin1Char('\n')), true);
    }
    if (run.allPassed())
        showStatus(tr("全部继电器通过"), false);
    else
        showStatus(run.interruption.isEmpty() ? tr("并非全部继电器通过")
                                              : tr("测试已中断：%1").arg(run.interruption),
                   true);
    // Carries out the close that closeEvent put off. The flag is cleared first, so it cannot close
    // the dialog after a later test.
    if (closeWhenDone_) {
        closeWhenDone_ = false;
        close();
    }
}

void RelayTestDialog::showStatus(const QString& text, bool alarm) {
    status_->setText(text);
    // An empty style sheet takes the red of an earlier alarm away again.
    status_->setStyleSheet(alarm ? QStringLiteral("color: red;") : QString());
}

void RelayTestDialog::closeEvent(QCloseEvent* event) {
    if (!running_) return QDialog::closeEvent(event);
    // The relay under test goes back first; the dialog closes once it has.
    event->ignore();
    // Set before the signal, since the test may end while it is being handled, and showRun then
    // has to find the flag.
    closeWhenDone_ = true;
    emit interruptRequested(tr("对话框已关闭"));
}

}  // namespace tq
