// The module reader over the fake serial library on virtual time: the
// requests of each reading, the values it makes of the replies, and the one
// rule for a request that fails.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "module/modulereading.h"
#include "module/modulesession.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedline.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::VirtualClock;
using Status = TransactionResult::Status;

// Drives a ModuleReader through an in-memory serial stack and compares the exact frames it writes,
// and the values and outcome it hands back, with table rows. A ReaderRig keeps scripted replies
// keyed by request frame; a test loads them first, starts a reading, and the rig steps virtual
// time until the reader's callback delivers the result. Helpers flatten that result into text, so
// that a value not asked for, one that did not come and a sensor error stay distinguishable. One
// table needs no rig and feeds transaction results straight into ReadingStatus. The enums are
// declared as metatypes because the table columns carry them in QVariant.
Q_DECLARE_METATYPE(tq::ReadingOutcome)
Q_DECLARE_METATYPE(tq::TransactionResult::Status)

namespace {

constexpr int kPort = 1;
// Virtual milliseconds, so the limit costs little real time; it only stops a reading whose
// callback never comes from looping forever.
constexpr int kCallLimitMs = 10000;

// Station 1's requests.
const char* const kTenths = "010300280008C404";
// Eight registers for four channels, since each value in hundredths fills two words: 00000869 in
// the reply is 2153, shown as 21.53.
const char* const kHundredths = "010302A80008C454";
const char* const kDeviceTemperature = "01030020000185C0";
const char* const kHardwareId = "010300210001D400";
const char* const kUpper1 = "010303AC0001446F";
const char* const kLower1 = "010303C000018472";
const char* const kUpper2 = "010303AD000115AF";
const char* const kLower2 = "010303C10001D5B2";
const char* const kUpper3 = "010303AE0001E5AF";
const char* const kLower3 = "010303C2000125B2";
const char* const kUpper4 = "010303AF0001B46F";
const char* const kLower4 = "010303C300017472";
// Starts at register 0258 and asks for 8 words, one per channel, where the limits, modes and
// sources are asked with a count of 1.
const char* const kEnables = "010302580008C467";
// Indexed by relay from zero, as are the sources below: registers 0384 to 0387 here, 0398 to 039B
// there.
const char* const kModes[] = {"010303840001C467", "01030385000195A7", "01030386000165A7",
                              "0103038700013467"};
const char* const kSources[] = {"01030398000105A1", "0103039900015461", "0103039A0001A461",
                                "0103039B0001F5A1"};

// 21.5, 22.0, -1.5, a sensor error, 23.5, 24.0, 24.5, 25.0.
const char* const kTenthsReply = "01031000D700DCFFF1F80000EB00F000F500FA02F3";
// CH3 and CH8 off, the others on.
const char* const kEnablesTwoOffReply = "010310000100010000000100010001000100005688";
// 21.53, 22.01, a sensor error, -1.50.
const char* const kHundredthsReply = "0103100000086900000899FFFFB000FFFFFF6AAD84";
// Exception 02, illegal data address.
const char* const kRefused = "018302C0F1";
// The tenths' first two words, and then nothing.
const char* const kShortTenths = "01031000D700DC";
const char* const kWord250 = "01030200FA3807";
// The same word, F800, that stands for CH4's sensor error in the tenths reply.
const char* const kWordSensorError = "010302F800FB84";
const char* const kWord1234 = "0103021234B533";
const char* const kWord300 = "010302012CB809";
const char* const kWord185 = "01030200B979F6";
// FFC9 is -55 as a signed 16-bit word, so a limit of -5.5 proves that the sign survives the
// decoding.
const char* const kWordMinus55 = "010302FFC939E2";
// Every channel on but CH3.
const char* const kEnablesReply = "010310000100010000000100010001000100019748";
const char* const kWord0 = "0103020000B844";
const char* const kWord1 = "01030200017984";
const char* const kWord3 = "0103020003F845";

// The constants include the CRC bytes, so a comparison with the written frames checks address,
// function, registers and CRC together, as well as the order of the requests.
QList<QByteArray> Frames(const QStringList& hex) {
    QList<QByteArray> frames;
    for (const QString& h : hex) frames << QByteArray::fromHex(h.toLatin1());
    return frames;
}

// A value as a row of the tables says it: its number, "error", "missing"
// for one asked for that did not come, "" for one not asked for.
QString Shown(const ModuleValue& value) {
    // The state is looked at before the number, so a value that did not come can't pass for a
    // zero.
    switch (value.state) {
        case ModuleValue::State::NotRead:
            return {};
        case ModuleValue::State::NotAnswered:
            return QStringLiteral("missing");
        case ModuleValue::State::Read:
            // List codes get a "#" and their raw word, which keeps code 1 apart from a measured 1.
            // The hardware ID is not a list code and shows as plain "4660".
            if (value.encoding == Encoding::ListCode) return QStringLiteral("#%1").arg(value.raw);
            return value.sensorError ? QStringLiteral("error") : value.numberText();
    }
    // Reached only by a state outside the enumerators above; it also gives the function a return
    // on every path.
    return {};
}

// A module behind the fake port: each request it has an answer for is
// answered 10 ms after it; the others are not.
struct ReaderRig {
    // The port is added to the fake library before the transport opens it, and the engine, session
    // and reader are then built in that order because each takes the one before it.
    ReaderRig()
        : serial(clock),
          transport(serial, kPort),
          line(
              clock, serial, [this](const QByteArray& frame) { return answers.value(frame); },
              kPort) {
        serial.addPort(kPort);
        transport.open(LineSettings{});
        engine = std::make_unique<TransactionEngine>(transport, clock, 9600);
        session = std::make_unique<ModuleSession>(*engine, 1, TransactionOptions{0, 0});
        reader = std::make_unique<ModuleReader>(*session);
    }
    // "REQUEST=REPLY" in hex; an empty reply leaves the request unanswered.
    void answer(const QStringList& pairs) {
        // A later pair for the same request replaces the earlier one. The slow tests rely on this:
        // they append their exceptions to SlowAnswers() and so override single replies.
        for (const QString& pair : pairs) {
            const QStringList sides = pair.split(QLatin1Char('='));
            answers[QByteArray::fromHex(sides.at(0).toLatin1())] =
                QByteArray::fromHex(sides.value(1).toLatin1());
        }
    }

