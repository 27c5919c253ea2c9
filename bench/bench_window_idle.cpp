// What the window costs while nobody uses it, and how soon its refresh
// follows a start. The main window on one simulated device, shown
// offscreen as a launch leaves it, with its own timers running on the real
// event loop:
//   idle     the 10 s after the start, in rounds of 2 s: the process's CPU
//            time as a share of one core, against the 0.5 % goal;
//   start    the preview started through the window's own button after
//            such a quiet spell: the wall time until the first refresh the
//            33 ms tick brings, against one tick (and its timer's slack).
// Each figure is the median over its rounds with the minimum and maximum.
#include "bench/no_power_locks.h"
#include "bench/paired_timing.h"
#include "desktop/controller/controller.h"
#include "desktop/window/main_window.h"
#include "bench/widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using tovrin::desktop::Controller;
using tovrin::desktop::MainWindow;

constexpr int kIdleRounds = 5;
constexpr int kIdleRoundMs = 2000;
constexpr double kIdleGoalPercent = 0.5;
constexpr int kStartRounds = 9;
constexpr int kQuietBeforeStartMs = 300;
// A precise timer may fire a little late on a loaded machine; one tick and
// this much is still "the next tick".
constexpr double kTickSlackMs = 5.0;

std::unique_ptr<MainWindow> makeWindow() {
    tovrin::desktop::ControllerServices services;
    services.powerBackend = std::make_shared<bench::NoPowerLocks>();
    auto window = std::make_unique<MainWindow>(
        nullptr, [] { return std::vector<tovrin::vmt620::SerialEndpoint>{}; },
        [](const tovrin::vmt620::SerialEndpoint&) -> tovrin::vmt620::TransportPtr {
            throw std::runtime_error("no instrument in the benchmark");
        },
        std::move(services));
    window->resize(1440, 960);
    window->show();
    return window;
}

// The event loop as the application runs it: asleep until an event comes.
void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The share of one core the whole process used while the window sat idle.
double idlePercent(int ms) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchtiming::processSeconds([ms] { runEventLoopFor(ms); });
    return 100.0 * cpu / (static_cast<double>(wall.nsecsElapsed()) * 1e-9);
}

// From the press of the preview button to the first refresh after the one
// the start itself makes.
double startLatencyMs(MainWindow& window, QAbstractButton& primary) {
    Controller& controller = window.controller();
    int refreshes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&controller, &Controller::updated, [&refreshes] { ++refreshes; });
    QElapsedTimer elapsed;
    elapsed.start();
    primary.click();
    const int afterStart = refreshes;
    if (!controller.snapshot().running) {
        throw std::runtime_error("the preview did not start");
    }
    {
        QEventLoop loop;
        const QMetaObject::Connection quitting = QObject::connect(&controller, &Controller::updated, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (refreshes == afterStart) {
            loop.exec();
        }
        QObject::disconnect(quitting);
    }
    const double ms = static_cast<double>(elapsed.nsecsElapsed()) * 1e-6;
    QObject::disconnect(counting);
    controller.stopAcquisition();
    return ms;
}

void printFigures() {
    auto window = makeWindow();
    auto* primary = window->findChild<QAbstractButton*>(QStringLiteral("primaryAction"));
    if (primary == nullptr) {
        throw std::runtime_error("no preview button");
    }

    std::vector<double> idle;
    for (int round = 0; round < kIdleRounds; ++round) {
        idle.push_back(idlePercent(kIdleRoundMs));
    }
    const benchtiming::Spread share = benchtiming::spreadOf(idle);
    std::printf("idle window (one simulated device, shown offscreen, %d rounds of %d ms after the start), CPU of the "
                "whole process as a share of one core:\n",
                kIdleRounds, kIdleRoundMs);
    std::printf("  median %.3f %% (min %.3f, max %.3f); %.2fx of the %.1f %% goal: %s\n", share.median, share.minimum,
                share.maximum, share.median / kIdleGoalPercent, kIdleGoalPercent,
                share.median <= kIdleGoalPercent ? "met" : "MISSED");

    std::vector<double> latency;
    for (int round = 0; round < kStartRounds; ++round) {
        runEventLoopFor(kQuietBeforeStartMs);
        latency.push_back(startLatencyMs(*window, *primary));
    }
    const benchtiming::Spread start = benchtiming::spreadOf(latency);
    const double tick = Controller::kRefreshIntervalMs;
    std::printf("preview started by its button after %d ms idle, %d rounds: first ticked refresh after median %.1f ms "
                "(min %.1f, max %.1f); %.2fx of one %.0f ms tick: %s\n",
                kQuietBeforeStartMs, kStartRounds, start.median, start.minimum, start.maximum, start.median / tick,
                tick, start.median <= tick + kTickSlackMs ? "met" : "MISSED");
}

// One tick of the idle window's refresh timer: the check that finds
// nothing new.
void BM_IdleTick(benchmark::State& state) {
    auto window = makeWindow();
    Controller& controller = window->controller();
    controller.refreshOnTick();
    for (auto _ : state) {
        controller.refreshOnTick();
    }
}
BENCHMARK(BM_IdleTick);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, printFigures);
}
