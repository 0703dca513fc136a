/*
 * Turns port words, port-file lines or the whole console map into parallel lists of what to open.
 * Plain words are wrapped as port lines without settings or stations, so both kinds of input pass
 * through the same checks. Nothing is opened here, and a device path is not tested for existence.
 * A bad word refuses the whole request, whereas an unsuitable device in the map is just left out
 * with a warning.
 */
#include "ctl/portchoice.h"

#include <QFileInfo>
#include <QtDebug>

#include "platform/appinfo.h"
#include "platform/qsettingsstore.h"
#include "serial/seriallinecheck.h"

namespace tq::ctl {

namespace {

PortMap ConsolePortMap() {
    const QSettingsStore settings(ApplicationName());
    return PortMap::fromEnvironmentOrSettings(settings);
}

}  // namespace

std::optional<PortChoice> PortChoice::resolve(const QStringList& words, QString* error) {
    QList<PortLine> lines;
    for (const QString& word : words) lines << PortLine{word, std::nullopt, {}};
    return resolve(lines, error);
}

std::optional<PortChoice> PortChoice::resolve(const QList<PortLine>& lines, QString* error) {
    PortChoice choice;
    choice.map = ConsolePortMap();
    const auto refuse = [&](const QString& why) -> std::optional<PortChoice> {
        // The caller may pass a null error when it does not need the reason.
        if (error) *error = why;
        return std::nullopt;
    };
    for (const PortLine& line : lines) {
        const QString word = line.word.trimmed();
        const int number = PortMap::portNumberOf(word);
        QString device;
        QString problem;
        if (number > 0) {
            // The number is looked up in the map, so COM3 yields whatever device is mapped to 3;
            // an empty answer means there is no such entry.
            device = choice.map.deviceFor(number);
            if (device.isEmpty())
                return refuse(QStringLiteral("%1 is not in the port map").arg(word));
        } else if (PortMap::networkEndpointOf(word, &problem)) {
            device = word;
        } else if (!problem.isEmpty()) {
            // A reason without an endpoint means the word was meant as an address; refusing it
            // here keeps it from being taken for a file path below.
            return refuse(QStringLiteral("--port %1: %2").arg(word, problem));
        } else if (word.isEmpty()) {
            return refuse(QStringLiteral("--port needs a port (COMn or a device path)"));
        } else {
            // Made absolute from the current folder: with /dev as that folder, ttyUSB0 becomes
            // /dev/ttyUSB0. The label keeps the word as typed.
            device = QFileInfo(word).absoluteFilePath();
        }
        choice.ports << number;
        choice.labels << word;
        choice.devices << device;
        choice.lines << line.line;
        choice.stations << line.stations;
    }
    return choice;
}

PortChoice PortChoice::everyMappedPort() {
    PortChoice choice;
    choice.map = ConsolePortMap();
    for (int port : choice.map.ports()) {
        // As the window's port list: a device that is not a serial line is
        // left out unopened, said as the map says of the values it leaves out.
        const QString device = choice.map.deviceFor(port);
        if (!choice.map.isNetwork(port))
            if (const QString why = NotASerialLineReason(device); !why.isEmpty()) {
                qWarning().noquote() << QStringLiteral("%1=%2 is left out: %3")
                                            .arg(PortMap::portName(port), device, why);
                continue;
            }
        choice.ports << port;
        choice.labels << PortMap::portName(port);
        choice.devices << choice.map.deviceFor(port);
        // Nothing and an empty list stand for no settings or stations of its own, and keep these
        // lists in step with the ports.
        choice.lines << std::nullopt;
        choice.stations << QList<int>();
    }
    return choice;
}

}  // namespace tq::ctl
