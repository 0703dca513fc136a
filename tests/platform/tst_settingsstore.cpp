#include <QTemporaryDir>
#include <QtTest>

#include "platform/qsettingsstore.h"

using namespace tq;

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void values_survive_into_the_next_run() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tq7420-console.ini");
        {
            auto store = QSettingsStore::atFile(path);
            QCOMPARE(store->value("Config", "ComPort", "absent"), QStringLiteral("absent"));
            store->setValue("Config", "ComPort", "1");
            store->setValue("Config", "Baudrate", "5");
        }
        auto next = QSettingsStore::atFile(path);
        QCOMPARE(next->value("Config", "ComPort", "absent"), QStringLiteral("1"));
        QCOMPARE(next->value("Config", "Baudrate", "absent"), QStringLiteral("5"));
        QCOMPARE(next->value("Ports", "COM1", "absent"), QStringLiteral("absent"));
    }

    void a_damaged_file_reads_as_absent_values() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tq7420-console.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x01\x02[[[Config\nComPort\n=");
        file.close();
        auto store = QSettingsStore::atFile(path);
        QCOMPARE(store->value("Config", "ComPort", "absent"), QStringLiteral("absent"));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
