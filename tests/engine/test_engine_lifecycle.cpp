// Starting, ending and failing runs: the run states the interface sees, the
// reason a run ended with, and that every end completes, also when the
// source or another thread gets in the way.
#include "engine_channels.h"
#include "engine_rig.h"
#include "sources/source_group.h"
#include "tests/support/exception_text.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::indexBlock;
using namespace std::chrono_literals;

namespace {

enum class Failure { None, Standard, NonStandard };

std::exception_ptr failureOf(Failure kind, const char* text) {
    switch (kind) {
    case Failure::Standard:
        return std::make_exception_ptr(std::runtime_error(text));
    case Failure::NonStandard:
        return std::make_exception_ptr(42);
    case Failure::None:
        break;
    }
    return nullptr;
}

// Starts the manual writer as a recording would, so that the end of the run
// shows in its state.
void startManualRecording(EngineRig& rig, const QTemporaryDir& folder) {
    AcquisitionEngineProbe::manualWriter(*rig.engine)
        .start(folder.filePath(QStringLiteral("run.tov")).toStdString(), "{\"schemaVersion\":1}");
}

enum class Ending { Stop, Destroy };

} // namespace

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Ending)

class EngineLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void refusals() {
        QCOMPARE(messageOf<std::invalid_argument>([] { AcquisitionEngine engine(nullptr); }),
                 QStringLiteral("Data source is required"));
        EngineRig rig(engineChannels());
        QCOMPARE(messageOf<std::invalid_argument>([&] { rig.engine->interrupt(""); }),
                 QStringLiteral("Interruption reason is required"));
        rig.start();
        QCOMPARE(messageOf<std::logic_error>([&] { rig.engine->start(); }),
                 QStringLiteral("Acquisition already running"));
        rig.stop();
    }

    void runStatesAndElapsedTime() {
        EngineRig rig(engineChannels());
        AcquisitionSnapshot idle = rig.poll();
        QCOMPARE(idle.elapsedSeconds, -1.0);
        QVERIFY(!idle.running);
        QCOMPARE(int(idle.channels.size()), 4);
        QCOMPARE(idle.channels[2].id, kVoltageOfA); // in table order

        rig.start();
        QVERIFY(rig.poll().running);
        QCOMPARE(rig.poll().elapsedSeconds, 0.0);
        rig.clock->advance(2500ms);
        QCOMPARE(rig.poll().elapsedSeconds, 2.5);
        rig.stop();
        rig.clock->advance(1s);
        const AcquisitionSnapshot ended = rig.poll();
        QVERIFY(!ended.running);
        QCOMPARE(ended.elapsedSeconds, 2.5);
        QVERIFY(ended.failureText.empty());
        QCOMPARE(rig.script->starts(), 1);
        QCOMPARE(rig.script->stops(), 1);
        rig.stop(); // nothing runs: returns at once
        QCOMPARE(rig.script->stops(), 1);
    }

    // A source group's time base is the run's start instant. The group runs
    // on a clock of its own here, five seconds behind the engine's, so that
    // the elapsed time shows which instant was taken.
    void aRunStartsAtTheGroupsTimeBase() {
        auto engineClock = makeManualClock(false);
        auto groupClock = makeManualClock(false);
        engineClock->advance(5s);
        auto script = std::make_shared<SourceScript>();
        MemberSources members;
        members.push_back(std::make_unique<ScriptedSource>(engineChannels(), script));
        AcquisitionEngine engine(std::make_unique<SourceGroup>(std::move(members), groupClock), engineClock);
        engine.start();
        script->waitForReads(1);
        const auto poll = [&] {
            return engine.pollDisplay({}, false, DisplayMode::Envelope, {}, {}, false, SpectrumResolution::High, 10.0,
                                      0.1);
        };
        QCOMPARE(poll().elapsedSeconds, 5.0);
        script->release();
        engine.stop();
        QCOMPARE(poll().elapsedSeconds, 5.0);
    }

    // The interrupt's reason stays when the worker fails after it.
    void interruptRacingAWorkerFailure() {
        EngineRig rig(engineChannels());
        rig.start();
        std::thread interrupter([&] { rig.engine->interrupt("采集器已断开"); });
        while (rig.poll().failureText.empty()) {
            std::this_thread::yield();
        }
        // The worker is still in its read; the block it gets now fails the run.
        rig.script->pushBatch({indexBlock("dev/unknown", 0, 4)});
        interrupter.join();
        const AcquisitionSnapshot snapshot = rig.poll();
        QCOMPARE(snapshot.failureText, std::string("采集器已断开"));
        QVERIFY(!snapshot.running);
        QCOMPARE(rig.script->stops(), 1);
    }

    void startAfterARunEndedByItself() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({indexBlock(kBridgeA, 0, 10)});
        rig.feedLast({indexBlock(kBridgeA, 0, 10)});
        QCOMPARE(rig.poll().failureText, std::string("Source sample index went backwards"));

        rig.start(); // joins the old worker
        rig.feed({indexBlock(kBridgeA, 0, 4)}); // a new run: the index check starts afresh
        rig.stop();
        const AcquisitionSnapshot snapshot = rig.poll();
        QVERIFY(snapshot.failureText.empty());
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(4));
        QCOMPARE(rig.script->starts(), 2);
        QCOMPARE(rig.script->stops(), 2);
    }

    void aFailingSourceStartStillGetsStop() {
        EngineRig rig(engineChannels());
        rig.script->failStartWith(std::make_exception_ptr(std::runtime_error("设备未响应")));
        rig.engine->start();
        rig.waitForEndOfRun(1);
        rig.engine->stop();
        const AcquisitionSnapshot snapshot = rig.poll();
        QCOMPARE(snapshot.failureText, std::string("设备未响应"));
        QCOMPARE(snapshot.elapsedSeconds, -1.0); // the run never started
        QCOMPARE(rig.script->starts(), 1);
        QCOMPARE(rig.script->stops(), 1);
    }

    // Whatever the source throws, and also when its stop throws, the run ends
    // completely: the first reason is stored, the recording fails with it.
    void everyFailureEndsTheRun_data() {
        QTest::addColumn<Failure>("readFailure");
        QTest::addColumn<Failure>("stopFailure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing fails") << Failure::None << Failure::None << QString();
        QTest::newRow("read throws a standard exception")
            << Failure::Standard << Failure::None << QStringLiteral("Read timeout");
        QTest::newRow("read throws something else")
            << Failure::NonStandard << Failure::None << QStringLiteral("Unknown acquisition failure");
        QTest::newRow("stop throws after a normal end")
            << Failure::None << Failure::Standard << QStringLiteral("Port closed");
        QTest::newRow("stop throws something else")
            << Failure::None << Failure::NonStandard << QStringLiteral("Unknown acquisition failure");
        QTest::newRow("stop throws after a read failure")
            << Failure::Standard << Failure::Standard << QStringLiteral("Read timeout");
    }

    void everyFailureEndsTheRun() {
        QFETCH(Failure, readFailure);
        QFETCH(Failure, stopFailure);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        rig.script->failStopWith(failureOf(stopFailure, "Port closed"));
        rig.start();
        startManualRecording(rig, folder);
        rig.feed({indexBlock(kBridgeA, 0, 10)});
        rig.clock->advance(1s);
        if (readFailure != Failure::None) {
            rig.script->pushFailure(failureOf(readFailure, "Read timeout"));
            rig.waitForEndOfRun(1);
        }
        rig.stop();

        const AcquisitionSnapshot snapshot = rig.poll();
        QCOMPARE(QString::fromStdString(snapshot.failureText), reason);
        QVERIFY(!snapshot.running);
        QCOMPARE(snapshot.elapsedSeconds, 1.0);
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        QCOMPARE(rig.script->stops(), 1);
        rig.engine->waitForWriters();
        const RecordingWriter::Status recording = rig.poll().recording;
        if (reason.isEmpty()) {
            QCOMPARE(recording.state, RecordingWriter::State::Finished);
        } else {
            QCOMPARE(recording.state, RecordingWriter::State::Failed);
            QCOMPARE(QString::fromStdString(recording.error), QStringLiteral("Acquisition interrupted: ") + reason);
        }
    }

    // Stop and destruction join the worker outside the engine mutex, so a
    // worker that waits for the mutex at that moment still finishes. (An
    // interrupt joining while the worker wants the mutex is the race above.)
    void endingWhileTheWorkerWaitsForTheMutex_data() {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("stop") << Ending::Stop;
        QTest::newRow("destruction") << Ending::Destroy;
    }

    void endingWhileTheWorkerWaitsForTheMutex() {
        QFETCH(Ending, ending);
        EngineRig rig(engineChannels());
        rig.start();
        AcquisitionEngine* engine = rig.engine.get();
        std::atomic<bool> held{false};
        std::thread holder([&] {
            const std::lock_guard lock(AcquisitionEngineProbe::mutex(*engine));
            held = true;
            // Hold the mutex until the ending has begun.
            while (AcquisitionEngineProbe::running(*engine)) {
                std::this_thread::yield();
            }
        });
        while (!held) {
            std::this_thread::yield();
        }
        rig.script->pushBatch({indexBlock(kBridgeA, 0, 10)}); // the worker now wants the mutex
        rig.script->release();
        switch (ending) {
        case Ending::Stop:
            rig.engine->stop();
            break;
        case Ending::Destroy:
            rig.engine.reset();
            break;
        }
        holder.join();
        QCOMPARE(rig.script->stops(), 1);
        if (rig.engine) {
            QVERIFY(!rig.poll().running);
            QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        }
    }

    // The status is rebuilt every 33 ms of the engine's clock, also by an
    // iteration that brought no blocks.
    void emptyIterationsKeepTheStatusCadence() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({indexBlock(kBridgeA, 0, 10)}); // the first iteration always rebuilds
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        rig.clock->advance(20ms);
        rig.feed({indexBlock(kBridgeA, 10, 10)});
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        rig.clock->advance(12ms);
        rig.feed({});
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        rig.clock->advance(1ms); // 33 ms after the last rebuild
        rig.feed({});
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(20));
        rig.feed({indexBlock(kBridgeA, 20, 10)});
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(20));
        rig.stop();
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(30));
    }
};

QTEST_GUILESS_MAIN(EngineLifecycleTest)
#include "test_engine_lifecycle.moc"
