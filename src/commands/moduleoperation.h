#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>
#include <memory>

namespace tq {

class Clock;
class SharedLineTransport;
class MessageSink;
class ModuleSession;
class TransactionEngine;
class frmMain;
struct SessionStep;

// A long operation on the module over the window's own serial port object:
// one turn of the line arbiter for all of its requests (the window's buttons
// refuse meanwhile), and a modeless progress dialog shows each request and
// can cancel between them. Every frame is logged in the monitor box. One
// operation at a time.
class ModuleOperation : public QObject {
    Q_OBJECT
public:
    ModuleOperation(frmMain& window, Clock& clock, MessageSink& messages,
                    QObject* parent = nullptr);
    ~ModuleOperation() override;

    bool isRunning() const { return session_ != nullptr; }
    // Opens a session at the station in the station box and asks for the
    // line; `start` runs when the line is the operation's (at once when it is
    // free, else when the window's request in flight has ended). False after
    // a message when the port is closed, the station box holds no station or
    // an operation runs. Without `showProgress` the caller's own dialog shows
    // the progress and stops the operation.
    bool begin(const QString& title, int expectedRequests, std::function<void()> start,
               bool showProgress = true);
    // The session of the running operation.
    ModuleSession& session() const { return *session_; }
    // Gives the line back and closes the progress dialog; the session goes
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
    SharedLineTransport* transport_ = nullptr;
    TransactionEngine* engine_ = nullptr;
    ModuleSession* session_ = nullptr;
    QPointer<QProgressDialog> progress_;
};

}  // namespace tq
