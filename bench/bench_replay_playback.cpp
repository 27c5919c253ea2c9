// The replay page's 33 ms playback tick, offscreen and without painting: the
// position from the playback clock, the frames scrolled so that it stays at
// 90 % of their windows (which feeds every frame again), the frames' cursor
// read-outs, 8 numeric cards with 60 s statistics windows all due in every
// tick, and the status table's values. Two recordings:
// - the largest that is read whole in one pass: 8 bridge channels at
//   4800 S/s for 120 s (checked to have no archive), one frame per channel;
// - one hour of one 38.4 kS/s channel, opened through its archive (the
//   recording of bench_replay_queries).
// Each prints the median and 99th-percentile tick against the goal of 8 ms.
// Also one card's statistics over 60 s of the one-pass recording as the page
// computes them (a binary search to the window and whole runs of points)
// against a plain scan of every cached point, run alternately in pairs.
#include "bench/no_power_locks.h"
#include "bench/paired_timing.h"
#include "bench/replay_hour_recording.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/replay_window_link.h"
#include "desktop/window/replay_workspace.h"
#include "recording/replay_range_accumulator.h"
#include "tests/desktop/controller/recording_metadata_channels.h"
#include "tests/support/manual_clock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr double kGoalMs = 8.0;
constexpr std::size_t kOnePassChannels = 8;
constexpr std::uint64_t kOnePassRate = 4800;
constexpr std::uint64_t kOnePassSeconds = 120;
constexpr std::size_t kBlockSamples = 480; // 0.1 s
constexpr int kTicks = 600;                // 20 s of playback
constexpr double kStartSeconds = 30.0;
constexpr int kCards = 8;
constexpr int kCardWindowMs = 60000;
constexpr int kStatisticsPairs = 15;

double loadAverage() {
    double load = 0.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

class BenchLink final : public ReplayWindowLink {
public:
    BenchLink() { view.setModel(&model); }
    bool replayPageShown() const override { return true; }
    ChannelModel& statusModel() const override { return model; }
    QTableView& valuesTable() const override { return view; }
    mutable ChannelModel model;
    mutable QTableView view;
};

ChannelDescriptor bridge(std::string id, std::uint64_t rate) {
    ChannelDescriptor channel = testsupport::ratiometricBridge();
    channel.name = id;
    channel.id = std::move(id);
    channel.rate = {rate, 1};
    return channel;
}

std::vector<ChannelDescriptor> onePassChannels() {
    std::vector<ChannelDescriptor> channels;
    for (std::size_t k = 0; k < kOnePassChannels; ++k) {
        std::string id("vmt620/A1/ch");
        id.append(std::to_string(k + 1));
        channels.push_back(bridge(id, kOnePassRate));
    }
    return channels;
}

// A load cycle with noise on every channel, 0.1 s blocks in turn.
void writeOnePassRecording(const std::string& path, const std::vector<ChannelDescriptor>& channels) {
    std::filesystem::remove(path);
    RecordingWriter writer(std::uint64_t(1) << 32);
    writer.start(path, testsupport::metadataOf(channels).toStdString());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-150, 150);
    constexpr double kPi = 3.14159265358979323846;
    for (std::uint64_t first = 0; first < kOnePassRate * kOnePassSeconds; first += kBlockSamples) {
        for (std::size_t k = 0; k < channels.size(); ++k) {
            auto block = std::make_shared<SampleBlock>();
            block->channelId = channels[k].id;
            block->firstIndex = first;
            block->rate = channels[k].rate;
            std::vector<std::int32_t> codes(kBlockSamples);
            for (std::size_t i = 0; i < kBlockSamples; ++i) {
                const double t = double(first + i) / double(kOnePassRate);
                codes[i] = static_cast<std::int32_t>(1.5e6 * std::sin(2.0 * kPi * 0.2 * t + double(k))) + noise(random);
            }
            block->values = std::move(codes);
            writer.push(std::move(block));
        }
    }
    writer.stop();
    writer.join();
}

