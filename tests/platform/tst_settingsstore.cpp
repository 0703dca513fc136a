/*
 * Checks that settings written by one store are found by the next, and that a file which is
 * damaged, too large or not regular gives the caller's fallback instead of its content. Most tests
 * prepare a path in a temporary folder and only then make the store with atFile, because the store
 * has to judge what already stands there. The last test instead lets the store work out the path
 * from a program name.
 */
#include <sys/stat.h>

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
            // The block destroys the first store before the second is made, so the values must
            // have passed through the file.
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
        // Closed first, so that the store finds the bytes on disk and not still in this buffer.
        file.close();
        auto store = QSettingsStore::atFile(path);
        QCOMPARE(store->value("Config", "ComPort", "absent"), QStringLiteral("absent"));
    }

    void a_settings_file_that_is_not_a_regular_file_is_neither_read_nor_written_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file over the limit") << "large";
    }
    // A refused file must be reported through problem(), quickly and with its path in front, while
    // the store stays usable and answers with fallbacks.
    void a_settings_file_that_is_not_a_regular_file_is_neither_read_nor_written() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("tq7420-console.ini");
        if (kind == "fifo") QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        if (kind == "zero") QVERIFY(QFile::link("/dev/zero", path));
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("tq7420-console.ini"));
        if (kind == "large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // These lines are valid, and the filler then takes the file 19 bytes over the limit.
            // Reading "absent" rather than "3" below shows that a refused file is not used even in
            // part.
            file.write("[Config]\nComPort=3\n");
            file.write(QByteArray(QSettingsStore::MaxFileBytes, '#'));
        }
        QElapsedTimer timer;
        timer.start();
        auto store = QSettingsStore::atFile(path);
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(store->problem());
        QVERIFY2(store->problem()->text().startsWith(path), qPrintable(store->problem()->text()));
        QCOMPARE(store->value("Config", "ComPort", "absent"), QStringLiteral("absent"));
        // The value is dropped, not kept in memory: the next read still gives the fallback.
        store->setValue("Config", "ComPort", "1");
        QCOMPARE(store->value("Config", "ComPort", "absent"), QStringLiteral("absent"));
        QCOMPARE(store->fileName(), path);
    }

    void the_users_file_is_looked_at_where_qsettings_keeps_it() {
        QTemporaryDir dir;
        // Set before the store is made, since the path is worked out from it; it also keeps the
        // test away from the real user's settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        const QSettingsStore store(QStringLiteral("tq7420-console"));
        QCOMPARE(store.fileName(), QSettingsStore::UserFilePath(QStringLiteral("tq7420-console")));
        // The program's name serves twice, as the folder and as the file's base name.
        QCOMPARE(store.fileName(), dir.filePath("tq7420-console/tq7420-console.ini"));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
