// The module's memory on disk: kept whole across runs, a damaged file
// reported and never half used.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <functional>

#include "sim/statefile.h"

using namespace tq::sim;

// Checks that module settings and hardware IDs survive a trip through a JSON file, and that
// loading tells a loaded, a missing and a damaged file apart. A fresh temporary directory is made
// before each test, so no file is there until the test saves one or writes raw bytes. Loading
// takes the expected model, since the same file can be valid for one model and damaged for
// another. One module is stored in a flat form, version 1, and several in a list, version 2. Many
// of the damaged rows start from a good saved file and change one thing, so a refusal can be
// traced to that change.
class TestStateFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keeps_every_setting_and_the_hardware_id();
    void keeps_every_module_of_a_bus_in_one_file();
    void one_module_keeps_the_one_module_form();
    void missing_file_is_no_error();
    void damaged_file_is_reported_and_not_used_data();
    void damaged_file_is_reported_and_not_used();
    void file_of_another_model_is_damaged_for_this_one();
    void damaged_bus_file_names_the_module_data();
    void damaged_bus_file_names_the_module();
    void unwritable_place_is_reported();

private:
    QString path() const { return dir_->filePath(QStringLiteral("module.json")); }
    // QVERIFY returns from the enclosing function on failure, so a helper that uses it must return
    // void. The file is closed when it goes out of scope, which puts the content on disk before
    // the caller loads it.
    void writeFile(const QByteArray& content) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Held by pointer so that init() can replace it; destroying the old object removes that
    // directory and its files.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test calls this before each test function and again before each row of a table test, so rows
// cannot see one another's files.
void TestStateFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestStateFile::keeps_every_setting_and_the_hardware_id() {
    ModuleSettings s = ModuleSettings::Defaults(ModuleModel::K);
    // Four different codes, so that two fields swapped between saving and loading would show.
    s.serial = {17, 11, 2, 1};
    s.inputType = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x0C};
    s.enabled[6] = false;
    // -128 and 127 are the ends of a signed byte, the range an offset may have in the file.
    s.offsetTenths = {-128, 127, 0, -1, 5, 0, 0, 12};
    // Source 8 is the last channel, and the two limits are the ends of a signed 16-bit number.
    s.relays[2] = {1, 8, -32768, 32767};
    // 54321 is above 32767, so an ID handled as a signed 16-bit number would not come back intact.
    QVERIFY(StateFile(path()).save(s, 54321));

    // Loads through a new object, so the values must come from the disk and not from memory left
    // by the save.
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::K);
    QCOMPARE(loaded.status, StateFile::Status::Loaded);
    QVERIFY(loaded.settings == s);
    QCOMPARE(loaded.hardwareId, quint16(54321));
}

void TestStateFile::keeps_every_module_of_a_bus_in_one_file() {
    QList<ModuleState> bus;
    for (int k = 0; k < 3; ++k) {
        // Gives every module its own values: stations 4, 5 and 6, IDs 100 to 102, and offsets 0,
        // -5 and -10, each on a different channel. A mix-up in the list order cannot go unnoticed.
        ModuleState module{ModuleSettings::Defaults(ModuleModel::R), quint16(100 + k)};
        module.settings.serial.station = 4 + k;
        module.settings.offsetTenths[k] = static_cast<qint16>(-5 * k);
        bus.append(module);
    }
    bus[2].settings.serial = {4, 7, 1, 2};  // stored at the station of the first, as it may be
    QVERIFY(StateFile(path()).save(bus));

    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::R);
    QCOMPARE(loaded.status, StateFile::Status::Loaded);
    QVERIFY(loaded.modules == bus);
    // The single settings and ID repeat the first module of the list, so code that handles one
    // module can read a bus file too.
    QVERIFY(loaded.settings == bus[0].settings);
    QCOMPARE(loaded.hardwareId, quint16(100));
    // Reads the raw JSON as well. If saving and loading changed in the same way, the round trip
    // would still pass, but files already on disk would no longer load.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(root[QLatin1String("format")].toString(), QStringLiteral("tq7420-sim state"));
    QCOMPARE(root[QLatin1String("version")].toInt(), 2);
    QCOMPARE(root[QLatin1String("modules")].toArray().size(), 3);
    QCOMPARE(root[QLatin1String("modules")][1][QLatin1String("hardwareId")].toInt(), 101);
}

