#pragma once

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
#include "platform/filedialogs.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/recordingplatform.h"
#include "support/virtualclock.h"

namespace tq::test {

// A reply as a module sends it: the bytes written as hex, then their CRC.
inline QByteArray Framed(const char* hex) {
    return WithCrc(QByteArray::fromHex(hex));
}

// File dialogs that name the files a test sets; questions answered as told.
class ScriptedFileDialogs final : public FileDialogs {
public:
    QString saveFileName(const QString& caption, const QString&, const QString&) override {
        captions << caption;
        return savePath;
    }
    QString openFileName(const QString& caption, const QString&) override {
        captions << caption;
        return openPath;
    }
    QString savePath;
    QString openPath;
    QStringList captions;
};

class ScriptedQuestionSink final : public QuestionSink {
public:
    bool ask(const QString& text, const QString&) override {
        asked << text;
        if (onAsk) onAsk();
        return answer;
    }
    bool answer = true;
    QStringList asked;
    std::function<void()> onAsk;
};

// A main window on the virtual clock and the fake serial library, with the
// ports that a test names present, recorded message boxes and settings in
// memory. The settings outlive the window, so a second window sees what the
// first stored.
class ConsoleFixture {
public:
    explicit ConsoleFixture(QList<int> ports = {1}) : serial(clock) {
        for (int port : ports) serial.addPort(port);
    }

    // The window as the program shows it: the client of a frame with menus.
    frmMain& open() {
        frame = CreateConsoleMainWindow(ConsoleServices{serial, clock, settings, messages},
                                        MenuServices{files, questions, settingsPath});
        window = &frame->client();
        return *window;
    }
    void closeWindow() {
        if (frame) frame->close();
        frame.reset();
        window = nullptr;
    }
    // A menu entry by its name.
    QAction* action(const char* name) const {
        QAction* found = frame->findChild<QAction*>(QLatin1String(name));
        if (!found) qFatal("no action named %s", name);
        return found;
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no child named %s", name);
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QComboBox* list(const char* name) const { return child<QComboBox>(name); }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Opens the port of the first entry at 9600 baud.
    void openPort() {
        list("Combt")->setCurrentIndex(5);
        click("cmdOpenPort");
        QVERIFY(window->oComm().PortOpen());
    }
    void setStation(const QString& text) { box("Slaveaddr")->setText(text); }

    // The window with its port open, the station typed and nothing written yet.
    frmMain& openReady(const QString& station) {
        frmMain& w = open();
        openPort();
        setStation(station);
        serial.clearWritten();
        return w;
    }
    // The one request written since, without its CRC once the CRC has been
    // checked; otherwise a text that says what went wrong.
    QByteArray sentRequest() const {
        const QList<QByteArray> frames = serial.written();
        if (frames.size() != 1) return "count " + QByteArray::number(frames.size());
        const QByteArray frame = frames.first();
        if (!CheckFrameCrc(frame, static_cast<qint16>(frame.size()))) return "bad crc";
        return frame.left(frame.size() - 2);
    }

    // The bytes arrive now; the poll, the end of the burst and the reply
    // timer then take their course.
    void reply(const QByteArray& frameWithCrc) {
        serial.arrive(frameWithCrc);
        clock.advance(500);
    }
    QStringList monitorLines() const {
        return window->monitor().text().split(QStringLiteral("\r\n"));
    }

    VirtualClock clock{1000};
    FakeSerialLibrary serial;
    MemorySettingsStore settings;
    RecordingMessageSink messages;
    ScriptedFileDialogs files;
    ScriptedQuestionSink questions;
    QString settingsPath = QStringLiteral("/home/user/.config/tq7420-console/tq7420-console.ini");
    std::unique_ptr<ConsoleMainWindow> frame;
    frmMain* window = nullptr;
};

}  // namespace tq::test