    // Turns the asynchronous call into a synchronous one: the callback copies the reading into a
    // local and sets the flag that runUntil() watches. Without a callback the caller gets a
    // default reading and the test is already marked as failed.
    TemperatureReading temperatures(TemperatureBlocks blocks) {
        TemperatureReading reading;
        bool done = false;
        reader->readTemperatures(blocks, [&](const TemperatureReading& r) {
            reading = r;
            done = true;
        });
        runUntil(done);
        return reading;
    }
    // Without an argument this reads all the slow values; with one it reads only that relay's two
    // limits. The relay index counts from zero, so slow(1) asks for relay 2.
    SlowReading slow(std::optional<int> relay = std::nullopt) {
        SlowReading reading;
        bool done = false;
        // A named callback, because both reader calls deliver the same SlowReading type and share
        // it.
        const auto take = [&](const SlowReading& r) {
            reading = r;
            done = true;
        };
        if (relay)
            reader->readRelayLimits(*relay, take);
        else
            reader->readSlow(take);
        runUntil(done);
        return reading;
    }
    // Takes the flag by reference, so a callback fired inside advance() ends the loop. Time moves
    // 1 ms at a time, and not at all if the reading ended within the call that started it.
    void runUntil(const bool& done) {
        for (int ms = 0; ms < kCallLimitMs && !done; ++ms) clock.advance(1);
        // QVERIFY2 returns from this function only; the calling helper still runs on to its own
        // return after the failure is recorded.
        QVERIFY2(done, "the reading did not end");
    }

