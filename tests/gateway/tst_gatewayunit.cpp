// The gateway's systemd unit: the keys the package promises, systemd's own
// check of the file and its rating of the unit's exposure.
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "support/programrun.h"

namespace {

QString UnitText() {
    QFile file(QStringLiteral(TQ7420_UNIT_PATH));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// systemd-analyze verify on the unit text, as tq7420-gateway.service in a
// folder of its own, its ExecStart pointed at the built program (verify
// wants the program to exist). What it printed; nothing means it passed.
QString Verify(const QString& text, int* exitCode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tq7420-gateway.service"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
    QString unit = text;
    unit.replace(QStringLiteral("ExecStart=/usr/bin/tq7420-gateway "),
                 QStringLiteral("ExecStart=" TQ7420_GATEWAY_PATH " "));
    file.write(unit.toUtf8());
    file.close();
    // The manual page is installed by the package, not on the build machine.
    const tq::test::ProgramRun verify =
        tq::test::RunProgram(QStringLiteral("systemd-analyze"),
                             {QStringLiteral("verify"), QStringLiteral("--man=no"), path}, 30000);
    if (verify.err.startsWith(QStringLiteral("(timed out)")))
        return QStringLiteral("systemd-analyze did not finish");
    *exitCode = verify.exitCode;
    return verify.out + verify.err;
}

// The highest overall exposure the unit may have: systemd's "OK".
constexpr double MaxExposure = 2.5;

// systemd-analyze security --offline=yes on the unit text: the overall
// exposure level it prints ("→ Overall exposure level for
// tq7420-gateway.service: 2.0 OK"), none when it printed none.
std::optional<double> Exposure(const QString& text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tq7420-gateway.service"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
    file.write(text.toUtf8());
    file.close();
    const tq::test::ProgramRun security =
        tq::test::RunProgram(QStringLiteral("systemd-analyze"),
                             {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                              QStringLiteral("--no-pager"), path},
                             30000);
    const QString printed = security.out;
    const QRegularExpression level(
        QStringLiteral("Overall exposure level for tq7420-gateway\\.service: ([0-9.]+)"));
    const QRegularExpressionMatch match = level.match(printed);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toDouble();
}

}  // namespace

class GatewayUnit : public QObject {
    Q_OBJECT

private slots:
    void the_unit_holds_each_promised_setting_data() {
        QTest::addColumn<QString>("setting");
        for (const char* line :
             {"Type=notify", "NotifyAccess=main", "WatchdogSec=30",
              "ExecStart=/usr/bin/tq7420-gateway --config /etc/tq7420/gateway.toml",
              "ExecReload=/bin/sh -c 'kill -HUP $MAINPID'", "Restart=on-failure", "DynamicUser=yes",
              "SupplementaryGroups=dialout", "StateDirectory=tq7420-gateway",
              "ConfigurationDirectory=tq7420", "ProtectSystem=strict", "ProtectHome=yes",
              "NoNewPrivileges=yes", "PrivateTmp=yes",
              "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6", "LimitNOFILE=4096",
              "#LoadCredential=mqtt-password:/etc/tq7420/mqtt-password",
              "WantedBy=multi-user.target",
              // Hardened: no capability, the kernel and the clock out of
              // reach, the serial lines the only devices.
              "UMask=0077", "CapabilityBoundingSet=", "SystemCallFilter=@system-service",
              "SystemCallArchitectures=native", "ProtectKernelTunables=yes",
              "ProtectKernelModules=yes", "ProtectKernelLogs=yes", "ProtectControlGroups=yes",
              "ProtectClock=yes", "ProtectHostname=yes", "LockPersonality=yes",
              "MemoryDenyWriteExecute=yes", "RestrictNamespaces=yes", "RestrictRealtime=yes",
              "RestrictSUIDSGID=yes", "DevicePolicy=closed", "DeviceAllow=char-ttyUSB rw",
              "DeviceAllow=char-ttyACM rw", "DeviceAllow=char-ttyS rw",
              "DeviceAllow=char-ttyAMA rw", "ReadWritePaths=/run/lock",
              // The documented drop-in for a Modbus TCP face below 1024.
              "#   AmbientCapabilities=CAP_NET_BIND_SERVICE",
              "#   CapabilityBoundingSet=CAP_NET_BIND_SERVICE"})
            QTest::newRow(line) << QString::fromLatin1(line);
    }
    void the_unit_holds_each_promised_setting() {
        QFETCH(QString, setting);
        const QStringList lines = UnitText().split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(setting), qPrintable(setting));
    }

    void systemd_finds_nothing_to_say_about_the_unit() {
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
        int exitCode = -1;
        const QString printed = Verify(UnitText(), &exitCode);
        QVERIFY2(exitCode == 0 && printed.trimmed().isEmpty(), qPrintable(printed));
    }

    // systemd's own rating of the unit as installed: "OK" or better.
    void systemd_rates_the_unit_at_most_2_5() {
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
        const std::optional<double> exposure = Exposure(UnitText());
        QVERIFY2(exposure, "systemd-analyze security printed no overall exposure level");
        QVERIFY2(*exposure <= MaxExposure, qPrintable(QString::number(*exposure)));
    }

    // The rating has teeth: the same unit without its hardening is exposed.
    void systemd_rates_the_unit_exposed_without_its_hardening() {
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
        QStringList kept;
        for (const QString& line : UnitText().split(QLatin1Char('\n')))
            if (!line.startsWith(QStringLiteral("Protect")) &&
                !line.startsWith(QStringLiteral("Restrict")) &&
                !line.startsWith(QStringLiteral("SystemCall")) &&
                !line.startsWith(QStringLiteral("CapabilityBoundingSet")))
                kept << line;
        const std::optional<double> exposure = Exposure(kept.join(QLatin1Char('\n')));
        QVERIFY(exposure);
        QVERIFY2(*exposure > MaxExposure, qPrintable(QString::number(*exposure)));
    }

    // The check above has teeth: verify says so when a key is misspelt.
    void systemd_names_a_misspelt_key() {
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
        int exitCode = -1;
        QString text = UnitText();
        text.replace(QStringLiteral("WatchdogSec=30"), QStringLiteral("WatchdogSecs=30"));
        QVERIFY(Verify(text, &exitCode).contains(QStringLiteral("WatchdogSecs")));
    }
};

QTEST_GUILESS_MAIN(GatewayUnit)
#include "tst_gatewayunit.moc"
