/*
 * Builds a snapshot of the gateway as one JSON object and renders it as compact JSON or as an HTML
 * page. StatusDocument comes first: it turns state, facts and clocks into plain values, with
 * rounding and nulls settled, and StatusJson and StatusPage work from that object alone. The page
 * carries tables made here and a script that asks api/state for the same document and rebuilds the
 * rows in the browser. A table cell therefore has two writers, so a key, column order, id, class
 * or wording changed in one must be changed in the other.
 */
#include "gateway/statuspage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace tq::gateway {

namespace {

// Zero or a negative time means "not known" and becomes null, which TimeText and the script show
// as a dash. Otherwise the text is ISO 8601 in UTC with milliseconds: 1000 gives
// "1970-01-01T00:00:01.000Z".
QJsonValue JsonTime(qint64 ms) {
    if (ms <= 0) return QJsonValue::Null;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// An empty optional becomes an explicit null, so the key stays in the document. The script
// compares with === null, and a missing key would be undefined there and slip past those checks.
QJsonValue JsonNumber(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Seconds to the millisecond, as a number.
double JsonSeconds(qint64 ms) {
    return double(ms) / 1000.0;
}

// Seconds to the tenth: what the page shows of an age, so that the page's
// script, which rounds halves otherwise, writes the same text.
double JsonTenths(qint64 ms) {
    // Adding 50 before the integer division rounds half up for ages of zero or more: 1249 ms gives
    // 12 and so 1.2, while 1250 ms gives 13 and so 1.3. The final division works on a whole number
    // of tenths.
    return double((ms + 50) / 100) / 10.0;
}

// The order of the tests is the order of precedence: a channel that is not shown is "off" even if
// it holds an error or an old value, and an error hides a temperature. What is left without a
// temperature stays "unread".
QJsonArray Channels(const ModuleState& module) {
    QJsonArray channels;
    for (size_t c = 0; c < module.temperature.size(); ++c) {
        QString state = QStringLiteral("unread");
        // A channel that does not exist for the other faces is off here.
        if (!module.channelShown(int(c)))
            state = QStringLiteral("off");
        else if (module.sensorError[c])
            state = QStringLiteral("error");
        else if (module.temperature[c])
            state = QStringLiteral("ok");
        // The channel number counts from 1 although the index counts from 0. A value is given for
        // "ok" alone, so a temperature still held by a channel in error or switched off does not
        // reach a reader of the document.
        channels.append(QJsonObject{
            {QStringLiteral("channel"), int(c) + 1},
            {QStringLiteral("state"), state},
            {QStringLiteral("celsius"), state == QLatin1String("ok")
                                            ? JsonNumber(module.temperature[c])
                                            : QJsonValue(QJsonValue::Null)},
        });
    }
    return channels;
}

// Relays without limits are listed too, with both values null; leaving them out is left to
// RelaysText and its twin in the script. Index 0 becomes relay 1.
QJsonArray Relays(const ModuleState& module) {
    QJsonArray relays;
    for (size_t r = 0; r < module.relayUpper.size(); ++r)
        relays.append(QJsonObject{
            {QStringLiteral("relay"), int(r) + 1},
            {QStringLiteral("upper"), JsonNumber(module.relayUpper[r])},
            {QStringLiteral("lower"), JsonNumber(module.relayLower[r])},
        });
    return relays;
}

// readAtMs serves here just as the sign that a reading exists; the age itself is counted between
// ticks and rounded to tenths. Without a reading the age is null, which the page words as "never",
// so that it is not mistaken for an age of 0 s.
QJsonObject ModuleObject(const ModuleState& module, quint32 nowTick) {
    return QJsonObject{
        {QStringLiteral("line"), module.line},
        {QStringLiteral("name"), module.name},
        {QStringLiteral("station"), module.station},
        {QStringLiteral("model"), ModelText(module.model)},
        {QStringLiteral("hardware_id"),
         module.hardwareId ? QJsonValue(int(*module.hardwareId)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("up"), module.up},
        {QStringLiteral("reading_age_s"),
         module.readAtMs ? QJsonValue(JsonTenths(elapsedTicks(module.readAtTick, nowTick)))
                         : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("channels"), Channels(module)},
        {QStringLiteral("device_celsius"), JsonNumber(module.deviceTemperature)},
        {QStringLiteral("relays"), Relays(module)},
    };
}

// The reason is given for a line that is down and is null for one that is up, even if the state
// still holds an old text. The round time is rounded to whole milliseconds first: 0.12345 s
// becomes 123 and then 0.123, which matches the three decimals of the page.
QJsonObject LineObject(const LineState& line, quint32 nowTick) {
    return QJsonObject{
        {QStringLiteral("name"), line.name},
        {QStringLiteral("port"), line.port},
        {QStringLiteral("up"), line.up},
        {QStringLiteral("since"), JsonTime(line.sinceMs)},
        {QStringLiteral("reason"),
         line.up ? QJsonValue(QJsonValue::Null) : QJsonValue(line.reason)},
        {QStringLiteral("round_s"), line.lastRoundS
                                        ? QJsonValue(JsonSeconds(qRound64(*line.lastRoundS * 1000)))
                                        : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("errors_last_hour"), qint64(line.failures.total(nowTick))},
    };
}

// The refusal count is cast to qint64 because QJsonValue has integer constructors for int and
// qint64 but none for unsigned types. These objects are for readers of the JSON; the page has no
// table for them.
QJsonObject ListenerObject(const FaceFacts& face) {
    return QJsonObject{
        {QStringLiteral("name"), face.name},
        {QStringLiteral("address"), face.address},
        {QStringLiteral("connections"), face.connections},
        {QStringLiteral("limit"), face.limit},
        {QStringLiteral("refused_total"), qint64(face.refused)},
    };
}

// The page's markup, with every text escaped.
class Html {
public:
    // Appends without escaping, so it is for fixed markup and for strings built by Attribute.
    // Names, addresses or reasons from the configuration or the state belong in text() or
    // element(). Returning the object itself allows the calls to be chained.
    Html& raw(const QString& markup) {
        out_ += markup;
        return *this;
    }
    // Escapes the characters that HTML treats as markup: a name such as "a<b" is written as
    // "a&lt;b" and shows as typed.
    Html& text(const QString& text) {
        out_ += text.toHtmlEscaped();
        return *this;
    }
    // <tag class="..."...>text</tag>
    Html& element(const QString& tag, const QString& text, const QString& attributes = {}) {
        // Just the middle part goes through text(). The tag and the attributes are written as they
        // are, so attributes must come from Attribute, which also supplies the leading space that
        // parts them from the tag.
        return raw(QLatin1Char('<') + tag + attributes + QLatin1Char('>'))
            .text(text)
            .raw(QStringLiteral("</") + tag + QLatin1Char('>'));
    }
    // Encodes as UTF-8, which has to agree with the charset that StatusPage declares in the head;
    // the dash and the degree sign depend on it.
    QByteArray take() const { return out_.toUtf8(); }

private:
    QString out_;
};

// Escaping covers the double quote as well, so a value cannot end the attribute early. Both
// strings go into one arg() call, which fills the places in a single pass; a "%1" inside a value
// is thus left as text.
QString Attribute(const char* name, const QString& value) {
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
}

// Each cell's text, as the page's script writes it from the same document:
// the two must stay the same, rule for rule.
QString NumberText(const QJsonValue& value) {
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}
QString Dash() {
    return QStringLiteral("\u2013");
}
QString TimeText(const QJsonValue& iso) {
    // A null time is not a string and ends here as a dash.
    if (!iso.isString()) return Dash();
    QString text = iso.toString();
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    // The first 19 characters are the date and the time to the second, so the milliseconds and the
    // "Z" are cut off: "2024-05-06T07:08:09.123Z" becomes "2024-05-06 07:08:09 UTC".
    return text.left(19) + QStringLiteral(" UTC");
}
// The document holds an age in tenths and a round in thousandths of a
// second: shown with as many decimals, no rounding is left to either side.
QString DurationText(const QJsonValue& seconds, int decimals) {
    if (seconds.isNull() || seconds.isUndefined()) return Dash();
    return QString::number(seconds.toDouble(), 'f', decimals) + QStringLiteral(" s");
}
// Translates the state words set by Channels. "unread", or a word not known here, falls through to
// the dash, so a new state needs a branch both here and in the script's channel().
QString ChannelText(const QJsonObject& channel) {
    const QString state = channel.value(QLatin1String("state")).toString();
    if (state == QLatin1String("ok")) return NumberText(channel.value(QLatin1String("celsius")));
    if (state == QLatin1String("off")) return QStringLiteral("off");
    if (state == QLatin1String("error")) return QStringLiteral("sensor error");
    return Dash();
}
// Joins the relays that have at least one limit, lower before upper. With 20 and 30.5 on relay 1
// and just an upper limit of 40 on relay 2, the result is "R1 20..30.5, R2 –..40".
QString RelaysText(const QJsonArray& relays) {
    QStringList parts;
    for (const QJsonValue& relay : relays) {
        const QJsonObject r = relay.toObject();
        const QJsonValue lower = r.value(QLatin1String("lower"));
        const QJsonValue upper = r.value(QLatin1String("upper"));
        // A relay with neither limit is skipped; if that leaves no parts, the cell gets a single
        // dash.
        if (lower.isNull() && upper.isNull()) continue;
        // The first arg() fills %1 with the relay number, and the second call then fills %2 and
        // %3, the lowest places left.
        parts << QStringLiteral("R%1 %2..%3")
                     .arg(r.value(QLatin1String("relay")).toInt())
                     .arg(lower.isNull() ? Dash() : NumberText(lower),
                          upper.isNull() ? Dash() : NumberText(upper));
    }
    return parts.isEmpty() ? Dash() : parts.join(QStringLiteral(", "));
}
// Shows the two largest units and drops the rest without rounding: 125 gives "2 min 5 s", 3661
// gives "1 h 1 min" and 90061 gives "1 d 1 h". % and / have equal precedence and run left to
// right, so s % 3600 / 60 is the minutes left over after whole hours.
QString UptimeText(double seconds) {
    const qint64 s = qint64(seconds);
    if (s < 60) return QStringLiteral("%1 s").arg(s);
    if (s < 3600) return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    if (s < 86400) return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
    return QStringLiteral("%1 d %2 h").arg(s / 86400).arg(s % 86400 / 3600);
}

// The class names tie this to the rows made below and in the script. A channel's state word
// doubles as the class of its cell, so td.off and td.error must keep the words that Channels uses.
// The #stale paragraph starts hidden, and the script shows it when a request fails.
constexpr char Style[] = R"(
body{font-family:sans-serif;margin:1em;color:#222}
h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.2em}
table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:.2em .5em;text-align:left}
td{white-space:nowrap}td.relays{white-space:normal;min-width:12em}
th{background:#eee}td.num{text-align:right}
tr.down td.state{color:#fff;background:#b00;font-weight:bold}
tr.up td.state{color:#060;font-weight:bold}
td.error{color:#b00;font-weight:bold}td.off{color:#888}
.warning{border:2px solid #b60;background:#fff4e0;padding:.4em .6em}
#stale{display:none;border:2px solid #b00;padding:.4em .6em}
dl{display:grid;grid-template-columns:max-content auto;gap:.1em 1em}dt{font-weight:bold}dd{margin:0}
)";

// Renders the document into the same elements the page was made with; any
// change to a cell's text above is made here as well.
constexpr char Script[] = R"(
(function () {
  'use strict';
  var DASH = '\u2013';
  function num(v) { return String(v); }
  function time(iso) { return typeof iso === 'string' ? iso.replace('T', ' ').slice(0, 19) + ' UTC' : DASH; }
  function duration(s, d) { return s === null || s === undefined ? DASH : s.toFixed(d) + ' s'; }
  function channel(c) {
    if (c.state === 'ok') return num(c.celsius);
    if (c.state === 'off') return 'off';
    if (c.state === 'error') return 'sensor error';
    return DASH;
  }
  function relays(list) {
    var parts = [];
    list.forEach(function (r) {
      if (r.lower === null && r.upper === null) return;
      parts.push('R' + r.relay + ' ' + (r.lower === null ? DASH : num(r.lower)) + '..' +
                 (r.upper === null ? DASH : num(r.upper)));
    });
    return parts.length ? parts.join(', ') : DASH;
  }
  function uptime(seconds) {
    var s = Math.floor(seconds);
    if (s < 60) return s + ' s';
    if (s < 3600) return Math.floor(s / 60) + ' min ' + (s % 60) + ' s';
    if (s < 86400) return Math.floor(s / 3600) + ' h ' + Math.floor(s % 3600 / 60) + ' min';
    return Math.floor(s / 86400) + ' d ' + Math.floor(s % 86400 / 3600) + ' h';
  }
  function cell(row, text, cls) {
    var td = document.createElement('td');
    td.textContent = text;
    if (cls) td.className = cls;
    row.appendChild(td);
  }
  function fill(id, rows) {
    var body = document.querySelector('#' + id + ' tbody');
    while (body.firstChild) body.removeChild(body.firstChild);
    rows.forEach(function (r) { body.appendChild(r); });
  }
  function render(doc) {
    document.getElementById('gateway-version').textContent = doc.gateway.version;
    document.getElementById('gateway-started').textContent = time(doc.gateway.started);
    document.getElementById('gateway-uptime').textContent = uptime(doc.gateway.uptime_s);
    document.getElementById('gateway-reload').textContent =
      time(doc.gateway.last_reload.at) + (doc.gateway.last_reload.ok ? ', accepted' : ', refused');
    document.getElementById('generated').textContent = time(doc.generated);
    fill('lines', doc.lines.map(function (l) {
      var row = document.createElement('tr');
      row.className = 'line ' + (l.up ? 'up' : 'down');
      row.id = 'line-' + l.name;
      cell(row, l.name); cell(row, l.port);
      cell(row, l.up ? 'up' : 'down: ' + l.reason, 'state');
      cell(row, time(l.since)); cell(row, duration(l.round_s, 3), 'num');
      cell(row, num(l.errors_last_hour), 'num');
      return row;
    }));
    fill('modules', doc.modules.map(function (m) {
      var row = document.createElement('tr');
      row.className = 'module ' + (m.up ? 'up' : 'down');
      row.id = 'module-' + m.line + '-' + m.station;
      cell(row, m.name); cell(row, m.line); cell(row, num(m.station), 'num'); cell(row, m.model);
      cell(row, m.hardware_id === null ? DASH : num(m.hardware_id), 'num');
      cell(row, m.up ? 'up' : 'down', 'state');
      cell(row, m.reading_age_s === null ? 'never' : duration(m.reading_age_s, 1), 'num');
      m.channels.forEach(function (c) {
        cell(row, channel(c), c.state === 'ok' ? 'num' : c.state === 'unread' ? '' : c.state);
      });
      cell(row, m.device_celsius === null ? DASH : num(m.device_celsius), 'num');
      cell(row, relays(m.relays), 'relays');
      return row;
    }));
    fill('outputs', outputs(doc));
    document.getElementById('stale').style.display = 'none';
  }
  function outputs(doc) {
    var rows = [];
    function row(name, where, state, detail) {
      var r = document.createElement('tr');
      cell(r, name); cell(r, where); cell(r, state, 'state'); cell(r, detail);
      rows.push(r);
    }
    if (doc.mqtt) {
      row('MQTT', doc.mqtt.broker, doc.mqtt.connected ? 'connected' : 'not connected',
          num(doc.mqtt.queue_rows) + ' readings queued, ' + num(doc.mqtt.dropped_total) + ' dropped');
    } else {
      row('MQTT', DASH, 'not configured', DASH);
    }
    if (doc.modbus_tcp) {
      row('Modbus TCP', doc.modbus_tcp.address, 'listening',
          num(doc.modbus_tcp.connections) + ' of ' + num(doc.modbus_tcp.limit) + ' connections, ' +
          num(doc.modbus_tcp.requests_total) + ' requests, writes: ' +
          (doc.modbus_tcp.writes.length ? doc.modbus_tcp.writes.join(', ') : 'none'));
    } else {
      row('Modbus TCP', DASH, 'not configured', DASH);
    }
    return rows;
  }
  function ask() {
    var request = new XMLHttpRequest();
    request.open('GET', 'api/state');
    request.timeout = 4000;
    request.onload = function () {
      if (request.status === 200) render(JSON.parse(request.responseText));
      else document.getElementById('stale').style.display = 'block';
    };
    request.onerror = request.ontimeout = function () {
      document.getElementById('stale').style.display = 'block';
    };
    request.send();
  }
  setInterval(ask, REFRESH_MS);
})();
)";

// The script finds this table by its id and replaces the rows of its tbody, while the heading
// stays as written here. The columns must therefore keep the same order in the heading, in the
// loop below and in the script's render().
void LinesTable(Html& page, const QJsonArray& lines) {
    page.raw(QStringLiteral(
        "<h2>Lines</h2>\n<table id=\"lines\"><thead><tr><th>Line</th><th>Port</th><th>State</th>"
        "<th>Since</th><th>Round time</th><th>Errors in the last hour</th></tr></thead><tbody>"));
    for (const QJsonValue& value : lines) {
        const QJsonObject l = value.toObject();
        const bool up = l.value(QLatin1String("up")).toBool();
        const QString name = l.value(QLatin1String("name")).toString();
        // The class carries the up or down state to the row, from where the style colours the
        // state cell. The id is built from the line's name, and Attribute escapes it.
        page.raw(QStringLiteral("<tr") + Attribute("class", up ? "line up" : "line down") +
                 Attribute("id", QStringLiteral("line-") + name) + QStringLiteral(">"));
        page.element(QStringLiteral("td"), name)
            .element(QStringLiteral("td"), l.value(QLatin1String("port")).toString())
            .element(QStringLiteral("td"),
                     up ? QStringLiteral("up")
                        : QStringLiteral("down: ") + l.value(QLatin1String("reason")).toString(),
                     Attribute("class", QStringLiteral("state")))
            .element(QStringLiteral("td"), TimeText(l.value(QLatin1String("since"))))
            .element(QStringLiteral("td"), DurationText(l.value(QLatin1String("round_s")), 3),
                     Attribute("class", QStringLiteral("num")))
            .element(QStringLiteral("td"), NumberText(l.value(QLatin1String("errors_last_hour"))),
                     Attribute("class", QStringLiteral("num")))
            .raw(QStringLiteral("</tr>"));
    }
    page.raw(QStringLiteral("</tbody></table>\n"));
}

// As with the lines, the heading is written once and the script later swaps the rows, so columns
// have to match in three places. Values that may be null are fetched first and tested before they
// are formatted.
void ModulesTable(Html& page, const QJsonArray& modules) {
    page.raw(QStringLiteral(
        "<h2>Modules</h2>\n<table id=\"modules\"><thead><tr><th>Module</th><th>Line</th>"
        "<th>Station</th><th>Model</th><th>Hardware ID</th><th>State</th><th>Reading age</th>"));
    // The heading has a fixed eight channel columns, whereas the rows write one cell for each
    // entry of "channels". The two counts must agree, or the inside temperature and the relay
    // limits slide under the wrong headings.
    for (int c = 1; c <= 8; ++c) page.raw(QStringLiteral("<th>CH%1 \u00b0C</th>").arg(c));
    page.raw(
        QStringLiteral("<th>Inside \u00b0C</th><th>Relay limits \u00b0C</th></tr></thead><tbody>"));
    for (const QJsonValue& value : modules) {
        const QJsonObject m = value.toObject();
        const bool up = m.value(QLatin1String("up")).toBool();
        const QString line = m.value(QLatin1String("line")).toString();
        // Kept as text because it serves twice, in the cell and in the row's id. Line and station
        // together form the id, as the same station number may occur on two lines: station 3 on
        // line "a" gives "module-a-3".
        const QString station = NumberText(m.value(QLatin1String("station")));
        const QJsonValue id = m.value(QLatin1String("hardware_id"));
        const QJsonValue age = m.value(QLatin1String("reading_age_s"));
        const QJsonValue inside = m.value(QLatin1String("device_celsius"));
        const QString num = Attribute("class", QStringLiteral("num"));
        page.raw(QStringLiteral("<tr") + Attribute("class", up ? "module up" : "module down") +
                 Attribute("id", QStringLiteral("module-%1-%2").arg(line, station)) +
                 QStringLiteral(">"));
        page.element(QStringLiteral("td"), m.value(QLatin1String("name")).toString())
            .element(QStringLiteral("td"), line)
            .element(QStringLiteral("td"), station, num)
            .element(QStringLiteral("td"), m.value(QLatin1String("model")).toString())
            .element(QStringLiteral("td"), id.isNull() ? Dash() : NumberText(id), num)
            .element(QStringLiteral("td"), up ? QStringLiteral("up") : QStringLiteral("down"),
                     Attribute("class", QStringLiteral("state")))
            .element(QStringLiteral("td"),
                     age.isNull() ? QStringLiteral("never") : DurationText(age, 1), num);
        for (const QJsonValue& c : m.value(QLatin1String("channels")).toArray()) {
            const QJsonObject channel = c.toObject();
            const QString state = channel.value(QLatin1String("state")).toString();
            // A measured value is aligned as a number and an unread channel gets no class. The
            // other states, "off" and "error", are themselves the class names.
            const QString cls = state == QLatin1String("ok")       ? QStringLiteral("num")
                                : state == QLatin1String("unread") ? QString()
                                                                   : state;
            // An empty class leaves the attribute out altogether, as the script's cell() does when
            // it is given an empty string.
            page.element(QStringLiteral("td"), ChannelText(channel),
                         cls.isEmpty() ? QString() : Attribute("class", cls));
        }
        page.element(QStringLiteral("td"), inside.isNull() ? Dash() : NumberText(inside), num)
            .element(QStringLiteral("td"), RelaysText(m.value(QLatin1String("relays")).toArray()),
                     Attribute("class", QStringLiteral("relays")))
            .raw(QStringLiteral("</tr>"));
    }
    page.raw(QStringLiteral("</tbody></table>\n"));
}

// Writes one row for each of the two outputs, whether configured or not, so the table keeps its
// shape. The script's outputs() produces the same two rows in the same order and wording.
void OutputsTable(Html& page, const QJsonObject& document) {
    page.raw(QStringLiteral(
        "<h2>Outputs</h2>\n<table id=\"outputs\"><thead><tr><th>Output</th><th>Where</th>"
        "<th>State</th><th>Details</th></tr></thead><tbody>"));
    // Captures the page by reference so that the calls below append to the same markup. The four
    // arguments follow the heading's columns, and they are escaped by element(), so callers pass
    // plain text.
    const auto row = [&page](const QString& name, const QString& where, const QString& state,
                             const QString& detail) {
        page.raw(QStringLiteral("<tr>"))
            .element(QStringLiteral("td"), name)
            .element(QStringLiteral("td"), where)
            .element(QStringLiteral("td"), state, Attribute("class", QStringLiteral("state")))
            .element(QStringLiteral("td"), detail)
            .raw(QStringLiteral("</tr>"));
    };
    const QJsonValue mqtt = document.value(QLatin1String("mqtt"));
    // StatusDocument stores null for an output that is not configured, so being an object is the
    // test for being configured. A broker that is configured but unreachable still gets its
    // address, with "not connected".
    if (mqtt.isObject()) {
        const QJsonObject m = mqtt.toObject();
        row(QStringLiteral("MQTT"), m.value(QLatin1String("broker")).toString(),
            m.value(QLatin1String("connected")).toBool() ? QStringLiteral("connected")
                                                         : QStringLiteral("not connected"),
            QStringLiteral("%1 readings queued, %2 dropped")
                .arg(NumberText(m.value(QLatin1String("queue_rows"))),
                     NumberText(m.value(QLatin1String("dropped_total")))));
    } else {
        row(QStringLiteral("MQTT"), Dash(), QStringLiteral("not configured"), Dash());
    }
    const QJsonValue modbus = document.value(QLatin1String("modbus_tcp"));
    if (modbus.isObject()) {
        const QJsonObject m = modbus.toObject();
        // An empty list is worded as "none", so the sentence does not end after "writes:".
        QStringList writes;
        for (const QJsonValue& w : m.value(QLatin1String("writes")).toArray())
            writes << w.toString();
        row(QStringLiteral("Modbus TCP"), m.value(QLatin1String("address")).toString(),
            QStringLiteral("listening"),
            QStringLiteral("%1 of %2 connections, %3 requests, writes: %4")
                .arg(
                    NumberText(m.value(QLatin1String("connections"))),
                    NumberText(m.value(QLatin1String("limit"))),
                    NumberText(m.value(QLatin1String("requests_total"))),
                    writes.isEmpty() ? QStringLiteral("none") : writes.join(QStringLiteral(", "))));
    } else {
        row(QStringLiteral("Modbus TCP"), Dash(), QStringLiteral("not configured"), Dash());
    }
    page.raw(QStringLiteral("</tbody></table>\n"));
}

}  // namespace

// Takes two clocks: nowTick for ages and for the errors of the last hour, nowMs for the dates and
// the uptime. Passing both in, instead of reading them here, gives the whole document one moment
// in time.
QJsonObject StatusDocument(const GatewayState& state, quint32 nowTick, qint64 nowMs,
                           const ServiceFacts& facts, bool loopback) {
    QJsonArray lines;
    QJsonArray modules;
    // Modules go into one flat list in the order of their lines, not nested under them. The "line"
    // key of a module is what links it back to its entry in "lines".
    for (const LineState& line : state.lines) {
        lines.append(LineObject(line, nowTick));
        for (const ModuleState& module : line.modules)
            modules.append(ModuleObject(module, nowTick));
    }
    // Stays null unless the output's facts are present. The key is written in both cases, and the
    // table code and the script read null as "not configured".
    QJsonValue mqtt = QJsonValue::Null;
    if (facts.mqtt)
        mqtt = QJsonObject{
            {QStringLiteral("broker"), facts.mqtt->broker},
            {QStringLiteral("connected"), facts.mqtt->connected},
            {QStringLiteral("queue_rows"), facts.mqtt->queueRows},
            {QStringLiteral("dropped_total"), qint64(facts.mqtt->droppedTotal)},
        };
    QJsonValue modbus = QJsonValue::Null;
    if (facts.modbusTcp)
        modbus = QJsonObject{
            {QStringLiteral("address"), facts.modbusTcp->address},
            {QStringLiteral("connections"), facts.modbusTcp->connections},
            {QStringLiteral("limit"), facts.modbusTcp->limit},
            {QStringLiteral("requests_total"), qint64(facts.modbusTcp->counts.total())},
            {QStringLiteral("writes"), QJsonArray::fromStringList(facts.modbusTcp->writes)},
        };
    QJsonArray listeners;
    for (const FaceFacts& face : facts.faces) listeners.append(ListenerObject(face));
    // The uptime is the difference of two wall-clock times, so a clock set back behind the start
    // would make it negative; qMax holds it at 0 then. "version" at the top is the version of the
    // document's format, while the one inside "gateway" comes from the service's facts.
    return QJsonObject{
        {QStringLiteral("version"), StatusDocumentVersion},
        {QStringLiteral("generated"), JsonTime(nowMs)},
        {QStringLiteral("loopback"), loopback},
        {QStringLiteral("gateway"),
         QJsonObject{
             {QStringLiteral("id"), state.id},
             {QStringLiteral("version"), facts.version},
             {QStringLiteral("started"), JsonTime(facts.startedAtMs)},
             {QStringLiteral("uptime_s"), JsonSeconds(qMax<qint64>(0, nowMs - facts.startedAtMs))},
             {QStringLiteral("last_reload"),
              QJsonObject{{QStringLiteral("at"), JsonTime(facts.lastReloadAtMs)},
                          {QStringLiteral("ok"), facts.lastReloadOk}}},
         }},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("modules"), modules},
        {QStringLiteral("mqtt"), mqtt},
        {QStringLiteral("modbus_tcp"), modbus},
        {QStringLiteral("listeners"), listeners},
    };
}

// Compact form has no line breaks or indentation. The keys come out sorted by name, because
// QJsonObject keeps them that way, not in the order in which StatusDocument lists them.
QByteArray StatusJson(const QJsonObject& document) {
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Reads its data from the document alone, so the first view and the script's later updates start
// from the same values. The ids given to the elements here are the ones the script looks up;
// renaming one makes getElementById return null and stops render() at that point.
QByteArray StatusPage(const QJsonObject& document) {
    const QJsonObject gateway = document.value(QLatin1String("gateway")).toObject();
    const QJsonObject reload = gateway.value(QLatin1String("last_reload")).toObject();
    const QString id = gateway.value(QLatin1String("id")).toString();
    Html page;
    // The refresh tag sits inside noscript, so browsers that run the script do not also reload the
    // whole page. The style is added with raw(), since escaping would alter its text; the
    // gateway's id goes through text() in both the title and the heading.
    page.raw(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                            "<meta name=\"viewport\" content=\"width=device-width\">\n"
                            "<link rel=\"icon\" href=\"data:,\">\n"
                            "<noscript><meta http-equiv=\"refresh\" content=\"%1\"></noscript>\n")
                 .arg(StatusRefreshS))
        .raw(QStringLiteral("<title>"))
        .text(QStringLiteral("tq7420-gateway ") + id)
        .raw(QStringLiteral("</title>\n<style>"))
        .raw(QLatin1String(Style))
        .raw(QStringLiteral("</style></head>\n<body>\n<h1>"))
        .text(QStringLiteral("tq7420-gateway ") + id)
        .raw(QStringLiteral("</h1>\n"));
    // A missing "loopback" key reads as false, so in doubt the warning is shown. The script leaves
    // this paragraph alone: it stays as it was when the page was loaded.
    if (!document.value(QLatin1String("loopback")).toBool())
        page.raw(QStringLiteral("<p class=\"warning\" id=\"no-authentication\">"))
            .text(QStringLiteral(
                "This page, /api/state and /metrics carry no authentication: anyone who reaches "
                "this address reads them. Keep it on 127.0.0.1, or behind a firewall."))
            .raw(QStringLiteral("</p>\n"));
    // This paragraph is part of every page but hidden by the style. The script shows it after a
    // failed or timed-out request or a status other than 200, and hides it again at the end of a
    // successful render.
    page.raw(QStringLiteral("<p id=\"stale\">"))
        .text(QStringLiteral("The gateway does not answer: what follows is its last state."))
        .raw(QStringLiteral("</p>\n<dl id=\"gateway\">"))
        .element(QStringLiteral("dt"), QStringLiteral("Version"))
        .element(QStringLiteral("dd"), gateway.value(QLatin1String("version")).toString(),
                 Attribute("id", QStringLiteral("gateway-version")))
        .element(QStringLiteral("dt"), QStringLiteral("Started"))
        .element(QStringLiteral("dd"), TimeText(gateway.value(QLatin1String("started"))),
                 Attribute("id", QStringLiteral("gateway-started")))
        .element(QStringLiteral("dt"), QStringLiteral("Uptime"))
        .element(QStringLiteral("dd"),
                 UptimeText(gateway.value(QLatin1String("uptime_s")).toDouble()),
                 Attribute("id", QStringLiteral("gateway-uptime")))
        .element(QStringLiteral("dt"), QStringLiteral("Last reload"))
        .element(QStringLiteral("dd"),
                 TimeText(reload.value(QLatin1String("at"))) +
                     (reload.value(QLatin1String("ok")).toBool() ? QStringLiteral(", accepted")
                                                                 : QStringLiteral(", refused")),
                 Attribute("id", QStringLiteral("gateway-reload")))
        .raw(QStringLiteral("</dl>\n"));
    // The tables must be in the page before the script element, which comes last; the script's
    // fill() expects to find each tbody by the table's id.
    LinesTable(page, document.value(QLatin1String("lines")).toArray());
    ModulesTable(page, document.value(QLatin1String("modules")).toArray());
    OutputsTable(page, document);
    // The script is inserted unescaped, because escaping would break its comparisons and quotes,
    // so its source must not contain a closing script tag. REFRESH_MS is replaced by the interval
    // in milliseconds, so that an interval of 5 s would be written as 5000. The visible text, the
    // noscript refresh and the script thus share one constant.
    page.raw(QStringLiteral("<p>"))
        .text(QStringLiteral("Read-only. State at "))
        .element(QStringLiteral("time"), TimeText(document.value(QLatin1String("generated"))),
                 Attribute("id", QStringLiteral("generated")))
        .text(QStringLiteral("; refreshed every %1 s from ").arg(StatusRefreshS))
        .raw(QStringLiteral("<a href=\"api/state\">/api/state</a>; "))
        .raw(QStringLiteral("<a href=\"metrics\">/metrics</a>.</p>\n<script>"))
        .raw(QString::fromLatin1(Script).replace(QLatin1String("REFRESH_MS"),
                                                 QString::number(StatusRefreshS * 1000)))
        .raw(QStringLiteral("</script>\n</body></html>\n"));
    return page.take();
}

}  // namespace tq::gateway
