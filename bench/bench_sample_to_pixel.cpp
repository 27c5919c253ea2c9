// Sample to pixel: how many of the controller's refresh ticks pass between a
// sample reaching the engine and the live page's plot showing it on screen.
//
// The main window runs offscreen on the multi-type simulator, whose clock is
// driven by hand (bench/hand_paced_clock.h): time moves in steps of 1 ms, the
// acquisition thread wakes every 10 ms of it to read and process what fell
// due, and every 33 ms of it the benchmark fires the controller's refresh
// tick itself (the refresh timer is stopped) and lets the event loop paint.
// AI1 is a voltage input held at a simulated voltage, plotted alone in the
// deck's first frame on a fixed 0 to 5 V axis in a colour of its own; a
// second frame shows two other inputs. The window is large enough that both
// plots are in view beside the docks and the numeric cards.
//
// Each repetition steps AI1 between 1 V and 4 V at a moment that walks
// through the 330 ms in which the read, snapshot and tick grids repeat. The
// step reaches the engine with the first read after it. From there the ticks
// are counted until
//   snapshot  the controller's snapshot holds the new level in AI1's series;
//   screen    the pixels the window last flushed (the offscreen screen's
//             grab of the window, not a fresh render) show the curve at the
//             new level, right of where the previous step was.
// Between steps, every tick checks that the grab shows the present level there
// and not the other one, so that the pixel test is known to see the curve.
//
// Twice: with buffered scrolling (the live deck's default, whose right edge
// trails the acquisition by at least 90 ms so that the curve scrolls
// smoothly) and without it (the newest point at the right edge). Printed:
// ticks median, min and max against the limit of 2, and the wall time of a
// tick: the controller's refresh with the window's, and the paint after it.
#include "bench/hand_paced_clock.h"
#include "bench/paired_timing.h"
#include "bench/refresh_timer_probe.h"
#include "bench/widget_bench_main.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/live_page.h"
#include "desktop/window/main_window.h"
#include "tests/desktop/window/window_rig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tovrin::desktop::Controller;

constexpr int kTickMs = Controller::kRefreshIntervalMs;
constexpr int kLimitTicks = 2;
constexpr int kRepetitions = 24;
constexpr int kWarmUpMs = 1500;
// After a step the plot settles this long before the next one is placed.
constexpr int kSettleMs = 600;
// The 10 ms reads and the 33 ms ticks line up again after this.
constexpr int kPatternMs = 330;
constexpr int kGiveUpTicks = 30;
constexpr double kLowVolts = 1.0;
constexpr double kHighVolts = 4.0;
constexpr double kAxisLow = 0.0;
constexpr double kAxisHigh = 5.0;
// Where the previous step was is left out of the pixel test by this margin.
constexpr double kPreviousStepMargin = 0.25;
constexpr std::size_t kOtherFrames = 1;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1200;

// Counts the paints of one widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A channel's colour on the screen: the share of the curve colour over the
// plot background, for pixels that lie on the line between the two.
bool curvePixel(QRgb pixel, const QColor& curve, const QColor& background) {
    const double db[3] = {double(qRed(pixel)) - background.red(), double(qGreen(pixel)) - background.green(),
                          double(qBlue(pixel)) - background.blue()};
    const double dc[3] = {double(curve.red() - background.red()), double(curve.green() - background.green()),
                          double(curve.blue() - background.blue())};
    const double length = dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2];
    const double share = (db[0] * dc[0] + db[1] * dc[1] + db[2] * dc[2]) / length;
    double residual = 0.0;
    for (int i = 0; i < 3; ++i) {
        residual += (db[i] - share * dc[i]) * (db[i] - share * dc[i]);
    }
    return share >= 0.5 && std::sqrt(residual) <= 48.0;
}

struct TickTimes {
    std::vector<double> refreshMs;
    std::vector<double> paintMs;
};

struct StepResult {
    int snapshotTicks = kGiveUpTicks + 1;
    int screenTicks = kGiveUpTicks + 1;
    double edgeAfterStepMs = 0.0; // the plot's right edge after the step's read, at the tick it showed
};

