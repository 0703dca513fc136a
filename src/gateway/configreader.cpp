/*
 * Turns nodes of a parsed TOML tree into Qt values and appends each complaint, with its line and
 * column, to lists owned by the caller. The typed readers all go through the value() template,
 * which tells an absent key from one of the wrong type; integerIn and duration add range checks on
 * top. An empty result therefore means absent or already reported, and a caller can keep its
 * default without saying more. The table pointers handed out point into the parsed tree and last
 * only as long as it does.
 */
#include "gateway/configreader.h"

#include <QRegularExpression>
#include <QStringList>

namespace tq::gateway {

QString ConfigProblem::text() const {
    // A line of 0 means the problem concerns the file as a whole, such as one that could not be
    // read, so no position is printed.
    if (line <= 0) return QStringLiteral("%1: %2").arg(file, message);
    if (column <= 0) return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(message);
}

std::optional<qint64> DurationMs(const QString& text) {
    // Nine digits at most keep the arithmetic below within 64 bits: 999999999h is about 3.6e15 ms.
    // No sign, space or fraction matches, so "1.5s" and "-1s" read as nothing.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(ms|s|m|h)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const qint64 count = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    if (unit == QLatin1String("ms")) return count;
    if (unit == QLatin1String("s")) return count * 1000;
    if (unit == QLatin1String("m")) return count * 60 * 1000;
    // Only "h" is left, since the pattern admits no other unit: "2h" gives 2 * 60 * 60 * 1000 =
    // 7200000.
    return count * 60 * 60 * 1000;
}

ConfigPlace PlaceOf(const toml::source_region& region) {
    return {int(region.begin.line), int(region.begin.column)};
}

QString TomlText(std::string_view text) {
    // The length is passed because a string_view need not end in a NUL; one inside the text is
    // kept, which lets later checks find it.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString TomlTypeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table:
            return QStringLiteral("a table");
        case toml::node_type::array:
            return QStringLiteral("an array");
        case toml::node_type::string:
            return QStringLiteral("a string");
        case toml::node_type::integer:
            return QStringLiteral("an integer");
        case toml::node_type::floating_point:
            return QStringLiteral("a float");
        case toml::node_type::boolean:
            return QStringLiteral("a boolean");
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return QStringLiteral("a date or time");
        case toml::node_type::none:
            break;
    }
    return QStringLiteral("nothing");
}

void ConfigReader::problem(ConfigPlace place, const QString& message) {
    problems_ << ConfigProblem{fileName_, place.line, place.column, message};
}

void ConfigReader::warning(ConfigPlace place, const QString& message) {
    warnings_ << ConfigProblem{fileName_, place.line, place.column, message};
}

void ConfigReader::checkKeys(const ConfigTable& t, std::initializer_list<const char*> known,
                             std::initializer_list<const char*> refused) {
    QStringList names;
    for (const char* k : known) names << QLatin1String(k);
    QStringList others;
    for (const char* k : refused) others << QLatin1String(k);
    // The problem is placed at the key, not at its value. Keys in `refused` are skipped silently
    // and are left out of the list of known keys in the message.
    for (auto&& [key, node] : t.table) {
        const QString name = TomlText(key.str());
        if (names.contains(name) || others.contains(name)) continue;
        QString message = QStringLiteral("unknown key '%1' in %2; known keys: %3")
                              .arg(name, t.name, names.join(QStringLiteral(", ")));
        // Known at the top level, so unknown here only under a table.
        if (topLevelKeys_.contains(name))
            message += QStringLiteral(
                           "; '%1' is a key of the top level, which in TOML stands "
                           "above every table: move it above the first table")
                           .arg(name);
        problem(PlaceOf(key.source()), message);
    }
}

void ConfigReader::setTopLevelKeys(std::initializer_list<const char*> keys) {
    topLevelKeys_.clear();
    for (const char* k : keys) topLevelKeys_ << QLatin1String(k);
}

ConfigPlace ConfigReader::placeOf(const ConfigTable& t, const char* key) const {
    const toml::node* node = t.table.get(key);
    // Falling back to the table lets a caller report on a value that came from a default and has
    // no place of its own.
    return node ? PlaceOf(node->source()) : PlaceOf(t.table.source());
}

