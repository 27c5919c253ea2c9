// Cost of the math panel on every controller tick: the status refresh of 16
// rows over a snapshot of 48 measured channels (16 of them plotted, each with
// 8 display series of 1,600 points) and the 16 calculated channels, with the
// enabled state of the editing controls. Goal 0.1 ms per tick. Rounds of
// steady values (no cell changes) alternate with rounds whose values change
// on every tick (every row's cell rewritten); the figures are the median per
// tick over the rounds with their minimum and maximum.
//
// For information: a rebuild of the chip palette with 48 channel chips, which
// runs on row changes only, timed with the deletion of the chips it replaces.
#include "bench/no_power_locks.h"
#include "core/data_source.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/math_panel.h"
#include "paired_timing.h"
#include "bench/widget_bench_main.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::desktop {

// Forwards to MathPanel's own members, so the figures time the panel's code and not a copy of it.
// The two steps of a tick are bundled in statusRefresh, and the functions below reach the panel's
// rows, status column and palette through here.
struct MathPanelProbe {
    static void appendRow(MathPanel& panel, const MathChannelDefinition& definition) { panel.appendRow(definition); }
    // Sets the editing controls' state first and then refreshes the status column; both count
    // towards the tick's time. The callers below pass false for idle, the state of a running
    // acquisition.
    static void statusRefresh(MathPanel& panel, const AcquisitionSnapshot& snapshot, bool idle) {
        panel.showEditable(idle);
        panel.refreshStatusColumn(snapshot);
    }
    static void rebuildPalette(MathPanel& panel) { panel.rebuildChannelPalette(); }
};

} // namespace tovrin::desktop

namespace {

using namespace tovrin;
using namespace tovrin::desktop;

constexpr int kChannels = 48;
constexpr int kRows = 16;
constexpr int kPlotted = 16;
constexpr int kSeriesPerChannel = 8;
constexpr int kPointsPerSeries = 1600;
// Compared with the median per tick; a median of exactly 0.1 ms still counts as met.
constexpr double kGoalMs = 0.1;
constexpr int kRounds = 11;
constexpr int kTicksPerRound = 200;
constexpr int kRebuildsPerRound = 10;

// Eight channels to a device: k = 13 gives 13 / 8 = 1 and 13 % 8 + 1 = 6, so "vmt620/SN10043/ai6".
// The channel list, the snapshot and the row inputs take their ids from here, which keeps them
// matching.
std::string channelId(int k) {
    return "vmt620/SN" + std::to_string(10042 + k / 8) + "/ai" + std::to_string(k % 8 + 1);
}

// Adding the row to a twelve-digit number keeps the last group at twelve digits, so the ids have
// equal length: row 3 ends in 100000000003.
std::string rowId(int row) {
    return "math/5f0c2a9e-3b1d-4c7a-9e21-" + std::to_string(100000000000 + row);
}

// The 48 channels spread over six devices, so a name such as AI1 occurs six times and only the id
// or the device tells the channels apart. The divisions must stay the same as in channelId, or a
// channel's deviceId would no longer be the front part of its id.
std::vector<ChannelDescriptor> listedChannels() {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        channel.id = channelId(k);
        channel.name = "AI" + std::to_string(k % 8 + 1);
        channel.deviceId = "vmt620/SN" + std::to_string(10042 + k / 8);
        channel.deviceName = "VMT620 · /dev/ttyACM" + std::to_string(k / 8) + " · SN " + std::to_string(10042 + k / 8);
        channel.clockId = channel.deviceId;
        channel.simulated = false;
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        list.push_back(channel);
    }
    return list;
}

// Devices that only report their channels: the benchmark hands the panel its
// snapshots itself.
class ListedChannels final : public DataSource {
public:
    std::vector<ChannelDescriptor> channels() const override { return listedChannels(); }
    void configureInput(const std::string&, const InputConfiguration&) override {}
    void start() override {}
    // Delivers no samples, so the values the panel shows come from the snapshots passed to it
    // directly.
    std::vector<SampleBlockPtr> read() override { return {}; }
    void stop() override {}
};

