// The calibration panel on the controller's own simulated devices: points
// captured one after the other each get their own reading, and the simulated
// signal editors span what the input takes.
#include "calibration_panel_rig.h"

#include <QThread>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::MeasurementType;
using tovrin::desktop::CalibrationPanel;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::Controller;

namespace {

// The multi-device simulator, paced by a clock its own sleeps move on.
struct SimulatedPanel {
    // The options come from a static function because the rig is built in the initializer list,
    // before any member can be used.
    SimulatedPanel() : rig(options()) {
        QVERIFY(controller().useSimulatedDevices(true));
    }
    static RigOptions options() {
        RigOptions options;
        options.simulator = true;
        options.clockAdvancesOnSleep = true;
        return options;
    }
    Controller& controller() { return *rig.controller; }
    // The first input that runs as IEPE, turned into the given type.
    std::string input(MeasurementType type, std::optional<double> range = std::nullopt) {
        // Stops at the first IEPE input, switches it if needed and selects it. An empty id means
        // no such input or a refused mode, so callers check for it before building the panel.
        for (const ChannelDescriptor& channel : controller().channels()) {
            if (channel.input == InputKind::iepe) {
                const std::string id = channel.id;
                // Asking for IEPE without a range leaves the input as the simulator set it up.
                // Giving a range goes through setInputMode even when the type stays IEPE.
                if (type != MeasurementType::iepe || range) {
                    if (!controller().setInputMode(id, type, range)) {
                        return {};
                    }
                }
                controller().selectChannel(id);
                return id;
            }
        }
        return {};
    }
    // Kept apart from the constructor so that a test can set the input mode and select the channel
    // first. The panel then finds them in place when it is built.
    void buildPanel() {
        const NameplateHost host = makeNameplateHost();
        panel = std::make_unique<CalibrationPanel>(&controller(), host.widget, nullptr, host.actions);
    }
    template <typename T>
    T* find(const char* name) {
        return panel->findChild<T*>(QLatin1String(name));
    }
    // Refreshes until the condition holds, at most a generous number of times.
    bool refreshUntil(const std::function<bool()>& condition) {
        // The condition is tested before each refresh and once more after the last. One that never
        // holds ends in false instead of hanging the test.
        for (int refresh = 0; refresh < 200000; ++refresh) {
            if (condition()) {
                return true;
            }
            controller().refreshAcquisition();
            QThread::yieldCurrentThread();
        }
        return condition();
    }
    // Null when the snapshot has no channel with this id, so the result is tested before use.
    const tovrin::ChannelLiveStatus* status(const std::string& id) {
        for (const tovrin::ChannelLiveStatus& live : controller().snapshot().channels) {
            if (live.id == id) {
                return &live;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the panel goes first, while the controller it points
    // to still exists, and the private home goes last.
    PrivateHome home;
    ControllerRig rig;
    std::unique_ptr<CalibrationPanel> panel;
};

} // namespace

class CalibrationPanelSimulatedTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }

    // Each point is averaged from samples taken after its own start: never
    // the previous point's result.
    void pointsCapturedInARow() {
        SimulatedPanel sim;
        const std::string id = sim.input(MeasurementType::voltage);
        QVERIFY(!id.empty());
        sim.buildPanel();
        sim.find<QSpinBox>("calibrationPointCount")->setValue(2);
        sim.find<QDoubleSpinBox>("positiveCalibrationCapacity")->setValue(2.0);
        sim.find<QDoubleSpinBox>("negativeCalibrationCapacity")->setValue(1.0);
        sim.find<QPushButton>("generateCalibration")->click();
        auto* table = sim.find<QTableWidget>("calibrationPoints");
        QCOMPARE(table->rowCount(), 2);
        sim.find<QPushButton>("calibrationPreview")->click();
        QVERIFY(sim.controller().snapshot().running);

        for (const double volts : {1.0, 2.0}) {
            const int row = volts == 1.0 ? 0 : 1;
            auto* simulated = sim.find<QDoubleSpinBox>("simulatedCalibrationVoltage");
            QVERIFY(simulated->isEnabled());
            simulated->setValue(volts);
            // Capturing waits until the new voltage has arrived, or the average could include
            // samples of the old one. Exact comparison works because 1.0 and 2.0 have exact binary
            // forms.
            QVERIFY(sim.refreshUntil([&] {
                const tovrin::ChannelLiveStatus* live = sim.status(id);
                return live && live->lastRaw == volts;
            }));
            // Nothing in the test selects a row, so in the second pass this also shows that
            // finishing row 0 moved the selection to row 1.
            QCOMPARE(table->currentRow(), row);

            sim.find<QPushButton>("captureCalibrationPoint")->click();

            // The capture row holds the table row while samples are gathered and returns to -1
            // when the point is done. In the second pass, the capture left complete by the first
            // point must already count as incomplete here.
            QCOMPARE(CalibrationPanelProbe::captureRow(*sim.panel), row);
            QVERIFY(!sim.controller().snapshot().capture.complete);
            QVERIFY(table->item(row, 4)->text().startsWith(QStringLiteral("采集中")));
            QVERIFY(sim.refreshUntil([&] { return CalibrationPanelProbe::captureRow(*sim.panel) == -1; }));
            const auto& point = CalibrationPanelProbe::points(*sim.panel)[static_cast<std::size_t>(row)];
            QVERIFY(point.has_value());
            // A result carried over from the first point would give a mean of 1.0 where 2.0 is
            // due, far outside the tolerance.
            QVERIFY2(std::abs(point->mean - volts) < 1e-9, qPrintable(QString::number(point->mean)));
        }
        QCOMPARE(sim.find<QLabel>("calibrationStatus")->text(), QStringLiteral("标定点已齐。停止预览后可保存标定。"));
        sim.controller().stopAcquisition();
    }

    // The largest simulated RMS whose peak still fits the input range.
    void simulatedRmsLimit_data() {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("largestRms");
        // A sine's peak is its RMS times the square root of 2, so 10 V allows 7.0710678. The limit
        // is cut, not rounded, to six decimals: 7.071068 would already peak just above 10 V.
        QTest::newRow("10 V input") << 10.0 << 7.071067;
        QTest::newRow("5 V input") << 5.0 << 3.535533;
    }
    void simulatedRmsLimit() {
        QFETCH(double, range);
        QFETCH(double, largestRms);
        SimulatedPanel sim;
        const std::string id = sim.input(MeasurementType::iepe, range);
        QVERIFY(!id.empty());
        sim.buildPanel();
        auto* rms = sim.find<QDoubleSpinBox>("simulatedCalibrationIepeRms");
        // The panel is never shown here, so isVisible would be false for every widget. isHidden
        // tells whether the row itself was hidden.
        QVERIFY(!rms->parentWidget()->isHidden());
        QCOMPARE(rms->minimum(), 0.0);
        QCOMPARE(rms->maximum(), largestRms);
    }
};

QTEST_MAIN(CalibrationPanelSimulatedTest)
#include "test_calibration_panel_simulated.moc"
