// Exporting every sample of one hour of four 4800 S/s bridge channels to CSV
// (69 million rows), the recording opened through the background archive as
// the replay workspace opens it. Prints the CSV megabytes written per second
// of wall time and the ratio to the goal of 50 MB/s. Each export writes
// several gigabytes, so the figure is the median of a few runs.
// TOVRIN_BENCH_CSV_SECONDS shortens the recording for a quick look.
#include "bench/no_power_locks.h"
#include "bench/controller_bench_main.h"
#include "bench/bridge_recording_signal.h"
#include "bench/paired_timing.h"
#include "desktop/controller/controller.h"
#include "tests/desktop/controller/recording_metadata_channels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr double kGoalMegabytesPerSecond = 50.0;

std::uint64_t recordingSeconds() {
    const QByteArray override = qgetenv("TOVRIN_BENCH_CSV_SECONDS");
    return override.isEmpty() ? 3600 : override.toULongLong();
}

// The four bridge channels as a manual recording describes them.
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

// The export takes no power lock; the benchmark leaves the system's alone.
void BM_CsvExportHourFourChannels(benchmark::State& state) {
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
    double megabytes = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (!controller.exportCsv(target, ids)) {
                state.SkipWithError("export failed");
                return;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            megabytes = static_cast<double>(QFileInfo(target).size()) / 1e6;
            rates.push_back(megabytes / seconds);
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(rates);
    std::printf("CSV export of %.0f MB: %.1f MB/s (median of %zu runs; min %.1f, max %.1f); ratio to %.0f MB/s: %.2fx, "
                "goal >= 1.0x: %s\n",
                megabytes, spread.median, rates.size(), spread.minimum, spread.maximum, kGoalMegabytesPerSecond,
                spread.median / kGoalMegabytesPerSecond, spread.median >= kGoalMegabytesPerSecond ? "met" : "MISSED");
    state.counters["MB/s"] = spread.median;
}

} // namespace

BENCHMARK(BM_CsvExportHourFourChannels)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return bench::runControllerBenchmarks(argc, argv);
}
