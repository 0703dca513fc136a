#pragma once

#include <toml++/toml.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tq::gateway {

// A problem of a configuration, with its place: "FILE:LINE:COLUMN: MESSAGE"
// (the column left out when not known).
struct ConfigProblem {
    QString file;
    int line = 0;
    int column = 0;
    QString message;
    QString text() const;
};

// The longest duration a configuration takes for anything.
inline constexpr qint64 LongestDurationMs = 24LL * 60 * 60 * 1000;
// "500ms", "10s", "1m", "1h" as milliseconds; nothing for anything else.
std::optional<qint64> DurationMs(const QString& text);

// A place in the file; toml++ counts lines and columns from 1.
struct ConfigPlace {
    int line = 1;
    int column = 1;
};
ConfigPlace PlaceOf(const toml::source_region& region);

QString TomlText(std::string_view text);
// "a string", "an integer", ... for messages.
QString TomlTypeName(const toml::node& node);

// A table of the file and how messages name it ("[[line]]").
struct ConfigTable {
    const toml::table& table;
    QString name;
};

// Reads values out of a parsed file's tables by their keys, each checked
// for its type, and collects every problem with its place rather than
// stopping at the first, so that one run of --check-config lists them all.
// A value that has a problem reads as nothing. Problems refuse the file;
// warnings only tell.
class ConfigReader {
public:
    ConfigReader(QString fileName, QList<ConfigProblem>& problems, QList<ConfigProblem>& warnings)
        : fileName_(std::move(fileName)), problems_(problems), warnings_(warnings) {}

    void problem(ConfigPlace place, const QString& message);
    void warning(ConfigPlace place, const QString& message);

    // Each key outside `known` is a problem that lists the known ones;
    // `refused` are keys that are refused elsewhere with a reason of their own.
    // A key of the top level written under a table (in TOML a key belongs to
    // the table above it) says so and where it goes.
    void checkKeys(const ConfigTable& t, std::initializer_list<const char*> known,
                   std::initializer_list<const char*> refused = {});
    // The keys of the top level, for that hint.
    void setTopLevelKeys(std::initializer_list<const char*> keys);

    bool has(const ConfigTable& t, const char* key) const { return t.table.get(key) != nullptr; }
    // The key's value, or the table itself when the key is absent.
    ConfigPlace placeOf(const ConfigTable& t, const char* key) const;
    void missing(const ConfigTable& t, const char* key);

    std::optional<QString> string(const ConfigTable& t, const char* key, bool required = false);
    std::optional<qint64> integer(const ConfigTable& t, const char* key, bool required = false);
    std::optional<bool> boolean(const ConfigTable& t, const char* key);
    std::optional<qint64> integerIn(const ConfigTable& t, const char* key, qint64 low, qint64 high);
    // A duration text (DurationMs) above 0 and at most `longest`, as milliseconds.
    std::optional<qint64> duration(const ConfigTable& t, const char* key,
                                   qint64 longest = LongestDurationMs);

    // A table under `key` ([key]).
    const toml::table* table(const ConfigTable& t, const char* key);
    // The tables of an array of tables ([[key]], as `header` names it).
    QList<const toml::table*> tables(const ConfigTable& t, const char* key, const QString& header);

private:
    // The value of `key` when it has type T; a problem when it has another.
    template <typename T>
    std::optional<T> value(const ConfigTable& t, const char* key, const char* typeName,
                           bool required) {
        const toml::node* node = t.table.get(key);
        if (!node) {
            if (required) missing(t, key);
            return std::nullopt;
        }
        if (const auto* v = node->as<T>()) return v->get();
        wrongType(*node, key, typeName);
        return std::nullopt;
    }
    void wrongType(const toml::node& node, const char* key, const char* typeName);

    QString fileName_;
    QList<ConfigProblem>& problems_;
    QList<ConfigProblem>& warnings_;
    QStringList topLevelKeys_;
};

}  // namespace tq::gateway
