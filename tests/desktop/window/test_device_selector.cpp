// The scenario box and its connect button on the real controller, with
// fake instruments on scripted serial ports: the instrument rows, the
// selection that follows an instrument, and connecting and disconnecting
// with their failures.
#include "modal_dialog.h"
#include "window_rig.h"

#include "desktop/window/device_scenario_model.h"
#include "tests/desktop/controller/instrument_ports.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <memory>
#include <optional>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr int kPortRole = DeviceScenarioModel::PortPathRole;

// What the window showed while the transport factory opened a port.
struct OpeningSeen {
    bool waitCursor = false;
    bool boxEnabled = true;
    bool buttonEnabled = true;
};

struct PortsWindow {
    PrivateWindowHome home;
    std::shared_ptr<ManualClock> clock = makeManualClock(true);
    std::shared_ptr<ScriptedPorts> ports = std::make_shared<ScriptedPorts>();
    std::shared_ptr<std::optional<OpeningSeen>> seen = std::make_shared<std::optional<OpeningSeen>>();
    std::shared_ptr<MainWindow*> shown = std::make_shared<MainWindow*>(nullptr);
    std::unique_ptr<MainWindow> window;

    PortsWindow() {
        ports->useClock(clock);
        ControllerServices services;
        services.clock = clock;
        services.powerBackend = std::make_shared<FakePowerBackend>();
        services.simulatedDevices = [clock = clock](bool multi) { return makeSimulatedDevices(multi, clock); };
        window = std::make_unique<MainWindow>(
            nullptr, ports->enumerator(),
            [ports = ports, seen = seen, shown = shown](const vmt620::SerialEndpoint& endpoint) {
                if (*shown != nullptr) {
                    const QCursor* cursor = QGuiApplication::overrideCursor();
                    *seen = OpeningSeen{cursor != nullptr && cursor->shape() == Qt::WaitCursor,
                                        (*shown)->findChild<QComboBox*>(QStringLiteral("scenarioSelect"))->isEnabled(),
                                        (*shown)->findChild<QPushButton*>(QStringLiteral("connectVmt620"))->isEnabled()};
                }
                return ports->open(endpoint);
            },
            std::move(services));
        *shown = window.get();
    }
    ~PortsWindow() { *shown = nullptr; }

    Controller& controller() { return window->controller(); }
    QComboBox& box() { return *window->findChild<QComboBox*>(QStringLiteral("scenarioSelect")); }
    QPushButton& button() { return *window->findChild<QPushButton*>(QStringLiteral("connectVmt620")); }
    // The controller learns the plugged ports, and the window shows them.
    void listPorts() {
        controller().enumeratePorts();
        window->refresh();
    }
    // The user picks a row of the box.
    void choose(int row) {
        box().setCurrentIndex(row);
        emit box().activated(row);
    }
    int rowOf(const QString& port) { return box().findData(port, kPortRole); }
};

// Runs the next modal dialog's check and closes it; the title and the
// reason of the error dialog, if one came.
struct ErrorDialogWatch {
    std::shared_ptr<QStringList> shown = std::make_shared<QStringList>();
    ErrorDialogWatch() {
        whenModal([shown = shown](QDialog& dialog) {
            shown->append(dialog.windowTitle());
            shown->append(dialog.findChild<QLabel*>(QStringLiteral("deviceConnectionErrorDetail"))->text());
            dialog.accept();
        });
    }
};

QString lastMessage(const QSignalSpy& spy) {
    return spy.isEmpty() ? QString() : spy.back().front().toString();
}

} // namespace

