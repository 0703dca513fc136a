// get --json: codes and numbers as values, a sensor error as null, and the
// texts, names and errors beside them.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "module/parameterjson.h"
#include "protocol/inputtypes.h"

using namespace tq;

namespace {

// Each name must be one that ParameterNamed knows, because the result is dereferenced unchecked.
// The list keeps the order of the names, and the keys expected in the JSON follow that order.
QList<ModuleParameter> Named(const QStringList& names) {
    QList<ModuleParameter> list;
    for (const QString& name : names) list << *ParameterNamed(name);
    return list;
}

}  // namespace

class ParameterJsonTest : public QObject {
    Q_OBJECT

private slots:
    // Each raw value belongs to the name at the same index, so both lists of a row need the same
    // length. A model of -1 means that no model is given.
    void values_come_with_their_texts_names_and_errors_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("raws");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("json");  // quotes written as '
        QTest::newRow("a whole number has no text")
            << QStringList{"id"} << QList<qint64>{4660} << -1
            << "{'id': 4660, 'text': {}, 'name': {}, 'errors': {}}";
        QTest::newRow("a list value")
            << QStringList{"baud", "parity"} << QList<qint64>{5, 2} << -1
            << "{'baud': 5, 'parity': 2, 'text': {'baud': '9600', 'parity': 'EVEN'}, "
               "'name': {'baud': '9600', 'parity': 'even'}, 'errors': {}}";
        // Raw values are in tenths here: 235 becomes 23.5, while -2048 is the sensor error and
        // becomes null with an entry under errors.
        QTest::newRow("a channel's sensor error is null")
            << QStringList{"temp2", "temp3"} << QList<qint64>{235, -2048} << -1
            << "{'temp2': 23.5, 'temp3': null, 'text': {}, 'name': {}, "
               "'errors': {'temp3': 'sensor'}}";
        // The error code scales with the unit: -20480 in hundredths matches -2048 in tenths.
        QTest::newRow("in hundredths")
            << QStringList{"temp1.hires", "temp2.hires"} << QList<qint64>{2345, -20480} << -1
            << "{'temp1.hires': 23.45, 'temp2.hires': null, 'text': {}, 'name': {}, "
               "'errors': {'temp2.hires': 'sensor'}}";
        QTest::newRow("the device temperature")
            << QStringList{"device-temp"} << QList<qint64>{-2048} << -1
            << "{'device-temp': null, 'text': {}, 'name': {}, 'errors': {'device-temp': 'sensor'}}";
        // Only temperatures treat -2048 as an error; for a limit it is an ordinary value, -2048 /
        // 10 = -204.8.
        QTest::newRow("a relay limit at the same word is a number")
            << QStringList{"relay1.upper"} << QList<qint64>{-2048} << -1
            << "{'relay1.upper': -204.8, 'text': {}, 'name': {}, 'errors': {}}";
        QTest::newRow("an input type under a model")
            << QStringList{"type1"} << QList<qint64>{1} << ModelTQ7420R
            << "{'type1': 1, 'text': {'type1': 'PT1000三线'}, 'name': {'type1': 'pt1000-3wire'}, "
               "'errors': {}}";
        // The same raw value as in the row above, but its text and name depend on the model, so
        // both objects stay empty.
        QTest::newRow("an input type without a model is a code alone")
            << QStringList{"type1"} << QList<qint64>{1} << -1
            << "{'type1': 1, 'text': {}, 'name': {}, 'errors': {}}";
        QTest::newRow("a code the list lacks has no text")
            << QStringList{"baud"} << QList<qint64>{12} << -1
            << "{'baud': 12, 'text': {}, 'name': {}, 'errors': {}}";
        // These keys tell the two possible orders apart: the QMap of values would sort enable4
        // first, yet the JSON has to list it last, as the parameters do.
        QTest::newRow("relay settings")
            << QStringList{"relay2.mode", "relay2.source", "enable4"} << QList<qint64>{1, 3, 0}
            << -1
            << "{'relay2.mode': 1, 'relay2.source': 3, 'enable4': 0, "
               "'text': {'relay2.mode': '温控模式', 'relay2.source': 'CH3温度', 'enable4': "
               "'关闭'}, "
               "'name': {'relay2.mode': 'temperature', 'relay2.source': 'ch3', 'enable4': 'off'}, "
               "'errors': {}}";
    }
    void values_come_with_their_texts_names_and_errors() {
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, raws);
        QFETCH(int, model);
        QFETCH(QString, json);
        // This must come before the comparison, and it replaces every apostrophe, so no row can
        // expect one inside a text.
        json.replace(QLatin1Char('\''), QLatin1Char('"'));  // the rows write quotes as '
        const QList<ModuleParameter> params = Named(names);
        QMap<QString, RawValue> values;
        for (qsizetype i = 0; i < names.size(); ++i) values[names[i]] = raws[i];
        const QString text = ParameterValuesJson(params, values, model);
        // Comparing the whole string also fixes key order and spacing, which a comparison of
        // parsed objects would miss. The parse afterwards shows that the expected text is itself
        // valid JSON.
        QCOMPARE(text, json);
        QJsonParseError error;
        QJsonDocument::fromJson(text.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    void strings_are_escaped_for_json() {
        QCOMPARE(JsonString(QStringLiteral("a\"b\\c")), QStringLiteral("\"a\\\"b\\\\c\""));
        // A tab comes out in the four-digit form, not as the short \t that JSON would also allow.
        QCOMPARE(JsonString(QStringLiteral("tab\there")), QStringLiteral("\"tab\\u0009here\""));
        // Characters beyond ASCII pass through unescaped.
        QCOMPARE(JsonString(QStringLiteral("温控模式")), QStringLiteral("\"温控模式\""));
    }
};

QTEST_APPLESS_MAIN(ParameterJsonTest)
#include "tst_parameterjson.moc"