// Holds the 48 measured channels first and the 16 calculated ones after them, so row r is at index
// kChannels + r. The timing loops change values by that index and depend on this order.
AcquisitionSnapshot snapshot() {
    AcquisitionSnapshot result;
    result.running = true;
    result.elapsedSeconds = 12.5;
    for (int k = 0; k < kChannels + kRows; ++k) {
        ChannelLiveStatus status;
        status.id = k < kChannels ? channelId(k) : rowId(k - kChannels);
        status.samples = 48000;
        status.lastValue = 12.3456 * std::sin(k);
        // The plotted channels carry 16 x 8 x 1,600 = 204,800 series points, so a refresh that
        // copied or walked them would show in the figures.
        if (k < kPlotted) {
            for (int s = 0; s < kSeriesPerChannel; ++s) {
                DisplaySeries series;
                series.windowSeconds = 1.0 + s;
                series.points.resize(kPointsPerSeries);
                for (int i = 0; i < kPointsPerSeries; ++i) {
                    series.points[static_cast<std::size_t>(i)] = {i * 0.001, std::sin(i * 0.01), 0, 0};
                }
                status.series.push_back(std::move(series));
            }
            // Taken from status.series because the local series have been moved from by now.
            status.points = status.series.front().points;
        }
        result.channels.push_back(std::move(status));
    }
    return result;
}

// The rows share one input, channel 0, and differ in the factor: row 0 multiplies by 2, row 15 by
// 17. The text in the expression's brackets must equal the label in the input entry, which ties it
// to the channel id.
MathChannelDefinition rowDefinition(int row) {
    MathChannelDefinition definition;
    definition.id = rowId(row);
    definition.name = "运算" + std::to_string(row + 1);
    definition.expression = "[VMT620 · SN 10042 · AI1] * " + std::to_string(row + 2);
    definition.unit = "kN";
    definition.inputs.push_back({"VMT620 · SN 10042 · AI1", channelId(0)});
    return definition;
}

// Builds a controller whose simulated devices are the listed channels, whatever flag the factory
// is called with. The panels take a plain pointer to it, so it has to outlive them.
std::unique_ptr<Controller> makeController() {
    ControllerServices services;
    services.powerBackend = std::make_shared<bench::NoPowerLocks>();
    services.simulatedDevices = [](bool) {
        return SimulatedDevices{std::make_unique<ListedChannels>(), nullptr, systemSteadyClock()};
    };
    return std::make_unique<Controller>(nullptr, nullptr, nullptr, std::move(services));
}

// Mean time of one call in milliseconds: 0.02 s for 200 calls is 0.02 * 1000 / 200 = 0.1 ms. The
// work gets the call's index from 0, and repeats must be above zero.
template <typename Work> double millisecondsPer(int repeats, Work&& work) {
    return benchtiming::threadSeconds([&] {
               for (int i = 0; i < repeats; ++i) {
                   work(i);
               }
           }) *
           1e3 / repeats;
}

void printSpread(const char* label, const benchtiming::Spread& spread) {
    std::printf("  %s: median %.4f ms per tick, min %.4f ms, max %.4f ms; %.2fx of the %.1f ms goal: %s\n", label,
                spread.median, spread.minimum, spread.maximum, spread.median / kGoalMs, kGoalMs,
                spread.median <= kGoalMs ? "met" : "MISSED");
}

