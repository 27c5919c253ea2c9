// The CSV export of bench_csv_export's recording (one hour of four
// 4800 S/s bridge channels, opened through the background archive) as the
// replay page runs it: a job on a worker thread while the interface thread's
// event loop goes on with a 33 ms timer. Prints the CSV megabytes written per
// second of wall time against the goal of 50 MB/s, and the longest gap
// between two timer ticks against the goal of 100 ms. Each export writes
// several gigabytes (and needs as much again for the file being replaced
// only at the end), so the figures are the median of a few runs.
// TOVRIN_BENCH_CSV_SECONDS shortens the recording.
#include "bench/no_power_locks.h"
#include "bench/bridge_recording_signal.h"
#include "bench/controller_bench_main.h"
#include "bench/paired_timing.h"
#include "desktop/controller/controller.h"
#include "tests/desktop/controller/recording_metadata_channels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr double kGoalMegabytesPerSecond = 50.0;
constexpr double kGoalGapMs = 100.0;
constexpr int kTickMs = 33;
constexpr int kPollMs = 50;

std::uint64_t recordingSeconds() {
    const QByteArray override = qgetenv("TOVRIN_BENCH_CSV_SECONDS");
    return override.isEmpty() ? 3600 : override.toULongLong();
}

std::string recordingMetadata() {
    std::vector<tovrin::ChannelDescriptor> channels;
    for (std::size_t k = 0; k < bench::kBridgeChannels; ++k) {
        tovrin::ChannelDescriptor channel = testsupport::ratiometricBridge();
        channel.id = bench::bridgeChannelId(k);
        channel.rate = {bench::kBridgeRate, 1};
        channels.push_back(channel);
    }
    return testsupport::metadataOf(channels).toStdString();
}

struct RunFigures {
    double megabytesPerSecond = 0.0;
    double longestGapMs = 0.0;
    bool written = false;
};

// One export through the job, the event loop turning meanwhile.
RunFigures exportThroughJob(tovrin::desktop::Controller& controller, const QString& target,
                            const std::vector<std::string>& ids) {
    using Clock = std::chrono::steady_clock;
    RunFigures figures;
    std::optional<tovrin::desktop::CsvExportJob> job = controller.prepareCsvExport(target, ids);
    if (!job) {
        return figures;
    }
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    Clock::time_point lastTick;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        figures.longestGapMs =
            std::max(figures.longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    const Clock::time_point start = Clock::now();
    lastTick = start;
    ticker.start();
    tovrin::desktop::BackgroundCsvExport running(std::move(*job));
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (running.finished()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.written = controller.reportCsvExport(running.outcome());
    figures.megabytesPerSecond = static_cast<double>(QFileInfo(target).size()) / 1e6 / seconds;
    return figures;
}

void BM_CsvExportJobHourFourChannels(benchmark::State& state) {
    QTemporaryDir work;
    const std::string recording = work.filePath(QStringLiteral("hour.tov")).toStdString();
    bench::writeBridgeRecording(recording, recordingSeconds(), false, recordingMetadata());
    const QString target = work.filePath(QStringLiteral("hour.csv"));
    std::vector<std::string> ids;
    for (std::size_t k = 0; k < bench::kBridgeChannels; ++k) {
        ids.push_back(bench::bridgeChannelId(k));
    }
    tovrin::desktop::ControllerServices services;
    services.powerBackend = std::make_shared<bench::NoPowerLocks>();
    tovrin::desktop::Controller controller(nullptr, nullptr, nullptr, std::move(services));
    if (!controller.openRecording(QString::fromStdString(recording)) || controller.replayArchive() == nullptr) {
        state.SkipWithError("the recording did not open through the background archive");
        return;
    }
    while (controller.replayLoadProgress().loading) {
        QCoreApplication::processEvents();
    }

    std::vector<double> rates;
    std::vector<double> gaps;
    double megabytes = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            QFile::remove(target);
            const RunFigures figures = exportThroughJob(controller, target, ids);
            if (!figures.written) {
                state.SkipWithError("export failed");
                return;
            }
            megabytes = static_cast<double>(QFileInfo(target).size()) / 1e6;
            rates.push_back(figures.megabytesPerSecond);
            gaps.push_back(figures.longestGapMs);
        }
    }
    QFile::remove(target);
    const benchtiming::Spread rate = benchtiming::spreadOf(rates);
    const benchtiming::Spread gap = benchtiming::spreadOf(gaps);
    std::printf("CSV export job of %.0f MB: %.1f MB/s (median of %zu runs; min %.1f, max %.1f); ratio to %.0f MB/s: "
                "%.2fx, goal >= 1.0x: %s\n",
                megabytes, rate.median, rates.size(), rate.minimum, rate.maximum, kGoalMegabytesPerSecond,
                rate.median / kGoalMegabytesPerSecond, rate.median >= kGoalMegabytesPerSecond ? "met" : "MISSED");
    std::printf("longest gap between %d ms ticks: %.1f ms (median of %zu runs; min %.1f, max %.1f); ratio to %.0f ms: "
                "%.2fx, goal <= 1.0x: %s\n",
                kTickMs, gap.median, gaps.size(), gap.minimum, gap.maximum, kGoalGapMs, gap.maximum / kGoalGapMs,
                gap.maximum <= kGoalGapMs ? "met" : "MISSED");
    state.counters["MB/s"] = rate.median;
    state.counters["gap_ms"] = gap.maximum;
}

} // namespace

BENCHMARK(BM_CsvExportJobHourFourChannels)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return bench::runControllerBenchmarks(argc, argv);
}