class Scene {
public:
    Scene() : clock_(std::make_shared<bench::HandPacedClock>()) {
        tovrin::desktop::ControllerServices services;
        services.clock = clock_;
        services.simulatedDevices = [clock = clock_](bool multi) {
            return tovrin::desktop::makeSimulatedDevices(multi, clock);
        };
        window_ = testsupport::makeWindow(std::move(services));
        Controller& c = controller();
        tovrin::desktop::ControllerProbe::refreshTimer(c).stop();
        if (!c.useSimulatedDevices(true)) {
            throw std::runtime_error("no multi-type simulator");
        }
        chooseChannels();
        live_ = window_->findChild<tovrin::desktop::LivePage*>();
        placeFrames();
        window_->resize(kWindowWidth, kWindowHeight);
        window_->show();
        QCoreApplication::processEvents();
        waveform_ = live_->liveWaveform();
        waveform_->installEventFilter(&paints_);
        if (!c.setSimulatedVoltage(kLowVolts)) {
            throw std::runtime_error("the simulated voltage was refused");
        }
        if (!c.startPreview() || !clock_->waitForSleeper()) {
            throw std::runtime_error("the preview did not start");
        }
        start_ = clock_->now();
        if (!waveform_->isVisible()) {
            throw std::runtime_error("the live plot is not shown");
        }
    }

    ~Scene() {
        clock_->release();
        controller().stopAcquisition();
    }

    Controller& controller() { return window_->controller(); }
    tovrin::desktop::Waveform& waveform() { return *waveform_; }

    // Runs the acquisition and the ticks for ms of hand-driven time.
    void run(int ms) {
        for (const int end = nowMs_ + ms; nowMs_ < end;) {
            advance();
        }
    }

    // One step to the other level, placed offset ms into the read and tick
    // pattern after the plot has settled; the ticks it took to show.
    StepResult step(int offsetMs) {
        run(kSettleMs + (offsetMs - (nowMs_ + kSettleMs) % kPatternMs + kPatternMs) % kPatternMs);
        const double from = previousStepSeconds_ + kPreviousStepMargin;
        const double newLevel = otherLevel(shownLevel_);
        stepPending_ = true;
        if (!controller().setSimulatedVoltage(newLevel)) {
            throw std::runtime_error("the simulated voltage was refused");
        }

        StepResult result;
        std::optional<int> reachedMs;
        int ticks = 0;
        while (ticks < kGiveUpTicks && result.screenTicks > kGiveUpTicks) {
            const std::uint64_t wakes = clock_->wakes();
            const bool ticked = advance();
            if (!reachedMs && clock_->wakes() != wakes) {
                reachedMs = nowMs_;
            }
            if (!ticked || !reachedMs) {
                continue;
            }
            ++ticks;
            if (result.snapshotTicks > kGiveUpTicks && snapshotHolds(newLevel, from)) {
                result.snapshotTicks = ticks;
            }
            if (screenShows(newLevel, from)) {
                result.screenTicks = ticks;
                result.edgeAfterStepMs = waveform_->paintedTimeRange().second * 1e3 - *reachedMs;
            }
        }
        shownLevel_ = newLevel;
        previousStepSeconds_ = reachedMs ? *reachedMs / 1000.0 : double(nowMs_) / 1000.0;
        stepPending_ = false;
        return result;
    }

    const TickTimes& tickTimes() const { return tickTimes_; }
    int unseenLevel() const { return unseenLevel_; }
    int otherLevelSeen() const { return otherLevelSeen_; }
    int steadyChecks() const { return steadyChecks_; }

private:
    // The multi-type device's AI1 (the bridge instrument has an AI1 too)
    // becomes a voltage input; two other inputs fill the second frame.
    void chooseChannels() {
        Controller& c = controller();
        for (const tovrin::ChannelDescriptor& channel : c.visibleChannels()) {
            const auto& types = channel.measurementType;
            if (stepId_.empty() && channel.name == "AI1" && channel.inputModeSwitchable && types &&
                std::find(types->supported.begin(), types->supported.end(), tovrin::MeasurementType::voltage) !=
                    types->supported.end()) {
                stepId_ = channel.id;
            }
        }
        if (stepId_.empty() || !c.setInputMode(stepId_, tovrin::MeasurementType::voltage, 10.0)) {
            throw std::runtime_error("AI1 cannot measure voltage");
        }
        c.selectChannel(stepId_);
        for (const tovrin::ChannelDescriptor& channel : c.visibleChannels()) {
            if (channel.id != stepId_ && !channel.calculated && !channel.deviceCalculated &&
                otherIds_.size() < 2 * kOtherFrames) {
                otherIds_.push_back(channel.id);
            }
        }
        if (otherIds_.size() < 2 * kOtherFrames) {
            throw std::runtime_error("the simulator lists too few inputs");
        }
    }