class DeviceSelectorTest : public QObject {
    Q_OBJECT

private slots:
    // An instrument not identified yet shows its port; choosing it connects
    // it, and its row then names its serial number and stays chosen.
    void choosingAnInstrumentConnectsIt() {
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.ports->plug("/dev/ttyACM1", "PORT-B", "S1");
        bench.listPorts();
        QCOMPARE(bench.box().count(), 5);
        QCOMPARE(bench.box().itemText(4), QStringLiteral("VMT620 · /dev/ttyACM1（待识别）"));
        QCOMPARE(bench.box().itemData(4, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyACM1"));
        QCOMPARE(bench.box().model()->flags(bench.box().model()->index(1, 0)), Qt::NoItemFlags);

        bench.choose(4);
        QVERIFY(bench.controller().realDevices());
        QCOMPARE(bench.box().currentIndex(), 4);
        QCOMPARE(bench.box().itemText(4), QStringLiteral("VMT620 · SN S1"));
        QCOMPARE(bench.box().itemData(4, kPortRole).toString(), QStringLiteral("/dev/ttyACM1"));
        QCOMPARE(bench.button().text(), QStringLiteral("断开"));
        QCOMPARE(bench.button().toolTip(), QStringLiteral("VMT620 · SN S1"));
        // The controls were held while the port opened, and are given back.
        QVERIFY(bench.seen->has_value());
        QVERIFY((*bench.seen)->waitCursor);
        QVERIFY(!(*bench.seen)->boxEnabled);
        QVERIFY(!(*bench.seen)->buttonEnabled);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(bench.box().isEnabled());
        QVERIFY(bench.button().isEnabled());

        // The row above goes: the chosen instrument moves up and stays chosen.
        bench.ports->unplug("/dev/ttyACM0");
        bench.listPorts();
        QCOMPARE(bench.box().count(), 4);
        QCOMPARE(bench.box().currentIndex(), 3);
        QCOMPARE(bench.box().itemData(3, kPortRole).toString(), QStringLiteral("/dev/ttyACM1"));
    }

    // When the chosen instrument's row goes, the box shows what the
    // controller runs: all instruments in real-device mode, else the
    // simulator.
    void aVanishedRowFallsBack_data() {
        QTest::addColumn<bool>("realMode");
        QTest::addColumn<int>("row");
        QTest::newRow("real-device mode") << true << 2;
        QTest::newRow("simulator") << false << 0;
    }
    void aVanishedRowFallsBack() {
        QFETCH(bool, realMode);
        QFETCH(int, row);
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.ports->plug("/dev/ttyACM1", "PORT-B", "S1");
        if (realMode) {
            QVERIFY(bench.controller().connectEndpoint({"/dev/ttyACM1", "PORT-B"}));
        }
        bench.listPorts();
        // Shown in the box, not connected.
        bench.box().setCurrentIndex(bench.rowOf(QStringLiteral("/dev/ttyACM0")));
        QCOMPARE(bench.box().currentIndex(), 3);
        bench.ports->unplug("/dev/ttyACM0");
        bench.listPorts();
        QCOMPARE(bench.rowOf(QStringLiteral("/dev/ttyACM0")), -1);
        QCOMPARE(bench.box().currentIndex(), row);
        QCOMPARE(bench.button().text(), QStringLiteral("连接"));
    }

    // The list is not rebuilt under the user's pointer.
    void anOpenListIsNotRebuilt() {
        PortsWindow bench;
        bench.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(bench.window.get()));
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.box().showPopup();
        QVERIFY(bench.box().view()->isVisible());
        bench.listPorts();
        QCOMPARE(bench.box().count(), 3);
        bench.box().hidePopup();
        bench.window->refresh();
        QCOMPARE(bench.box().count(), 4);
    }

    // Clicking 连接 with the simulator or all instruments shown connects
    // every discovered instrument.
    void connectButtonOnAFixedRowConnectsAll_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("simulator row") << 0;
        QTest::newRow("all instruments") << 2;
    }
    void connectButtonOnAFixedRowConnectsAll() {
        QFETCH(int, row);
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.ports->plug("/dev/ttyACM1", "PORT-B", "S1");
        bench.window->refresh();
        QCOMPARE(bench.button().toolTip(),
                 QStringLiteral("同时连接所有已接入的VMT620；连接仅查询，开始预览才开启激励。"));
        bench.box().setCurrentIndex(row);
        bench.button().click();
        QCOMPARE(connectedPaths(bench.controller()), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1"}));
        QCOMPARE(bench.box().currentIndex(), 2);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // While acquiring, or while settings wait to be applied, neither the
    // box nor the button changes a connection.
    void nothingConnectsWhileBusy_data() {
        QTest::addColumn<bool>("acquiring");
        QTest::addColumn<bool>("settingsPending");
        QTest::newRow("acquiring") << true << false;
        QTest::newRow("nameplate draft pending") << false << true;
    }
    void nothingConnectsWhileBusy() {
        QFETCH(bool, acquiring);
        QFETCH(bool, settingsPending);
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.listPorts();
        if (acquiring) {
            QVERIFY(bench.controller().startPreview());
            QVERIFY(!bench.controller().isIdle());
        }
        if (settingsPending) {
            auto* sensitivity = bench.window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
            sensitivity->setValue(sensitivity->value() + 0.25);
        }
        bench.window->refresh();
        QVERIFY(!bench.box().isEnabled());
        QVERIFY(!bench.button().isEnabled());
        // Signals reach the handlers even from a disabled control.
        bench.choose(3);
        emit bench.button().clicked();
        QVERIFY(bench.ports->opened().empty());
        QVERIFY(!bench.controller().realDevices());
        if (acquiring) {
            bench.controller().stopAcquisition();
        }
    }

    // A failed connection shows the controller's reason and returns the box
    // to the simulator without choosing again.
    void aFailedConnectionReportsTheReason() {
        PortsWindow bench;
        bench.ports->replug("/dev/ttyACM3", "PORT-D"); // listed, but opening it fails
        bench.listPorts();
        QSignalSpy messages(&bench.controller(), &Controller::message);
        QSignalSpy activations(&bench.box(), &QComboBox::activated);
        ErrorDialogWatch watch;
        bench.choose(3);
        QCOMPARE(activations.count(), 1);
        QCOMPARE(watch.shown->value(0), QStringLiteral("连接设备失败"));
        QVERIFY(!lastMessage(messages).isEmpty());
        QCOMPARE(watch.shown->value(1), lastMessage(messages));
        QCOMPARE(bench.box().currentIndex(), 0);
        QVERIFY(!bench.controller().realDevices());
        QVERIFY(bench.seen->has_value() && (*bench.seen)->waitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(bench.box().isEnabled());
    }

    // The row said "not connected" but another path connected the
    // instrument meanwhile: the click reports it instead of acting.
    void aStaleRowIsReported() {
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.listPorts();
        bench.box().setCurrentIndex(3);
        {
            const QSignalBlocker unseen(&bench.controller());
            QVERIFY(bench.controller().connectEndpoint({"/dev/ttyACM0", "PORT-A"}));
        }
        QCOMPARE(bench.button().text(), QStringLiteral("连接"));
        const std::size_t opened = bench.ports->opened().size();
        ErrorDialogWatch watch;
        bench.button().click();
        const QString changed = QStringLiteral("设备连接已变化，请重新选择设备。");
        QCOMPARE(*watch.shown, (QStringList{QStringLiteral("连接设备失败"), changed}));
        QCOMPARE(bench.window->statusBar()->currentMessage(), changed);
        QCOMPARE(bench.ports->opened().size(), opened);
        // The box now shows the truth.
        QCOMPARE(bench.button().text(), QStringLiteral("断开"));
    }

    // Disconnecting one of two instruments lists the ports again; when
    // that fails the instrument stays and the reason is shown.
    void aFailedDisconnectionReportsTheReason() {
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.ports->plug("/dev/ttyACM1", "PORT-B", "S1");
        QVERIFY(bench.controller().connectVmt620(QString()));
        bench.window->refresh();
        bench.box().setCurrentIndex(bench.rowOf(QStringLiteral("/dev/ttyACM0")));
        bench.window->refresh();
        QCOMPARE(bench.button().text(), QStringLiteral("断开"));
        bench.ports->failEnumerationWith("USB 枚举失败");
        QSignalSpy messages(&bench.controller(), &Controller::message);
        ErrorDialogWatch watch;
        bench.button().click();
        QCOMPARE(watch.shown->value(0), QStringLiteral("断开设备失败"));
        QCOMPARE(watch.shown->value(1), lastMessage(messages));
        QVERIFY(watch.shown->value(1).contains(QStringLiteral("USB 枚举失败")));
        QCOMPARE(connectedPaths(bench.controller()), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1"}));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A port that comes while the window is idle and is not connected by
    // the port monitor (the multi-type simulator runs, or the instrument
    // cannot be opened) is listed in the box at the next tick; the ticks
    // after that do no work again.
    void aPortComingWhileIdleIsListed_data() {
        QTest::addColumn<bool>("multiSimulator");
        QTest::addColumn<bool>("opens");
        QTest::newRow("multi-type simulator") << true << true;
        QTest::newRow("instrument refusing the connection") << false << false;
    }
    void aPortComingWhileIdleIsListed() {
        QFETCH(bool, multiSimulator);
        QFETCH(bool, opens);
        PortsWindow bench;
        bench.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(bench.window.get()));
        Controller& c = bench.controller();
        if (multiSimulator) {
            QVERIFY(c.useSimulatedDevices(true));
        }
        ControllerProbe::portMonitorTimer(c).start();
        const auto monitorCycle = [&c] {
            if (!ControllerProbe::enumerationPending(c)) {
                ControllerProbe::checkDevicePorts(c);
            }
            ControllerProbe::waitForEnumeration(c);
            ControllerProbe::checkDevicePorts(c);
        };
        monitorCycle();
        c.refreshOnTick();
        c.refreshOnTick();
        const std::uint64_t settled = c.refreshCount();
        c.refreshOnTick();
        QCOMPARE(c.refreshCount(), settled);
        const int rows = bench.box().count();

        const QString port = QStringLiteral("/dev/ttyACM0");
        if (opens) {
            bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        } else {
            bench.ports->replug("/dev/ttyACM0", "PORT-A");
        }
        monitorCycle();
        QVERIFY(!c.realDevices());
        c.refreshOnTick();
        QCOMPARE(bench.box().count(), rows + 1);
        QVERIFY(bench.rowOf(port) >= 0);

        c.refreshOnTick(); // whatever the connection attempt reported
        const std::uint64_t shown = c.refreshCount();
        for (int tick = 0; tick < 10; ++tick) {
            c.refreshOnTick();
        }
        QCOMPARE(c.refreshCount(), shown);
    }

    void disconnectingAnInstrument() {
        PortsWindow bench;
        bench.ports->plug("/dev/ttyACM0", "PORT-A", "S0");
        bench.listPorts();
        bench.choose(3);
        QVERIFY(bench.controller().realDevices());
        QCOMPARE(bench.button().text(), QStringLiteral("断开"));
        bench.button().click();
        QVERIFY(!bench.controller().realDevices());
        QCOMPARE(bench.box().currentIndex(), 3);
        QCOMPARE(bench.button().text(), QStringLiteral("连接"));
        QVERIFY(bench.box().isEnabled());
    }
};

QTEST_MAIN(DeviceSelectorTest)
#include "test_device_selector.moc"
