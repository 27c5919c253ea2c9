// The configuration page's share of every 33 ms refresh: the nameplate
// form's state, the hint, the enable rules of every row editor and the
// settings state, on a steady tick (nothing changed since the last one)
// with 48 channels whose rows carry every editor. Goal: at most 0.2 ms of
// the refresh's 5 ms. Rounds of refreshes; median, minimum and maximum per
// refresh and the ratio to the goal. For information, the table rebuild a
// selection change runs.
#include "bench/no_power_locks.h"
#include "core/data_source.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/power_backend.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/window_tick.h"
#include "paired_timing.h"
#include "bench/widget_bench_main.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using tovrin::ChannelDescriptor;
using tovrin::desktop::ConfigurationPage;
using tovrin::desktop::Controller;
using tovrin::desktop::WindowTick;

constexpr int kChannels = 48;
constexpr double kGoalMs = 0.2;
constexpr int kRounds = 11;
// Each round averages 200 refreshes, so the eleven rounds time 2200 of them, against 55 table
// rebuilds.
constexpr int kRefreshesPerRound = 200;
constexpr int kRebuildsPerRound = 5;

// Six instruments of eight inputs: bridges with a choice of bridge type and
// excitation, and every fourth a switchable voltage input with two ranges.
std::vector<ChannelDescriptor> channels() {
    // The index k gives both device and input: k / 8 picks the instrument and k % 8 + 1 the input.
    // For example, k = 11 yields SN10043 and ai4, and since 11 % 4 is 3 it is a voltage input.
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        const std::string device = "vmt620/SN" + std::to_string(10042 + k / 8);
        channel.id = device + "/ai" + std::to_string(k % 8 + 1);
        channel.name = "AI" + std::to_string(k % 8 + 1);
        channel.deviceId = device;
        channel.deviceName = "VMT620 · SN " + std::to_string(10042 + k / 8);
        // All eight inputs of an instrument share one group and one clock, so the 48 channels form
        // six groups.
        channel.groupId = device + "/adc";
        channel.clockId = device;
        channel.rate = {4800, 1};
        // The current rate is one of the listed rates, just as the voltage limit and the
        // excitation below are among their supported values, so each choice starts on an entry it
        // offers.
        channel.supportedRates = {{600, 1}, {1200, 1}, {2400, 1}, {4800, 1}, {25600, 3}};
        channel.supportedGains = {32};
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        channel.scale.factor = 1.0;
        // True for k = 3, 7, ... 47: inputs 4 and 8 of each instrument, 12 voltage channels beside
        // 36 bridges.
        if (k % 4 == 3) {
            channel.input = tovrin::InputKind::voltage;
            channel.inputModeSwitchable = true;
            channel.measurementType = tovrin::ChannelMeasurementTypes{
                tovrin::MeasurementType::voltage, {tovrin::MeasurementType::voltage, tovrin::MeasurementType::iepe}};
            channel.voltageLimit = 10.0;
            channel.supportedVoltageLimits = {5.0, 10.0};
        } else {
            channel.supportedBridgeTypes = {0, 1, 2};
            channel.bridgeExcitationVolts = 5.0;
            channel.supportedExcitationVolts = {5.0, 10.0};
            channel.sensor.bridgeSettings = tovrin::BridgeSettings{47, 2.0, 10.0, true};
        }
        list.push_back(channel);
    }
    return list;
}

// A source that lists the 48 channels but delivers no samples and ignores every configuration, so
// nothing arriving from a device can alter the page between two timed refreshes.
class QuietSource final : public tovrin::DataSource {
public:
    std::vector<ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override {}
    std::vector<tovrin::SampleBlockPtr> read() override { return {}; }
    void stop() override {}

private:
    // The leading :: is needed: inside the class, plain channels() would find the member function,
    // which returns this very field before it is initialised.
    std::vector<ChannelDescriptor> channels_ = ::channels();
};