    // Declaration order matters from here down: members are built in this order and destroyed in
    // reverse. The clock and the fake library must exist before the transport and line that take
    // them, the answers before the line whose callback reads them, and the reader must go before
    // its session and engine.
    VirtualClock clock;
    FakeSerialLibrary serial;
    SerialTransport transport;
    QMap<QByteArray, QByteArray> answers;
    tq::test::SimulatedLine line;
    std::unique_ptr<TransactionEngine> engine;
    std::unique_ptr<ModuleSession> session;
    std::unique_ptr<ModuleReader> reader;
};

QStringList EveryChannel(const TemperatureReading& reading) {
    QStringList shown;
    for (const ModuleValue& value : reading.channels) shown << Shown(value);
    return shown;
}

// The slow reading's values in its order: device temperature, hardware ID,
// the eight channel enables joined in one text, then each relay's upper and
// lower limit, mode and input source.
QStringList EverySlowValue(const SlowReading& reading) {
    // The fixed layout gives the tests their indices: 0 device temperature, 1 hardware ID, 2 the
    // joined enables, then four entries per relay from 3 + 4 * r. Relay 2's upper limit is
    // therefore entry 7, and the list has 3 + 4 * 4 = 19 entries.
    QStringList shown{Shown(reading.deviceTemperature), Shown(reading.hardwareId)};
    QStringList enables;
    for (const ModuleValue& enable : reading.channelEnables) enables << Shown(enable);
    shown << enables.join(QLatin1Char(' '));
    for (int r = 0; r < RelayCount; ++r)
        shown << Shown(reading.relays[r].upper) << Shown(reading.relays[r].lower)
              << Shown(reading.relayModes[r]) << Shown(reading.relaySources[r]);
    return shown;
}

// Relay 1 in temperature control on CH3, the others in alarm mode on
// remote control.
QStringList SlowAnswers() {
    // Relay 2's lower limit differs from the others, and relay 1 has its own mode and source, so
    // values stored under the wrong relay show up in the comparison.
    QStringList answers{QStringLiteral("%1=%2").arg(kDeviceTemperature, kWord250),
                        QStringLiteral("%1=%2").arg(kHardwareId, kWord1234),
                        QStringLiteral("%1=%2").arg(kEnables, kEnablesReply),
                        QStringLiteral("%1=%2").arg(kUpper1, kWord300),
                        QStringLiteral("%1=%2").arg(kLower1, kWord185),
                        QStringLiteral("%1=%2").arg(kUpper2, kWord300),
                        QStringLiteral("%1=%2").arg(kLower2, kWordMinus55),
                        QStringLiteral("%1=%2").arg(kUpper3, kWord300),
                        QStringLiteral("%1=%2").arg(kLower3, kWord185),
                        QStringLiteral("%1=%2").arg(kUpper4, kWord300),
                        QStringLiteral("%1=%2").arg(kLower4, kWord185)};
    for (int r = 0; r < RelayCount; ++r)
        answers << QStringLiteral("%1=%2").arg(kModes[r], r == 0 ? kWord1 : kWord0)
                << QStringLiteral("%1=%2").arg(kSources[r], r == 0 ? kWord3 : kWord0);
    return answers;
}

// The order is part of what is checked: the three values of the whole module first, then upper
// limit, lower limit, mode and source of one relay before the next relay begins.
QStringList SlowRequests() {
    return {kDeviceTemperature,
            kHardwareId,
            kEnables,
            kUpper1,
            kLower1,
            kModes[0],
            kSources[0],
            kUpper2,
            kLower2,
            kModes[1],
            kSources[1],
            kUpper3,
            kLower3,
            kModes[2],
            kSources[2],
            kUpper4,
            kLower4,
            kModes[3],
            kSources[3]};
}

// The values of SlowAnswers() as EverySlowValue() shows them.
const QString kEnablesShown = QStringLiteral("#1 #1 #0 #1 #1 #1 #1 #1");

}  // namespace