    void placeFrames() {
        std::vector<tovrin::desktop::PlotFrameSpec> frames(1 + kOtherFrames);
        frames[0].title = QStringLiteral("AI1");
        frames[0].channels = {stepId_};
        frames[0].autoY = false;
        frames[0].low = kAxisLow;
        frames[0].high = kAxisHigh;
        frames[0].displaySeconds = Controller::kDisplayWindowSeconds;
        for (std::size_t f = 1; f < frames.size(); ++f) {
            frames[f].title = QStringLiteral("Frame %1").arg(f + 1);
            frames[f].channels = {otherIds_[2 * (f - 1)], otherIds_[2 * (f - 1) + 1]};
            frames[f].displaySeconds = Controller::kDisplayWindowSeconds;
        }
        tovrin::desktop::PlotAppearance appearance;
        appearance.curveColors[stepId_] = stepColour_;
        appearance.background = background_;
        tovrin::desktop::PlotDeck& deck = *live_->livePlotDeck();
        deck.setLayout(std::move(frames), 0, appearance);
        controller().setDisplayedChannels(deck.plotChannelIds(), deck.plotWindows());
    }

    // One millisecond of hand-driven time: the acquisition thread reads when
    // its 10 ms sleep is over, then the refresh tick when one is due. True
    // when a tick ran.
    bool advance() {
        ++nowMs_;
        if (!clock_->advanceTo(start_ + std::chrono::milliseconds(nowMs_))) {
            throw std::runtime_error("the acquisition thread stopped reading");
        }
        if (nowMs_ % kTickMs != 0) {
            return false;
        }
        tick();
        if (!stepPending_) {
            checkSteady();
        }
        return true;
    }