// The panel is shown and its pending events are handled before the first round, so building and
// first painting stay out of the figures.
void printStatusRounds(Controller& controller) {
    MathPanel panel(&controller);
    for (int row = 0; row < kRows; ++row) {
        MathPanelProbe::appendRow(panel, rowDefinition(row));
    }
    panel.resize(1000, 650);
    panel.show();
    QApplication::processEvents();

    AcquisitionSnapshot latest = snapshot();
    MathPanelProbe::statusRefresh(panel, latest, false); // the cells as a running acquisition shows them
    std::vector<double> steady;
    std::vector<double> changing;
    for (int round = 0; round < kRounds; ++round) {
        // The values shown are already the latest ones here: the untimed refresh before the loop,
        // or the last tick of the previous changing round, has put them there.
        steady.push_back(
            millisecondsPer(kTicksPerRound, [&](int) { MathPanelProbe::statusRefresh(panel, latest, false); }));
        changing.push_back(millisecondsPer(kTicksPerRound, [&](int tick) {
            // The step grows from 0.001 to 0.2 within a round; the + 1 keeps tick 0 from adding
            // nothing. The sixteen additions are timed along with the refresh.
            for (int row = 0; row < kRows; ++row) {
                latest.channels[static_cast<std::size_t>(kChannels + row)].lastValue += 0.001 * (tick + 1);
            }
            MathPanelProbe::statusRefresh(panel, latest, false);
        }));
        QApplication::processEvents(); // the repaints the writes asked for, outside the timing
    }
    std::printf("math panel status refresh (%d rows; snapshot of %d measured channels, %d of them with %d series of "
                "%d points, and the %d calculated ones), %d rounds of %d ticks:\n",
                kRows, kChannels, kPlotted, kSeriesPerChannel, kPointsPerSeries, kRows, kRounds, kTicksPerRound);
    printSpread("steady values, no cell written", benchtiming::spreadOf(steady));
    printSpread("values changing every tick, every row's cell written", benchtiming::spreadOf(changing));
}

// Times the palette with one row, made current first. Each figure is the mean of ten rebuilds.
void printPaletteRounds(Controller& controller) {
    MathPanel panel(&controller);
    MathPanelProbe::appendRow(panel, rowDefinition(0));
    panel.findChild<QTableWidget*>(QStringLiteral("mathChannelsTable"))->setCurrentCell(0, 0); // not its own chip
    panel.resize(1000, 650);
    panel.show();
    QApplication::processEvents();
    const auto rebuild = [&](int) {
        MathPanelProbe::rebuildPalette(panel);
        // Carries out pending deleteLater deletions at once. Without it the replaced chips would
        // wait for the event loop, their deletion would escape the timing and they would pile up
        // from one repeat to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // One rebuild before counting and timing, so that deletions left from setting up the panel are
    // not charged to the first round.
    rebuild(0);
    int chips = 0;
    // The panel may hold other push buttons, so chips are told by their property; a button without
    // it yields an invalid value, which converts to false.
    for (const QPushButton* button : panel.findChildren<QPushButton*>()) {
        chips += button->property("mathChannelChip").toBool() ? 1 : 0;
    }
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        ms.push_back(millisecondsPer(kRebuildsPerRound, rebuild));
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(ms);
    std::printf("palette rebuild with %d chips, with the deletion of the replaced ones (information, on row changes "
                "only), %d rounds: median %.3f ms, min %.3f ms, max %.3f ms\n",
                chips, kRounds, spread.median, spread.minimum, spread.maximum);
}

// Unlike the printed rounds, this changes one calculated row per iteration and never shows the
// panel, so its figure is not comparable with either of theirs. The controller is declared first
// and so destroyed after the panel.
void BM_MathPanelStatusRefresh(benchmark::State& state) {
    const std::unique_ptr<Controller> controller = makeController();
    MathPanel panel(controller.get());
    for (int row = 0; row < kRows; ++row) {
        MathPanelProbe::appendRow(panel, rowDefinition(row));
    }
    AcquisitionSnapshot latest = snapshot();
    double change = 0.0;
    for (auto _ : state) {
        // Index kChannels is the first calculated row. The running sum replaces its value with
        // 0.001, 0.002 and so on, so successive iterations differ.
        latest.channels[kChannels].lastValue = (change += 0.001);
        MathPanelProbe::statusRefresh(panel, latest, false);
    }
}
BENCHMARK(BM_MathPanelStatusRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

// The callback sets one fixed theme before any panel in it is built. Both printed parts share a
// controller, but each makes its own panel.
int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, [] {
        setTheme(Theme::Light, false);
        const std::unique_ptr<Controller> controller = makeController();
        printStatusRounds(*controller);
        printPaletteRounds(*controller);
    });
}