class ModuleReadingTest : public QObject {
    Q_OBJECT

private slots:
    // Status::Ok in the last column means that no failure is expected, since Ok itself can never
    // be one.
    void one_rule_takes_the_result_of_every_request_of_a_reading_data() {
        QTest::addColumn<QList<Status>>("results");
        QTest::addColumn<bool>("goesOn");  // after the last of them
        QTest::addColumn<ReadingOutcome>("outcome");
        QTest::addColumn<Status>("named");  // the failure that notes name
        QTest::newRow("a reply with its words")
            << QList<Status>{Status::Ok} << true << ReadingOutcome::Answered << Status::Ok;
        QTest::newRow("an exception reply refuses and the reading goes on")
            << QList<Status>{Status::Exception} << true << ReadingOutcome::Refused
            << Status::Exception;
        QTest::newRow("no reply ends the reading")
            << QList<Status>{Status::Ok, Status::NoReply} << false << ReadingOutcome::Unanswered
            << Status::NoReply;
        QTest::newRow("a broken reply ends it as well")
            << QList<Status>{Status::BadCrc} << false << ReadingOutcome::Unanswered
            << Status::BadCrc;
        QTest::newRow("a request that cannot be written ends it with the port")
            << QList<Status>{Status::PortError} << false << ReadingOutcome::PortLost
            << Status::PortError;
        // Outcome and named failure part ways here: the later missing reply raises the outcome
        // from Refused to Unanswered, while the failure kept is still the earlier exception.
        QTest::newRow("the first failure is the one named")
            << QList<Status>{Status::Exception, Status::NoReply} << false
            << ReadingOutcome::Unanswered << Status::Exception;
        QTest::newRow("a refusal after a good reply")
            << QList<Status>{Status::Ok, Status::Exception} << true << ReadingOutcome::Refused
            << Status::Exception;
    }
    void one_rule_takes_the_result_of_every_request_of_a_reading() {
        QFETCH(QList<Status>, results);
        QFETCH(bool, goesOn);
        QFETCH(ReadingOutcome, outcome);
        QFETCH(Status, named);
        ReadingStatus status;
        bool on = true;
        // The loop does not stop when take() returns false, and only the last return value is
        // compared. That is why a result that ends a reading stands last in its row.
        for (Status s : results) {
            TransactionResult r;
            r.status = s;
            // Set for each result, including those that are no exception, so the outcome has to
            // come from the status and not from the code.
            r.exceptionCode = 2;
            on = status.take(r);
        }
        QCOMPARE(on, goesOn);
        QCOMPARE(status.outcome, outcome);
        QCOMPARE(status.answered(), outcome == ReadingOutcome::Answered);
        // An optional failure must be absent after good replies only; its status is compared just
        // when there is one.
        QCOMPARE(status.failure.has_value(), named != Status::Ok);
        if (status.failure) QCOMPARE(status.failure->status, named);
    }

