// System sleep and wake through the controller: what the will-sleep handling
// stops and says, what stays visible after wake, and the reconnection of the
// single instrument, driven attempt by attempt, also through a real
// connection of the instrument.
#include "controller_rig.h"
#include "instrument_ports.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;
using tovrin::vmt620::SerialEndpoint;

// Lets Qt carry the list in a QVariant, as the data column and its fetch below require. The macro
// has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::vector<tovrin::vmt620::SerialEndpoint>)

namespace {

// This text appears in three forms: bare as the failure text of the run, behind a Chinese prefix
// in the message, and behind an English one as the error of the recording.
const QString kStopReason = QStringLiteral("系统休眠，采集已中断；记录不会自动续录。");
const QString kWillSleepSingle = QStringLiteral("系统即将休眠；唤醒后将重新连接原采集器，不会自动开始采集或记录。");
const QString kWillSleepSeveral = QStringLiteral("系统即将休眠；唤醒后请重新连接多台采集器，不会自动开始采集或记录。");
const QString kWokeManual = QStringLiteral("系统已唤醒；采集和记录不会自动恢复，请手动开始。");
const QString kWokeReconnecting = QStringLiteral("系统已唤醒，正在重新连接原采集器；不会自动开始采集或记录。");
const QString kWokeSeveral = QStringLiteral("系统已唤醒，请手动重新连接多台采集器；采集和记录不会自动恢复。");
const QString kGiveUp = QStringLiteral("唤醒后未能恢复原采集器连接，请检查 USB 并手动连接；不会自动开始采集或记录。");
const QString kBusy = QStringLiteral("系统正在休眠或恢复连接，请稍后开始采集");

const SerialEndpoint kInstrument{"/dev/ttyACM0", "VMT-0042"};

QStringList texts(const QSignalSpy& spy) {
    QStringList list;
    for (const QList<QVariant>& arguments : spy) {
        list.append(arguments.front().toString());
    }
    return list;
}

// A port enumerator the test scripts.
struct Ports {
    std::vector<SerialEndpoint> listed;
    bool failing = false;
    int calls = 0;
    // The function keeps a pointer to this object. The object must stay where it is and outlive
    // the controller, so tests declare it before the rig. A call is counted before it may fail, so
    // failing ones count as well.
    Controller::PortEnumerator enumerator() {
        return [this] {
            ++calls;
            if (failing) {
                throw std::runtime_error("udev is not available");
            }
            return listed;
        };
    }
};

// Sleeps and wakes with the single instrument remembered, as the will-sleep
// handling finds it connected.
void sleepAndWakeRemembering(ControllerRig& rig, const SerialEndpoint& endpoint) {
    // The flag says whether several instruments were connected, and the last argument is the
    // channel selected before sleep. This must be in place before the wake report, which decides
    // from it whether a reconnection starts.
    ControllerProbe::rememberAtSleep(*rig.controller, endpoint, false, kBridgeB);
    rig.power->reportWillSleep();
    rig.power->reportDidWake();
}

} // namespace

