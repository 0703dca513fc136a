/*
 * Runs a simulated line on a real serial port: received bytes go to receiver_ as they arrive, and
 * write() sends only while the port is open. Settings can be changed on the open port through
 * apply(), which open() also uses.
 */
#include "sim/deviceline.h"

namespace tq::sim {

DeviceLine::DeviceLine(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = port_.readAll();
        if (receiver_ && !bytes.isEmpty()) receiver_(bytes);
    });
}

bool DeviceLine::open(const QString& path, const SerialSettings& settings, QString* error) {
    port_.setPortName(path);
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, port_.errorString());
        return false;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setDataBits(QSerialPort::Data8);
    QString note;
    // A refused setting closes the port again, so a failed open leaves nothing held.
    if (!apply(settings, &note)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, note);
        port_.close();
        return false;
    }
    return true;
}

bool DeviceLine::apply(const SerialSettings& settings, QString* note) {
    // Hands waiting output to the driver before the line settings change.
    port_.flush();
    bool ok = port_.setBaudRate(BaudRateOfCode(settings.baudCode));
    // Indexed by parity code, so 2 gives even parity; an invalid code falls back to 0, no parity.
    static constexpr QSerialPort::Parity parity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                     QSerialPort::EvenParity};
    ok =
        port_.setParity(parity[IsValidParityCode(settings.parityCode) ? settings.parityCode : 0]) &&
        ok;
    // A port without 1.5 stop bits runs at 2 instead, which still counts as success but leaves a
    // note. The setters stand before "&& ok" so that each is tried even after an earlier one
    // failed.
    if (settings.stopBitsCode == 1 && !port_.setStopBits(QSerialPort::OneAndHalfStop)) {
        if (note) *note = QStringLiteral("the port has no 1.5 stop bits; running at 2");
        ok = port_.setStopBits(QSerialPort::TwoStop) && ok;
    } else if (settings.stopBitsCode != 1) {
        ok = port_.setStopBits(settings.stopBitsCode == 2 ? QSerialPort::TwoStop
                                                          : QSerialPort::OneStop) &&
             ok;
    }
    if (!ok && note) *note = port_.errorString();
    return ok;
}

void DeviceLine::write(const QByteArray& bytes) {
    if (port_.isOpen()) port_.write(bytes);
}

}  // namespace tq::sim
