/*
 * Stores the settings and hardware IDs of simulated modules as JSON and reads them back. Loading
 * checks format and version, turns both versions into one list of module objects, reads each
 * through a shared Reader and then has SettingsProblem() judge the values. The Reader remembers
 * its first failure and returns fallback values after it, so results count only while ok() holds.
 * Saving chooses the version by the number of modules and writes the same keys that loading asks
 * for.
 */
#include "sim/statefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace tq::sim {

namespace {

constexpr auto kFormat = "tq7420-sim state";
constexpr int kVersion = 1;
constexpr int kBusVersion = 2;  // several modules
constexpr int kMaxModules = 254;

// Reads whole numbers only; anything else marks the file as damaged.
class Reader {
public:
    // A failure is never reset, so a run of reads can be made first and checked once at its end.
    bool ok() const { return problem_.isEmpty(); }
    const QString& problem() const { return problem_; }

    int integer(const QJsonObject& object, const char* key, int min, int max,
                const QString& where) {
        const QJsonValue value = object.value(QLatin1String(key));
        const double d = value.toDouble(std::nan(""));
        // The range is tested before the cast, since converting a double that doesn't fit an int
        // is undefined. A missing key or a string fails isDouble(); 3.0 passes as 3, while 3.5
        // differs from its floor and fails.
        if (!value.isDouble() || std::floor(d) != d || d < min || d > max) {
            fail(QStringLiteral("%1%2 is missing or not a whole number in %3..%4")
                     .arg(where, QLatin1String(key))
                     .arg(min)
                     .arg(max));
            // The fallback lies within the range, so the callers' narrowing casts stay valid after
            // a failure too.
            return min;
        }
        return static_cast<int>(d);
    }

    QJsonArray array(const QJsonObject& object, const char* key, int size,
                     const QString& where = {}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing key gives an undefined value, which is no array, so it is reported like a list
        // of the wrong length.
        if (!value.isArray() || value.toArray().size() != size) {
            fail(QStringLiteral("%1%2 is not a list of %3 entries")
                     .arg(where, QLatin1String(key))
                     .arg(size));
            return {};
        }
        return value.toArray();
    }

    QJsonArray list(const QJsonObject& object, const char* key, int min, int max) {
        const QJsonValue value = object.value(QLatin1String(key));
        const qsizetype size = value.toArray().size();
        if (!value.isArray() || size < min || size > max) {
            fail(QStringLiteral("%1 is not a list of %2..%3 entries")
                     .arg(QLatin1String(key))
                     .arg(min)
                     .arg(max));
            return {};
        }
        return value.toArray();
    }

    QJsonObject object(const QJsonValue& value, const QString& what) {
        if (!value.isObject()) {
            fail(QStringLiteral("%1 is not an object").arg(what));
            return {};
        }
        return value.toObject();
    }

private:
    void fail(const QString& why) {
        // Later failures often follow from the first. If "serial" is missing, its empty
        // replacement makes "station" fail as well, yet the report names "serial".
        if (problem_.isEmpty()) problem_ = why;
    }
    QString problem_;
};

// One module's object; `where` names it in the problems of a bus's file.
ModuleState ReadModule(Reader& in, const QJsonObject& root, const QString& where) {
    // The caller must test in.ok() before using the result, because failed reads leave fallback
    // values in it.
    ModuleState state;
    ModuleSettings& s = state.settings;
    state.hardwareId = static_cast<quint16>(in.integer(root, "hardwareId", 0, 65535, where));
    const QJsonObject serial =
        in.object(root.value(QLatin1String("serial")), where + QStringLiteral("serial"));
    const QString sp = where + QStringLiteral("serial.");
    // These ranges are just byte limits. Whether a code or station is acceptable is decided by
    // SettingsProblem() in load().
    s.serial.station = in.integer(serial, "station", 0, 255, sp);
    s.serial.baudCode = in.integer(serial, "baudCode", 0, 255, sp);
    s.serial.parityCode = in.integer(serial, "parityCode", 0, 255, sp);
    s.serial.stopBitsCode = in.integer(serial, "stopBitsCode", 0, 255, sp);

    const QJsonArray channels = in.array(root, "channels", ChannelCount, where);
    // in.ok() ends the loop at the first bad entry, and keeps it from starting when array() has
    // returned an empty list.
    for (int c = 0; in.ok() && c < ChannelCount; ++c) {
        const QString at = where + QStringLiteral("channels[%1].").arg(c);
        const QJsonObject ch = in.object(channels.at(c), at);
        s.inputType[c] = static_cast<quint8>(in.integer(ch, "inputType", 0, 255, at));
        // Stored as the number 0 or 1; a JSON true is not a number and would be refused.
        s.enabled[c] = in.integer(ch, "enabled", 0, 1, at) == 1;
        s.offsetTenths[c] = static_cast<qint16>(in.integer(ch, "offset", -32768, 32767, at));
    }
    const QJsonArray relays = in.array(root, "relays", RelayCount, where);
    for (int r = 0; in.ok() && r < RelayCount; ++r) {
        const QString at = where + QStringLiteral("relays[%1].").arg(r);
        const QJsonObject ry = in.object(relays.at(r), at);
        RelaySettings& relay = s.relays[r];
        relay.mode = in.integer(ry, "mode", 0, 255, at);
        relay.source = in.integer(ry, "source", 0, 255, at);
        relay.upperTenths = static_cast<qint16>(in.integer(ry, "upper", -32768, 32767, at));
        relay.lowerTenths = static_cast<qint16>(in.integer(ry, "lower", -32768, 32767, at));
    }
    return state;
}

// The counterpart of ReadModule(): keys and value forms must match on both sides. Tenths are
// written as whole numbers, because integer() refuses fractions.
QJsonObject ModuleObject(const ModuleState& state) {
    const ModuleSettings& s = state.settings;
    QJsonObject serial{{QLatin1String("station"), s.serial.station},
                       {QLatin1String("baudCode"), s.serial.baudCode},
                       {QLatin1String("parityCode"), s.serial.parityCode},
                       {QLatin1String("stopBitsCode"), s.serial.stopBitsCode}};
    QJsonArray channels;
    for (int c = 0; c < ChannelCount; ++c)
        channels.append(QJsonObject{{QLatin1String("inputType"), s.inputType[c]},
                                    {QLatin1String("enabled"), s.enabled[c] ? 1 : 0},
                                    {QLatin1String("offset"), s.offsetTenths[c]}});
    QJsonArray relays;
    for (const RelaySettings& relay : s.relays)
        relays.append(QJsonObject{{QLatin1String("mode"), relay.mode},
                                  {QLatin1String("source"), relay.source},
                                  {QLatin1String("upper"), relay.upperTenths},
                                  {QLatin1String("lower"), relay.lowerTenths}});
    return QJsonObject{{QLatin1String("hardwareId"), state.hardwareId},
                       {QLatin1String("serial"), serial},
                       {QLatin1String("channels"), channels},
                       {QLatin1String("relays"), relays}};
}

}  // namespace

