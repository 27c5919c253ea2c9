// Starting, reading and stopping an instrument source on the scripted
// instrument: the command sequences, exact sample counts, loss, timestamps
// and the voltage companions of electrical frames.
#include "acquisition_fixture.h"
#include "core/sample_flags.h"
#include "sources/vmt620/command_table.h"
#include "tests/support/exception_text.h"

#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace tovrin;
using namespace tovrin::vmt620;
using namespace std::chrono_literals;
using testsupport::CommandReaction;
using testsupport::FakeSampleFrame;
using vmt620_test::electricalFrame;
using vmt620_test::opcodesFrom;
using vmt620_test::rawFrame;
using vmt620_test::rawValues;
using vmt620_test::realValues;
using vmt620_test::StreamingBench;

using Frames = std::vector<FakeSampleFrame>;
using Setup = std::function<void(StreamingBench&)>;
Q_DECLARE_METATYPE(Frames)
Q_DECLARE_METATYPE(FakeSampleFrame)
Q_DECLARE_METATYPE(Setup)

namespace {

constexpr std::uint32_t k4800 = 4'800'000;
constexpr const char* kLost = "VMT620 采样帧丢失 1 帧（收到序号 12，设备计时 27 ms），无法恢复准确样本数";

CommandReaction refusal() {
    CommandReaction reaction;
    reaction.refuseWith = 3;
    return reaction;
}

// The text of whatever the call throws.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no exception>");
}

// Everything the source returns for the streamed frames, over a few reads.
std::vector<SampleBlockPtr> readAll(Source& source, int reads = 3) {
    std::vector<SampleBlockPtr> all;
    for (int i = 0; i < reads; ++i) {
        for (SampleBlockPtr& block : source.read()) {
            all.push_back(std::move(block));
        }
    }
    return all;
}

constexpr double kHourRateHz = 400.0;

struct HourThroughTheSource {
    double worst = 0.0; // seconds, after the first minute
    std::vector<SourceNote> notes;
    std::string deviceId;
    bool slept = false;
};

// A run of an instrument streaming through the source, each frame read as
// its newest sample is taken, 1 ms later.
struct StreamedRun {
    double rateHz = kHourRateHz;
    double seconds = 3600.0;
    // The first sample is taken this long after the start returned.
    double firstSample = 0.0;
    // The samples depart from their rate by this (true seconds → ppm).
    std::function<double(double)> ppmAt = [](double) { return 0.0; };
    // The instrument's millisecond clock keeps this rate of its own.
    double clockPpm = 0.0;
    // The host clock reads this far (oscillator seconds → seconds) ahead of
    // the host's oscillator, which keeps true time; the times are checked
    // against the host clock.
    std::function<double(double)> slewBy = [](double) { return 0.0; };
    // The host is suspended this long at suspendAt (true seconds); the
    // frames of the sleep are read at the resume.
    double suspendAt = 0.0;
    double suspendSeconds = 0.0;
};

HourThroughTheSource stream(const StreamedRun& run) {
    constexpr double kWarmUpSeconds = 60.0;
    const bool slow = run.rateHz < 60.0;
    const std::size_t perFrame = slow ? 1 : 32;
    StreamingBench bench(0, 14, 3, static_cast<std::uint32_t>(std::llround(run.rateHz * 1000.0)));
    bench.instrument->holdClockWhileAcquiring();
    bench.source->start();
    const auto startInstant = bench.clock->now();
    const auto startUnslewed = bench.clock->unslewedNow();
    HourThroughTheSource hour;
    hour.deviceId = bench.source->channels().front().deviceId;
    double previousEnd = -1.0;
    double taken = run.firstSample;
    const auto frames = static_cast<std::uint64_t>(run.seconds * run.rateHz) / perFrame;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const double truePeriod = 1.0 / (run.rateHz * (1.0 + run.ppmAt(taken) * 1e-6));
        const double newest = taken + static_cast<double>(perFrame - 1) * truePeriod;
        double readAt = newest + 0.001;
        if (run.suspendSeconds > 0.0 && readAt >= run.suspendAt) {
            if (!hour.slept) {
                bench.clock->suspend(std::chrono::nanoseconds(std::llround(run.suspendSeconds * 1e9)));
                hour.slept = true;
            }
            readAt = std::max(readAt, run.suspendAt + run.suspendSeconds) - run.suspendSeconds;
        }
        const auto read = std::chrono::nanoseconds(std::llround(readAt * 1e9));
        bench.clock->advance(startUnslewed + read - bench.clock->unslewedNow());
        const auto slewed = std::chrono::nanoseconds(std::llround(run.slewBy(readAt) * 1e9));
        bench.clock->slew(startInstant + read + slewed - bench.clock->now());
        const double clockSeconds = (taken - run.firstSample) * (1.0 + run.clockPpm * 1e-6);
        const auto clockMs = static_cast<std::uint32_t>(std::floor(clockSeconds * 1000.0));
        bench.instrument->stream(
            {rawFrame(static_cast<std::uint16_t>(frame), clockMs, slow ? std::uint8_t{2} : std::uint8_t{0})});
        const auto blocks = bench.source->read();
        if (blocks.size() != 1 || !(*blocks[0]->timeAnchor > previousEnd)) {
            qWarning("frame %llu: %zu blocks, or a block before the previous one ended",
                     static_cast<unsigned long long>(frame), blocks.size());
            hour.worst = std::numeric_limits<double>::infinity();
            return hour;
        }
        const SampleBlock& block = *blocks[0];
        previousEnd =
            *block.timeAnchor + static_cast<double>(perFrame - 1) * block.samplePeriod.value_or(0.0);
        if (taken >= kWarmUpSeconds + run.firstSample) {
            hour.worst = std::max(hour.worst, std::abs(*block.timeAnchor - (taken + run.slewBy(taken))));
        }
        for (SourceNote& note : bench.source->takeNotes()) {
            hour.notes.push_back(std::move(note));
        }
        taken += static_cast<double>(perFrame) * truePeriod;
    }
    return hour;
}

} // namespace

