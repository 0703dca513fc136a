/*
 * Builds a fixed catalogue that ties each parameter name to an item of a register group, and
 * converts values between register words, raw integers, typed text, display text and JSON. Values
 * read pass through DecodeWords to a raw value and then to DisplayText or JsonText. Values to be
 * written, whether typed, from JSON or from a register word, are brought to text and end in
 * ParseValue, which decides what is accepted. CanBeWritten asks ParseValue as well, so a rule
 * changed there also reaches the range checks, while AcceptedValues and CodesText leave out the
 * refused baud rates on their own.
 */
#include "module/moduleparameters.h"

#include <cmath>

#include "protocol/decoders.h"
#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"
#include "protocol/numbertext.h"

namespace tq {

namespace {

// Station addresses a module takes (its tooltip "1~254").
constexpr int kLowestStation = 1;
constexpr int kHighestStation = 254;
// The window refuses these module rates: the PC side has no such rate.
constexpr int kBaud43000 = 8;
constexpr int kBaud56000 = 9;
// The offset byte keeps the low 8 bits of tenths.
constexpr int kOffsetMinTenths = -128;
constexpr int kOffsetMaxTenths = 127;

// The order of the calls is the order in which dumps and name lists come out. Names must be unique
// and in lower case, because ExpandParameterNames lowers what it is given and then compares
// exactly.
QList<ModuleParameter> BuildParameters() {
    QList<ModuleParameter> list;
    const auto add = [&](const QString& name, RegisterId id, int index, bool writable,
                         bool configuration) {
        // The fixed true is the readable flag, so a parameter that cannot be read has to be
        // appended without this helper.
        list.append({name, id, index, true, writable, configuration});
    };
    add(QStringLiteral("station"), RegisterId::StationAddress, 0, true, true);
    add(QStringLiteral("baud"), RegisterId::BaudCode, 0, true, true);
    add(QStringLiteral("stop-bits"), RegisterId::StopBitsCode, 0, true, true);
    add(QStringLiteral("parity"), RegisterId::ParityCode, 0, true, true);
    add(QStringLiteral("id"), RegisterId::HardwareId, 0, false, false);
    add(QStringLiteral("device-temp"), RegisterId::DeviceTemperature, 0, false, false);
    for (int c = 0; c < ChannelCount; ++c)
        add(QStringLiteral("temp%1").arg(c + 1), RegisterId::ChannelTemperature, c, false, false);
    for (int c = 0; c < HighResChannelCount; ++c)
        add(QStringLiteral("temp%1.hires").arg(c + 1), RegisterId::HighResTemperature, c, false,
            false);
    for (int c = 0; c < ChannelCount; ++c)
        add(QStringLiteral("type%1").arg(c + 1), RegisterId::InputType, c, true, true);
    for (int c = 0; c < ChannelCount; ++c)
        add(QStringLiteral("enable%1").arg(c + 1), RegisterId::ChannelEnable, c, true, true);
    for (int c = 0; c < ChannelCount; ++c)
        add(QStringLiteral("offset%1").arg(c + 1), RegisterId::ChannelOffset, c, true, true);
    for (int r = 0; r < RelayCount; ++r) {
        const QString relay = QStringLiteral("relay%1.").arg(r + 1);
        add(relay + QStringLiteral("mode"), RegisterId::RelayMode, r, true, true);
        add(relay + QStringLiteral("source"), RegisterId::RelayInputSource, r, true, true);
        add(relay + QStringLiteral("upper"), RegisterId::RelayUpperLimit, r, true, true);
        add(relay + QStringLiteral("lower"), RegisterId::RelayLowerLimit, r, true, true);
    }
    // The switches are write-only and no part of the configuration: "all" passes over them and a
    // dump never holds them, though each can still be named on its own.
    for (int r = 0; r < RelayCount; ++r)
        list.append({QStringLiteral("relay%1.switch").arg(r + 1), RegisterId::RelaySwitch, r, false,
                     true, false});
    return list;
}

Encoding EncodingOf(const ModuleParameter& p) {
    return Register(p.id).encoding;
}

bool IsOffset(const ModuleParameter& p) {
    return p.id == RegisterId::ChannelOffset;
}

// The text of a tenths or hundredths value for JSON: always with its point.
QString NumberText(const ModuleParameter& p, RawValue raw) {
    // List codes and whole numbers take the default branch, so baud code 5 gives "5", while a
    // limit of 300 tenths gives "30.0".
    switch (EncodingOf(p)) {
        case Encoding::SignedTenths:
            return FormatTenths(static_cast<qint32>(raw));
        case Encoding::SignedHundredths:
            return FormatHundredths(static_cast<qint32>(raw));
        default:
            return QString::number(raw);
    }
}

// Both ends are inclusive and in raw units, so tenths for a parameter that is kept in tenths.
struct Range {
    qint64 min;
    qint64 max;
};

// What has no narrower limit gets the signed 16-bit range, which for a value in tenths means
// -3276.8 to 3276.7. List values are checked against their lists instead and do not come here.
Range RangeOf(const ModuleParameter& p) {
    if (IsOffset(p)) return {kOffsetMinTenths, kOffsetMaxTenths};
    if (p.id == RegisterId::StationAddress) return {kLowestStation, kHighestStation};
    if (p.id == RegisterId::RelaySwitch) return {0, 1};
    return {-32768, 32767};
}

}  // namespace

const QList<ModuleParameter>& ModuleParameters() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ModuleParameter> parameters = BuildParameters();
    return parameters;
}