    // The refresh timer's tick, then the event loop until the plot has painted.
    void tick() {
        const int paintsBefore = paints_.paints;
        QElapsedTimer timer;
        timer.start();
        controller().refreshAcquisition();
        const qint64 refreshed = timer.nsecsElapsed();
        while (paints_.paints == paintsBefore && timer.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        tickTimes_.refreshMs.push_back(double(refreshed) * 1e-6);
        tickTimes_.paintMs.push_back(double(timer.nsecsElapsed() - refreshed) * 1e-6);
    }

    // AI1's curve in the snapshot: the series of the frame's window, or the
    // live view's points when the window is the live view's own.
    bool snapshotHolds(double value, double fromSeconds) {
        const auto holds = [&](const std::vector<tovrin::SeriesPoint>& points) {
            return std::any_of(points.begin(), points.end(), [&](const tovrin::SeriesPoint& point) {
                return point.time > fromSeconds && std::abs(point.value - value) < 1e-6;
            });
        };
        for (const tovrin::ChannelLiveStatus& status : controller().snapshot().channels) {
            if (status.id == stepId_) {
                return holds(status.points) ||
                       std::any_of(status.series.begin(), status.series.end(),
                                   [&](const tovrin::DisplaySeries& series) { return holds(series.points); });
            }
        }
        return false;
    }

    // Whether the window's flushed pixels show the curve at value, right of
    // the time fromSeconds, in the last paint's geometry.
    bool screenShows(double value, double fromSeconds) {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(window_->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        if (shown.isNull()) {
            throw std::runtime_error("the offscreen screen gave no picture of the window");
        }
        const QRectF plot = waveform_->plotRect().translated(waveform_->mapTo(window_.get(), QPoint(0, 0)));
        const auto [from, to] = waveform_->paintedTimeRange();
        const auto [low, high] = waveform_->paintedYRange();
        if (!(to > from) || !(high > low)) {
            return false;
        }
        const double left = plot.left() + (fromSeconds - from) / (to - from) * plot.width();
        const int x0 = std::max(int(std::ceil(std::max(left, plot.left()))), 0);
        const int x1 = std::min(int(std::floor(plot.right())), shown.width() - 1);
        const int row = int(std::lround(plot.top() + (high - value) / (high - low) * plot.height()));
        int found = 0;
        for (int y = std::max(row - 2, 0); y <= std::min(row + 2, shown.height() - 1); ++y) {
            for (int x = x0; x <= x1; ++x) {
                found += curvePixel(shown.pixel(x, y), stepColour_, background_) ? 1 : 0;
            }
        }
        return found >= 3;
    }

    static double otherLevel(double level) { return level == kLowVolts ? kHighVolts : kLowVolts; }

    // Between steps the screen shows the curve at the present level right of
    // the last step, and never at the other.
    void checkSteady() {
        const double from = previousStepSeconds_ + kPreviousStepMargin;
        if (waveform_->paintedTimeRange().second < from + 0.1) {
            return; // too little of the level in view yet
        }
        ++steadyChecks_;
        unseenLevel_ += screenShows(shownLevel_, from) ? 0 : 1;
        otherLevelSeen_ += screenShows(otherLevel(shownLevel_), from) ? 1 : 0;
    }

    testsupport::PrivateWindowHome home_;
    std::shared_ptr<bench::HandPacedClock> clock_;
    std::unique_ptr<tovrin::desktop::MainWindow> window_;
    tovrin::desktop::LivePage* live_ = nullptr;
    tovrin::desktop::Waveform* waveform_ = nullptr;
    PaintCounter paints_;
    std::string stepId_;
    std::vector<std::string> otherIds_;
    const QColor stepColour_{0xd0, 0x00, 0xd0};
    const QColor background_{Qt::white};
    tovrin::SteadyClock::TimePoint start_{};
    int nowMs_ = 0;
    double shownLevel_ = kLowVolts;
    bool stepPending_ = false;
    double previousStepSeconds_ = 0.0;
    TickTimes tickTimes_;
    int unseenLevel_ = 0;
    int otherLevelSeen_ = 0;
    int steadyChecks_ = 0;
};

double machineLoad() {
    double load = 0.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void printTicks(const char* label, const std::vector<double>& ticks) {
    const benchtiming::Spread spread = benchtiming::spreadOf(ticks);
    std::printf("    %s: median %.1f ticks (min %.0f, max %.0f) = %.2f of the %d-tick limit: %s\n", label, spread.median,
                spread.minimum, spread.maximum, spread.median / kLimitTicks, kLimitTicks,
                spread.maximum <= kLimitTicks ? "met" : "MISSED");
}

void printTimes(const char* label, const std::vector<double>& ms) {
    const benchtiming::Spread spread = benchtiming::spreadOf(ms);
    std::printf("    %s: median %.3f ms (min %.3f, max %.3f, 99th percentile %.3f) = %.3f of the %d ms tick\n",
                label, spread.median, spread.minimum, spread.maximum, percentile(ms, 0.99),
                spread.median / kTickMs, kTickMs);
}

// The steps of one scrolling mode; returns the screen ticks' median.
double measureMode(Scene& scene, const char* label) {
    std::vector<double> snapshotTicks;
    std::vector<double> screenTicks;
    std::vector<double> edgeAfterMs;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        // A walk through the pattern that meets every read and tick phase.
        const StepResult result = scene.step((repetition * 47) % kPatternMs);
        snapshotTicks.push_back(result.snapshotTicks);
        screenTicks.push_back(result.screenTicks);
        edgeAfterMs.push_back(result.edgeAfterStepMs);
    }
    std::printf("  %s, %d steps:\n", label, kRepetitions);
    printTicks("in the controller's snapshot", snapshotTicks);
    printTicks("on screen", screenTicks);
    const benchtiming::Spread edge = benchtiming::spreadOf(edgeAfterMs);
    std::printf("    the plot's right edge when it showed: %.1f ms after the step's read (min %.1f, max %.1f)\n",
                edge.median, edge.minimum, edge.maximum);
    return benchtiming::spreadOf(screenTicks).median;
}

void BM_SampleToPixel(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        std::printf("sample to pixel: multi-type simulator on a hand-driven clock (reads every 10 ms, a refresh tick "
                    "every %d ms), AI1 stepping between %.0f V and %.0f V in the live deck's first of %zu frames, "
                    "%d x %d offscreen; load %.2f\n",
                    kTickMs, kLowVolts, kHighVolts, 1 + kOtherFrames, kWindowWidth, kWindowHeight, machineLoad());
        scene.run(kWarmUpMs);
        const double buffered = measureMode(scene, "buffered scrolling (the default)");
        scene.waveform().setBufferedScrolling(false);
        scene.run(kSettleMs);
        const double newest = measureMode(scene, "newest point at the right edge");
        std::printf("  pixel test between steps: the present level seen in %d of %d ticks, the other one in %d\n",
                    scene.steadyChecks() - scene.unseenLevel(), scene.steadyChecks(), scene.otherLevelSeen());
        std::printf("  wall time per tick, %zu ticks:\n", scene.tickTimes().refreshMs.size());
        printTimes("controller and window refresh", scene.tickTimes().refreshMs);
        printTimes("paint after it", scene.tickTimes().paintMs);
        std::printf("  load %.2f\n", machineLoad());
        if (scene.unseenLevel() != 0 || scene.otherLevelSeen() != 0 || scene.steadyChecks() == 0) {
            state.SkipWithError("the pixel test does not see the curve where it is");
        }
        state.counters["buffered_ticks"] = buffered;
        state.counters["newest_ticks"] = newest;
    }
}
BENCHMARK(BM_SampleToPixel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, [] {});
}
