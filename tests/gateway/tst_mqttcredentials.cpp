// The secrets of the MQTT connection: where a credential is looked up, and
// which password and key files are refused.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "gateway/mqttclient.h"

using namespace tq::gateway;

namespace {

// The mode is set after the file is closed, so a read-only mode such as 0400 cannot get in the way
// of the write. Unlike a mode given at creation, chmod is not cut down by the umask. An empty path
// comes back when the file cannot be opened.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text, int mode) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(text);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

}  // namespace

// Qt Test runs each private slot in turn and, where a slot of the same name ending in _data
// exists, once per row of its table. The file cases write a real file into a QTemporaryDir that
// lives for one row, hand its path to the function under test and check the value or the error
// that comes back.
class TestMqttCredentials : public QObject {
    Q_OBJECT

private slots:
    void a_relative_name_is_a_credential_of_systemd_and_an_absolute_one_stands() {
        qputenv("CREDENTIALS_DIRECTORY", "/run/credentials/tq7420-gateway.service");
        QCOMPARE(CredentialPath(QStringLiteral("mqtt-password")),
                 QStringLiteral("/run/credentials/tq7420-gateway.service/mqtt-password"));
        QCOMPARE(CredentialPath(QStringLiteral("/etc/tq7420/mqtt-password")),
                 QStringLiteral("/etc/tq7420/mqtt-password"));
        // The variable belongs to the whole process, so it is taken away again; with it gone, a
        // relative name comes back unchanged.
        qunsetenv("CREDENTIALS_DIRECTORY");
        QCOMPARE(CredentialPath(QStringLiteral("mqtt-password")), QStringLiteral("mqtt-password"));
    }

    void the_password_is_the_first_line_of_a_file_only_its_owner_reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");  // empty: refused
        QTest::addColumn<QString>("why");
        QTest::newRow("one line") << QByteArray("s3cret\n") << 0600 << "s3cret"
                                  << "";
        // Both the CR and the LF are cut off and the second line is ignored. Mode 0400 shows that
        // the owner needs no write permission.
        QTest::newRow("more lines, CRLF") << QByteArray("s3cret\r\nnote\n") << 0400 << "s3cret"
                                          << "";
        QTest::newRow("no newline") << QByteArray("s3cret") << 0600 << "s3cret"
                                    << "";
        QTest::newRow("the group reads it") << QByteArray("s3cret\n") << 0640 << ""
                                            << "may be read by its group or others";
        QTest::newRow("others read it") << QByteArray("s3cret\n") << 0604 << ""
                                        << "may be read by its group or others";
    }
    void the_password_is_the_first_line_of_a_file_only_its_owner_reads() {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(QString, password);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("password"), text, mode);
        QString error;
        const std::optional<QString> read = ReadPasswordFile(path, &error);
        if (password.isEmpty()) {
            QVERIFY(!read);
            // A refusal has to give both the reason and the path, so that the message alone tells
            // which file to mend.
            QVERIFY2(error.contains(why) && error.contains(path), qPrintable(error));
        } else {
            QCOMPARE(read, std::optional<QString>(password));
        }
    }

    void a_missing_password_file_is_named() {
        QString error;
        QVERIFY(!ReadPasswordFile(QStringLiteral("/nonexistent/password"), &error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/password")), qPrintable(error));
    }

    void a_key_file_that_others_read_is_refused_and_the_groups_is_not_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("refused");
        QTest::newRow("owner only") << 0600 << false;
        // The same 0640 that refuses a password file passes here; it is the read bit for others,
        // the last 4 of 0644, that refuses a key.
        QTest::newRow("its group, as ssl-cert gives it") << 0640 << false;
        QTest::newRow("others") << 0644 << true;
    }
    void a_key_file_that_others_read_is_refused_and_the_groups_is_not() {
        QFETCH(int, mode);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("client.key"), "key", mode);
        QCOMPARE(KeyFileProblem(path).has_value(), refused);
    }
};

QTEST_GUILESS_MAIN(TestMqttCredentials)
#include "tst_mqttcredentials.moc"
