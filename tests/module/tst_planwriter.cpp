// A plan of writes stopped at each step on the virtual clock: the write in
// flight ends with its read-back, nothing after it goes out, and the outcome
// tells what was written and what was not.
#include <QtTest>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "module/configplan.h"
#include "module/modulesession.h"
#include "module/planwriter.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::SimulatedModules;
using tq::test::VirtualClock;

namespace {

// The restore of a dump onto a module at its factory settings: what differs,
// serial settings last.
QList<ParameterChange> RestorePlan() {
    ConfigDump dump;
    for (const auto& [name, value] : {std::pair{"baud", 6},
                                      {"type1", 1},
                                      {"enable1", 0},
                                      {"offset1", -10},
                                      {"relay1.upper", 305}})
        dump.parameters.append({QLatin1String(name), value});
    ParameterValues factory;
    for (const auto& entry : dump.parameters) factory.insert(entry.first, 0);
    factory.insert(QStringLiteral("baud"), 5);
    factory.insert(QStringLiteral("enable1"), 1);
    factory.insert(QStringLiteral("relay1.upper"), 300);
    return RestoreWrites(dump, factory);
}
const QList<ParameterChange> kPlan = RestorePlan();

// The frames of each write: an input type is read with the other seven,
// written with them and read back; any other is written and read back.
int FramesOf(const ParameterChange& c) {
    return c.parameter.id == RegisterId::InputType ? 3 : 2;
}

// A module of the simulator on the fake line, answering 10 ms after each request.
struct Rig {
    Rig() : serial(clock), transport(serial, 1), line(clock, serial, {sim::ModuleSetup{}}) {
        serial.addPort(1);
        transport.open(LineSettings{});
        engine = std::make_unique<TransactionEngine>(transport, clock, 9600);
        session = std::make_unique<ModuleSession>(*engine, 1, TransactionOptions{});
        line.onFrame = [this](const QByteArray&) {
            ++frames;
            if (frames == stopAtFrame) writer->stop();
        };
        writer = std::make_unique<PlanWriter>(*session, true);
    }
    // The module's values of the plan's parameters, read by a session of its own.
    QMap<QString, RawValue> values() {
        ModuleSession reader(*engine, 1, TransactionOptions{});
        QList<ModuleParameter> params;
        for (const ParameterChange& c : kPlan) params << c.parameter;
        std::optional<QMap<QString, RawValue>> read;
        reader.read(params, [&](const auto& v) { read = v; });
        clock.advance(2000);
        return read.value_or(QMap<QString, RawValue>{});
    }

    VirtualClock clock{1000};
    FakeSerialLibrary serial;
    SerialTransport transport;
    SimulatedModules line;
    std::unique_ptr<TransactionEngine> engine;
    std::unique_ptr<ModuleSession> session;
    std::unique_ptr<PlanWriter> writer;
    int frames = 0;
    int stopAtFrame = -1;
};

}  // namespace

class PlanWriterTest : public QObject {
    Q_OBJECT

private slots:
    void a_stop_at_each_frame_of_the_plan_ends_after_the_write_in_flight_data() {
        QTest::addColumn<int>("stopAtFrame");  // 0: before the plan starts; -1: never
        QTest::addColumn<int>("written");
        QCOMPARE(kPlan.size(), 5);
        QCOMPARE(kPlan.last().parameter.name, QStringLiteral("baud"));
        QTest::newRow("before the plan") << 0 << 0;
        int frame = 0;
        for (int w = 0; w < kPlan.size(); ++w)
            for (int f = 1; f <= FramesOf(kPlan[w]); ++f) {
                ++frame;
                const char* step = f == FramesOf(kPlan[w])             ? "the read-back"
                                   : f == 1 && FramesOf(kPlan[w]) == 3 ? "the read before the write"
                                                                       : "the write";
                QTest::addRow("frame %d, %s of %s", frame, step,
                              qPrintable(kPlan[w].parameter.name))
                    << frame << w + 1;
            }
        QTest::newRow("never") << -1 << int(kPlan.size());
    }
    void a_stop_at_each_frame_of_the_plan_ends_after_the_write_in_flight() {
        QFETCH(int, stopAtFrame);
        QFETCH(int, written);
        Rig rig;
        rig.stopAtFrame = stopAtFrame;
        if (stopAtFrame == 0) rig.writer->stop();
        std::optional<PlanWriter::Outcome> outcome;
        QList<QString> progress;
        rig.writer->setProgress([&](const ParameterChange& c) { progress << c.parameter.name; });
        rig.writer->start(kPlan, [&](const PlanWriter::Outcome& o) { outcome = o; });
        rig.clock.advance(5000);
        QVERIFY(outcome);
        QCOMPARE(outcome->written.size(), written);
        QCOMPARE(outcome->notWritten.size(), kPlan.size() - written);
        QVERIFY(!outcome->unconfirmed);
        QCOMPARE(outcome->stopped, stopAtFrame >= 0);
        QCOMPARE(outcome->complete(), written == kPlan.size());
        QCOMPARE(progress.size(), written);
        // Every frame of the writes made went out, and none after them.
        int frames = 0;
        for (int w = 0; w < written; ++w) frames += FramesOf(kPlan[w]);
        QCOMPARE(rig.frames, frames);
        const QMap<QString, RawValue> now = rig.values();
        for (int w = 0; w < kPlan.size(); ++w) {
            const ParameterChange& c = kPlan[w];
            QVERIFY2((now.value(c.parameter.name) == c.file) == (w < written),
                     qPrintable(c.parameter.name));
        }
    }

    void a_write_whose_read_back_fails_is_unconfirmed_and_the_rest_unsent() {
        Rig rig;
        // The reply to the read-back of the second write (the fifth frame) is lost.
        rig.line.silent = [&rig](const QByteArray&) { return rig.frames == 5; };
        std::optional<PlanWriter::Outcome> outcome;
        rig.writer->start(kPlan, [&](const PlanWriter::Outcome& o) { outcome = o; });
        rig.clock.advance(5000);
        QVERIFY(outcome);
        QCOMPARE(outcome->written.size(), 1);
        QVERIFY(outcome->unconfirmed);
        const QString second = kPlan[1].parameter.name;
        QCOMPARE(outcome->unconfirmed->parameter.name, second);
        QCOMPARE(outcome->notWritten.size(), kPlan.size() - 2);
        QVERIFY(rig.session->readBackFailed());
        QVERIFY2(rig.session->failureText(0, QStringLiteral("COM1"))
                     .startsWith(QStringLiteral("%1: written, read-back failed: read of %1 on "
                                                "COM1 at station 1: ")
                                     .arg(second)),
                 qPrintable(rig.session->failureText(0, QStringLiteral("COM1"))));
    }
};

QTEST_GUILESS_MAIN(PlanWriterTest)
#include "tst_planwriter.moc"
