#include "sim/statefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/filereading.h"
#include "platform/filesave.h"

namespace tq::sim {

namespace {

constexpr auto kFormat = "tq7420-sim state";
constexpr int kVersion = 1;

// Reads whole numbers only; anything else marks the file as damaged.
class Reader {
public:
    bool ok() const { return problem_.isEmpty(); }
    const QString& problem() const { return problem_; }

    int integer(const QJsonObject& object, const char* key, int min, int max,
                const QString& where) {
        const QJsonValue value = object.value(QLatin1String(key));
        const double d = value.toDouble(std::nan(""));
        if (!value.isDouble() || std::floor(d) != d || d < min || d > max) {
            fail(QStringLiteral("%1%2 is missing or not a whole number in %3..%4")
                     .arg(where, QLatin1String(key))
                     .arg(min)
                     .arg(max));
            return min;
        }
        return static_cast<int>(d);
    }

    QJsonArray array(const QJsonObject& object, const char* key, int size) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isArray() || value.toArray().size() != size) {
            fail(
                QStringLiteral("%1 is not a list of %2 entries").arg(QLatin1String(key)).arg(size));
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
        if (problem_.isEmpty()) problem_ = why;
    }
    QString problem_;
};

}  // namespace

StateFile::Loaded StateFile::load(ModuleModel model) const {
    Loaded result;
    FileProblem problem;
    const std::optional<QByteArray> bytes = ReadBoundedFile(path_, MaxFileBytes, &problem);
    if (!bytes) {
        if (problem.kind == FileProblem::Kind::Missing) return result;
        result.status =
            problem.kind == FileProblem::Kind::NotRegular ? Status::Refused : Status::Damaged;
        result.problem = problem.reason();
        return result;
    }
    result.status = Status::Damaged;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (!doc.isObject()) {
        result.problem = parseError.error != QJsonParseError::NoError
                             ? parseError.errorString()
                             : QStringLiteral("not an object");
        return result;
    }
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat) ||
        root.value(QLatin1String("version")).toInt() != kVersion) {
        result.problem = QStringLiteral("not a state file of this simulator");
        return result;
    }

    Reader in;
    ModuleSettings s;
    const quint16 id = static_cast<quint16>(in.integer(root, "hardwareId", 0, 65535, {}));
    const QJsonObject serial =
        in.object(root.value(QLatin1String("serial")), QStringLiteral("serial"));
    const QString sp = QStringLiteral("serial.");
    s.serial.station = in.integer(serial, "station", 0, 255, sp);
    s.serial.baudCode = in.integer(serial, "baudCode", 0, 255, sp);
    s.serial.parityCode = in.integer(serial, "parityCode", 0, 255, sp);
    s.serial.stopBitsCode = in.integer(serial, "stopBitsCode", 0, 255, sp);

    const QJsonArray channels = in.array(root, "channels", ChannelCount);
    for (int c = 0; in.ok() && c < ChannelCount; ++c) {
        const QString where = QStringLiteral("channels[%1].").arg(c);
        const QJsonObject ch = in.object(channels.at(c), where);
        s.inputType[c] = static_cast<quint8>(in.integer(ch, "inputType", 0, 255, where));
        s.enabled[c] = in.integer(ch, "enabled", 0, 1, where) == 1;
        s.offsetTenths[c] = static_cast<qint16>(in.integer(ch, "offset", -32768, 32767, where));
    }
    const QJsonArray relays = in.array(root, "relays", RelayCount);
    for (int r = 0; in.ok() && r < RelayCount; ++r) {
        const QString where = QStringLiteral("relays[%1].").arg(r);
        const QJsonObject ry = in.object(relays.at(r), where);
        RelaySettings& relay = s.relays[r];
        relay.mode = in.integer(ry, "mode", 0, 255, where);
        relay.source = in.integer(ry, "source", 0, 255, where);
        relay.upperTenths = static_cast<qint16>(in.integer(ry, "upper", -32768, 32767, where));
        relay.lowerTenths = static_cast<qint16>(in.integer(ry, "lower", -32768, 32767, where));
    }
    if (!in.ok()) {
        result.problem = in.problem();
        return result;
    }
    if (const QString why = SettingsProblem(s, model); !why.isEmpty()) {
        result.problem = why;
        return result;
    }
    result.status = Status::Loaded;
    result.settings = s;
    result.hardwareId = id;
    return result;
}

bool StateFile::save(const ModuleSettings& s, quint16 hardwareId, QString* error) const {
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
    const QJsonObject root{{QLatin1String("format"), QLatin1String(kFormat)},
                           {QLatin1String("version"), kVersion},
                           {QLatin1String("hardwareId"), hardwareId},
                           {QLatin1String("serial"), serial},
                           {QLatin1String("channels"), channels},
                           {QLatin1String("relays"), relays}};
    if (const auto problem = SaveWholeFile(path_, QJsonDocument(root).toJson())) {
        if (error) *error = problem->reason();
        return false;
    }
    return true;
}

}  // namespace tq::sim