// Builds a controller on the quiet source and a shown window with the page in it. The steps depend
// on each other: the page needs the controller, and tick() dereferences both, so neither the hook
// nor the first tick may run before the page exists.
struct Bench {
    Bench() {
        tovrin::desktop::ControllerServices services;
        services.powerBackend = std::make_shared<bench::NoPowerLocks>();
        services.simulatedDevices = [](bool) {
            return tovrin::desktop::SimulatedDevices{std::make_unique<QuietSource>(), nullptr,
                                                     tovrin::systemSteadyClock()};
        };
        controller = std::make_unique<Controller>(
            nullptr, [] { return std::vector<tovrin::vmt620::SerialEndpoint>{}; },
            [](const tovrin::vmt620::SerialEndpoint&) -> tovrin::vmt620::TransportPtr {
                // The lambda's return type is spelled out because a body that only throws would
                // otherwise be deduced as returning void.
                throw std::runtime_error("no instrument");
            },
            std::move(services));
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(tovrin::desktop::Theme::Light));
        page = new ConfigurationPage(*controller, &window, [](const QString&) {});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        layout->addWidget(page->nameplateSettings());
        ConfigurationPage::WindowHooks hooks;
        // Captures this, so the Bench must stay at its address while the page lives. Each call
        // reads a fresh tick rather than reusing an old one.
        hooks.refresh = [this] { page->refreshEditors(tick()); };
        page->attachWindow(std::move(hooks), nullptr);
        const WindowTick first = tick();
        page->syncChannelModel(first);
        page->pruneDrafts(first);
        page->rebuildChannelTable();
        window.resize(1600, 1000);
        window.show();
        // Delivers the pending show and layout events now, so that they don't fall into the first
        // timed round.
        QApplication::processEvents();
    }
    // The tick borrows the controller's snapshot, channel lists and task summary by pointer, so it
    // must not outlive the controller. The idle, running and pending flags are read once and don't
    // follow later changes.
    WindowTick tick() const {
        WindowTick tick;
        tick.snapshot = &controller->snapshot();
        tick.allChannels = &controller->channels();
        tick.listedChannels = &controller->visibleChannels();
        tick.selected = controller->selectedChannel();
        tick.taskSummary = &controller->taskSummary();
        tick.idle = controller->isIdle();
        tick.running = controller->snapshot().running;
        tick.pendingSettings = page->hasPendingSettings();
        return tick;
    }

    // Declared before the window so that it is destroyed after it: the window deletes the page,
    // its child, which was given a reference to this controller.
    std::unique_ptr<Controller> controller;
    QWidget window;
    ConfigurationPage* page = nullptr;
};

// Mean milliseconds per call, loop overhead included. A total of 0.02 s over 200 repeats gives
// 0.02 * 1e3 / 200 = 0.1 ms. repeats must be above zero.
template <typename Work> double millisecondsPer(int repeats, Work&& work) {
    return benchtiming::threadSeconds([&] {
               for (int i = 0; i < repeats; ++i) {
                   work();
               }
           }) *
           1e3 / repeats;
}

void printRounds() {
    Bench bench;
    // With another row count the figures would describe a different load, so it prints the
    // mismatch and times nothing.
    if (bench.page->configModel()->rowCount() != kChannels) {
        std::printf("the page lists %d rows, not %d\n", bench.page->configModel()->rowCount(), kChannels);
        return;
    }
    const WindowTick steady = bench.tick();
    // An untimed refresh takes up whatever changed during construction. The timed calls then pass
    // the same tick again, which also keeps the cost of building a tick out of the figure.
    bench.page->refreshEditors(steady);
    std::vector<double> refreshMs;
    std::vector<double> rebuildMs;
    for (int round = 0; round < kRounds; ++round) {
        refreshMs.push_back(millisecondsPer(kRefreshesPerRound, [&] { bench.page->refreshEditors(steady); }));
        rebuildMs.push_back(millisecondsPer(kRebuildsPerRound, [&] { bench.page->rebuildChannelTable(); }));
    }
    const benchtiming::Spread refresh = benchtiming::spreadOf(refreshMs);
    // The median alone decides the verdict, and a median equal to the goal counts as met: 0.05 ms
    // would print 0.25x and "met". A miss is only printed.
    std::printf("configuration page refresh, steady tick (%d rows with every editor), %d rounds of %d: median %.4f "
                "ms, min %.4f ms, max %.4f ms; %.2fx of the %.1f ms goal: %s\n",
                kChannels, kRounds, kRefreshesPerRound, refresh.median, refresh.minimum, refresh.maximum,
                refresh.median / kGoalMs, kGoalMs, refresh.median <= kGoalMs ? "met" : "MISSED");
    const benchtiming::Spread rebuild = benchtiming::spreadOf(rebuildMs);
    std::printf("table rebuild on a selection change, window's refresh included (information): median %.3f ms, min "
                "%.3f ms, max %.3f ms\n",
                rebuild.median, rebuild.minimum, rebuild.maximum);
}

// Setup and the tick stay outside the measured loop. Results are in microseconds, so the 0.2 ms
// goal reads as 200 here.
void BM_ConfigurationPageRefresh(benchmark::State& state) {
    Bench bench;
    const WindowTick steady = bench.tick();
    for (auto _ : state) {
        bench.page->refreshEditors(steady);
    }
}
BENCHMARK(BM_ConfigurationPageRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Qt widgets need an existing QApplication, so the rounds are handed over as a callback
    // instead of running directly in main. The theme is set first, before printRounds builds its
    // window with the light style sheet.
    return bench::runWidgetBenchmarks(argc, argv, [] {
        tovrin::desktop::setTheme(tovrin::desktop::Theme::Light, false);
        printRounds();
    });
}