class SourceAcquisitionTest : public QObject {
    Q_OBJECT

private slots:
    void startSequences_data() {
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<bool>("excitationOn");
        QTest::addColumn<QList<int>>("opcodes");
        QTest::addColumn<int>("settleWaits");
        QTest::newRow("electrical firmware, excitation off") << 17 << 15 << false << QList<int>{6, 47, 7, 1} << 1;
        QTest::newRow("electrical firmware, excitation kept on") << 17 << 15 << true << QList<int>{6, 47, 1} << 0;
        QTest::newRow("0.17.10 settles") << 17 << 10 << false << QList<int>{6, 7, 1} << 1;
        QTest::newRow("0.14.3 does not wait") << 14 << 3 << false << QList<int>{6, 7, 1} << 0;
    }

    void startSequences() {
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(bool, excitationOn);
        QFETCH(QList<int>, opcodes);
        QFETCH(int, settleWaits);
        StreamingBench bench(0, static_cast<std::uint8_t>(minor), static_cast<std::uint8_t>(patch), k4800);
        bench.instrument->state.configuration.excitationOn = excitationOn;
        const int sleeps = bench.clock->sleeps();
        bench.source->start();
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        QCOMPARE(bench.clock->sleeps() - sleeps, settleWaits);
        // 47 selects electrical frames, 7 switches the excitation on.
        for (std::size_t i = bench.connected; i < bench.instrument->commands().size(); ++i) {
            const auto& sent = bench.instrument->commands()[i];
            if (sent.opcode == 47 || sent.opcode == 7) {
                QCOMPARE(sent.arguments[0], 1u);
            }
        }
        QVERIFY(bench.instrument->state.configuration.acquiring);
        QCOMPARE(errorOf([&] { bench.source->start(); }), QString("VMT620 已在采集"));
    }

