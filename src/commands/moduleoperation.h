#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <memory>

namespace tq {

class Clock;
class LentLinkTransport;
class MessageSink;
class ModuleSession;
class TransactionEngine;
class frmMain;
struct SessionStep;

// A long operation on the module over the window's own serial port object:
// the window lends the link as it lends it to the auto-detect scan
// (PendingReply = LinkLent), its buttons refuse meanwhile, and a modeless
// progress dialog shows each request and can cancel between them. Every frame
// is logged in the monitor box. One operation at a time.
class ModuleOperation : public QObject {
    Q_OBJECT
public:
    ModuleOperation(frmMain& window, Clock& clock, MessageSink& messages,
                    QObject* parent = nullptr);
    ~ModuleOperation() override;

    bool isRunning() const { return session_ != nullptr; }
    // Lends the link and opens a session at the station in the station box.
    // False after a message when the port is closed, the station box holds
    // no station or an operation runs.
    bool begin(const QString& title, int expectedRequests);
    // The session of the running operation.
    ModuleSession& session() const { return *session_; }
    // Gives the link back and closes the progress dialog; the session goes
    // at the next pass of the event loop (this may be called from inside one
    // of its call-backs).
    void end();

    // The progress dialog of the running operation (tests cancel through it).
    QProgressDialog* progress() const { return progress_; }

signals:
    void runningChanged(bool running);

private:
    void onRequestStarting(const SessionStep& step);

    frmMain& window_;
    Clock& clock_;
    MessageSink& messages_;
    LentLinkTransport* transport_ = nullptr;
    TransactionEngine* engine_ = nullptr;
    ModuleSession* session_ = nullptr;
    QPointer<QProgressDialog> progress_;
};

}  // namespace tq
