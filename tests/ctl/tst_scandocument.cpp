// What scan --json prints is what --port-file reads back.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "ctl/scandocument.h"

using namespace tq;
using namespace tq::ctl;

namespace {

// The second member of the line settings is the parity code: the expected document below writes 2
// as "even" and 0 as "none". The two modules differ in every field, so a value taken from the
// wrong module or field would show.
QList<FoundModule> TwoModules() {
    return {{QStringLiteral("COM3"), LineSettings{19200, 2, 1}, 12, 777},
            {QStringLiteral("/dev/pts/7"), LineSettings{9600, 0, 2}, 1, 4660}};
}

// A document of one module whose field `field` is `value` (a JSON text).
QByteArray WithField(const QString& field, const QString& value) {
    // A valid module to start from, so that after one field is replaced only that field can be the
    // reason for a refusal.
    QString entry = QStringLiteral(
        "{\"port\": \"COM3\", \"baud\": 9600, \"parity\": \"none\", \"stop-bits\": 1, "
        "\"station\": 1, \"id\": 5}");
    // The pattern takes the quoted name and everything up to the next comma or brace. For example,
    // WithField("id", "65536") turns "id": 5 into "id": 65536. The value serves as replacement
    // text for a regular expression, so a backslash followed by a digit in it would not be taken
    // literally.
    entry.replace(QRegularExpression(QStringLiteral("\"%1\": [^,}]+").arg(field)),
                  QStringLiteral("\"%1\": %2").arg(field, value));
    return QStringLiteral("{\"format\": \"tq7420-scan\", \"version\": 1, \"modules\": [%1]}")
        .arg(entry)
        .toUtf8();
}

}  // namespace

// The writer is checked byte for byte and then its output is read back, so the two cannot drift
// apart together. The remaining tables cover how a document is told from a plain port list, and
// which reason is given for each refusal.
class ScanDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void a_document_reads_back_as_the_modules_written() {
        // A fixed offset keeps the expected text the same on machines in any time zone.
        const QDateTime time(QDate(2026, 12, 31), QTime(14, 3, 7, 123), Qt::OffsetFromUTC,
                             8 * 3600);
        const QByteArray bytes = WriteScanDocument(TwoModules(), time);
        // Pins the layout too: the keys in this order and each module on a line of its own.
        QCOMPARE(QString::fromUtf8(bytes),
                 QStringLiteral("{\"format\": \"tq7420-scan\", \"version\": 1, \"time\": "
                                "\"2026-12-31T14:03:07.123+08:00\", \"modules\": [\n"
                                "    {\"port\": \"COM3\", \"baud\": 19200, \"parity\": \"even\", "
                                "\"stop-bits\": 1, \"station\": 12, \"id\": 777},\n"
                                "    {\"port\": \"/dev/pts/7\", \"baud\": 9600, \"parity\": "
                                "\"none\", \"stop-bits\": 2, \"station\": 1, \"id\": 4660}]}\n"));
        QVERIFY(LooksLikeScanDocument(bytes));
        QString error;
        const auto modules = ReadScanDocument(bytes, &error);
        QVERIFY2(modules, qPrintable(error));
        QCOMPARE(modules->size(), 2);
        // Compared field by field and in order, so a failure names the field that did not survive.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(modules->at(i).port, TwoModules().at(i).port);
            QCOMPARE(modules->at(i).line, TwoModules().at(i).line);
            QCOMPARE(modules->at(i).station, TwoModules().at(i).station);
            QCOMPARE(modules->at(i).hardwareId, TwoModules().at(i).hardwareId);
        }
    }

    void nothing_found_is_an_empty_list() {
        const QByteArray bytes = WriteScanDocument({}, QDateTime::currentDateTime());
        QCOMPARE(QJsonDocument::fromJson(bytes).object().value("modules").toArray().size(), 0);
        const auto modules = ReadScanDocument(bytes, nullptr);
        // An empty list that was read is a success, unlike an empty optional, which means that the
        // document was refused.
        QVERIFY(modules && modules->isEmpty());
    }

    void a_port_list_is_not_a_document_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("document");
        QTest::newRow("ports a line") << QByteArray("COM3\n/dev/ttyUSB0\n") << false;
        QTest::newRow("a comment first") << QByteArray("# line 1\nCOM3\n") << false;
        // Only the beginning counts here: the object lacks its version and its modules but is
        // still taken for a document, so ReadScanDocument() can say what is wrong instead of the
        // text being read as ports.
        QTest::newRow("an object") << QByteArray("{\"format\": \"tq7420-scan\"}") << true;
        QTest::newRow("an object after blank lines") << QByteArray("\n  \n{}") << true;
    }
    void a_port_list_is_not_a_document() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, document);
        QCOMPARE(LooksLikeScanDocument(bytes), document);
    }

    void a_document_that_does_not_read_says_why_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not JSON";
        QTest::newRow("another format")
            << QByteArray("{\"format\": \"tq7420-config\", \"version\": 1}")
            << "not a scan document";
        // The list itself is valid and empty, so the version alone causes the refusal.
        QTest::newRow("another version")
            << QByteArray("{\"format\": \"tq7420-scan\", \"version\": 2, \"modules\": []}")
            << "a scan document of another version";
        QTest::newRow("no list")
            << QByteArray("{\"format\": \"tq7420-scan\", \"version\": 1, \"modules\": {}}")
            << "\"modules\" is not a list";
        // Modules are counted from 1 in the messages, and the field at fault is named.
        QTest::newRow("an empty port") << WithField("port", "\"\"") << "module 1: \"port\"";
        QTest::newRow("a rate the PC lacks") << WithField("baud", "43000") << "module 1: \"baud\"";
        // Cut to a whole number this would be the valid rate 9600, so the fraction has to be
        // noticed before any conversion.
        QTest::newRow("a fractional rate") << WithField("baud", "9600.5") << "module 1: \"baud\"";
        QTest::newRow("a parity of another name")
            << WithField("parity", "\"mark\"") << "module 1: \"parity\"";
        QTest::newRow("three stop bits")
            << WithField("stop-bits", "3") << "module 1: \"stop-bits\"";
        QTest::newRow("station 0") << WithField("station", "0") << "module 1: \"station\"";
        // One more than 65535, the largest value that fits in 16 bits.
        QTest::newRow("an ID beyond a word") << WithField("id", "65536") << "module 1: \"id\"";
        QTest::newRow("a module that is not an object")
            << QByteArray("{\"format\": \"tq7420-scan\", \"version\": 1, \"modules\": [3]}")
            << "module 1: not an object";
    }
    void a_document_that_does_not_read_says_why() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!ReadScanDocument(bytes, &error).has_value());
        // The table holds only the start of each message; what follows may be reworded freely.
        QVERIFY2(error.startsWith(why), qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(ScanDocumentTest)
#include "tst_scandocument.moc"
