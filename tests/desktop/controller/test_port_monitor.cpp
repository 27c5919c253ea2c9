// The port monitor: a background enumeration started by one tick and taken
// by a later one, instruments followed as they come and go, automatic
// connection only when the controller may act, and a controller destroyed
// while the enumeration still runs.
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "instrument_ports.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::DeviceListEntry;

namespace {

using Action = std::function<void(InstrumentRig&)>;

// The tests compare these texts in full, so a change of wording in the controller has to be
// repeated here.
const QString kDisconnected = "VMT620 已断开，等待重新接入。";
const QString kWaiting = "等待 VMT620 接入，插入 USB 后将自动连接。";

} // namespace

// Each test plugs fake ports, switches automatic connection on and drives the monitor by hand,
// either tick by tick through ControllerProbe or with monitorCycle. Holding the enumeration lets a
// test act between the start of a listing and the tick that evaluates it, without depending on
// timing.
class PortMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }

    void oneTickStartsTheNextEvaluates() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        // The hold has to be set before setAutoConnect, which starts the first enumeration itself.
        // Set later, it could miss a listing that had already finished.
        bench.ports->holdNextEnumeration();
        bench.controller().setAutoConnect(true);
        bench.ports->waitUntilHeld();

        // Still running: the tick neither waits nor starts another one.
        ControllerProbe::checkDevicePorts(bench.controller());
        QVERIFY(ControllerProbe::enumerationPending(bench.controller()));
        // The count is still 1 after a tick during the held job, so a pending enumeration keeps
        // the tick from starting a second one.
        QCOMPARE(bench.ports->enumerations(), 1);
        QVERIFY(!bench.controller().realDevices());

        bench.ports->release();
        // This waits only for the background job. Its result is not applied until the next tick
        // takes it, which is why checkDevicePorts follows.
        ControllerProbe::waitForEnumeration(bench.controller());
        ControllerProbe::checkDevicePorts(bench.controller());
        // The tick that takes a result does not start the next enumeration as well, so nothing is
        // pending here and the count below stays at 1.
        QVERIFY(!ControllerProbe::enumerationPending(bench.controller()));
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM0"});
        QCOMPARE(bench.ports->enumerations(), 1); // automatic connection uses the monitor's listing

        // Off: the timer stops and ticks do nothing.
        bench.controller().setAutoConnect(false);
        QVERIFY(!ControllerProbe::portMonitorTimer(bench.controller()).isActive());
        // Calling the tick directly covers one that arrives after switching off: stopping the
        // timer is not enough, the tick itself has to do nothing.
        ControllerProbe::checkDevicePorts(bench.controller());
        QVERIFY(!ControllerProbe::enumerationPending(bench.controller()));
    }

    // A listing taken before a user's connection is never applied after it.
    void connectionMakesPendingResultStale() {
        InstrumentRig bench;
        bench.ports->holdNextEnumeration();
        bench.controller().setAutoConnect(true); // lists nothing, then waits
        bench.ports->waitUntilHeld();
        // Plugged only after the held job has made its listing, so that listing is empty. Applied
        // later, it would make the instrument connected below look missing.
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        QVERIFY(bench.controller().connectVmt620(""));

        bench.ports->release();
        ControllerProbe::waitForEnumeration(bench.controller());
        // The spy starts after the user's connection, so it counts only what the tick with the
        // outdated listing says, which must be nothing.
        QSignalSpy messages(&bench.controller(), &Controller::message);
        ControllerProbe::checkDevicePorts(bench.controller());
        QVERIFY(bench.controller().realDevices());
        QVERIFY(!bench.rig.events().contains("device_port_missing"));
        QCOMPARE(messages.count(), 0);

        bench.monitorCycle(); // the next cycle is evaluated
        QVERIFY(bench.controller().realDevices());
        // Three enumerations: the held one, the one made for the user's connection, and the one of
        // the last monitor cycle. The outdated listing is dropped, not replaced within the same
        // tick.
        QCOMPARE(bench.ports->enumerations(), 3);
    }

    void onlyInstrumentUnpluggedAndReplugged() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QVERIFY(bench.controller().realDevices());

        // Created after the connection, so the list compared below holds only the two messages
        // about the loss, in that order.
        QSignalSpy messages(&bench.controller(), &Controller::message);
        bench.ports->unplug("/dev/ttyACM0");
        bench.monitorCycle();
        QVERIFY(!bench.controller().realDevices());
        // Losing the instrument also has to close its port. One left open would show up as a
        // second open port after the replug.
        QCOMPARE(bench.ports->openPorts(), 0);
        QCOMPARE(messagesOf(messages), (QStringList{kDisconnected, kWaiting}));
        const QStringList events = bench.rig.events();
        QVERIFY(events.indexOf("device_port_missing") < events.indexOf("device_disconnected"));

        bench.ports->replug("/dev/ttyACM0", "VMT620-A");
        bench.monitorCycle();
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM0"});
        QCOMPARE(bench.ports->openPorts(), 1);
    }

    void oneOfTwoUnpluggedLeavesTheOther() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2");
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QCOMPARE(connectedPaths(bench.controller()), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1"}));

        bench.ports->unplug("/dev/ttyACM0");
        bench.monitorCycle();
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM1"});
        QVERIFY(bench.controller().realDevices());
        QCOMPARE(bench.ports->openPorts(), 1);
        // The session counts as disconnected only when no instrument is left. Losing one of two
        // removes its path and closes its port, but logs no disconnect.
        QCOMPARE(bench.rig.events().count("device_disconnected"), 0);
    }

    void unpluggedWhileAcquiringOnlyLogs() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A")->holdClockWhileAcquiring();
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QVERIFY(bench.controller().startPreview());
        bench.controller().refreshAcquisition();

        bench.ports->unplug("/dev/ttyACM0");
        bench.monitorCycle();
        QCOMPARE(bench.rig.events().count("device_port_missing"), 1);
        // During a run the instrument stays in the connected list and is only marked as not
        // present. The controller does not fall back to simulated devices in the middle of an
        // acquisition.
        QVERIFY(bench.controller().realDevices());
        QCOMPARE(bench.controller().connectedDevices().front().present, false);
        QVERIFY(!bench.rig.events().contains("device_disconnected"));

        bench.controller().stopAcquisition();
        bench.controller().refreshAcquisition();
        // Stopping alone does not drop the device. It takes a cycle evaluated while the controller
        // is idle to act on the missing port.
        bench.monitorCycle(); // idle again: the fallback follows
        QVERIFY(!bench.controller().realDevices());
    }

    // Presence is still followed, but nothing is connected or said.
    void automaticActionsWithheld_data() {
        // The state is a function and not a value because it needs the rig, which is built only
        // inside the test.
        QTest::addColumn<Action>("state");
        QTest::newRow("multi-type simulator")
            << Action([](InstrumentRig& bench) { QVERIFY(bench.controller().useSimulatedDevices(true)); });
        // The probe sets the failed state directly, so no recording has to be started and broken
        // first.
        QTest::newRow("failed manual recording") << Action([](InstrumentRig& bench) {
            ControllerProbe::setRecordingState(bench.controller(), tovrin::RecordingWriter::State::Failed);
        });
    }

    void automaticActionsWithheld() {
        QFETCH(Action, state);
        InstrumentRig bench;
        // The state has to be in place before the port is plugged and the monitor switched on, or
        // the first cycle could already connect.
        state(bench);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QVERIFY(!bench.controller().realDevices());
        // No port was even opened, so the connection was not tried and abandoned but never
        // started. The device list below still shows the port.
        QVERIFY(bench.ports->opened().empty());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(bench.controller().deviceList().size(), std::size_t(1));
    }

    void userDisconnectedDeviceWaitsUntilReplugged() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QVERIFY(bench.controller().disconnectDevice(""));
        // The port is still listed in this cycle, yet the monitor leaves it alone, because the
        // user's disconnect outweighs automatic connection.
        bench.monitorCycle();
        QVERIFY(!bench.controller().realDevices());

        bench.ports->unplug("/dev/ttyACM0");
        // This cycle puts the absence into a listing, and that is what lifts the user's
        // disconnect. Unplugging and replugging between two listings would not show the monitor a
        // gap.
        bench.monitorCycle();
        bench.ports->replug("/dev/ttyACM0", "VMT620-A");
        bench.monitorCycle();
        QVERIFY(bench.controller().realDevices());
    }

    void failedAutomaticConnectionTriedOncePerListing() {
        InstrumentRig bench;
        // The port looks like an instrument in the listing, but the identity read after opening
        // names another vendor, so the connection fails each time it is tried.
        bench.ports->plug("/dev/ttyACM0", "VMT620-A")->state.identity.vendor = "OTHER";
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        bench.monitorCycle();
        // Two cycles saw the same port and it was opened once. Without this memory a foreign
        // device would be opened, and an error logged, in every cycle.
        QCOMPARE(bench.ports->opened().size(), std::size_t(1));
        QCOMPARE(bench.rig.linesOf("operation_error").size(), 1);

        bench.ports->unplug("/dev/ttyACM0");
        bench.monitorCycle();
        bench.ports->replug("/dev/ttyACM0", "VMT620-A");
        bench.monitorCycle();
        // Seeing the port gone makes it eligible again, so the replug brings one more attempt: two
        // in total.
        QCOMPARE(bench.ports->opened().size(), std::size_t(2));
    }

    void enumerationFailureIsReported() {
        InstrumentRig bench;
        bench.ports->failEnumerationWith("无法枚举 USB 设备");
        QSignalSpy messages(&bench.controller(), &Controller::message);
        bench.controller().setAutoConnect(true);
        bench.monitorCycle();
        QCOMPARE(messagesOf(messages), QStringList{"无法枚举 USB 设备"});
        bench.ports->failEnumerationWith(std::nullopt);
        bench.monitorCycle();
        // The spy still holds the earlier failure, so only the last message is compared. A listing
        // that succeeds but finds nothing brings the waiting text back.
        QCOMPARE(messagesOf(messages).back(), kWaiting);
    }

    // The enumeration job must neither outlive what it uses nor be waited
    // for by a half-destroyed controller.
    void destroyedWhileEnumerationRuns() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        bench.ports->holdNextEnumeration();
        bench.controller().setAutoConnect(true);
        bench.ports->waitUntilHeld();

        std::atomic<bool> destroying{false};
        // The main thread is about to be busy in the controller's destruction and cannot release
        // the job itself. If destruction waits for the enumeration, the test would hang without
        // this second thread.
        std::thread releaser([&] {
            while (!destroying) {
                std::this_thread::yield();
            }
            bench.ports->release();
        });
        // Set just before the destruction begins, so the release falls close to it and not while
        // the controller is still in normal use.
        destroying = true;
        bench.rig.destroyController();
        // Joined before the flag and the bench go out of scope, since the thread refers to both.
        releaser.join();
        QCOMPARE(bench.ports->enumerations(), 1);
        // The listing did contain an instrument. No open port shows that its result was not used
        // for a connection once the controller was going away.
        QCOMPARE(bench.ports->openPorts(), 0);
    }

private:
    // Settings, session logs and calibration archive of the whole file.
    PrivateHome home_;
};

QTEST_GUILESS_MAIN(PortMonitorTest)
#include "test_port_monitor.moc"