void TestStateFile::one_module_keeps_the_one_module_form() {
    ModuleSettings s = ModuleSettings::Defaults(ModuleModel::P);
    s.serial.station = 12;
    const QString single = dir_->filePath(QStringLiteral("single.json"));
    QVERIFY(StateFile(single).save(s, 321));
    // A list of one must give the same bytes as the single-module call, so the version 1 form does
    // not depend on which overload was used.
    QVERIFY(StateFile(path()).save(QList<ModuleState>{{s, 321}}));
    QFile a(single), b(path());
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray content = a.readAll();
    QCOMPARE(b.readAll(), content);
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    QCOMPARE(root[QLatin1String("version")].toInt(), 1);
    QVERIFY(!root.contains(QLatin1String("modules")));
    QCOMPARE(root[QLatin1String("serial")][QLatin1String("station")].toInt(), 12);

    // A bus file that happens to hold one module loads as well.
    const QJsonObject bus{{QLatin1String("format"), QLatin1String("tq7420-sim state")},
                          {QLatin1String("version"), 2},
                          {QLatin1String("modules"), QJsonArray{root}}};
    writeFile(QJsonDocument(bus).toJson());
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::P);
    QCOMPARE(loaded.status, StateFile::Status::Loaded);
    QCOMPARE(loaded.modules.size(), 1);
    QCOMPARE(loaded.modules[0].hardwareId, quint16(321));
}

void TestStateFile::missing_file_is_no_error() {
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::R);
    QCOMPARE(loaded.status, StateFile::Status::Missing);
    // A missing file has its own status and no reason text, so a first run can be told from a
    // damaged memory.
    QVERIFY(loaded.problem.isEmpty());
}

void TestStateFile::damaged_file_is_reported_and_not_used_data() {
    QTest::addColumn<QByteArray>("content");
    // Data functions run before init(), so dir_ is not yet set up for this test; the good file
    // needs a directory of its own.
    QTemporaryDir scratch;
    const QString goodPath = scratch.filePath(QStringLiteral("good.json"));
    QVERIFY(StateFile(goodPath).save(ModuleSettings::Defaults(ModuleModel::R), 7));
    QFile file(goodPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    const QJsonObject root = QJsonDocument::fromJson(good).object();
    QVERIFY(!root.isEmpty());
    // Applies one change to a copy, so root stays good for the rows that follow.
    const auto changed = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject copy = root;
        change(copy);
        return QJsonDocument(copy).toJson();
    };
    // Returns a change that sets one key in the serial block. toObject() gives a copy, so the
    // edited block has to be stored back. The captures are by value because the lambda is used
    // after this call has returned.
    const auto serial = [](const char* key, const QJsonValue& value) {
        return [=](QJsonObject& o) {
            QJsonObject s = o[QLatin1String("serial")].toObject();
            s[QLatin1String(key)] = value;
            o[QLatin1String("serial")] = s;
        };
    };
    // Does the same for the first entry of a list. There are two copies here, the array and its
    // entry, and both are written back.
    const auto listEntry = [](const char* list, const char* key, const QJsonValue& value) {
        return [=](QJsonObject& o) {
            QJsonArray a = o[QLatin1String(list)].toArray();
            QJsonObject entry = a[0].toObject();
            entry[QLatin1String(key)] = value;
            a[0] = entry;
            o[QLatin1String(list)] = a;
        };
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("station=1\n");
    // The length is given because the first byte is zero; without it the text would end there and
    // the row would repeat the empty one.
    QTest::newRow("binary") << QByteArray("\x00\xff\x13\x80", 4);
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("a JSON list") << QByteArray("[1, 2, 3]");
    QTest::newRow("another program's file") << QByteArray("{\"station\": 1}");
    QTest::newRow("station 0") << changed(serial("station", 0));
    QTest::newRow("station as text") << changed(serial("station", QStringLiteral("1")));
    QTest::newRow("baud code 12") << changed(serial("baudCode", 12));
    // JSON numbers may have fractions, so a code must be checked for being whole and not just for
    // its range.
    QTest::newRow("fractional parity code") << changed(serial("parityCode", 0.5));
    // Removes the key altogether: an absent value must be reported and not quietly replaced by a
    // default.
    QTest::newRow("stop bits missing") << changed([](QJsonObject& o) {
        QJsonObject s = o[QLatin1String("serial")].toObject();
        s.remove(QLatin1String("stopBitsCode"));
        o[QLatin1String("serial")] = s;
    });
    // 70000 does not fit 16 bits; a bare cast would turn it into 4464 and load a wrong ID.
    QTest::newRow("hardware ID too big")
        << changed([](QJsonObject& o) { o[QLatin1String("hardwareId")] = 70000; });
    // 200 would fit the 16-bit field in memory but lies beyond the 127 allowed for an offset.
    QTest::newRow("offset beyond a byte") << changed(listEntry("channels", "offset", 200));
    // The same code loads for model K in the round-trip test; for model R it is unknown.
    QTest::newRow("input type unknown") << changed(listEntry("channels", "inputType", 0x10));
    QTest::newRow("relay source 9") << changed(listEntry("relays", "source", 9));
    // The limits are signed, so the highest is 32767.
    QTest::newRow("relay limit beyond 16 bits") << changed(listEntry("relays", "upper", 40000));
    QTest::newRow("seven channels") << changed([](QJsonObject& o) {
        QJsonArray a = o[QLatin1String("channels")].toArray();
        a.removeLast();
        o[QLatin1String("channels")] = a;
    });
    QTest::newRow("channels not a list")
        << changed([](QJsonObject& o) { o[QLatin1String("channels")] = 8; });
}

void TestStateFile::damaged_file_is_reported_and_not_used() {
    QFETCH(QByteArray, content);
    writeFile(content);
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::R);
    QCOMPARE(loaded.status, StateFile::Status::Damaged);
    QVERIFY(!loaded.problem.isEmpty());
}

