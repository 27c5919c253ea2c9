// One refresh of the calibration panel, which runs on every 33 ms controller
// tick, in its busiest state: an instrument bridge channel (the fake
// instrument on a fake serial port), an 11-row table (both directions, 6
// points each) whose row 3 is being captured, and a decoded TEDS read with
// 200 raw bytes shown. Every tick brings a new sample count and new live
// readings, as during a capture; the TEDS read stays, as it does between
// reads.
//
// Each round times kRefreshesPerRound refreshes one by one in CPU time of the
// interface thread; the figures are the median over the rounds of the mean
// and of the 99th percentile per refresh, with their minimum and maximum,
// and the ratio of each median to the 1 ms goal.
#include "bench/no_power_locks.h"
#include "bench/paired_timing.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_panel.h"
#include "sources/vmt620/teds.h"
#include "tests/support/fake_instrument.h"
#include "tests/support/manual_clock.h"
#include "bench/widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tovrin::desktop {

// The state of a capture in progress, put where the refresh reads it.
struct ControllerProbe {
    static void recordTedsRead(Controller& c, const std::string& id, const vmt620::TedsReadResult& read) {
        c.recordTedsRead(id, read);
    }
    static AcquisitionSnapshot& snapshot(Controller& c) { return c.snapshot_; }
    static QTimer& refreshTimer(Controller& c) { return c.refreshTimer_; }
    static QTimer& tedsPollTimer(Controller& c) { return c.tedsPollTimer_; }
};

struct CalibrationPanelProbe {
    static void captureRow(CalibrationPanel& p, int row, std::uint64_t number) {
        p.captureRow_ = row;
        p.captureNumber_ = number;
        p.sessionDirty_ = true;
    }
};

} // namespace tovrin::desktop

namespace {

using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

constexpr double kGoalMs = 1.0;
constexpr int kRounds = 11;
constexpr int kRefreshesPerRound = 200;
constexpr int kCapturedRow = 3;
constexpr std::uint64_t kCaptureTarget = 4800;
// The engine's number of the capture in progress.
constexpr std::uint64_t kCaptureNumber = 1;

// Firmware from which the instrument reads TEDS pages.
constexpr std::uint8_t kTedsFirmwarePatch = 19;

std::vector<std::uint8_t> loadCellImage() {
    tovrin::vmt620::TedsImageSpec spec;
    spec.manufacturerId = 14000;
    spec.modelNumber = 1234;
    spec.serialNumber = 4321;
    spec.manufacturerText = "TOVRIN";
    spec.modelText = "LC-500";
    spec.unitCode = 4;
    spec.physicalMax = 1000;
    spec.sensitivityMvPerV = 2.0;
    spec.bridgeType = 2;
    spec.bridgeImpedanceOhms = 350;
    spec.excitationNominalVolts = 5;
    spec.excitationMinVolts = 1;
    spec.excitationMaxVolts = 10;
    return tovrin::vmt620::encodeTeds(spec);
}

// The load cell's read with 200 raw bytes.
tovrin::vmt620::TedsReadResult decodedRead() {
    const std::vector<std::uint8_t> image = loadCellImage();
    tovrin::vmt620::TedsReadResult read;
    read.received = true;
    read.templateId = 33;
    read.manufacturerId = 14000;
    read.modelNumber = 1234;
    read.serialNumber = 4321;
    read.romCrcValid = true;
    read.familyCode = 0x2D;
    read.record = tovrin::vmt620::decodeTeds(image.data(), image.size());
    for (std::size_t i = 0; i < 200; ++i) {
        read.image.push_back(static_cast<std::uint8_t>(i));
    }
    return read;
}

struct Bench {
    Bench() {
        instrument = testsupport::makeFakeInstrument(clock);
        instrument->state.identity.firmwarePatch = kTedsFirmwarePatch;
        instrument->state.teds = testsupport::FakeTeds{0, 0, 4321, loadCellImage()};
        tovrin::desktop::ControllerServices services;
        services.clock = clock;
        services.powerBackend = std::make_shared<bench::NoPowerLocks>();
        const tovrin::vmt620::SerialEndpoint endpoint{"/dev/ttyACM0", "VMT620-A"};
        controller = std::make_unique<Controller>(
            nullptr, [endpoint] { return std::vector<tovrin::vmt620::SerialEndpoint>{endpoint}; },
            [this](const tovrin::vmt620::SerialEndpoint&) { return instrument->transport(); }, std::move(services));
        ControllerProbe::refreshTimer(*controller).stop();
        ControllerProbe::tedsPollTimer(*controller).stop();
        if (!controller->connectVmt620({}) || !controller->realDevices()) {
            throw std::runtime_error("the fake instrument did not connect");
        }
        const tovrin::ChannelDescriptor* bridge = controller->selectedChannel();
        if (!bridge || bridge->input != tovrin::InputKind::bridge) {
            throw std::runtime_error("no bridge channel selected");
        }
        bridgeId = bridge->id;
        ControllerProbe::recordTedsRead(*controller, bridgeId, decodedRead());

        panel = std::make_unique<tovrin::desktop::CalibrationPanel>(controller.get(), nullptr, nullptr, nullptr);
        panel->resize(1060, 900);
        panel->findChild<QCheckBox*>(QStringLiteral("calibrationBothDirections"))->setChecked(true);
        auto* units = panel->findChild<QComboBox*>(QStringLiteral("loadingSensorUnit"));
        units->setCurrentIndex(units->findData(4));
        panel->findChild<QDoubleSpinBox*>(QStringLiteral("loadingSensorRange"))->setValue(1000.0);
        panel->findChild<QSpinBox*>(QStringLiteral("calibrationPointCount"))->setValue(6);
        panel->findChild<QPushButton*>(QStringLiteral("generateCalibration"))->click();
        table = panel->findChild<QTableWidget*>(QStringLiteral("calibrationPoints"));
        if (table->rowCount() != 11) {
            throw std::runtime_error("no 11-row table");
        }
        panel->findChild<QPushButton*>(QStringLiteral("toggleTedsRawButton"))->click();

        // The preview runs and row 3 is being captured.
        tovrin::AcquisitionSnapshot& snapshot = ControllerProbe::snapshot(*controller);
        snapshot.running = true;
        snapshot.capture.active = true;
        snapshot.capture.target = kCaptureTarget;
        snapshot.capture.number = kCaptureNumber;
        for (const tovrin::ChannelDescriptor& channel : controller->channels()) {
            tovrin::ChannelLiveStatus status;
            status.id = channel.id;
            status.samples = 1;
            snapshot.channels.push_back(status);
        }
        tovrin::desktop::CalibrationPanelProbe::captureRow(*panel, kCapturedRow, kCaptureNumber);
        panel->refresh();
    }

