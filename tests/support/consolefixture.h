#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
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

// A main window on the virtual clock and the fake serial library, with the
// ports that a test names present, recorded message boxes and settings in
// memory. The settings outlive the window, so a second window sees what the
// first stored.
class ConsoleFixture {
public:
    explicit ConsoleFixture(QList<int> ports = {1}) : serial(clock) {
        for (int port : ports) serial.addPort(port);
    }

    frmMain& open() {
        window = CreateConsoleWindow(ConsoleServices{serial, clock, settings, messages});
        return *window;
    }
    void closeWindow() {
        if (window) window->close();
        window.reset();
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
    std::unique_ptr<frmMain> window;
};

}  // namespace tq::test
