#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <functional>

#include "sim/modulesettings.h"

namespace tq::sim {

// A real serial port (a second PC on a null-modem cable) as the module's
// line, run at the module's own serial settings. The UART itself then does
// what the pty line check imitates: a PC at other settings is not heard.
class DeviceLine : public QObject {
    Q_OBJECT
public:
    explicit DeviceLine(QObject* parent = nullptr);

    bool open(const QString& path, const SerialSettings& settings, QString* error = nullptr);
    // Switches to new settings (after a restart or a reset); says what it
    // could not do in `note` (a port without 1.5 stop bits runs at 2).
    bool apply(const SerialSettings& settings, QString* note = nullptr);
    void write(const QByteArray& bytes);
    void setReceiver(std::function<void(const QByteArray&)> receiver) {
        receiver_ = std::move(receiver);
    }

private:
    QSerialPort port_;
    std::function<void(const QByteArray&)> receiver_;
};

}  // namespace tq::sim