    // What a tick of a running capture changes: the count and the readings.
    void tick() {
        tovrin::AcquisitionSnapshot& snapshot = ControllerProbe::snapshot(*controller);
        ++step;
        snapshot.capture.count = step % kCaptureTarget;
        for (tovrin::ChannelLiveStatus& status : snapshot.channels) {
            status.samples += 160;
            status.lastValue = 812.5 + 0.001 * static_cast<double>(step % 1000);
            status.lastRaw = 123456.0 + static_cast<double>(step % 1000);
        }
    }

    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock(true);
    std::shared_ptr<testsupport::FakeInstrument> instrument;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<tovrin::desktop::CalibrationPanel> panel;
    QTableWidget* table = nullptr;
    std::string bridgeId;
    std::uint64_t step = 0;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

void printRounds() {
    Bench bench;
    for (int warm = 0; warm < kRefreshesPerRound; ++warm) {
        bench.tick();
        bench.panel->refresh();
    }
    std::vector<double> means;
    std::vector<double> p99s;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> ms;
        for (int i = 0; i < kRefreshesPerRound; ++i) {
            bench.tick();
            ms.push_back(benchtiming::threadSeconds([&] { bench.panel->refresh(); }) * 1e3);
        }
        double sum = 0.0;
        for (const double value : ms) {
            sum += value;
        }
        means.push_back(sum / static_cast<double>(ms.size()));
        p99s.push_back(percentile(ms, 0.99));
    }
    const QString progress = bench.table->item(kCapturedRow, 4)->text();
    const auto* raw = bench.panel->findChild<QLabel*>(QStringLiteral("tedsRawInfoLabel"));
    if (!progress.startsWith(QStringLiteral("采集中")) || raw->isHidden() ||
        !raw->text().endsWith(QStringLiteral("(200 B)"))) {
        throw std::runtime_error("the scene is not the one measured");
    }
    const benchtiming::Spread mean = benchtiming::spreadOf(means);
    const benchtiming::Spread p99 = benchtiming::spreadOf(p99s);
    std::printf("calibration panel refresh (instrument bridge, 11-row table, capture running, decoded TEDS with 200 raw "
                "bytes shown), %d rounds of %d refreshes, CPU time of the interface thread:\n",
                kRounds, kRefreshesPerRound);
    std::printf("  mean per refresh: median %.4f ms (min %.4f, max %.4f); %.3fx of the %.0f ms goal: %s\n", mean.median,
                mean.minimum, mean.maximum, mean.median / kGoalMs, kGoalMs, mean.median <= kGoalMs ? "met" : "MISSED");
    std::printf("  99th percentile per refresh: median %.4f ms (min %.4f, max %.4f); %.3fx of the %.0f ms goal: %s\n",
                p99.median, p99.minimum, p99.maximum, p99.median / kGoalMs, kGoalMs,
                p99.median <= kGoalMs ? "met" : "MISSED");
}

void BM_CalibrationPanelRefresh(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.tick();
        bench.panel->refresh();
    }
}
BENCHMARK(BM_CalibrationPanelRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(argc, argv, printRounds);
}
