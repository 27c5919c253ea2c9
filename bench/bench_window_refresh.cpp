// One run of the main window's refresh, which follows every 33 ms
// controller tick, in a busy live scene: the window shown offscreen on the
// multi-type simulator, 16 channels (its 9 inputs and 7 calculated channels
// over them) in 8 plot frames (the displayed set handed to the controller),
// the default numeric cards, the status dock with a row per channel, and
// the preview running with a full 10 s history.
//
// Between two calls, untimed, the event loop runs (paints, deferred work)
// and the controller polls the engine with its signals held back, so that
// each timed refresh is the one that takes a new snapshot; calls are paced
// at the tick rate so that the engine has new data for each. The CPU time of
// the interface thread in MainWindow::refresh alone is timed. Four scenes:
//   full    every step with a new snapshot
//   frozen  the same with the display frozen: steps 1 to 19
//   steady  a second refresh of the same snapshot
//   decks   the live views alone (plots, spectrum, caption, cards)
// For each, the median over the rounds of the mean and of the 99th
// percentile per call, with their minimum and maximum, and the ratio of each
// median to the 2 ms goal.
#include "bench/no_power_locks.h"
#include "bench/paired_timing.h"
#include "bench/refresh_timer_probe.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/live_page.h"
#include "desktop/window/main_window.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/window_parts.h"
#include "desktop/window/window_tick_reading.h"
#include "bench/widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovrin::desktop::Controller;
using tovrin::desktop::MainWindow;

constexpr double kGoalMs = 2.0;
constexpr int kRounds = 9;
constexpr int kCallsPerRound = 100;
constexpr std::size_t kPlottedChannels = 16;
constexpr std::size_t kFrames = 8;
constexpr auto kTick = std::chrono::milliseconds(Controller::kRefreshIntervalMs);
constexpr double kHistorySeconds = Controller::kDisplayWindowSeconds + 1.0;

struct Bench {
    Bench() {
        tovrin::desktop::ControllerServices services;
        services.powerBackend = std::make_shared<bench::NoPowerLocks>();
        window = std::make_unique<MainWindow>(
            nullptr, [] { return std::vector<tovrin::vmt620::SerialEndpoint>{}; },
            [](const tovrin::vmt620::SerialEndpoint&) -> tovrin::vmt620::TransportPtr {
                throw std::runtime_error("no instrument in the benchmark");
            },
            std::move(services));
        Controller& c = controller();
        QObject::connect(&c, &Controller::message,
                         [](const QString& text) { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); });
        // The benchmark drives the polls itself.
        tovrin::desktop::ControllerProbe::refreshTimer(c).stop();
        if (!c.useSimulatedDevices(true)) {
            throw std::runtime_error("no multi-type simulator");
        }
        live = window->findChild<tovrin::desktop::LivePage*>();
        addCalculatedChannels();
        placeChannels();
        live->liveNumericDeck()->resetToDefaultCards();

        // The status presentation fills the status table with its own code;
        // here its model gets the live rows it will hold.
        window->findChild<tovrin::desktop::StatusDock*>()->statusModel()->resetChannels(c.visibleChannels(), false,
                                                                                         false);