// 8 cards of 60 s statistics, cycling over the channels and the statistics types.
QJsonObject sixtySecondCards(const std::vector<ChannelDescriptor>& channels) {
    constexpr int kTypes[] = {1, 2, 3, 4, 5, 6, 1, 2}; // mean, RMS, AC RMS, minimum, maximum, peak-to-peak
    QJsonArray cards;
    for (int i = 0; i < kCards; ++i) {
        cards.append(QJsonObject{{"channel", QString::fromStdString(channels[std::size_t(i) % channels.size()].id)},
                                 {"type", kTypes[i]},
                                 {"intervalMs", kCardWindowMs},
                                 {"decimals", 3},
                                 {"width", 280},
                                 {"height", 100}});
    }
    return QJsonObject{{"version", 1}, {"cards", cards}};
}

struct Percentiles {
    double median = 0.0;
    double p99 = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

Percentiles figuresOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.front(), ms.back()};
}

// Wall time is what the goal is about; the thread's CPU time beside it shows
// how much of a miss is other load on the machine.
struct TickFigures {
    Percentiles wall;
    Percentiles cpu;
};

// Opens the recording, plays it from kStartSeconds with every frame already
// scrolling, and times kTicks ticks of 33 ms of the playback clock.
std::optional<TickFigures> timeTicks(Controller& controller, const QString& path, bool expectArchive,
                                     const std::vector<ChannelDescriptor>& channels) {
    if (!controller.openRecording(path) || (controller.replayArchive() != nullptr) != expectArchive) {
        return std::nullopt;
    }
    while (controller.replayLoadProgress().loading) {
        QCoreApplication::processEvents();
    }
    auto playbackClock = std::make_shared<testsupport::ManualClock>(false);
    auto cardClock = std::make_shared<testsupport::ManualClock>(false);
    QWidget actions;
    new QHBoxLayout(&actions);
    ReplayWorkspace page(controller, &actions, std::make_unique<BenchLink>(), playbackClock, cardClock);
    page.resize(1400, 900);
    page.onReplayChanged();
    if (!page.replayNumericDeck()->numericLayoutFromJson(sixtySecondCards(channels))) {
        return std::nullopt;
    }
    page.seekReplay(kStartSeconds, nullptr);
    page.toggleReplayPlayback();
    for (const WaveformBinding& binding : page.replayPlotDeck()->frameWaveforms()) {
        binding.waveform->setTimeWindow(false, kStartSeconds - 9.0, kStartSeconds + 1.0);
    }

    std::vector<double> ms;
    std::vector<double> cpuMs;
    for (int tick = 0; tick < kTicks; ++tick) {
        playbackClock->advance(std::chrono::milliseconds(33));
        cardClock->advance(std::chrono::milliseconds(kCardWindowMs)); // every card due
        const auto start = std::chrono::steady_clock::now();
        cpuMs.push_back(benchtiming::threadSeconds([&] { page.replayPlaybackTick(); }) * 1e3);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!page.playing()) {
        return std::nullopt;
    }
    return TickFigures{figuresOf(std::move(ms)), figuresOf(std::move(cpuMs))};
}

void report(const char* what, const Percentiles& figures) {
    std::printf("  %s: median %.3f ms, 99th percentile %.3f ms (min %.3f, max %.3f) over %d ticks; "
                "/ goal %.0f ms = %.2f (median), %.2f (99th): %s\n",
                what, figures.median, figures.p99, figures.minimum, figures.maximum, kTicks, kGoalMs,
                figures.median / kGoalMs, figures.p99 / kGoalMs, figures.p99 <= kGoalMs ? "met" : "MISSED");
}

void report(const TickFigures& figures) {
    report("playback tick, wall time", figures.wall);
    report("playback tick, thread CPU time", figures.cpu);
    std::printf("  load average at the end: %.2f\n", loadAverage());
}