void ConfigReader::missing(const ConfigTable& t, const char* key) {
    problem(PlaceOf(t.table.source()),
            QStringLiteral("%1 has no '%2'").arg(t.name, QLatin1String(key)));
}

void ConfigReader::wrongType(const toml::node& node, const char* key, const char* typeName) {
    problem(PlaceOf(node.source()),
            QStringLiteral("'%1' must be %2, not %3")
                .arg(QLatin1String(key), QLatin1String(typeName), TomlTypeName(node)));
}

std::optional<QString> ConfigReader::string(const ConfigTable& t, const char* key, bool required) {
    const auto v = value<std::string>(t, key, "a string", required);
    return v ? std::optional<QString>(TomlText(*v)) : std::nullopt;
}

std::optional<qint64> ConfigReader::integer(const ConfigTable& t, const char* key, bool required) {
    // Nothing is converted: 5.0 is a float node and is refused as the wrong type.
    return value<int64_t>(t, key, "an integer", required);
}

std::optional<bool> ConfigReader::boolean(const ConfigTable& t, const char* key) {
    return value<bool>(t, key, "true or false", false);
}

std::optional<qint64> ConfigReader::integerIn(const ConfigTable& t, const char* key, qint64 low,
                                              qint64 high) {
    const auto v = integer(t, key);
    // Both bounds are allowed. With 0..10, a value of 11 is reported and reads as nothing; an
    // absent key passes through without a problem.
    if (v && (*v < low || *v > high)) {
        problem(placeOf(t, key), QStringLiteral("'%1' must be in %2..%3, not %4")
                                     .arg(QLatin1String(key))
                                     .arg(low)
                                     .arg(high)
                                     .arg(*v));
        return std::nullopt;
    }
    return v;
}

std::optional<qint64> ConfigReader::duration(const ConfigTable& t, const char* key,
                                             qint64 longest) {
    const auto text = string(t, key);
    if (!text) return std::nullopt;
    const auto ms = DurationMs(*text);
    if (!ms) {
        problem(placeOf(t, key),
                QStringLiteral("'%1' must be a duration such as \"500ms\", \"10s\", \"1m\" or "
                               "\"1h\", not \"%2\"")
                    .arg(QLatin1String(key), *text));
        return std::nullopt;
    }
    // "0s" matches the duration form and is refused only here. With a longest of 60000 the message
    // says "60 s", while the default limit is told as "a day".
    if (*ms <= 0 || *ms > longest) {
        const QString most = longest == LongestDurationMs
                                 ? QStringLiteral("a day")
                                 : QStringLiteral("%1 s").arg(longest / 1000);
        problem(placeOf(t, key), QStringLiteral("'%1' must be above 0 and at most %2, not %3")
                                     .arg(QLatin1String(key), most, *text));
        return std::nullopt;
    }
    return ms;
}

const toml::table* ConfigReader::table(const ConfigTable& t, const char* key) {
    const toml::node* node = t.table.get(key);
    if (!node) return nullptr;
    if (const auto* table = node->as_table()) return table;
    problem(PlaceOf(node->source()), QStringLiteral("'%1' must be a table ([%1]), not %2")
                                         .arg(QLatin1String(key), TomlTypeName(*node)));
    return nullptr;
}

QList<const toml::table*> ConfigReader::tables(const ConfigTable& t, const char* key,
                                               const QString& header) {
    QList<const toml::table*> list;
    const toml::node* node = t.table.get(key);
    if (!node) return list;
    const auto* array = node->as_array();
    // Once this check has passed, every element is a table, so as_table() below never adds a null
    // pointer to the list.
    if (!array || !array->is_array_of_tables()) {
        problem(PlaceOf(node->source()), QStringLiteral("'%1' must be tables written %2, not %3")
                                             .arg(QLatin1String(key), header, TomlTypeName(*node)));
        return list;
    }
    for (const toml::node& element : *array) list << element.as_table();
    return list;
}

}  // namespace tq::gateway