// The default K settings hold input types that model R does not know. The reason must mention the
// input type, so that the user learns why an otherwise intact file is refused.
void TestStateFile::file_of_another_model_is_damaged_for_this_one() {
    QVERIFY(StateFile(path()).save(ModuleSettings::Defaults(ModuleModel::K), 1));
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::R);
    QCOMPARE(loaded.status, StateFile::Status::Damaged);
    QVERIFY2(loaded.problem.contains(QLatin1String("input type")), qPrintable(loaded.problem));
}

void TestStateFile::damaged_bus_file_names_the_module_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");  // a part of the reason
    // Two modules are needed: a list of one would be saved in the flat form, which has no modules
    // key to damage.
    QList<ModuleState> bus(2, ModuleState{ModuleSettings::Defaults(ModuleModel::R), 1});
    QTemporaryDir scratch;
    const QString goodPath = scratch.filePath(QStringLiteral("good.json"));
    QVERIFY(StateFile(goodPath).save(bus));
    QFile file(goodPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const auto changed = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject copy = root;
        change(copy);
        return QJsonDocument(copy).toJson();
    };
    // Edits the second module and leaves the first intact, so the reason has to give the true
    // index, 1, and loading cannot stop after a good first entry.
    const auto secondModule = [&](const std::function<void(QJsonObject&)>& change) {
        return changed([&](QJsonObject& o) {
            QJsonArray modules = o[QLatin1String("modules")].toArray();
            QJsonObject module = modules[1].toObject();
            change(module);
            modules[1] = module;
            o[QLatin1String("modules")] = modules;
        });
    };
    // An empty list gets the same reason as a value that is no list, because a state file must
    // hold at least one module.
    QTest::newRow("no modules") << changed([](QJsonObject& o) {
        o[QLatin1String("modules")] = QJsonArray();
    }) << QStringLiteral("modules is not a list");
    QTest::newRow("modules not a list")
        << changed([](QJsonObject& o) { o[QLatin1String("modules")] = 2; })
        << QStringLiteral("modules is not a list");
    QTest::newRow("a module not an object") << changed([](QJsonObject& o) {
        QJsonArray modules = o[QLatin1String("modules")].toArray();
        modules[1] = 7;
        o[QLatin1String("modules")] = modules;
    }) << QStringLiteral("modules[1] is not an object");
    QTest::newRow("second module at station 0") << secondModule([](QJsonObject& m) {
        QJsonObject serial = m[QLatin1String("serial")].toObject();
        serial[QLatin1String("station")] = 0;
        m[QLatin1String("serial")] = serial;
    }) << QStringLiteral("modules[1]: station address 0");
    QTest::newRow("second module without an ID")
        << secondModule([](QJsonObject& m) { m.remove(QLatin1String("hardwareId")); })
        << QStringLiteral("modules[1].hardwareId");
    QTest::newRow("second module with seven channels") << secondModule([](QJsonObject& m) {
        QJsonArray channels = m[QLatin1String("channels")].toArray();
        channels.removeLast();
        m[QLatin1String("channels")] = channels;
    }) << QStringLiteral("modules[1].channels is not a list of 8");
    // A version newer than 2 is refused outright and not read as if it were version 2.
    QTest::newRow("a later version")
        << changed([](QJsonObject& o) { o[QLatin1String("version")] = 3; })
        << QStringLiteral("not a state file of this simulator");
}

void TestStateFile::damaged_bus_file_names_the_module() {
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    writeFile(content);
    const StateFile::Loaded loaded = StateFile(path()).load(ModuleModel::R);
    QCOMPARE(loaded.status, StateFile::Status::Damaged);
    QVERIFY2(loaded.problem.contains(problem), qPrintable(loaded.problem));
    // In several rows the first module is still good, yet none may be returned: a bus is loaded
    // whole or not at all.
    QVERIFY(loaded.modules.isEmpty());
}

void TestStateFile::unwritable_place_is_reported() {
    QString why;
    // Saving does not create the parent directories. It returns false and puts the reason in the
    // optional last argument, which the other tests leave out.
    QVERIFY(!StateFile(dir_->filePath(QStringLiteral("no/such/dir/module.json")))
                 .save(ModuleSettings::Defaults(ModuleModel::R), 1, &why));
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(TestStateFile)
#include "tst_simstatefile.moc"