// Surrounding spaces are ignored as well as case. The result is a copy, so changing it leaves the
// catalogue as it was.
std::optional<ModuleParameter> ParameterNamed(const QString& name) {
    for (const ModuleParameter& p : ModuleParameters())
        if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

QStringList ExpandParameterNames(const QString& name) {
    const QString n = name.trimmed().toLower();
    QStringList names;
    for (const ModuleParameter& p : ModuleParameters()) {
        // Only "all" asks for a readable parameter; an exact name is taken whatever its flags, so
        // the caller must check those before reading.
        const bool take =
            (n == QLatin1String("all") && p.readable) ||
            (n == QLatin1String("temps") && p.id == RegisterId::ChannelTemperature) ||
            (n == QLatin1String("temps-hires") && p.id == RegisterId::HighResTemperature) ||
            p.name == n;
        if (take) names << p.name;
    }
    return names;
}

bool IsSerialSetting(const ModuleParameter& p) {
    return p.id == RegisterId::StationAddress || p.id == RegisterId::BaudCode ||
           p.id == RegisterId::StopBitsCode || p.id == RegisterId::ParityCode;
}

std::optional<RawValue> DecodeWords(const ModuleParameter& p, const QList<quint16>& words) {
    // The decoders read reply frames: put the words where a read reply has them.
    QByteArray frame(3, '\0');
    // Each word goes in high byte first after three filler bytes, which stand where a read reply
    // has its address, function and byte count. The word 0x012C becomes the bytes 01 2C at offsets
    // 3 and 4, and as tenths reads as 300, or 30.0.
    for (quint16 w : words) {
        frame.append(static_cast<char>(w >> 8));
        frame.append(static_cast<char>(w & 0xFF));
    }
    switch (EncodingOf(p)) {
        case Encoding::ListCode:
            if (const auto code = ListCodeAt(frame)) return *code;
            return std::nullopt;
        case Encoding::SignedTenths:
            if (const auto raw = SignedWordAt(frame, 3)) return *raw;
            return std::nullopt;
        case Encoding::SignedHundredths:
            if (const auto raw = SignedLongAt(frame, 3)) return *raw;
            return std::nullopt;
        case Encoding::UnsignedWord:
            // The station address is read back from its low byte.
            if (p.id == RegisterId::StationAddress) {
                if (const auto code = ListCodeAt(frame)) return *code;
                return std::nullopt;
            }
            if (const auto word = UnsignedWordAt(frame, 3)) return *word;
            return std::nullopt;
        // An encoding without a case above is not decoded, and the caller gets nothing rather than
        // a guess.
        default:
            return std::nullopt;
    }
}

bool IsSensorError(const ModuleParameter& p, RawValue raw) {
    // The flag comes first because in a group without sensor errors the same number is an ordinary
    // value.
    if (!Register(p.id).hasSensorError) return false;
    // The error value depends on the encoding, so a raw value must be compared in the unit it was
    // read in.
    return EncodingOf(p) == Encoding::SignedHundredths ? raw == SensorErrorHundredths
                                                       : raw == SensorErrorTenths;
}

QString SensorErrorText(Language language) {
    return language == Language::English ? QStringLiteral("error") : SensorErrorText();
}

QString DisplayText(const ModuleParameter& p, RawValue raw, int model, Language language) {
    // The error test has to come before any formatting, or the error value would be shown as a
    // temperature.
    if (IsSensorError(p, raw)) return SensorErrorText(language);
    if (p.id == RegisterId::RelaySwitch) return raw ? QStringLiteral("on") : QStringLiteral("off");
    if (HasListTexts(p.id)) {
        const int code = static_cast<int>(raw);
        const std::optional<QString> text = language == Language::English
                                                ? ListName(p.id, code, model)
                                                : ListText(p.id, code, model);
        // A code without a text, such as an input type when no model is given, is shown as the
        // bare number.
        if (!text) return QString::number(raw);
        return QStringLiteral("%1 (%2)").arg(*text).arg(raw);
    }
    return NumberText(p, raw);
}

QString JsonText(const ModuleParameter& p, RawValue raw) {
    if (IsSensorError(p, raw)) return QStringLiteral("null");
    return NumberText(p, raw);
}

std::optional<RawValue> FromJsonNumber(const ModuleParameter& p, double number, int model) {
    // NaN and the infinities are stopped here, before the conversions below, which have no meaning
    // for them.
    if (!std::isfinite(number)) return std::nullopt;
    QString error;
    // The double nearest to 0.15 lies slightly below it. Written with six decimals it is
    // "0.150000" again, an exact half, which rounds to the even 2 tenths, or 0.2.
    if (EncodingOf(p) == Encoding::SignedTenths)
        // Through a decimal text, so that the value rounds as written.
        return ParseValue(p, QString::number(number, 'f', 6), model, &error);
    // A fraction is refused, not rounded: 5.5 is no baud code. The size limit only keeps the cast
    // below defined; ParseValue applies the real range.
    if (number != std::floor(number) || std::fabs(number) > 1e9) return std::nullopt;
    const auto whole = static_cast<qint64>(number);
    // The "#" makes ParseValue take a list number as a code; without it the digits would be looked
    // up among the list's texts.
    return ParseValue(
        p, HasListTexts(p.id) ? QStringLiteral("#%1").arg(whole) : QString::number(whole), model,
        &error);
}

namespace {

// The codes a list takes, in its order, for a message: ": #0..#7, #10, #11",
// or a model's input-type codes ("; TQ7420R's codes: #0, #1, #11, #12"),
// which need not run on.
QString CodesText(const ModuleParameter& p, int model) {
    QList<int> codes;
    const qsizetype count = ListTexts(p.id, model).size();
    for (int i = 0; i < count; ++i) {
        // For input types the place in the list is not the code: a model with the codes 0, 1, 11
        // and 12 has 11 at place 2. In the other lists the two are the same.
        const int code = p.id == RegisterId::InputType ? InputTypeCodeAt(model, i) : i;
        if (p.id == RegisterId::BaudCode && (code == kBaud43000 || code == kBaud56000)) continue;
        codes << code;
    }
    // Runs of three or more as "#a..#b".
    QStringList pieces;
    // Here i and end are places in codes, not codes. With 0 to 7, 10 and 11, the first run spans
    // places 0 to 7 and becomes "#0..#7"; the second spans only 8 and 9, a difference of 1, so
    // "#10" and "#11" are written singly. Moving i past end makes each pass advance.
    for (qsizetype i = 0; i < codes.size();) {
        qsizetype end = i;
        while (end + 1 < codes.size() && codes[end + 1] == codes[end] + 1) ++end;
        if (end - i >= 2) {
            pieces << QStringLiteral("#%1..#%2").arg(codes[i]).arg(codes[end]);
        } else {
            for (qsizetype k = i; k <= end; ++k) pieces << QStringLiteral("#%1").arg(codes[k]);
        }
        i = end + 1;
    }
    const QString list = pieces.join(QStringLiteral(", "));
    if (p.id == RegisterId::InputType)
        return QStringLiteral("; %1's codes: %2").arg(ModelName(model), list);
    return QStringLiteral(": %1").arg(list);
}

}  // namespace

QString AcceptedValues(const ModuleParameter& p, int model, bool codes) {
    if (p.id == RegisterId::RelaySwitch) return QStringLiteral("on, off");
    if (HasListTexts(p.id)) {
        // The texts of input types depend on the model, so without one only the span of codes can
        // be named, the same span that ParseValue then accepts.
        if (p.id == RegisterId::InputType && model < 0)
            return QStringLiteral("#0..#255 (a code; give --model for the texts)");
        QStringList texts = ListTexts(p.id, model);
        QStringList names = ListNames(p.id, model);
        if (p.id == RegisterId::BaudCode) {
            // The higher place must go first. Removing 8 before 9 would shift 56000 down to 8, and
            // the second removal would take the rate after it.
            for (QStringList* list : {&texts, &names}) {
                list->removeAt(kBaud56000);
                list->removeAt(kBaud43000);
            }
        }
        // The names are added only when they say something new; a list whose names equal its texts
        // apart from case is shown once.
        const bool namesDiffer =
            names.join(QLatin1Char(','))
                .compare(texts.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0;
        return texts.join(QStringLiteral(", ")) +
               (namesDiffer ? QStringLiteral("; by name ") + names.join(QStringLiteral(", "))
                            : QString()) +
               QStringLiteral(" (or #N for a raw code") +
               (codes ? CodesText(p, model) : QString()) + QLatin1Char(')');
    }
    const Range r = RangeOf(p);
    if (EncodingOf(p) == Encoding::SignedTenths)
        return QStringLiteral("%1..%2").arg(FormatTenths(r.min), FormatTenths(r.max));
    return QStringLiteral("%1..%2").arg(r.min).arg(r.max);
}

// The one gate for values to be written. The result is in raw units, so "30.0" for a relay limit
// gives 300. The error pointer may be null, as CanBeWritten passes it, so every message is
// guarded. Leading and trailing spaces are ignored, but a refusal quotes the text as it was given.
std::optional<RawValue> ParseValue(const ModuleParameter& p, const QString& text, int model,
                                   QString* error) {
    const auto refuse = [&]() -> std::optional<RawValue> {
        if (error)
            *error = QStringLiteral("%1: '%2' is not accepted; accepted: %3")
                         .arg(p.name, text, AcceptedValues(p, model));
        return std::nullopt;
    };
    // A code the list lacks: the codes it has, the model's for input types.
    const auto refuseCode = [&]() -> std::optional<RawValue> {
        if (error)
            *error = QStringLiteral("%1: '%2' is not accepted; accepted: %3")
                         .arg(p.name, text, AcceptedValues(p, model, true));
        return std::nullopt;
    };
    // This comes first, so a parameter that is only read gets that reason and not a list of
    // accepted values.
    if (!p.writable) {
        if (error) *error = QStringLiteral("%1 cannot be written").arg(p.name);
        return std::nullopt;
    }
    const QString t = text.trimmed();
    if (p.id == RegisterId::RelaySwitch) {
        if (t.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) return 1;
        if (t.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) return 0;
        return refuse();
    }
    if (HasListTexts(p.id)) {
        std::optional<int> code;
        if (t.startsWith(QLatin1Char('#'))) {
            const QString digits = t.mid(1);
            // A sign is refused separately because "-1" also reads as a whole number, and a code
            // has none.
            if (!ReadsAsWholeNumber(digits) || digits.contains(QLatin1Char('-'))) return refuse();
            const auto n = ScaledRoundHalfEven(digits, 0, 0, 255);
            // Above 255 there is no code. For an input type without a model the plain message
            // already gives the codes as #0..#255, so the longer one would add nothing.
            if (!n) return model < 0 && p.id == RegisterId::InputType ? refuse() : refuseCode();
            code = static_cast<int>(*n);
            // A code must still be one that the list (or the model) has.
            const bool known = p.id == RegisterId::InputType && model < 0
                                   ? true
                                   : ListText(p.id, *code, model).has_value();
            if (!known) return refuseCode();
        } else {
            // Only a raw code can be taken without a model, since the same text cannot be tied to
            // a code until the model is known.
            if (p.id == RegisterId::InputType && model < 0) return refuse();
            code = ListCodeOf(p.id, t, model);
            // The window's text is tried first and the ASCII name only when that fails, so a text
            // wins if both should match.
            if (!code) code = ListCodeOfName(p.id, t, model);
        }
        if (!code) return refuse();
        // Placed after the branches join, so the two rates are refused whether given as a code, a
        // text or a name.
        if (p.id == RegisterId::BaudCode && (*code == kBaud43000 || *code == kBaud56000))
            return refuse();
        return *code;
    }
    const Range r = RangeOf(p);
    const int scale = EncodingOf(p) == Encoding::SignedTenths ? 1 : 0;
    // Without this test a fraction would be rounded silently, and "1.4" would become station 1.
    if (scale == 0 && !ReadsAsWholeNumber(t)) return refuse();
    const std::optional<qint64> value = ScaledRoundHalfEven(t, scale, r.min, r.max);
    if (!value) return refuse();
    return *value;
}

// Expects the raw value that ParseValue made from the same text. It compares the two at a finer
// scale instead of comparing texts, so "0.20" and "0.2" both count as kept.
std::optional<QString> RoundedTo(const ModuleParameter& p, const QString& text, RawValue raw) {
    if (HasListTexts(p.id) || p.id == RegisterId::RelaySwitch) return std::nullopt;
    const int scale = EncodingOf(p) == Encoding::SignedTenths ? 1 : 0;
    // The typed digits at six places more than the module keeps, against the value kept.
    constexpr int kFiner = 6;
    // Must stay ten to the power of kFiner. For "0.15" in tenths the typed value is 1500000 and
    // the kept one 2 times 1000000, so they differ and "0.2" is returned.
    constexpr qint64 kFinerFactor = 1000000;
    // Far above any 16-bit value times the factor, which is at most about 65.5 thousand million,
    // and still well inside 64 bits.
    constexpr qint64 kBound = qint64(1) << 50;
    const auto exact = ScaledRoundHalfEven(text.trimmed(), scale + kFiner, -kBound, kBound);
    if (!exact || *exact == raw * kFinerFactor) return std::nullopt;
    return NumberText(p, raw);
}

namespace {

// A value as ParseValue takes it back: a list code as "#N", a number in
// its unit, a relay switch by its word.
QString TypedText(const ModuleParameter& p, RawValue raw) {
    if (p.id == RegisterId::RelaySwitch) return raw ? QStringLiteral("on") : QStringLiteral("off");
    if (HasListTexts(p.id)) return QStringLiteral("#%1").arg(raw);
    return NumberText(p, raw);
}

bool CanBeWritten(const ModuleParameter& p, RawValue raw, int model) {
    // Outside the register's 16 bits no text of it is one.
    if (raw < -32768 || raw > 65535) return false;
    // Writing the value out and parsing it back applies the same rules as typed input. An offset
    // of 500 tenths becomes "50.0", which is above 12.7, so the answer is false.
    return ParseValue(p, TypedText(p, raw), model, nullptr).has_value();
}

// "-12.8" as a person reads it: "−12.8".
QString WithMinusSign(QString text) {
    if (text.startsWith(QLatin1Char('-'))) text[0] = QChar(0x2212);
    return text;
}

}  // namespace

QString WritableRangeText(const ModuleParameter& p, int model) {
    if (p.id == RegisterId::RelaySwitch) return QStringLiteral("on, off");
    if (!HasListTexts(p.id)) {
        const Range r = RangeOf(p);
        if (EncodingOf(p) == Encoding::SignedTenths)
            return WithMinusSign(FormatTenths(r.min)) + QStringLiteral("..") +
                   WithMinusSign(FormatTenths(r.max));
        return WithMinusSign(QString::number(r.min)) + QStringLiteral("..") +
               WithMinusSign(QString::number(r.max));
    }
    // The codes a list takes, runs of them as "#first..#last".
    QStringList runs;
    // Every possible code is tried, so the text follows whatever ParseValue accepts for this
    // model. Unlike in CodesText, two neighbouring codes already form a run: the baud codes give
    // "#0..#7, #10..#11".
    for (int code = 0; code <= 255; ++code) {
        if (!CanBeWritten(p, code, model)) continue;
        int last = code;
        while (last < 255 && CanBeWritten(p, last + 1, model)) ++last;
        runs << (last == code ? QStringLiteral("#%1").arg(code)
                              : QStringLiteral("#%1..#%2").arg(code).arg(last));
        // The loop's own increment then moves to the code after the run.
        code = last;
    }
    return runs.join(QStringLiteral(", "));
}

std::optional<QString> OutsideWritableRange(const ModuleParameter& p, RawValue raw, int model) {
    // A sensor error is no stored setting, and a parameter that is not both read and written
    // cannot be read from a module and restored, so neither is reported.
    if (!p.writable || !p.readable || IsSensorError(p, raw) || CanBeWritten(p, raw, model))
        return std::nullopt;
    return QStringLiteral("outside ") + WritableRangeText(p, model);
}

// Nothing is checked here: only the low 16 bits can be sent, so the value should have passed
// ParseValue. A whole number of -1 goes out as 0xFFFF.
quint16 RegisterWord(const ModuleParameter& p, RawValue raw) {
    if (EncodingOf(p) == Encoding::SignedTenths) return TenthsWord(static_cast<qint16>(raw));
    return static_cast<quint16>(raw);
}

// The word is turned into the text a person would type, so that ParseValue applies its rules and
// words its message.
std::optional<RawValue> ValueOfWord(const ModuleParameter& p, quint16 word, int model,
                                    QString* error) {
    QString text;
    switch (EncodingOf(p)) {
        case Encoding::SignedTenths:
            // The cast restores the sign: 0xFF80 is -128 tenths and becomes "-12.8", the lowest
            // offset.
            text = FormatTenths(static_cast<qint16>(word));
            break;
        case Encoding::ListCode:
            // High byte 00, low byte the code: anything else is no code.
            text = word > 0xFF ? QStringLiteral("#%1").arg(word, 4, 16, QLatin1Char('0'))
                               : QStringLiteral("#%1").arg(word);
            break;
        case Encoding::SwitchState:
            // A word other than 0 or 1 stays a number, which ParseValue refuses for a relay
            // switch.
            text = word == 1   ? QStringLiteral("on")
                   : word == 0 ? QStringLiteral("off")
                               : QString::number(word);
            break;
        default:
            text = QString::number(word);
    }
    return ParseValue(p, text, model, error);
}

std::optional<ModuleParameter> ParameterAt(quint16 address) {
    for (const ModuleParameter& p : ModuleParameters()) {
        const RegisterGroup& group = Register(p.id);
        // An item spread over several registers has none that holds its whole value, so its group
        // is passed over.
        if (group.registersPerItem != 1) continue;
        // A group whose items share one register lays them out as its block does.
        const quint16 at = group.stride == 0 && group.blockRegisters > 0
                               ? quint16(group.address + p.index)
                               : RegisterAddress(p.id, p.index);
        if (at == address) return p;
    }
    return std::nullopt;
}

QString ModelLetter(int model) {
    switch (model) {
        case ModelTQ7420R:
            return QStringLiteral("R");
        case ModelTQ7420P:
            return QStringLiteral("P");
        case ModelTQ7420K:
            return QStringLiteral("K");
    }
    // An empty text stands for no model, -1 included.
    return {};
}

std::optional<int> ModelOfLetter(const QString& letter) {
    for (int model = 0; model < ModelCount; ++model) {
        // Either the single letter or the full model name is accepted, without regard to case or
        // surrounding spaces.
        if (letter.trimmed().compare(ModelLetter(model), Qt::CaseInsensitive) == 0 ||
            letter.trimmed().compare(ModelName(model), Qt::CaseInsensitive) == 0)
            return model;
    }
    return std::nullopt;
}

}  // namespace tq
