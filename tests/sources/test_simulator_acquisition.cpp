// Reading the simulator: pacing, due samples, backlog draining, start and
// stop, and the signal models behind the samples.
#include "simulator_test_support.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <map>
#include <numbers>
#include <thread>

using namespace tovrin;
using namespace simtest;

namespace {

// Channel ids have the form device/channel. They serve as the lookup key in these tests because a
// channel name need not be unique: the bridge channel is also named AI1.
const std::string kBridge = "sim-bridge/ch1";
const std::string kAI1 = "sim-measurements/AI1";

// Indexes one read by channel id. A second block of the same channel makes emplace report no
// insertion and the helper throws, so a test that calls it also checks that one read gives at most
// one block per channel.
std::map<std::string, SampleBlockPtr> byChannel(const std::vector<SampleBlockPtr>& blocks) {
    std::map<std::string, SampleBlockPtr> result;
    for (const auto& block : blocks) {
        const bool fresh = result.emplace(block->channelId, block).second;
        if (!fresh) {
            throw std::logic_error("two blocks of one channel in one read");
        }
    }
    return result;
}

// Sample `index` of one channel, read after a 2 s backlog built up.
double sampleAt(Simulator& simulator, FakeClock& clock, const std::string& id, std::uint64_t index) {
    // Start comes after any mode change made by the caller, and the 2 s are added only then,
    // because samples are counted from the start.
    simulator.start();
    clock.advance(std::chrono::seconds(2));
    auto blocks = byChannel(simulator.read());
    // The offset counts down by the size of each block passed, until it lies inside the current
    // one. Index 9600 at 12800 Hz passes two blocks of 4096 (9600, 5504, 1408) and is read as
    // value 1408 of the third. An offset equal to the block size belongs to the next block, hence
    // the <= in the loop.
    std::uint64_t offset = index;
    while (blocks.at(id)->sampleCount() <= offset) {
        offset -= blocks.at(id)->sampleCount();
        // The old blocks are replaced only after their size was subtracted. A channel missing from
        // a read makes at() throw, so the loop cannot go on with a stale block.
        blocks = byChannel(simulator.read());
    }
    return blocks.at(id)->value(offset);
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows of the test
// with the same name. The tests build their own clock and simulator, so they share no state and do
// not depend on their order. Time moves only by advance() or by the pacing sleep, which is why
// exact sample counts can be expected.
class SimulatorAcquisitionTest : public QObject {
    Q_OBJECT

private slots:
    // The pacing sleep comes before the computation, so the first read
    // already holds about 10 ms of every channel.
    void firstReadHoldsTenMilliseconds_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<quint64>("count");
        QTest::addColumn<bool>("rawCodes");
        // Expected counts are the rate times 10 ms: 4800 Hz gives 48, 12800 Hz gives 128 and 1000
        // Hz gives 10.
        QTest::newRow("bridge at 4800 Hz") << "sim-bridge/ch1" << quint64(48) << true;
        QTest::newRow("IEPE at 12800 Hz") << "sim-measurements/AI1" << quint64(128) << false;
        QTest::newRow("bridge input at 12800 Hz") << "sim-measurements/AI6" << quint64(128) << true;
        QTest::newRow("digital at 1000 Hz") << "sim-measurements/DI2" << quint64(10) << true;
    }
    void firstReadHoldsTenMilliseconds() {
        QFETCH(QString, channel);
        QFETCH(quint64, count);
        QFETCH(bool, rawCodes);
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        simulator.start();
        const auto blocks = simulator.read();
        // One read paces itself with exactly one sleep. With a clock that advances on sleep, this
        // alone makes the first 10 ms of samples due.
        QCOMPARE(clock->sleeps(), 1);
        QCOMPARE(blocks.size(), std::size_t(9));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks[i]->channelId, simulator.channels()[i].id); // table order
        }
        // The map is a temporary and is gone after this statement. The reference stays usable
        // because the vector still holds the same block pointer.
        const SampleBlock& block = *byChannel(blocks).at(channel.toStdString());
        QCOMPARE(block.firstIndex, quint64(0));
        QCOMPARE(block.sampleCount(), count);
        QCOMPARE(block.holdsRawCodes(), rawCodes);
        QCOMPARE(block.flags, SampleFlags::simulated);
        QVERIFY(!block.timeAnchor && !block.deviceTimeMs && !block.samplePeriod && !block.companion);
        QVERIFY(sameSampleRate(block.rate, channelById(simulator.channels(), block.channelId).rate));
    }

    // Without time passing no samples fall due; a channel whose due count has
    // not grown gets no block while others do.
    void onlyChannelsWithDueSamplesGetBlocks() {
        // This clock does not move on sleep, so the elapsed time is exactly what the test adds.
        // With the default clock a read would add another 10 ms and hide the fractions checked
        // below.
        const auto clock = makeClock(false);
        Simulator simulator(1, clock);
        simulator.start();
        QVERIFY(simulator.read().empty());
        clock->advance(std::chrono::microseconds(1000));
        auto blocks = byChannel(simulator.read());
        QCOMPARE(blocks.at(kBridge)->sampleCount(), quint64(4)); // 4.8 truncated
        QCOMPARE(blocks.at(kAI1)->sampleCount(), quint64(12));   // 12.8
        QCOMPARE(blocks.at("sim-measurements/DI1")->sampleCount(), quint64(1));
        clock->advance(std::chrono::microseconds(500));
        blocks = byChannel(simulator.read());
        // At 1.5 ms a total of 7 samples is due (7.2 truncated) and 4 were delivered, so the block
        // starts at 4 and holds 3. The fraction is dropped from the running total, not from each
        // block, so no samples are lost over time.
        QCOMPARE(blocks.at(kBridge)->firstIndex, quint64(4));
        QCOMPARE(blocks.at(kBridge)->sampleCount(), quint64(3)); // 7.2
        QCOMPARE(blocks.at(kAI1)->firstIndex, quint64(12));
        QCOMPARE(blocks.at(kAI1)->sampleCount(), quint64(7)); // 19.2
        QVERIFY(!blocks.count("sim-measurements/DI1"));       // still 1.5
    }

    // A reader that fell 2 s behind catches up in blocks of at most 4096
    // samples, with neither gaps nor overlaps, and ends with every due sample.
    void backlogDrainsInContiguousBlocks() {
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        simulator.start();
        clock->advance(std::chrono::seconds(2));
        // A new entry starts at zero, so the first block of a channel is required to begin at
        // index 0.
        std::map<std::string, std::uint64_t> next;
        int fullBlocksOfAI1 = 0;
        int reads = 0;
        for (; reads < 100; ++reads) {
            const auto blocks = simulator.read();
            bool behind = false;
            for (const auto& block : blocks) {
                QCOMPARE(block->firstIndex, next[block->channelId]);
                QVERIFY(block->sampleCount() > 0);
                QVERIFY(block->sampleCount() <= 4096);
                QCOMPARE(block->flags, SampleFlags::simulated);
                next[block->channelId] += block->sampleCount();
                // A full block means more samples may be waiting, so one full block on any channel
                // asks for another read. Slower channels catch up earlier and then deliver small
                // blocks while the faster ones are still behind.
                behind = behind || block->sampleCount() == 4096;
                if (block->channelId == kAI1 && block->sampleCount() == 4096) {
                    ++fullBlocksOfAI1;
                }
            }
            if (!behind) {
                break;
            }
        }
        // The bound of 100 turns a backlog that never shrinks into a failure instead of an endless
        // loop.
        QVERIFY(reads < 100);
        // 2 s plus 10 ms per read at 12800 Hz, less 128 per read, over 4096.
        QCOMPARE(fullBlocksOfAI1, 6);
        // The break skips the increment, so reads is the zero-based number of the last read and
        // one is added to count the sleeps. Six full reads and a seventh short one give 2.07 s, or
        // 26496 samples at 12800 Hz.
        const double elapsed = 2.0 + 0.01 * (reads + 1);
        for (const auto& channel : simulator.channels()) {
            const auto due = static_cast<std::uint64_t>(elapsed * sampleRateHz(channel.rate));
            QCOMPARE(next[channel.id], due);
        }
    }

    // Covers both idle states, before the first start and after a stop. The sleep count is taken
    // after the stop, so an unchanged count proves that an idle read skips the pacing sleep.
    void readWhileStoppedReturnsAtOnce() {
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        QVERIFY(simulator.read().empty());
        simulator.start();
        simulator.read();
        simulator.stop();
        const int sleeps = clock->sleeps();
        QVERIFY(simulator.read().empty());
        QCOMPARE(clock->sleeps(), sleeps);
    }

    void restartBeginsAtIndexZero() {
        const auto clock = makeClock();
        Simulator simulator(0, clock);
        simulator.start();
        clock->advance(std::chrono::milliseconds(500));
        // The 500 ms plus the 10 ms sleep of the read make 0.51 s, and 0.51 times 4800 is 2448.
        QCOMPARE(simulator.read().front()->sampleCount(), quint64(2448));
        simulator.stop();
        simulator.configureInput(kBridge, InputConfiguration{{600, 1}, 32, false}); // allowed once stopped
        // Time that passes while stopped must not count. If it did, the next read would hold 3006
        // samples at 600 Hz instead of 6.
        clock->advance(std::chrono::seconds(5));
        simulator.start();
        const auto blocks = simulator.read();
        QCOMPARE(blocks.size(), std::size_t(1));
        QCOMPARE(blocks.front()->firstIndex, quint64(0));
        QCOMPARE(blocks.front()->sampleCount(), quint64(6)); // 10 ms at 600 Hz
        QVERIFY(sameSampleRate(blocks.front()->rate, {600, 1}));
        // A second start without a stop also restarts the count.
        simulator.start();
        QCOMPARE(simulator.read().front()->firstIndex, quint64(0));
    }

    // The signal models, sampled at chosen indices.
    void signalModels_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("type"); // -1: as constructed
        QTest::addColumn<quint64>("index");
        QTest::addColumn<double>("expected");
        QTest::newRow("bridge at t=0") << "sim-bridge/ch1" << -1 << quint64(0) << 35000.0;
        // Index 4800 is t = 1 s. The bridge delivers whole raw codes of 0.001 each, so the model
        // value 47.7514 is expected as 47751.
        QTest::newRow("bridge at t=1 s")
            << "sim-bridge/ch1" << -1 << quint64(4800)
            << std::round((35 + 12 * std::sin(1.3) + 1.2 * std::sin(14.0)) / 0.001);
        // The phase of 2.5 shifts the slow sine, so this input does not start at 35: 35 + 12
        // sin(2.5) is 42.1817, expected as code 42182.
        QTest::newRow("bridge input at position 5")
            << "sim-measurements/AI5" << -1 << quint64(0) << std::round((35 + 12 * std::sin(2.5)) / 0.001);
        QTest::newRow("IEPE at position 1, t=0") << "sim-measurements/AI1" << -1 << quint64(0) << 0.6 * std::sin(1.0);
        // Index 6400 at 12800 Hz is 0.5 s. IEPE values are not rounded to codes, so the expected
        // value stays a fraction.
        QTest::newRow("IEPE at position 4, t=0.5 s")
            << "sim-measurements/AI4" << -1 << quint64(6400)
            << (6 * std::sin(65 * 0.5 + 4) + 2 * std::sin(173 * 0.5)) / 10;
        QTest::newRow("charge at a quarter second") << "sim-measurements/AI3" << 2 << quint64(3200) << 50.0;
        QTest::newRow("current at three quarters") << "sim-measurements/AI5" << 4 << quint64(9600) << 4.0;
        QTest::newRow("potentiometer at t=0") << "sim-measurements/AI6" << 5 << quint64(0) << 50.0;
        QTest::newRow("voltage reads zero at first") << "sim-measurements/AI2" << 0 << quint64(10) << 0.0;
        // Indices 249 and 250 at 1000 Hz sit on both sides of the edge at 0.25 s, so a switch that
        // came one sample early or late would fail.
        QTest::newRow("DI1 low before 0.25 s") << "sim-measurements/DI1" << -1 << quint64(249) << 0.0;
        QTest::newRow("DI1 high from 0.25 s") << "sim-measurements/DI1" << -1 << quint64(250) << 1.0;
        QTest::newRow("DI1 low again from 0.5 s") << "sim-measurements/DI1" << -1 << quint64(500) << 0.0;
        QTest::newRow("DI2 high from 0.125 s") << "sim-measurements/DI2" << -1 << quint64(125) << 1.0;
        QTest::newRow("DI2 low from 0.25 s") << "sim-measurements/DI2" << -1 << quint64(250) << 0.0;
    }
    void signalModels() {
        QFETCH(QString, channel);
        QFETCH(int, type);
        QFETCH(quint64, index);
        QFETCH(double, expected);
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        const std::string id = channel.toStdString();
        // The mode is set before sampleAt starts the simulator, so the chosen model applies from
        // index 0. A row with -1 keeps the type the channel was constructed with.
        if (type >= 0) {
            simulator.setInputMode(id, static_cast<MeasurementType>(type), std::nullopt);
        }
        const double value = sampleAt(simulator, *clock, id, index);
        // The tolerance is relative above 1 and absolute below it. For code 47751 it allows about
        // 0.00005, so being off by one code still fails, while an expected 0 does not demand a
        // tolerance of zero.
        QVERIFY2(std::abs(value - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                 qPrintable(QString("%1 != %2").arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }

    // The simulated bridge reads 35 ± 13.2 in its unit once scaled.
    void bridgeReadsItsForceOnceScaled() {
        const auto clock = makeClock();
        Simulator simulator(0, clock);
        simulator.start();
        clock->advance(std::chrono::seconds(5));
        const ChannelScale scale = simulator.channels().front().scale;
        double low = 1e9;
        double high = -1e9;
        // Seven reads cover the whole backlog: 5 s and seven sleeps make 24336 samples at 4800 Hz,
        // delivered as five blocks of 4096, one of 3808 and one of 48.
        for (int read = 0; read < 7; ++read) {
            const SampleBlockPtr block = simulator.read().front();
            for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
                const double force = applyScale(scale, block->value(i));
                low = std::min(low, force);
                high = std::max(high, force);
            }
        }
        // The limit 13.2 is the sum of the two amplitudes, 12 and 1.2. The margin of 0.001 is one
        // code, more than the half code by which rounding can move a value.
        QVERIFY(low >= 35 - 13.2 - 0.001);
        QVERIFY(high <= 35 + 13.2 + 0.001);
        QVERIFY(high - low > 20.0); // over 5 s the slow sine swings most of its range
    }

    void simulatedInputsTakeEffectWhileRunning() {
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        const std::string ai2 = "sim-measurements/AI2";
        simulator.setInputMode(ai2, MeasurementType::voltage, 5.0);
        simulator.start();
        // This read takes the first 10 ms (128 samples) under the old settings, so the next block
        // starts at index 128 and holds only samples computed after the changes.
        simulator.read();
        // With the 5 V range chosen above, -5.0 lies exactly at the end of the range and must come
        // back unchanged.
        simulator.setSimulatedVoltage(ai2, -5.0);
        simulator.setSimulatedIepe(kAI1, 2.0, 100.0);
        clock->advance(std::chrono::milliseconds(100));
        auto blocks = byChannel(simulator.read());
        const SampleBlock& voltage = *blocks.at(ai2);
        for (std::uint64_t i = 0; i < voltage.sampleCount(); ++i) {
            QCOMPARE(voltage.value(i), -5.0);
        }
        // 100 Hz tone: index 160 (12.5 ms) is a quarter period past a whole one.
        const SampleBlock& iepe = *blocks.at(kAI1);
        QCOMPARE(iepe.firstIndex, quint64(128));
        // The level is set as an RMS value, so a tone of 2.0 peaks at 2.0 times the square root of
        // 2, about 2.828. Value 32 of a block that starts at 128 is index 160.
        QVERIFY(std::abs(iepe.value(32) - 2.0 * std::numbers::sqrt2) < 1e-9);
        simulator.setSimulatedIepe(kAI1, 0.0, 100.0);
        for (const auto& block : simulator.read()) {
            if (block->channelId == kAI1) {
                for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
                    // QCOMPARE compares doubles relative to their size, which does not work near
                    // zero. Adding 1.0 to both sides turns it into a small absolute tolerance.
                    QCOMPARE(block->value(i) + 1.0, 1.0);
                }
            }
        }
    }

    // The interface thread may ask for channels and change simulated inputs
    // while the worker reads (run under the thread sanitizer to see a race).
    void interfaceCallsDuringAcquisition() {
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        simulator.setInputMode("sim-measurements/AI2", MeasurementType::voltage, std::nullopt);
        simulator.start();
        std::atomic<bool> done{false};
        std::uint64_t lastVoltageIndex = 0;
        // The worker alone writes this flag and the last index while it runs. They need no lock
        // because the test reads the flag only after join().
        bool contiguous = true;
        std::thread worker([&] {
            while (!done.load()) {
                for (const auto& block : simulator.read()) {
                    if (block->channelId == "sim-measurements/AI2") {
                        contiguous = contiguous && block->firstIndex == lastVoltageIndex;
                        lastVoltageIndex = block->firstIndex + block->sampleCount();
                    }
                }
            }
            // The worker stops the simulator itself after its last read, so stop() never runs
            // alongside a read here.
            simulator.stop();
        });
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(simulator.channels().size(), std::size_t(9));
            simulator.setSimulatedVoltage("sim-measurements/AI2", (i % 10) * 0.5);
            simulator.setSimulatedIepe(kAI1, 1.0, 10.0 + i);
            QVERIFY(simulator.simulatedIepeRms(kAI1).has_value());
            QVERIFY(simulator.simulatedVoltage("sim-measurements/AI2").has_value());
        }
        done.store(true);
        worker.join();
        QVERIFY(contiguous);
        QVERIFY(simulator.read().empty());
    }
};

// Generates a main() with a QCoreApplication, so the test runs without a display. The class is
// declared in a source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(SimulatorAcquisitionTest)
#include "test_simulator_acquisition.moc"