    void startRefused_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("opcodes");
        QTest::newRow("ADC not ready")
            << Setup([](StreamingBench& bench) { bench.instrument->state.configuration.adcReady = false; })
            << "ADC 未就绪或设备已被其他会话启动" << QList<int>{6, 47};
        QTest::newRow("acquiring for another session")
            << Setup([](StreamingBench& bench) { bench.instrument->state.configuration.acquiring = true; })
            << "ADC 未就绪或设备已被其他会话启动" << QList<int>{6, 47};
        QTest::newRow("start refused: the stop sequence runs")
            << Setup([](StreamingBench& bench) { bench.instrument->react(1, refusal()); })
            << "VMT620 拒绝命令 1，错误码 3" << QList<int>{6, 47, 7, 1, 2, 7};
        QTest::newRow("excitation refused: the stop sequence runs")
            << Setup([](StreamingBench& bench) { bench.instrument->react(7, refusal(), 1); })
            << "VMT620 拒绝命令 7，错误码 3" << QList<int>{6, 47, 7, 2, 7};
    }

    void startRefused() {
        QFETCH(Setup, setup);
        QFETCH(QString, error);
        QFETCH(QList<int>, opcodes);
        StreamingBench bench(0, 17, 15, k4800);
        setup(bench);
        bench.instrument->stream({electricalFrame(1, 10)});
        QCOMPARE(errorOf([&] { bench.source->start(); }), error);
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        // Idle again: nothing is read, and a stop has nothing to do.
        QVERIFY(bench.source->read().empty());
        const std::size_t sent = bench.instrument->commands().size();
        bench.source->stop();
        QCOMPARE(bench.instrument->commands().size(), sent);
    }

    void stopSequences_data() {
        QTest::addColumn<bool>("preheat");
        QTest::addColumn<int>("refusedStops");
        QTest::addColumn<QList<int>>("opcodes");
        QTest::addColumn<bool>("excitationStaysOn");
        QTest::newRow("ordinary stop") << false << 0 << QList<int>{2, 7} << false;
        QTest::newRow("preheat keeps the excitation") << true << 0 << QList<int>{46} << true;
        QTest::newRow("preheat stop retried once") << true << 1 << QList<int>{46, 46} << true;
        QTest::newRow("preheat stop failing twice") << true << 2 << QList<int>{46, 46, 2, 7} << false;
    }

    void stopSequences() {
        QFETCH(bool, preheat);
        QFETCH(int, refusedStops);
        QFETCH(QList<int>, opcodes);
        QFETCH(bool, excitationStaysOn);
        StreamingBench bench(0, 17, 15, k4800);
        bench.source->setExcitationPreheat(preheat);
        bench.startWith({electricalFrame(1, 10)});
        QCOMPARE(bench.source->read().size(), std::size_t{2});
        if (refusedStops > 0) {
            bench.instrument->react(46, refusal(), refusedStops);
        }
        const std::size_t before = bench.instrument->commands().size();
        bench.source->stop();
        QCOMPARE(opcodesFrom(*bench.instrument, before), opcodes);
        QCOMPARE(bench.instrument->state.configuration.excitationOn, excitationStaysOn);
        QCOMPARE(bench.source->excitationPreheat(), excitationStaysOn);
        QVERIFY(bench.source->read().empty());
        // The next start switches the excitation on only when it is off.
        const std::size_t stopped = bench.instrument->commands().size();
        bench.source->start();
        const QList<int> restart = excitationStaysOn ? QList<int>{6, 47, 1} : QList<int>{6, 47, 7, 1};
        QCOMPARE(opcodesFrom(*bench.instrument, stopped), restart);
    }

    // While streaming a transaction passes over sample frames and leaves
    // them, in order, for the reader.
    void transactionsLeaveSampleFramesToTheReader() {
        StreamingBench bench(0, 17, 15, k4800);
        bench.startWith({electricalFrame(1, 10), electricalFrame(2, 13), electricalFrame(3, 16)});
        CommandReaction late;
        late.lateByReads = 1;
        bench.instrument->react(6, late);
        QCOMPARE(parseAcquisitionConfig(bench.source->transact(command::readConfiguration)).rateMsps, k4800);
        const auto blocks = bench.source->read();
        QCOMPARE(blocks.size(), std::size_t{6});
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(blocks[2 * i]->firstIndex, std::uint64_t{15 * i});
        }
    }

    void frameContinuity_data() {
        QTest::addColumn<int>("minor");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("error");
        QTest::addColumn<std::uint64_t>("lastFirstIndex");
        QTest::addColumn<std::uint32_t>("lastFlags");
        QTest::newRow("counted frames, in order")
            << 14 << Frames{rawFrame(10, 20), rawFrame(11, 24)} << "" << std::uint64_t{32} << 0u;
        QTest::newRow("counted frames, one lost")
            << 14 << Frames{rawFrame(10, 20), rawFrame(12, 27)} << kLost << std::uint64_t{0} << 0u;
        QTest::newRow("0.12: a lost frame is a gap of 32 samples")
            << 12 << Frames{rawFrame(10, 20), rawFrame(12, 27)} << "" << std::uint64_t{64}
            << std::uint32_t{SampleFlags::gap};
        QTest::newRow("repeated sequence") << 14 << Frames{rawFrame(10, 20), rawFrame(10, 24)}
                                           << "Duplicate or reversed sample frame sequence" << std::uint64_t{0} << 0u;
        QTest::newRow("sequence wraps") << 14 << Frames{rawFrame(65535, 20), rawFrame(0, 24)} << ""
                                        << std::uint64_t{32} << 0u;
        QTest::newRow("counted: fewer samples")
            << 14 << Frames{rawFrame(1, 20, 2 * 5), rawFrame(2, 24)} << "" << std::uint64_t{5} << 0u;
        QTest::newRow("counted: frame marked invalid")
            << 14 << Frames{rawFrame(1, 20), rawFrame(2, 24, 2 * 32 + 1)} << "" << std::uint64_t{32}
            << std::uint32_t{SampleFlags::deviceInvalid};
        QTest::newRow("electrical frame on raw firmware")
            << 14 << Frames{electricalFrame(1, 20)} << "VMT620采样格式与协商不一致" << std::uint64_t{0} << 0u;
    }

    void frameContinuity() {
        QFETCH(int, minor);
        QFETCH(Frames, frames);
        QFETCH(QString, error);
        QFETCH(std::uint64_t, lastFirstIndex);
        QFETCH(std::uint32_t, lastFlags);
        StreamingBench bench(0, static_cast<std::uint8_t>(minor), 3, k4800);
        bench.startWith(frames);
        std::vector<SampleBlockPtr> blocks;
        const QString failure = errorOf([&] { blocks = bench.source->read(); });
        if (!error.isEmpty()) {
            // The failing call hands out nothing, not even the good frames before.
            QCOMPARE(failure, error);
            return;
        }
        QCOMPARE(failure, QString("<no exception>"));
        QCOMPARE(blocks.size(), frames.size());
        const SampleBlock& last = *blocks.back();
        QCOMPARE(last.firstIndex, lastFirstIndex);
        QCOMPARE(last.flags, lastFlags);
        QCOMPARE(last.channelId, bench.source->channels().front().id);
        QCOMPARE(last.deviceTimeMs, std::optional<std::uint32_t>(frames.back().deviceMs));
        const std::size_t count = frames.back().countCode <= 1 ? 32 : frames.back().countCode / 2;
        QCOMPARE(last.sampleCount(), std::uint64_t{count});
        QCOMPARE(rawValues(last).front(), frames.back().codes.front());
        // Firmware before counted frames gives no timestamps.
        QCOMPARE(last.timeAnchor.has_value(), minor >= 13);
    }

    void electricalFrameChecks_data() {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("error");
        FakeSampleFrame otherBank = electricalFrame(1, 10);
        otherBank.bank = 0;
        FakeSampleFrame otherTable = electricalFrame(1, 10);
        otherTable.tableSequence = 8;
        QTest::newRow("raw frame") << Frames{rawFrame(1, 10)} << "VMT620采样格式与协商不一致";
        QTest::newRow("slow bank at 4800 S/s")
            << Frames{otherBank} << "VMT620电气数据的组号/表版本与配置快照不一致";
        QTest::newRow("other table sequence")
            << Frames{otherTable} << "VMT620电气数据的组号/表版本与配置快照不一致";
        QTest::newRow("frame lost") << Frames{electricalFrame(1, 10), electricalFrame(3, 16)}
                                    << "VMT620 采样帧丢失 1 帧（收到序号 3，设备计时 16 ms），无法恢复准确样本数";
    }

    void electricalFrameChecks() {
        QFETCH(Frames, frames);
        QFETCH(QString, error);
        StreamingBench bench(0, 17, 15, k4800);
        bench.startWith(frames);
        QCOMPARE(errorOf([&] { bench.source->read(); }), error);
        // A failing read leaves the source streaming; the owner stops it.
        const std::size_t before = bench.instrument->commands().size();
        bench.source->stop();
        QCOMPARE(opcodesFrom(*bench.instrument, before), (QList<int>{2, 7}));
    }

    // Electrical frames: each run of samples of one voltage quality becomes a
    // raw block followed by its voltage companion.
    void voltageRuns_data() {
        QTest::addColumn<FakeSampleFrame>("frame");
        QTest::addColumn<QList<int>>("runLengths");
        QTest::addColumn<QList<std::uint32_t>>("voltageFlags");
        // The default bank-1 table: codes ±4194304 against ±100000 µV.
        FakeSampleFrame aboveTable = electricalFrame(1, 10, 8);
        aboveTable.validityMask = 0x1F;
        for (std::size_t i = 5; i < 8; ++i) {
            aboveTable.codes[i] = 5'000'000;
        }
        FakeSampleFrame rail = electricalFrame(1, 10, 3);
        rail.validityMask = 0x3;
        rail.codes[2] = 8388607;
        FakeSampleFrame insideInvalid = electricalFrame(1, 10, 3);
        insideInvalid.validityMask = 0x5;
        FakeSampleFrame marked = electricalFrame(1, 10, 4);
        marked.countCode |= 1;
        FakeSampleFrame belowTable = electricalFrame(1, 10, 2);
        belowTable.validityMask = 0;
        belowTable.codes = {-5'000'000, -4'194'304};
        QTest::newRow("valid, then above the table")
            << aboveTable << QList<int>{5, 3} << QList<std::uint32_t>{0, SampleFlags::overRange};
        QTest::newRow("rail code is never extended")
            << rail << QList<int>{2, 1} << QList<std::uint32_t>{0, SampleFlags::invalidValue};
        QTest::newRow("invalid inside the table")
            << insideInvalid << QList<int>{1, 1, 1}
            << QList<std::uint32_t>{0, SampleFlags::invalidValue, 0};
        QTest::newRow("frame marked invalid")
            << marked << QList<int>{4}
            << QList<std::uint32_t>{SampleFlags::deviceInvalid | SampleFlags::invalidValue};
        QTest::newRow("below the table, then at its first code")
            << belowTable << QList<int>{1, 1}
            << QList<std::uint32_t>{SampleFlags::overRange, SampleFlags::invalidValue};
        QTest::newRow("whole frame valid") << electricalFrame(1, 10) << QList<int>{15} << QList<std::uint32_t>{0};
    }

    void voltageRuns() {
        QFETCH(FakeSampleFrame, frame);
        QFETCH(QList<int>, runLengths);
        QFETCH(QList<std::uint32_t>, voltageFlags);
        StreamingBench bench(0, 17, 15, k4800);
        bench.startWith({frame});
        const auto blocks = bench.source->read();
        const auto channels = bench.source->channels();
        QCOMPARE(blocks.size(), static_cast<std::size_t>(2 * runLengths.size()));
        const SampleBlock& first = *blocks.front();
        std::uint64_t index = 0;
        for (qsizetype run = 0; run < runLengths.size(); ++run) {
            const SampleBlock& raw = *blocks[2 * run];
            const SampleBlock& voltage = *blocks[2 * run + 1];
            QCOMPARE(raw.channelId, channels[0].id);
            QCOMPARE(voltage.channelId, channels[1].id);
            QCOMPARE(raw.companion.get(), &voltage);
            QCOMPARE(raw.firstIndex, index);
            QCOMPARE(voltage.firstIndex, index);
            QCOMPARE(raw.sampleCount(), std::uint64_t(runLengths[run]));
            QCOMPARE(voltage.sampleCount(), raw.sampleCount());
            QCOMPARE(voltage.flags, voltageFlags[run]);
            QCOMPARE(voltage.flags & ~std::uint32_t{SampleFlags::overRange | SampleFlags::invalidValue}, raw.flags);
            // A later run starts where the frame's timing puts its first sample.
            QCOMPARE(*raw.timeAnchor, sampleTimestamp(first, index));
            QCOMPARE(raw.samplePeriod, first.samplePeriod);
            QCOMPARE(voltage.timeAnchor, raw.timeAnchor);
            QCOMPARE(voltage.deviceTimeMs, std::optional<std::uint32_t>(frame.deviceMs));
            for (std::uint64_t i = 0; i < raw.sampleCount(); ++i) {
                const std::size_t sample = index + i;
                QCOMPARE(rawValues(raw)[i], frame.codes[sample]);
                const double value = realValues(voltage)[i];
                if (voltageFlags[run] & SampleFlags::invalidValue) {
                    QVERIFY(std::isnan(value));
                } else if (voltageFlags[run] & SampleFlags::overRange) {
                    // The line through the table's outer points, in nanovolts.
                    QCOMPARE(value, frame.codes[sample] * 100'000.0 / 4'194'304.0 * 1000.0);
                } else {
                    QCOMPARE(value, double(frame.electricalValues[sample]));
                }
            }
            index += raw.sampleCount();
        }
    }

    // The first frame read 250 ms after the start shows a late reader: the
    // instrument began sampling as it started, so the first block starts at
    // the start instant; the blocks follow on from it by the samples,
    // whatever the device's millisecond clock says, at the nominal period:
    // frames that all came late do not speed the times up.
    void firstBlockAnchoredAtTheHostOffset() {
        StreamingBench bench(0, 14, 3, k4800);
        bench.source->start();
        bench.instrument->stream({rawFrame(1, 100)});
        bench.clock->advance(250ms);
        auto blocks = bench.source->read();
        QCOMPARE(blocks.size(), std::size_t{1});
        const double period = 1.0 / 4800.0;
        QCOMPARE(*blocks[0]->timeAnchor, 0.0);
        QCOMPARE(*blocks[0]->samplePeriod, period);
        bench.instrument->stream({rawFrame(2, 120)});
        bench.clock->advance(20ms);
        blocks = readAll(*bench.source);
        QCOMPARE(blocks.size(), std::size_t{1});
        QCOMPARE(*blocks[0]->timeAnchor, 32 * period);
        QCOMPARE(*blocks[0]->samplePeriod, period);
    }

    // The reading thread is preempted between its readings of the two host
    // clocks, as on a loaded machine, for longer than a frame lasts: the
    // slew the pair would show is no slew, and the times go on forward at
    // about the nominal period.
    void aReaderPreemptedBetweenItsClockReadingsKeepsThePeriods() {
        constexpr int preemptedFrame = 2;
        constexpr auto preempted = 20ms;
        StreamingBench bench(0, 14, 3, k4800);
        bench.source->start();
        const double period = 1.0 / 4800.0;
        double previousEnd = -1.0;
        for (std::uint16_t frame = 1; frame <= 8; ++frame) {
            bench.instrument->stream({rawFrame(frame, 7U * frame)});
            bench.clock->advance(7ms);
            if (frame == preemptedFrame) {
                bench.clock->preemptBeforeNextUnslewedReading(preempted);
            }
            for (const SampleBlockPtr& block : readAll(*bench.source)) {
                QVERIFY2(block->samplePeriod && std::abs(*block->samplePeriod / period - 1.0) < 0.01,
                         qPrintable(QString::number(block->samplePeriod.value_or(0.0))));
                QVERIFY(*block->timeAnchor > previousEnd);
                previousEnd = sampleTimestamp(*block, block->sampleCount() - 1);
            }
        }
    }

    // An instrument whose samples come faster or slower than the rate it
    // reports, its millisecond clock keeping time, each frame read as its
    // newest sample is taken, for an hour: the times follow the samples'
    // true instants, and the source notes the measured rate once where it
    // departs from the configured one by more than the bound.
    void rateOffItsReportedValue_data() {
        QTest::addColumn<double>("ppm");
        QTest::addColumn<bool>("noted");
        QTest::addColumn<double>("clockPpm"); // the millisecond clock's own rate against true time
        QTest::newRow("1000 ppm fast") << 1000.0 << true << 0.0;
        QTest::newRow("800 ppm slow") << -800.0 << true << 0.0;
        QTest::newRow("150 ppm fast: within the bound") << 150.0 << false << 0.0;
        QTest::newRow("on its rate") << 0.0 << false << 0.0;
        // The host's arrivals measure the rate; the millisecond clock only
        // has to go forward.
        QTest::newRow("on its rate, millisecond clock 1000 ppm fast") << 0.0 << false << 1000.0;
        QTest::newRow("on its rate, millisecond clock 2 % slow") << 0.0 << false << -20000.0;
        QTest::newRow("1000 ppm fast, millisecond clock as fast") << 1000.0 << true << 1000.0;
    }

    void rateOffItsReportedValue() {
        QFETCH(double, ppm);
        QFETCH(bool, noted);
        QFETCH(double, clockPpm);
        StreamedRun run;
        run.ppmAt = [ppm](double) { return ppm; };
        run.clockPpm = clockPpm;
        const HourThroughTheSource hour = stream(run);
        QVERIFY2(hour.worst <= 0.005, qPrintable(QString::number(hour.worst * 1e3) + " ms"));
        QCOMPARE(hour.notes.size(), noted ? std::size_t{1} : std::size_t{0});
        if (noted) {
            const SourceNote& note = hour.notes.front();
            QCOMPARE(QString::fromStdString(note.event), QStringLiteral("device_sample_rate_departs"));
            QCOMPARE(note.deviceId, hour.deviceId);
            QCOMPARE(note.figures.size(), std::size_t{3});
            QCOMPARE(QString::fromStdString(note.figures[0].first), QStringLiteral("configuredRateHz"));
            QCOMPARE(note.figures[0].second, kHourRateHz);
            QCOMPARE(QString::fromStdString(note.figures[1].first), QStringLiteral("measuredRateHz"));
            // The figure the arrivals settled on over minutes, not that of the
            // first seconds.
            const double trueRateHz = kHourRateHz * (1.0 + ppm * 1e-6);
            QVERIFY2(std::abs(note.figures[1].second / trueRateHz - 1.0) < 5e-6,
                     qPrintable(QString::number(note.figures[1].second, 'f', 6)));
            QVERIFY2(std::abs(note.figures[2].second - ppm) < 5.0,
                     qPrintable(QString::number(note.figures[2].second)));
        }
    }

    // A single instrument takes its first sample a while after the start
    // returned: the first frame cannot tell that from a late reader, but the
    // arrivals settle on it within seconds, and the times are there within
    // the first minute, at every rate.
    void aLateFirstSampleIsFound_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<double>("firstSample");
        for (const double rate : {10.0, 50.0, 4800.0, 38400.0}) {
            for (const double late : {0.1, 0.3, 0.5}) {
                QTest::newRow(QByteArray::number(rate, 'f', 0) + " S/s, first sample " +
                              QByteArray::number(late, 'f', 1) + " s after start")
                    << rate << late;
            }
        }
    }

    void aLateFirstSampleIsFound() {
        QFETCH(double, rateHz);
        QFETCH(double, firstSample);
        StreamedRun run;
        run.rateHz = rateHz;
        run.firstSample = firstSample;
        run.seconds = 120.0;
        const HourThroughTheSource hour = stream(run);
        QVERIFY2(hour.worst <= 0.005, qPrintable(QString::number(hour.worst * 1e3) + " ms"));
        QCOMPARE(hour.notes.size(), std::size_t{0});
    }

    // NTP slews the host clock while the instrument samples at its rate: the
    // source measures the rate against the host's oscillator and gives the
    // times on the host clock as slewed. A passing slew is no rate; a
    // steady one is NTP correcting the oscillator's rate, and the rate is
    // said in the host clock's seconds, beyond the bound of them.
    void aSlewedHostClockIsNoRate_data() {
        QTest::addColumn<double>("slewSeconds");
        QTest::addColumn<double>("slewPpm");
        QTest::addColumn<double>("steadyPpm");
        QTest::newRow("+0.3 s at 1 % over 30 s") << 0.3 << 10000.0 << 0.0;
        QTest::newRow("-0.3 s at 1 % over 30 s") << -0.3 << 10000.0 << 0.0;
        QTest::newRow("+1 s at 8.3 %") << 1.0 << 83333.0 << 0.0;
        QTest::newRow("steadily 400 ppm fast") << 0.0 << 0.0 << 400.0;
        QTest::newRow("steadily 600 ppm fast") << 0.0 << 0.0 << 600.0;
        QTest::newRow("steadily 600 ppm slow") << 0.0 << 0.0 << -600.0;
    }

    void aSlewedHostClockIsNoRate() {
        QFETCH(double, slewSeconds);
        QFETCH(double, slewPpm);
        QFETCH(double, steadyPpm);
        constexpr double kSlewFrom = 200.0;
        const auto slewBy = [=](double seconds) {
            const double slewing = slewPpm > 0.0 ? std::max(seconds - kSlewFrom, 0.0) * slewPpm * 1e-6 : 0.0;
            return seconds * steadyPpm * 1e-6 +
                   std::copysign(std::min(slewing, std::abs(slewSeconds)), slewSeconds);
        };
        StreamedRun run;
        run.slewBy = slewBy;
        const HourThroughTheSource hour = stream(run);
        QVERIFY2(hour.worst <= 0.005, qPrintable(QString::number(hour.worst * 1e3) + " ms"));
        const double hostPpm = (1.0 / (1.0 + steadyPpm * 1e-6) - 1.0) * 1e6;
        if (std::abs(hostPpm) <= 500.0) {
            QCOMPARE(hour.notes.size(), std::size_t{0});
            return;
        }
        QCOMPARE(hour.notes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(hour.notes.front().event), QStringLiteral("device_sample_rate_departs"));
        const double said = hour.notes.front().figures.back().second;
        QVERIFY2(std::abs(said - hostPpm) < 20.0, qPrintable(QString::number(said)));
    }

    // The host sleeps while the instrument samples on, and the frames of
    // the sleep are read at the resume: the times keep the samples' true
    // instants across it, no rate is said, and one note says how long the
    // host slept.
    void aSuspendOfTheHostIsNoRate_data() {
        QTest::addColumn<double>("suspendAt");
        QTest::addColumn<double>("suspendSeconds");
        QTest::newRow("5 s at 30 s") << 30.0 << 5.0;
        QTest::newRow("30 s at 600 s") << 600.0 << 30.0;
    }

    void aSuspendOfTheHostIsNoRate() {
        QFETCH(double, suspendAt);
        QFETCH(double, suspendSeconds);
        StreamedRun run;
        run.seconds = 1200.0;
        run.suspendAt = suspendAt;
        run.suspendSeconds = suspendSeconds;
        const HourThroughTheSource hour = stream(run);
        QVERIFY2(hour.worst <= 0.005, qPrintable(QString::number(hour.worst * 1e3) + " ms"));
        QCOMPARE(hour.notes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(hour.notes.front().event), QStringLiteral("host_slept"));
        QCOMPARE(QString::fromStdString(hour.notes.front().deviceId), QString::fromStdString(hour.deviceId));
        QVERIFY(std::abs(hour.notes.front().figures.front().second - suspendSeconds) < 1e-3);
    }

    // A rate that keeps drifting is said again whenever its settled figure
    // has moved by more than the bound from the one said last, and a rate
    // beyond the largest departure followed is said as such.
    void aMovingOrUnfollowedRateIsSaid_data() {
        QTest::addColumn<double>("fromPpm"); // the samples' departure at the start
        QTest::addColumn<double>("toPpm");   // and an hour later, drifting evenly
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("notes");
        const QString departs = QStringLiteral("device_sample_rate_departs");
        const QString beyond = QStringLiteral("device_sample_rate_beyond_limit");
        QTest::newRow("drifting from +526 to +1473 ppm") << 526.0 << 1473.0 << departs << 2;
        QTest::newRow("4.9 % fast") << 49000.0 << 49000.0 << departs << 1;
        QTest::newRow("4.9 % slow") << -49000.0 << -49000.0 << departs << 1;
        QTest::newRow("5.1 % fast") << 51000.0 << 51000.0 << beyond << 1;
        QTest::newRow("5.1 % slow") << -51000.0 << -51000.0 << beyond << 1;
    }

    void aMovingOrUnfollowedRateIsSaid() {
        QFETCH(double, fromPpm);
        QFETCH(double, toPpm);
        QFETCH(QString, event);
        QFETCH(int, notes);
        const auto ppmAt = [=](double seconds) { return fromPpm + (toPpm - fromPpm) * seconds / 3600.0; };
        StreamedRun run;
        run.ppmAt = ppmAt;
        const HourThroughTheSource hour = stream(run);
        QCOMPARE(static_cast<int>(hour.notes.size()), notes);
        double saidPpm = 0.0;
        for (const SourceNote& note : hour.notes) {
            QCOMPARE(QString::fromStdString(note.event), event);
            const double ppm = note.figures[2].second;
            if (&note == &hour.notes.front()) {
                // The first figure is the one settled over two minutes.
                QVERIFY2(std::abs(ppm - ppmAt(120.0)) < 60.0, qPrintable(QString::number(ppm)));
            } else {
                QVERIFY2(std::abs(ppm - saidPpm) > 500.0, qPrintable(QString::number(ppm)));
            }
            saidPpm = ppm;
        }
        // The last figure said is within the bound of the rate at the end.
        QVERIFY2(std::abs(saidPpm - toPpm) <= 500.0 + 60.0, qPrintable(QString::number(saidPpm)));
        if (event == QStringLiteral("device_sample_rate_departs")) {
            QVERIFY2(hour.worst <= 0.005, qPrintable(QString::number(hour.worst * 1e3) + " ms"));
        }
    }

    // A departure beyond the limit lasts until the arrivals show the rate
    // back within it, and a note says when it has ended: an instrument
    // 5.1 % fast for 20 minutes, then on its rate.
    void theEndOfADepartureBeyondTheLimitIsSaid() {
        StreamedRun run;
        run.ppmAt = [](double seconds) { return seconds < 1200.0 ? 51000.0 : 0.0; };
        const HourThroughTheSource hour = stream(run);
        QStringList said;
        for (const SourceNote& note : hour.notes) {
            if (note.event == kRateBeyondLimitNote || note.event == kRateWithinLimitNote) {
                said.append(QString::fromStdString(note.event));
                QCOMPARE(note.deviceId, hour.deviceId);
            }
        }
        QCOMPARE(said, QStringList({QString::fromLatin1(kRateBeyondLimitNote),
                                    QString::fromLatin1(kRateWithinLimitNote)}));
    }

    void silenceEndsAcquisition_data() {
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<bool>("otherFrames");
        QTest::addColumn<QString>("error");
        QTest::newRow("4.9 s") << 4900 << false << "<no exception>";
        QTest::newRow("5.2 s") << 5200 << false << "VMT620 连续 5 秒未收到有效采样";
        QTest::newRow("5.2 s of other frames") << 5200 << true << "VMT620 连续 5 秒未收到有效采样";
    }

    void silenceEndsAcquisition() {
        QFETCH(int, silenceMs);
        QFETCH(bool, otherFrames);
        QFETCH(QString, error);
        StreamingBench bench(0, 17, 15, k4800);
        bench.startWith({electricalFrame(1, 10)});
        QCOMPARE(bench.source->read().size(), std::size_t{2});
        const auto lastFrame = bench.clock->now();
        QString failure = "<no exception>";
        // Each step lasts 100 ms: an empty read waits 20 ms of it.
        while (failure == "<no exception>" && bench.clock->now() - lastFrame < std::chrono::milliseconds(silenceMs)) {
            if (otherFrames) {
                bench.clock->advance(100ms);
                bench.instrument->inject(testsupport::configurationFrame(bench.instrument->state.configuration));
            } else {
                bench.clock->advance(80ms);
            }
            failure = errorOf([&] { bench.source->read(); });
        }
        QCOMPARE(failure, error);
        if (failure != "<no exception>") {
            QVERIFY(bench.clock->now() - lastFrame > 5s);
        }
    }
};

QTEST_GUILESS_MAIN(SourceAcquisitionTest)
#include "test_source_acquisition.moc"