// Attempts are made by calling retryWakeReconnect directly instead of waiting for the timers, so a
// test knows exactly how many there were. The timers are only checked for being active and for
// their intervals.
class ControllerSleepTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no setting stored by one
    // reaches the next.
    void init() { PrivateStorage::clearSettings(); }

    // The instrument connected before sleep is remembered from the connected
    // list, found again under a new path, and the channel selected before
    // sleep is selected again; nothing starts.
    void theConnectedInstrumentComesBackAfterWake() {
        PrivateHome home;
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        Controller& c = bench.controller();
        QVERIFY(c.connectVmt620(""));
        // The second channel of the instrument is selected, so a reconnection that simply fell
        // back to the first in the list would not pass.
        const std::string companion = c.channels().at(1).id;
        c.selectChannel(companion);
        QSignalSpy messages(&c, &Controller::message);

        bench.rig.power->reportWillSleep();
        const std::optional<SerialEndpoint> remembered = ControllerProbe::rememberedInstrument(c);
        QVERIFY(remembered.has_value());
        QCOMPARE(remembered->devicePath, std::string("/dev/ttyACM0"));
        QCOMPARE(remembered->usbSerialNumber, std::string("VMT620-A"));
        // The path changes from ttyACM0 to ttyACM3 and only the serial number stays, so the
        // instrument has to be found by that number.
        bench.ports->unplug("/dev/ttyACM0");
        bench.ports->plug("/dev/ttyACM3", "VMT620-A", "S1");
        bench.rig.power->reportDidWake();
        // Between wake and the first successful attempt the controller is on the simulated
        // devices.
        QVERIFY(!c.realDevices());
        QVERIFY(ControllerProbe::reconnecting(c));

        ControllerProbe::retryWakeReconnect(c);

        QVERIFY(c.realDevices());
        QCOMPARE(connectedPaths(c), std::vector<std::string>{"/dev/ttyACM3"});
        QCOMPARE(c.selectedChannelId(), companion);
        QVERIFY(!ControllerProbe::reconnecting(c));
        // Reconnecting restores the connection and the selected channel, but starts no preview.
        QVERIFY(!c.snapshot().running);
        QCOMPARE(bench.rig.events().count("wake_device_reconnected"), 1);
        QCOMPARE(texts(messages).last(),
                 QStringLiteral("唤醒后已重新连接原采集器。请手动开始预览；此前记录不会自动续录。"));
    }

    void sleepInterruptsThePreviewAndItsRecording_data() {
        QTest::addColumn<bool>("instrument");
        QTest::newRow("on simulated devices") << false;
        QTest::newRow("with one instrument") << true;
    }
    void sleepInterruptsThePreviewAndItsRecording() {
        QFETCH(bool, instrument);
        PrivateHome home;
        QTemporaryDir folder;
        ControllerRig rig;
        Controller& c = *rig.controller;
        if (instrument) {
            // Marks the controller as working with an instrument while the scripted source goes on
            // delivering, so no connection is needed for this row.
            ControllerProbe::setRealDevices(c, QStringLiteral("VMT620 A1"));
        }
        QVERIFY(rig.startPreview());
        rig.feedSamples();
        c.refreshAcquisition();
        QVERIFY(c.startRecording(folder.filePath("slept.tov")));
        QCOMPARE(rig.power->held(), instrument ? 1 : 0); // the idle-sleep lock of an instrument's run

        QSignalSpy messages(&c, &Controller::message);
        rig.script().release();
        rig.power->reportWillSleep();
        if (instrument) {
            // What the instrument connection finds connected at sleep.
            ControllerProbe::rememberAtSleep(c, kInstrument, false, kBridgeB);
        }

        // No refresh is called after the sleep report: the handling of the report itself has to
        // stop the run and bring the snapshot up to date, recording included.
        QVERIFY(!c.snapshot().running);
        QCOMPARE(QString::fromStdString(c.snapshot().failureText), kStopReason);
        QCOMPARE(c.snapshot().recording.state, RecordingWriter::State::Failed);
        const QString interrupted = QStringLiteral("Acquisition interrupted: ") + kStopReason;
        QCOMPARE(QString::fromStdString(c.snapshot().recording.error), interrupted);
        // Two messages in this order: why the run ended, then what happens after wake. The broken
        // recording gets no message of its own and shows only in the snapshot.
        QCOMPARE(texts(messages), (QStringList{QStringLiteral("采集已停止：") + kStopReason, kWillSleepSingle}));
        QCOMPARE(rig.power->held(), 0);
        const QList<QJsonObject> willSleep = rig.linesOf("system_will_sleep");
        QCOMPARE(willSleep.size(), 1);
        // The log line gives the state found when the report came. Written after the stop, it
        // would say false for both.
        QCOMPARE(willSleep.front().value("running").toBool(), true);
        QCOMPARE(willSleep.front().value("recording").toBool(), true);

        // Asleep: nothing starts, nothing is configured.
        QVERIFY(!c.isIdle());
        messages.clear();
        QVERIFY(!c.startPreview());
        QCOMPARE(texts(messages), QStringList{kBusy});

        messages.clear();
        // The rig holds one script for each engine built, so a larger number after wake means a
        // new engine.
        const std::size_t enginesBefore = rig.scripts.size();
        rig.power->reportDidWake();
        QCOMPARE(rig.linesOf("system_did_wake").size(), 1);
        QCOMPARE(texts(messages), QStringList{instrument ? kWokeReconnecting : kWokeManual});
        QCOMPARE(ControllerProbe::reconnecting(c), instrument);
        // With an instrument the controller is back on the simulated device.
        QCOMPARE(rig.scripts.size(), enginesBefore + (instrument ? 1 : 0));
        QVERIFY(!c.realDevices());
        // Without an instrument the controller is idle at once; with one it stays busy until the
        // reconnection ends.
        QCOMPARE(c.isIdle(), !instrument);

        // The broken recording stays in view and nothing was started again.
        c.refreshAcquisition();
        // In the instrument row the engine is new and knows nothing of the old run. The failure
        // must still survive this refresh, or the user would wake to a view without a trace of the
        // lost recording.
        QVERIFY(!c.snapshot().running);
        QCOMPARE(c.snapshot().recording.state, RecordingWriter::State::Failed);
        QCOMPARE(QString::fromStdString(c.snapshot().recording.error), interrupted);
        QCOMPARE(QString::fromStdString(c.snapshot().failureText), kStopReason);
        // With an instrument the current script belongs to the new engine, which has not been
        // started: 0. Without one it is still the script of the first run: 1.
        QCOMPARE(rig.script().starts(), instrument ? 0 : 1);
        QCOMPARE(rig.linesOf("recording_started").size(), 1);
        QCOMPARE(rig.linesOf("acquisition_start_requested").size(), 1);
    }

    void sleepWithoutAPreviewStopsNothing() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        rig.power->reportWillSleep();
        rig.power->reportWillSleep(); // a second report changes nothing
        QCOMPARE(texts(messages), QStringList{kWillSleepSingle});
        QVERIFY(c.snapshot().failureText.empty());
        const QList<QJsonObject> willSleep = rig.linesOf("system_will_sleep");
        QCOMPARE(willSleep.size(), 1);
        // The default is true, so a missing field fails the comparison instead of passing for
        // false.
        QCOMPARE(willSleep.front().value("running").toBool(true), false);
        rig.power->reportDidWake();
        rig.power->reportDidWake();
        // The repeated wake report adds no message either: one for sleep and one for wake.
        QCOMPARE(texts(messages), (QStringList{kWillSleepSingle, kWokeManual}));
        QVERIFY(c.isIdle());
        // The block on starting ends with the wake, so a preview can be started by hand again.
        QVERIFY(c.startPreview());
        rig.stopPreview();
    }

    void theRecoveryGivesUp_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<std::vector<SerialEndpoint>>("listed");
        QTest::addColumn<bool>("enumerationFails");
        QTest::addColumn<int>("attempts");

        QTest::newRow("the instrument does not come back") << "VMT-0042" << std::vector<SerialEndpoint>{} << false << 15;
        // Two ports with the same serial number are ambiguous. No port is picked, and the search
        // goes on until the attempts run out.
        QTest::newRow("two ports carry the serial number")
            << "VMT-0042"
            << std::vector<SerialEndpoint>{{"/dev/ttyACM1", "VMT-0042"}, {"/dev/ttyACM2", "VMT-0042"}} << false << 15;
        // The port is found by its serial number, but nothing can be opened at that path. A failed
        // connection uses up an attempt like a search without result.
        QTest::newRow("the connection fails on the new path")
            << "VMT-0042" << std::vector<SerialEndpoint>{{"/dev/ttyACM3", "VMT-0042"}} << false << 15;
        QTest::newRow("listing the ports fails") << "VMT-0042" << std::vector<SerialEndpoint>{} << true << 15;
        // The port listed has the same path and the same empty serial number. Neither may count as
        // a match, so the first attempt already gives up.
        QTest::newRow("no USB serial number to look for")
            << "" << std::vector<SerialEndpoint>{{"/dev/ttyACM0", ""}} << false << 1;
    }
    void theRecoveryGivesUp() {
        QFETCH(QString, serial);
        QFETCH(std::vector<SerialEndpoint>, listed);
        QFETCH(bool, enumerationFails);
        QFETCH(int, attempts);
        PrivateHome home;
        Ports ports{listed, enumerationFails};
        RigOptions options;
        options.portEnumerator = ports.enumerator();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        sleepAndWakeRemembering(rig, SerialEndpoint{"/dev/ttyACM0", serial.toStdString()});
        QVERIFY(ControllerProbe::reconnecting(c));
        // The first attempt 500 ms after wake, then one a second.
        QTimer& first = ControllerProbe::firstWakeAttemptTimer(c);
        QVERIFY(first.isActive() && first.isSingleShot());
        QCOMPARE(first.interval(), 500);
        QVERIFY(ControllerProbe::wakeRecoveryTimer(c).isActive());
        QCOMPARE(ControllerProbe::wakeRecoveryTimer(c).interval(), 1000);

        // All attempts but the last must leave the recovery running. For 15 the loop makes 14 and
        // the call after it is the fifteenth; for 1 the loop is skipped.
        for (int attempt = 1; attempt < attempts; ++attempt) {
            ControllerProbe::retryWakeReconnect(c);
            QVERIFY(ControllerProbe::reconnecting(c));
            QVERIFY(!c.isIdle());
        }
        ControllerProbe::retryWakeReconnect(c);
        QVERIFY(!ControllerProbe::reconnecting(c));
        QVERIFY(!ControllerProbe::wakeRecoveryTimer(c).isActive());
        QVERIFY(!first.isActive());
        // Giving up also forgets the instrument, so nothing is left to search for later.
        QVERIFY(!ControllerProbe::rememberedInstrument(c));
        QCOMPARE(texts(messages).back(), kGiveUp);
        // Only an attempt that fails with an error is logged, here once for each of the 15. An
        // instrument that is simply not found leaves no line.
        QCOMPARE(rig.linesOf("wake_reconnect_attempt_failed").size(), enumerationFails ? 15 : 0);
        if (enumerationFails) {
            QCOMPARE(rig.linesOf("wake_reconnect_attempt_failed").front().value("reason").toString(),
                     QStringLiteral("udev is not available"));
        }
        if (serial.isEmpty()) {
            // Without a serial number the ports are not even listed.
            QCOMPARE(ports.calls, 0);
        }
        QVERIFY(!c.realDevices());
        QVERIFY(!c.snapshot().running);
        // After giving up, the controller is on the simulated devices and can be used again.
        QVERIFY(c.isIdle());

        // A late tick finds nothing to do.
        const int messagesAfter = messages.count();
        // A tick that arrives after the end must not repeat the message.
        ControllerProbe::retryWakeReconnect(c);
        QCOMPARE(messages.count(), messagesAfter);
    }

    void aSleepDuringTheRecoveryStartsItAgainFromZero() {
        PrivateHome home;
        Ports ports;
        RigOptions options;
        options.portEnumerator = ports.enumerator();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        sleepAndWakeRemembering(rig, kInstrument);
        for (int attempt = 0; attempt < 5; ++attempt) {
            ControllerProbe::retryWakeReconnect(c);
        }
        QCOMPARE(ControllerProbe::wakeAttempts(c), 5u);

        QSignalSpy messages(&c, &Controller::message);
        rig.power->reportWillSleep();
        // Sleep halts the recovery and both of its timers but leaves the count at 5. Only the wake
        // sets it back to 0.
        QVERIFY(!ControllerProbe::reconnecting(c));
        QVERIFY(!ControllerProbe::wakeRecoveryTimer(c).isActive());
        QVERIFY(!ControllerProbe::firstWakeAttemptTimer(c).isActive());
        ControllerProbe::retryWakeReconnect(c); // asleep: no attempt
        QCOMPARE(ControllerProbe::wakeAttempts(c), 5u);
        rig.power->reportDidWake();
        QCOMPARE(texts(messages), (QStringList{kWillSleepSingle, kWokeReconnecting}));
        QCOMPARE(ControllerProbe::wakeAttempts(c), 0u);
        // No instrument is connected at this second sleep, so the handling must keep the one it
        // was already looking for instead of replacing it with nothing.
        QCOMPARE(ControllerProbe::rememberedInstrument(c)->usbSerialNumber, kInstrument.usbSerialNumber);
        // With these 14 attempts the recovery is still running, and the next one ends it. Had the
        // 5 from before been counted, it would have given up after 10.
        for (int attempt = 1; attempt < 15; ++attempt) {
            ControllerProbe::retryWakeReconnect(c);
        }
        QVERIFY(ControllerProbe::reconnecting(c));
        ControllerProbe::retryWakeReconnect(c);
        QVERIFY(!ControllerProbe::reconnecting(c));
        QCOMPARE(texts(messages).back(), kGiveUp);
    }

    void severalInstrumentsAtSleepAskForManualReconnection() {
        PrivateHome home;
        // The instrument is listed and could be found, so only the rule for several instruments
        // keeps it from being connected.
        Ports ports{{kInstrument}};
        RigOptions options;
        options.portEnumerator = ports.enumerator();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        // Set before the sleep report because the message at sleep already depends on it.
        ControllerProbe::rememberAtSleep(c, std::nullopt, true, kBridgeB);
        QSignalSpy messages(&c, &Controller::message);
        rig.power->reportWillSleep();
        rig.power->reportDidWake();
        QCOMPARE(texts(messages), (QStringList{kWillSleepSeveral, kWokeSeveral}));
        QVERIFY(!ControllerProbe::reconnecting(c));
        QVERIFY(!ControllerProbe::wakeRecoveryTimer(c).isActive());
        ControllerProbe::retryWakeReconnect(c);
        // Even an attempt made by hand stops before listing the ports.
        QCOMPARE(ports.calls, 0);
        QVERIFY(!c.realDevices());
        QVERIFY(c.isIdle());
    }

    // The flags are, in order: the monitor ran before sleep, automatic connection was switched on
    // during sleep, an instrument has to be reconnected, and the monitor is expected to run at the
    // end.
    void automaticConnectionResumesWhenTheRecoveryEnds_data() {
        QTest::addColumn<bool>("monitorBeforeSleep");
        QTest::addColumn<bool>("setWhileAsleep");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("monitorAfter");
        QTest::newRow("running before sleep") << true << false << false << true;
        QTest::newRow("switched on while asleep") << false << true << false << true;
        QTest::newRow("switched on while asleep, after the recovery") << false << true << true << true;
        QTest::newRow("not running") << false << false << true << false;
    }
    void automaticConnectionResumesWhenTheRecoveryEnds() {
        QFETCH(bool, monitorBeforeSleep);
        QFETCH(bool, setWhileAsleep);
        QFETCH(bool, remembered);
        QFETCH(bool, monitorAfter);
        PrivateHome home;
        Ports ports;
        RigOptions options;
        options.portEnumerator = ports.enumerator();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        QTimer& monitor = ControllerProbe::portMonitorTimer(c);
        if (monitorBeforeSleep) {
            monitor.start();
        }
        // False tells the caller to apply the change itself at once. Asleep, the same call gives
        // true: the wish is kept and applied when the recovery ends.
        QVERIFY(!ControllerProbe::deferAutoConnect(c, true)); // awake: not deferred
        if (remembered) {
            ControllerProbe::rememberAtSleep(c, kInstrument, false, kBridgeB);
        }
        rig.power->reportWillSleep();
        QVERIFY(!monitor.isActive());
        if (setWhileAsleep) {
            QVERIFY(ControllerProbe::deferAutoConnect(c, true));
        }
        rig.power->reportDidWake();
        if (remembered) {
            QVERIFY(!monitor.isActive()); // not while reconnecting
            // No port is listed, so the recovery ends by giving up at the fifteenth attempt. That
            // end, too, has to bring the monitor back.
            for (int attempt = 0; attempt < 15; ++attempt) {
                ControllerProbe::retryWakeReconnect(c);
            }
        }
        // Without a remembered instrument there is no recovery to wait for, and the monitor is
        // back with the wake itself. In the last row it was neither running nor asked for, so the
        // end of the recovery must not start it.
        QCOMPARE(monitor.isActive(), monitorAfter);
        monitor.stop();
    }
};

// The timers checked here need a Qt application object, but no window system.
QTEST_GUILESS_MAIN(ControllerSleepTest)
#include "test_controller_sleep.moc"
