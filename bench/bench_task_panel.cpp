// Cost of the acquisition-task panel's refresh, which runs on every
// controller update (33 ms): 8 task tabs in trigger mode, each with 8 trigger
// conditions and 8 end conditions combined by custom expressions, over 16
// simulated channels, the first task running. One refresh is the panel's
// handling of the controller's updated signal.
//
// Each round times kRefreshesPerRound refreshes in CPU time of the interface
// thread; the figures are the median over the rounds of the mean and of the
// 99th percentile per refresh, with their minimum and maximum, and the ratio
// to the 1 ms goal. For information, the same refresh when every other tab's
// reason not to start must be worked out again.
#include "core/steady_clock.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "paired_timing.h"
#include "refresh_timer_probe.h"
#include "tests/core/math_block_fixtures.h"
#include "tests/desktop/controller/clocked_source.h"
#include "tests/desktop/controller/fake_power_backend.h"
#include "tests/support/manual_clock.h"
#include "bench/widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::desktop {

// Reaches what the interface cannot.
struct AcquisitionTaskPanelProbe {
    static void forgetOtherTaskProblems(AcquisitionTaskPanel& panel) { panel.otherTaskProblems_.valid = false; }
};

} // namespace tovrin::desktop

namespace {

constexpr int kChannels = 16;
constexpr int kTabs = 8;
constexpr int kRowsPerList = 7; // with C1: 8 trigger conditions; plus 8 end rows
constexpr double kGoalMs = 1.0;
constexpr int kRounds = 9;
constexpr int kRefreshesPerRound = 200;

// GCC 12 warns falsely (-Wrestrict) about a literal + std::string.
std::string numbered(const char* prefix, int k) {
    std::string text(prefix);
    text.append(std::to_string(k));
    return text;
}

std::vector<tovrin::ChannelDescriptor> benchChannels() {
    std::vector<tovrin::ChannelDescriptor> channels;
    for (int k = 1; k <= kChannels; ++k) {
        channels.push_back(tovrin::testing::bridgeChannel(numbered("dev/ai", k), numbered("AI", k)));
    }
    return channels;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double meanOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

template <typename Widget> Widget* find(QWidget& panel, const QString& name) {
    return panel.findChild<Widget*>(name);
}

void choose(QWidget& panel, const QString& combo, int code) {
    auto* box = find<QComboBox>(panel, combo);
    box->setCurrentIndex(box->findData(code));
}

// One tab as the benchmark wants it: trigger mode, 8 trigger and 8 end
// conditions with custom expressions.
void fillTab(QWidget& panel, const QString& folder) {
    choose(panel, "acquisitionTaskMode", 4);
    find<QLineEdit>(panel, "acquisitionTaskDirectory")->setText(folder);
    for (int i = 0; i < kRowsPerList; ++i) {
        find<QPushButton>(panel, "addAcquisitionTaskTriggerChannel")->click();
    }
    choose(panel, "acquisitionTaskTriggerLogic", 4);
    find<QLineEdit>(panel, "acquisitionTaskTriggerExpression")
        ->setText("(C1 && C2) || (C3 && !C4) || (C5 && (C6 || C7)) || C8");
    choose(panel, "acquisitionTaskEndCondition", 3);
    for (int i = 1; i < kRowsPerList + 1; ++i) {
        find<QPushButton>(panel, "addAcquisitionTaskEndTriggerChannel")->click();
    }
    choose(panel, "acquisitionTaskEndTriggerLogic", 4);
    find<QLineEdit>(panel, "acquisitionTaskEndTriggerExpression")->setText("C1 && (C2 || C3) && !(C4 && C5) || C6 || C7 || C8");
}

struct Rig {
    QTemporaryDir folder;
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock(false);
    std::shared_ptr<testsupport::ClockedFeed> feed = std::make_shared<testsupport::ClockedFeed>(clock);
    std::unique_ptr<tovrin::desktop::Controller> controller;
    std::unique_ptr<tovrin::desktop::AcquisitionTaskPanel> panel;
    bool ready = false;

    Rig() {
        tovrin::desktop::ControllerServices services;
        services.clock = clock;
        services.powerBackend = std::make_shared<testsupport::FakePowerBackend>();
        services.simulatedDevices = [feedRef = feed, clockRef = clock](bool) {
            return tovrin::desktop::SimulatedDevices{
                std::make_unique<testsupport::ClockedSource>(benchChannels(), feedRef), nullptr, clockRef};
        };
        controller = std::make_unique<tovrin::desktop::Controller>(nullptr, nullptr, nullptr, std::move(services));
        tovrin::desktop::ControllerProbe::refreshTimer(*controller).stop();
        panel = std::make_unique<tovrin::desktop::AcquisitionTaskPanel>(controller.get());
        panel->resize(1280, 900);
        for (int tab = 0; tab < kTabs; ++tab) {
            if (tab > 0) {
                find<QPushButton>(*panel, "addAcquisitionTask")->click();
            }
            fillTab(*panel, folder.path());
        }
        find<QPushButton>(*panel, "acquisitionTaskTab_0")->click();
        find<QPushButton>(*panel, "startAcquisitionTask")->click();
        ready = controller->taskStatus("").running;
    }
    ~Rig() {
        if (controller) {
            controller->stopAcquisition();
        }
        panel.reset();
    }
    void refresh() { emit controller->updated(); }
};

struct Figures {
    benchtiming::Spread mean;
    benchtiming::Spread p99;
};

template <typename Work> Figures rounds(Work&& work) {
    std::vector<double> means;
    std::vector<double> p99s;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> perRefresh;
        perRefresh.reserve(kRefreshesPerRound);
        for (int i = 0; i < kRefreshesPerRound; ++i) {
            const double start = threadCpuMs();
            work();
            perRefresh.push_back(threadCpuMs() - start);
        }
        means.push_back(meanOf(perRefresh));
        p99s.push_back(percentile(perRefresh, 0.99));
    }
    return {benchtiming::spreadOf(means), benchtiming::spreadOf(p99s)};
}

void printFigures() {
    Rig rig;
    if (!rig.ready) {
        std::printf("task panel refresh: the first task did not start\n");
        return;
    }
    rig.refresh(); // warm the caches once
    const Figures steady = rounds([&] { rig.refresh(); });
    std::printf("task panel refresh (%d trigger tabs x 8 + 8 conditions with custom expressions, %d channels, "
                "1 task running), %d rounds of %d: mean median %.4f ms (min %.4f, max %.4f), p99 median %.4f ms "
                "(min %.4f, max %.4f); %.3fx (mean) and %.3fx (p99) of the %.0f ms goal: %s\n",
                kTabs, kChannels, kRounds, kRefreshesPerRound, steady.mean.median, steady.mean.minimum,
                steady.mean.maximum, steady.p99.median, steady.p99.minimum, steady.p99.maximum,
                steady.mean.median / kGoalMs, steady.p99.median / kGoalMs, kGoalMs,
                steady.p99.median <= kGoalMs ? "met" : "MISSED");
    const Figures cold = rounds([&] {
        tovrin::desktop::AcquisitionTaskPanelProbe::forgetOtherTaskProblems(*rig.panel);
        rig.refresh();
    });
    std::printf("refresh with every other tab judged again (information): mean median %.4f ms, p99 median %.4f ms\n",
                cold.mean.median, cold.p99.median);
}

void BM_TaskPanelRefresh(benchmark::State& state) {
    Rig rig;
    if (!rig.ready) {
        state.SkipWithError("the first task did not start");
        return;
    }
    for (auto _ : state) {
        rig.refresh();
    }
}
BENCHMARK(BM_TaskPanelRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, printFigures);
}
