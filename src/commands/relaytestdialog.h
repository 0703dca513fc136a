#pragma once

#include <QDialog>
#include <QList>

#include "module/relaytester.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tq {

// 工具 → 继电器测试…: the relays to test and whether anyone watches; while
// a test runs, its question with 是, 否 and 跳过; a row for each relay as it
// ends. Closing it during a test ends the test, the relay under test put back
// first: the dialog closes once that is done, and stays open, saying in red
// what was not put back, when it could not be.
class RelayTestDialog : public QDialog {
    Q_OBJECT
public:
    explicit RelayTestDialog(QWidget* parent = nullptr);

    void setRunning(bool running);
    void ask(int relay, RelayPhase phase);
    void showRestoring(int relay);
    void showRelay(const RelayCheck& check);
    void showRun(const RelayTestRun& run);

signals:
    void startRequested(const QList<int>& relays, bool witnessed);
    void answered(RelayAnswer answer);
    void interruptRequested(const QString& why);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setTexts();
    void answer(RelayAnswer answer);
    void showStatus(const QString& text, bool alarm);

    QList<QCheckBox*> relays_;
    QCheckBox* unwitnessed_;
    QLabel* question_;
    QPushButton* yes_;
    QPushButton* no_;
    QPushButton* skip_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
    QTableWidget* table_;
    QLabel* note_;
    QLabel* status_;
    bool running_ = false;
    bool closeWhenDone_ = false;
};

// A relay's outcome in the window's words ("通过", "已中断：…").
QString RelayOutcomeText(const RelayCheck& check);

}  // namespace tq