    void a_temperature_reading_asks_its_blocks_and_takes_what_each_reply_gives_data() {
        QTest::addColumn<bool>("tenths");
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<ReadingOutcome>("outcome");
        QTest::addColumn<QString>("note");
        const QString tenths = QStringLiteral("%1=%2").arg(kTenths, kTenthsReply);
        const QString hundredths = QStringLiteral("%1=%2").arg(kHundredths, kHundredthsReply);
        // From the reply's words as signed tenths: 00D7 is 215, shown as 21.5, and FFF1 is -15,
        // shown as -1.5. F800 is the sensor error of CH4, not -204.8.
        const QStringList eightTenths{"21.5", "22.0", "-1.5", "error",
                                      "23.5", "24.0", "24.5", "25.0"};
        // A sensor error is a value the module did deliver, so the outcome stays Answered and the
        // note stays empty.
        QTest::newRow("tenths, a sensor error among them")
            << true << false << QStringList{tenths} << QStringList{kTenths} << eightTenths
            << ReadingOutcome::Answered << "";
        QTest::newRow("CH1 to CH4 in hundredths beside the tenths of CH5 to CH8")
            << true << true << QStringList{tenths, hundredths} << QStringList{kTenths, kHundredths}
            << QStringList{"21.53", "22.01", "error", "-1.50", "23.5", "24.0", "24.5", "25.0"}
            << ReadingOutcome::Answered << "";
        QTest::newRow("hundredths alone")
            << false << true << QStringList{hundredths} << QStringList{kHundredths}
            << QStringList{"21.53", "22.01", "error", "-1.50", "", "", "", ""}
            << ReadingOutcome::Answered << "";
        // The tenths reply did carry words for CH1 to CH4, but once hundredths are asked for,
        // those channels are not filled from the coarser block.
        QTest::newRow("an exception in the hundredths block leaves CH1 to CH4 missing")
            << true << true
            << QStringList{tenths, QStringLiteral("%1=%2").arg(kHundredths, kRefused)}
            << QStringList{kTenths, kHundredths}
            << QStringList{"missing", "missing", "missing", "missing",
                           "23.5",    "24.0",    "24.5",    "25.0"}
            << ReadingOutcome::Refused << "exception 02 (illegal data address)";
        QTest::newRow("an exception in the tenths block, the hundredths asked all the same")
            << true << true
            << QStringList{QStringLiteral("%1=%2").arg(kTenths, kRefused), hundredths}
            << QStringList{kTenths, kHundredths}
            << QStringList{"21.53",   "22.01",   "error",   "-1.50",
                           "missing", "missing", "missing", "missing"}
            << ReadingOutcome::Refused << "exception 02 (illegal data address)";
        // The reply announces 10 hex, or 16, data bytes and brings 4. Even the two words that came
        // are not used, and the hundredths are not asked although an answer for them is ready.
        QTest::newRow("a short reply ends the reading")
            << true << true
            << QStringList{QStringLiteral("%1=%2").arg(kTenths, kShortTenths), hundredths}
            << QStringList{kTenths} << QStringList(8, QStringLiteral("missing"))
            << ReadingOutcome::Unanswered << "incomplete reply";
        // Only the first block is written; all eight channels still read "missing" rather than "",
        // because they were asked for by the caller.
        QTest::newRow("a silent module costs one time-out")
            << true << true << QStringList{} << QStringList{kTenths}
            << QStringList(8, QStringLiteral("missing")) << ReadingOutcome::Unanswered
            << "no reply";
        QTest::newRow("no reply to the hundredths keeps the tenths that came")
            << true << true << QStringList{tenths} << QStringList{kTenths, kHundredths}
            << QStringList{"missing", "missing", "missing", "missing",
                           "23.5",    "24.0",    "24.5",    "25.0"}
            << ReadingOutcome::Unanswered << "no reply";
    }
    void a_temperature_reading_asks_its_blocks_and_takes_what_each_reply_gives() {
        QFETCH(bool, tenths);
        QFETCH(bool, hundredths);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, channels);
        QFETCH(ReadingOutcome, outcome);
        QFETCH(QString, note);
        ReaderRig rig;
        rig.answer(answers);
        QSignalSpy ended(rig.reader.get(), &ModuleReader::transactionEnded);
        const TemperatureReading reading = rig.temperatures({tenths, hundredths});
        QCOMPARE(rig.serial.written(), Frames(requests));
        // One signal per request written, whether it was answered, refused or left without a
        // reply.
        QCOMPARE(ended.count(), requests.size());
        QCOMPARE(EveryChannel(reading), channels);
        QCOMPARE(reading.status.outcome, outcome);
        QCOMPARE(reading.status.note(), note);
        const auto degrees = reading.degrees();
        for (int c = 0; c < ChannelCount; ++c) {
            // The expected text decides whether a number is due: "21.53" converts, while "error",
            // "missing" and "" do not, and for those degrees() must hold no value.
            bool number = false;
            const double value = channels[c].toDouble(&number);
            QCOMPARE(degrees[c].has_value(), number);
            if (number) QCOMPARE(*degrees[c], value);
        }
    }

    // The write fails before a frame reaches the line, so nothing counts as written, and the
    // second block cannot rescue the reading.
    void a_port_that_cannot_be_written_ends_the_reading_with_the_port() {
        ReaderRig rig;
        rig.serial.failOn(QStringLiteral("write"));
        const TemperatureReading reading = rig.temperatures({true, true});
        QVERIFY(rig.serial.written().isEmpty());
        QCOMPARE(reading.status.outcome, ReadingOutcome::PortLost);
        QCOMPARE(reading.status.note(), QStringLiteral("port error"));
        QCOMPARE(EveryChannel(reading), QStringList(8, QStringLiteral("missing")));
    }

    // The callback must still come after a cancel, or runUntil() would fail the test. The channels
    // asked for are then missing, with an outcome of its own instead of a time-out.
    void a_cancelled_session_starts_no_request_of_a_reading() {
        ReaderRig rig;
        rig.session->cancel();
        QSignalSpy ended(rig.reader.get(), &ModuleReader::transactionEnded);
        const TemperatureReading reading = rig.temperatures({true, false});
        QVERIFY(rig.serial.written().isEmpty());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(reading.status.outcome, ReadingOutcome::Cancelled);
        QCOMPARE(EveryChannel(reading), QStringList(8, QStringLiteral("missing")));
    }

    // The signal carries the six bytes without the CRC: 010300280008, where the frame written is
    // 010300280008C404. The hundredths have no answer here, yet their request is announced as
    // well.
    void the_requests_of_a_reading_are_told_as_bytes_before_they_go() {
        ReaderRig rig;
        rig.answer({QStringLiteral("%1=%2").arg(kTenths, kTenthsReply)});
        QSignalSpy starting(rig.reader.get(), &ModuleReader::requestStarting);
        rig.temperatures({true, true});
        QCOMPARE(starting.count(), 2);
        QCOMPARE(starting.at(0).at(0).toByteArray(), QByteArray::fromHex("010300280008"));
        QCOMPARE(starting.at(1).at(0).toByteArray(), QByteArray::fromHex("010302A80008"));
    }

    void
    the_slow_reading_asks_one_register_each_and_the_enables_as_a_block_by_the_same_rule_data() {
        QTest::addColumn<QStringList>("answers");  // over every slow value's answer
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<ReadingOutcome>("outcome");
        QTest::addColumn<QString>("note");
        // In the order of EverySlowValue(), four entries per relay after the first three. 4660 is
        // the hardware ID's word 1234 hex in decimal.
        const QStringList every{"25.0", "4660", kEnablesShown, "30.0", "18.5", "#1",   "#3",
                                "30.0", "-5.5", "#0",          "#0",   "30.0", "18.5", "#0",
                                "#0",   "30.0", "18.5",        "#0",   "#0"};
        QTest::newRow("every value")
            << QStringList{} << SlowRequests() << every << ReadingOutcome::Answered << "";
        QStringList deviceError = every;
        deviceError[0] = QStringLiteral("error");
        QTest::newRow("the device temperature's sensor error")
            << QStringList{QStringLiteral("%1=%2").arg(kDeviceTemperature, kWordSensorError)}
            << SlowRequests() << deviceError << ReadingOutcome::Answered << "";
        QStringList refusedUpper = every;
        // Entry 3 + 4 * 1, the upper limit of relay 2. Its lower limit, mode and source keep their
        // values because a refusal does not end the reading.
        refusedUpper[7] = QStringLiteral("missing");
        QTest::newRow("a refused limit leaves it missing and the rest are read")
            << QStringList{QStringLiteral("%1=%2").arg(kUpper2, kRefused)} << SlowRequests()
            << refusedUpper << ReadingOutcome::Refused << "exception 02 (illegal data address)";
        QStringList refusedEnables = every;
        refusedEnables[2] = QStringList(8, QStringLiteral("missing")).join(QLatin1Char(' '));
        QTest::newRow("refused channel enables leave all eight missing and the rest are read")
            << QStringList{QStringLiteral("%1=%2").arg(kEnables, kRefused)} << SlowRequests()
            << refusedEnables << ReadingOutcome::Refused << "exception 02 (illegal data address)";
        // Nineteen entries, of which the enables need eight words "missing" in one text, so that
        // entry is taken from the row above.
        QStringList silent(19, QStringLiteral("missing"));
        silent[2] = refusedEnables[2];
        QTest::newRow("a silent module costs its first request's time-out")
            << QStringList{QStringLiteral("%1=").arg(kDeviceTemperature)}
            << QStringList{kDeviceTemperature} << silent << ReadingOutcome::Unanswered
            << "no reply";
    }
    void the_slow_reading_asks_one_register_each_and_the_enables_as_a_block_by_the_same_rule() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, values);
        QFETCH(ReadingOutcome, outcome);
        QFETCH(QString, note);
        ReaderRig rig;
        // The row's answers go last so that they win over the standard ones.
        rig.answer(SlowAnswers() + answers);
        const SlowReading reading = rig.slow();
        QCOMPARE(rig.serial.written(), Frames(requests));
        QCOMPARE(EverySlowValue(reading), values);
        QCOMPARE(reading.status.outcome, outcome);
        QCOMPARE(reading.status.note(), note);
        // Checks the raw word beside the text, as the text alone would not show that the 16-bit
        // value is kept unchanged.
        if (reading.hardwareId.isRead()) QCOMPARE(reading.hardwareId.raw, RawValue(0x1234));
        // A temperature or limit read is in degrees; the hardware ID is none.
        bool number = false;
        // "25.0" converts to a number; "error" and "missing" do not, so in those rows the device
        // temperature must have no degrees.
        const double degrees = values.first().toDouble(&number);
        QCOMPARE(reading.deviceTemperature.degrees(),
                 number ? std::optional<double>(degrees) : std::nullopt);
        QCOMPARE(reading.hardwareId.degrees(), std::nullopt);
    }

    void the_enables_come_in_one_block_read_within_the_slow_reading_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<int>>("enabled");  // 1 on, 0 off, -1 not come
        QTest::addColumn<ReadingOutcome>("outcome");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("answered") << kEnablesTwoOffReply << QList<int>{1, 1, 0, 1, 1, 1, 1, 0}
                                  << ReadingOutcome::Answered << SlowRequests();
        QTest::newRow("refused") << kRefused << QList<int>(8, -1) << ReadingOutcome::Refused
                                 << SlowRequests();
        // The enables are the third request, so silence there leaves just the first three written.
        // The null reply text makes an empty answer in the rig.
        QTest::newRow("silent") << QString() << QList<int>(8, -1) << ReadingOutcome::Unanswered
                                << SlowRequests().mid(0, 3);
    }
    void the_enables_come_in_one_block_read_within_the_slow_reading() {
        QFETCH(QString, reply);
        QFETCH(QList<int>, enabled);
        QFETCH(ReadingOutcome, outcome);
        QFETCH(QStringList, requests);
        ReaderRig rig;
        rig.answer(SlowAnswers() + QStringList{QStringLiteral("%1=%2").arg(kEnables, reply)});
        const SlowReading reading = rig.slow();
        QCOMPARE(rig.serial.written(), Frames(requests));
        // Guards against asking the channels one by one or asking the block again, also when it is
        // refused or stays silent.
        QCOMPARE(rig.serial.written().count(QByteArray::fromHex(kEnables)), 1);
        QCOMPARE(reading.status.outcome, outcome);
        QList<int> shown;
        // Keeps three cases apart: a channel that is off gives 0, one whose state did not come
        // gives -1.
        for (const std::optional<bool>& on : reading.enabled()) shown << (on ? int(*on) : -1);
        QCOMPARE(shown, enabled);
    }

    // Index 1 is relay 2, whose lower limit of -5.5 no other relay has. Its mode and source are
    // not requested, and values outside the request stay NotRead, shown as an empty text rather
    // than "missing".
    void one_relays_limits_are_read_alone() {
        ReaderRig rig;
        rig.answer(SlowAnswers());
        const SlowReading reading = rig.slow(1);
        QCOMPARE(rig.serial.written(), Frames({kUpper2, kLower2}));
        QVERIFY(reading.status.answered());
        QCOMPARE(reading.relays[1].upper.degrees(), std::optional<double>(30.0));
        QCOMPARE(reading.relays[1].lower.degrees(), std::optional<double>(-5.5));
        QCOMPARE(Shown(reading.deviceTemperature), QString());
        QCOMPARE(Shown(reading.relays[0].upper), QString());
    }
};

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ModuleReadingTest)
#include "tst_modulereading.moc"