StateFile::Loaded StateFile::load(ModuleModel model) const {
    Loaded result;
    QFile file(path_);
    // A file that doesn't exist keeps the status Missing and gets no problem text, which sets it
    // apart from one that can't be used.
    if (!file.exists()) return result;
    // Set in advance, so that each early return below reports damage; the status becomes Loaded
    // only after all the checks.
    result.status = Status::Damaged;
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = file.errorString();
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(64 * 1024), &parseError);
    if (!doc.isObject()) {
        // Text such as [1, 2] parses without an error and still isn't an object, so there is no
        // parser message to pass on.
        result.problem = parseError.error != QJsonParseError::NoError
                             ? parseError.errorString()
                             : QStringLiteral("not an object");
        return result;
    }
    const QJsonObject root = doc.object();
    // toInt() gives 0 for a missing or non-numeric version, which matches neither known version.
    const int version = root.value(QLatin1String("version")).toInt();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat) ||
        (version != kVersion && version != kBusVersion)) {
        result.problem = QStringLiteral("not a state file of this simulator");
        return result;
    }

    Reader in;
    QList<QJsonObject> objects;
    if (version == kBusVersion) {
        const QJsonArray list = in.list(root, "modules", 1, kMaxModules);
        for (qsizetype k = 0; in.ok() && k < list.size(); ++k)
            objects.append(in.object(list.at(k), QStringLiteral("modules[%1]").arg(k)));
    } else {
        // In version 1 the root itself is the module's object, so from here on both versions take
        // the same path.
        objects.append(root);
    }
    // Collected apart from the result: if the last of several modules is bad, the caller gets none
    // of the earlier ones either.
    QList<ModuleState> modules;
    for (qsizetype k = 0; in.ok() && k < objects.size(); ++k) {
        // Leads to problem texts such as "modules[2].serial.station is missing ..." on a bus, and
        // "serial.station ..." for a module alone.
        const QString where =
            version == kBusVersion ? QStringLiteral("modules[%1].").arg(k) : QString();
        modules.append(ReadModule(in, objects[k], where));
        // After a failed read the state holds fallback values, and SettingsProblem() would judge
        // those instead of the file.
        if (!in.ok()) break;
        if (const QString why = SettingsProblem(modules.last().settings, model); !why.isEmpty()) {
            result.problem =
                version == kBusVersion ? QStringLiteral("modules[%1]: %2").arg(k).arg(why) : why;
            return result;
        }
    }
    if (!in.ok()) {
        result.problem = in.problem();
        return result;
    }
    result.status = Status::Loaded;
    result.modules = modules;
    // The list has a first entry here: version 2 demands at least one module, and version 1 added
    // the root.
    result.settings = modules.first().settings;
    result.hardwareId = modules.first().hardwareId;
    return result;
}

bool StateFile::save(const ModuleSettings& s, quint16 hardwareId, QString* error) const {
    return save(QList<ModuleState>{{s, hardwareId}}, error);
}

bool StateFile::save(const QList<ModuleState>& modules, QString* error) const {
    QJsonObject root;
    // The number of modules picks the form. The list should hold at least one, since load()
    // requires 1..254 entries in version 2.
    if (modules.size() == 1) {
        root = ModuleObject(modules.first());
        root.insert(QLatin1String("version"), kVersion);
    } else {
        QJsonArray list;
        for (const ModuleState& module : modules) list.append(ModuleObject(module));
        root =
            QJsonObject{{QLatin1String("version"), kBusVersion}, {QLatin1String("modules"), list}};
    }
    root.insert(QLatin1String("format"), QLatin1String(kFormat));
    QSaveFile file(path_);
    // The old file is replaced in commit(), so a failure to open or write leaves it as it was. The
    // chain stops at the first failure, so errorString() describes that one.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace tq::sim