// What a plain reading of the window rule does: every cached point looked at.
WindowStatistics fullScan(const std::vector<SeriesPoint>& points, double from, double to) {
    RangeAccumulator accumulator;
    for (const SeriesPoint& point : points) {
        if (point.time >= from && point.time <= to) {
            accumulator.add(point);
        }
    }
    return accumulator.statistics();
}

std::unique_ptr<Controller> makeController() {
    ControllerServices services;
    services.powerBackend = std::make_shared<bench::NoPowerLocks>();
    return std::make_unique<Controller>(nullptr, nullptr, nullptr, std::move(services));
}

void BM_ReplayPlaybackOnePass(benchmark::State& state) {
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("onepass.tov"));
    const std::vector<ChannelDescriptor> channels = onePassChannels();
    writeOnePassRecording(path.toStdString(), channels);
    auto controller = makeController();
    for (auto _ : state) {
        const std::optional<TickFigures> figures = timeTicks(*controller, path, false, channels);
        if (!figures) {
            state.SkipWithError("the recording did not open in one pass, or playback stopped");
            return;
        }
        std::printf("one pass, %zu channels at %ju S/s for %ju s (%.1f MB file):\n", channels.size(),
                    static_cast<std::uintmax_t>(kOnePassRate), static_cast<std::uintmax_t>(kOnePassSeconds),
                    double(std::filesystem::file_size(path.toStdString())) / 1e6);
        report(*figures);
        state.counters["median_ms"] = figures->wall.median;
        state.counters["p99_ms"] = figures->wall.p99;
    }

    // One card's statistics: the page's way against a scan of every point.
    auto playbackClock = std::make_shared<testsupport::ManualClock>(false);
    QWidget actions;
    new QHBoxLayout(&actions);
    ReplayWorkspace page(*controller, &actions, std::make_unique<BenchLink>(), playbackClock);
    page.onReplayChanged();
    page.seekReplay(90.0, nullptr);
    const std::string& id = channels.front().id;
    const std::vector<SeriesPoint>& points = page.replayPointsByChannel().at(id).points;
    std::vector<double> ratios;
    double pageMs = 0.0;
    double scanMs = 0.0;
    std::uint64_t count = 0;
    for (int pair = 0; pair < kStatisticsPairs; ++pair) {
        const double a = benchtiming::threadSeconds([&] { count = page.replayWindowStatistics(id, 60.0).count; });
        const double b = benchtiming::threadSeconds([&] { count += fullScan(points, 30.0, 90.0).count; });
        ratios.push_back(b / a);
        pageMs += a * 1e3 / kStatisticsPairs;
        scanMs += b * 1e3 / kStatisticsPairs;
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(ratios);
    std::printf("  one card's 60 s statistics (%ju points): page %.3f ms, full scan %.3f ms (means); "
                "full scan / page %.1fx (median of %d pairs; min %.1fx, max %.1fx)\n",
                static_cast<std::uintmax_t>(count / 2), pageMs, scanMs, spread.median, kStatisticsPairs,
                spread.minimum, spread.maximum);
}
BENCHMARK(BM_ReplayPlaybackOnePass)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReplayPlaybackHourArchive(benchmark::State& state) {
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("hour.tov"));
    const std::vector<ChannelDescriptor> channels{bridge(bench::kHourChannelId, bench::kHourRate)};
    bench::writeHour(path.toStdString(), testsupport::metadataOf(channels).toStdString());
    auto controller = makeController();
    for (auto _ : state) {
        const std::optional<TickFigures> figures = timeTicks(*controller, path, true, channels);
        if (!figures) {
            state.SkipWithError("the recording did not open through its archive, or playback stopped");
            return;
        }
        std::printf("archive, one hour of one channel at %ju S/s (%.1f MB file):\n",
                    static_cast<std::uintmax_t>(bench::kHourRate),
                    double(std::filesystem::file_size(path.toStdString())) / 1e6);
        report(*figures);
        state.counters["median_ms"] = figures->wall.median;
        state.counters["p99_ms"] = figures->wall.p99;
    }
}
BENCHMARK(BM_ReplayPlaybackHourArchive)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
    QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