        window->show();
        QCoreApplication::processEvents();
        if (!c.startPreview()) {
            throw std::runtime_error("the preview did not start");
        }
        const auto filled = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHistorySeconds);
        while (std::chrono::steady_clock::now() < filled) {
            nextTick();
            window->refresh();
        }
        if (!c.snapshot().running || c.snapshot().channels.size() < kPlottedChannels) {
            throw std::runtime_error("the scene is not the one measured");
        }
    }

    Controller& controller() { return window->controller(); }

    // The multi-type device lists fewer than 16 inputs: formulas over its
    // analogue inputs make up the rest, as a user's would.
    void addCalculatedChannels() {
        Controller& c = controller();
        std::vector<std::string> analogue;
        std::size_t plottable = 0;
        for (const tovrin::ChannelDescriptor& channel : c.visibleChannels()) {
            plottable += channel.deviceCalculated || channel.calculated ? 0 : 1;
            if (channel.name.rfind("AI", 0) == 0) {
                analogue.push_back(channel.id);
            }
        }
        if (analogue.empty()) {
            throw std::runtime_error("the simulator lists too few analogue inputs");
        }
        std::vector<tovrin::MathChannelDefinition> definitions;
        for (std::size_t i = 0; plottable + i < kPlottedChannels; ++i) {
            tovrin::MathChannelDefinition definition;
            definition.id = QStringLiteral("math/m%1").arg(i + 1).toStdString();
            definition.name = QStringLiteral("M%1").arg(i + 1).toStdString();
            // The inputs run on clocks and rates of their own: one input each.
            definition.inputX = analogue[i % analogue.size()];
            definition.expression = (i % 2 == 0 ? QStringLiteral("x * 2 + 1") : QStringLiteral("abs(x)")).toStdString();
            definitions.push_back(definition);
        }
        if (!c.applyMathChannels(definitions)) {
            throw std::runtime_error("the calculated channels were refused");
        }
    }

    // 8 frames of 2 channels each, the set the controller is asked for.
    void placeChannels() {
        Controller& c = controller();
        std::vector<std::string> ids;
        for (const tovrin::ChannelDescriptor& channel : c.visibleChannels()) {
            if (!channel.deviceCalculated && ids.size() < kPlottedChannels) {
                ids.push_back(channel.id);
            }
        }
        if (ids.size() < kPlottedChannels) {
            throw std::runtime_error("the simulator lists fewer than 16 channels");
        }
        std::vector<tovrin::desktop::PlotFrameSpec> frames(kFrames);
        for (std::size_t f = 0; f < kFrames; ++f) {
            frames[f].title = QStringLiteral("Frame %1").arg(f + 1);
            frames[f].channels = {ids[2 * f], ids[2 * f + 1]};
            frames[f].displaySeconds = Controller::kDisplayWindowSeconds;
        }
        tovrin::desktop::PlotDeck& deck = *live->livePlotDeck();
        deck.setLayout(std::move(frames), 0, std::nullopt);
        c.setDisplayedChannels(deck.plotChannelIds(), deck.plotWindows());
    }

    // What happens between two window refreshes: the event loop runs, the
    // tick's time passes and the controller takes the engine's new snapshot
    // without handing it to the window yet.
    void nextTick() {
        QCoreApplication::processEvents();
        std::this_thread::sleep_until(lastPoll + kTick);
        lastPoll = std::chrono::steady_clock::now();
        const QSignalBlocker quiet(&controller());
        controller().refreshAcquisition();
    }

    std::unique_ptr<MainWindow> window;
    tovrin::desktop::LivePage* live = nullptr;
    std::chrono::steady_clock::time_point lastPoll = std::chrono::steady_clock::now();
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// Rounds of timed calls, each preceded by its untimed preparation.
void printScene(const char* label, const std::function<void()>& prepare, const std::function<void()>& timed) {
    std::vector<double> means;
    std::vector<double> p99s;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> ms;
        for (int i = 0; i < kCallsPerRound; ++i) {
            prepare();
            ms.push_back(benchtiming::threadSeconds(timed) * 1e3);
        }
        double sum = 0.0;
        for (const double value : ms) {
            sum += value;
        }
        means.push_back(sum / static_cast<double>(ms.size()));
        p99s.push_back(percentile(ms, 0.99));
    }
    const benchtiming::Spread mean = benchtiming::spreadOf(means);
    const benchtiming::Spread p99 = benchtiming::spreadOf(p99s);
    std::printf("  %s:\n", label);
    std::printf("    mean per call: median %.4f ms (min %.4f, max %.4f); %.3fx of the %.0f ms goal: %s\n", mean.median,
                mean.minimum, mean.maximum, mean.median / kGoalMs, kGoalMs, mean.median <= kGoalMs ? "met" : "MISSED");
    std::printf("    99th percentile per call: median %.4f ms (min %.4f, max %.4f); %.3fx of the %.0f ms goal: %s\n",
                p99.median, p99.minimum, p99.maximum, p99.median / kGoalMs, kGoalMs,
                p99.median <= kGoalMs ? "met" : "MISSED");
}

void printRounds() {
    Bench bench;
    MainWindow& window = *bench.window;
    std::printf("main window refresh (multi-type simulator, %zu channels in %zu plot frames, default cards, status dock "
                "with %zu rows, preview running with a full history), %d rounds of %d calls, CPU time of the "
                "interface thread:\n",
                kPlottedChannels, kFrames, bench.controller().visibleChannels().size(), kRounds, kCallsPerRound);

    const auto tick = [&] { bench.nextTick(); };
    const auto refresh = [&] { window.refresh(); };
    printScene("full refresh", tick, refresh);

    window.toggleFreeze();
    if (!window.windowState().displayFrozen) {
        throw std::runtime_error("the display did not freeze");
    }
    printScene("frozen refresh (steps 1 to 19)", tick, refresh);
    window.toggleFreeze();

    printScene("steady refresh (the same snapshot again)", [&] {
        bench.nextTick();
        window.refresh();
    }, refresh);

    const tovrin::desktop::WindowParts parts = [&] {
        tovrin::desktop::WindowParts found;
        found.configurationPage = window.findChild<tovrin::desktop::ConfigurationPage*>();
        return found;
    }();
    tovrin::desktop::WindowTick liveTick;
    printScene(
        "decks (plots, spectrum, caption, cards)",
        [&] {
            bench.nextTick();
            liveTick = tovrin::desktop::readWindowTick(bench.controller(), window.windowState(), parts);
        },
        [&] { bench.live->refreshLiveViews(liveTick); });
}

void BM_WindowRefresh(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.nextTick();
        state.ResumeTiming();
        bench.window->refresh();
    }
}
BENCHMARK(BM_WindowRefresh)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, printRounds);
}
