// Connecting instruments: one or several as a source group, refusals that
// change nothing and close every port opened for them, disconnecting, and
// the device list.
#include "tests/support/async_wait.h"
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "instrument_ports.h"
#include <QJsonArray>

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::DeviceListEntry;
using tovrin::vmt620::SerialEndpoint;

namespace {

using Action = std::function<void(InstrumentRig&)>;

} // namespace

// Each test builds its own InstrumentRig, plugs instruments into its ports and drives the
// controller through its public calls. ControllerProbe reaches the engine and simulator behind it,
// and the counts of open ports show whether a connection was really released.
class DeviceConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The home directory is shared by the
    // whole class, so settings stored by one test would otherwise be there for the next.
    void init() { PrivateStorage::clearSettings(); }

    void connectsOneInstrument() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-S1-", "S1", 15);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        QSignalSpy changed(&bench.controller(), &Controller::channelsChanged);

        // An empty path stands for every listed port, here just one, so the controller has real
        // devices but no group.
        QVERIFY(bench.controller().connectVmt620(""));
        QVERIFY(bench.controller().realDevices());
        QVERIFY(!bench.controller().multiDevice());
        QCOMPARE(ControllerProbe::simulator(bench.controller()), nullptr);
        QCOMPARE(bench.controller().deviceDescription(), QString("/dev/ttyACM0 · 固件 0.17.15 · SN S1"));
        QCOMPARE(bench.controller().rawCodeBasis(), QString("adc-reset-offset-v1/low-sinc1-chop-v1"));
        QCOMPARE(bench.controller().maxCalibrationPoints(), 11);
        QCOMPARE(bench.controller().selectedChannelId(), bench.controller().channels().front().id);
        QCOMPARE(messagesOf(messages),
                 QStringList{"已连接 /dev/ttyACM0 · 固件 0.17.15 · SN S1。开始预览时开启激励，停止时关闭激励。"});
        // Connecting announces the new channels once, not once for each step on the way.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bench.ports->openPorts(), 1);
        const QStringList events = bench.rig.events();
        // The attempt is logged ahead of the result, and it names the port that the empty path was
        // resolved to.
        QVERIFY(events.indexOf("device_selection_attempt") < events.indexOf("device_connected"));
        QCOMPARE(bench.rig.linesOf("device_selection_attempt").front().value("ports").toArray().at(0).toString(),
                 QString("/dev/ttyACM0"));
    }

    // Each refusal leaves the simulated device in place and no port open.
    void refusalsChangeNothing_data() {
        QTest::addColumn<Action>("setup");
        QTest::addColumn<Action>("attempt");
        QTest::addColumn<QString>("text");
        // False where the port list or the connected devices already rule the request out, true
        // where the instruments' own identities had to be read first.
        QTest::addColumn<bool>("attemptLogged");
        const Action twoPlugged = [](InstrumentRig& bench) {
            bench.ports->plug("/dev/ttyACM0", "VMT620-A");
            bench.ports->plug("/dev/ttyACM1", "VMT620-B");
        };
        QTest::newRow("same port twice")
            << twoPlugged << Action([](InstrumentRig& bench) { bench.controller().setDeviceConnections({"/dev/ttyACM0", "/dev/ttyACM0"}); })
            << "设备连接列表包含重复端口" << false;
        QTest::newRow("unlisted port")
            << twoPlugged << Action([](InstrumentRig& bench) { bench.controller().setDeviceConnections({"/dev/ttyACM7"}); })
            << "所选设备已不在串口列表中，请刷新设备" << false;
        QTest::newRow("no listed port") << Action([](InstrumentRig&) {})
                                        << Action([](InstrumentRig& bench) { bench.controller().connectVmt620(""); })
                                        << "未发现 VMT620 虚拟串口，请检查 USB；当前连接适用于 CDC 固件" << false;
        // The path is still listed, but with another USB serial than the endpoint offered, so a
        // match by path alone is not enough.
        QTest::newRow("offered endpoint changed")
            << twoPlugged
            << Action([](InstrumentRig& bench) { bench.controller().connectEndpoint({"/dev/ttyACM0", "VMT620-OTHER"}); })
            << "设备连接已变化，请重新选择设备。" << false;
        // The first instrument passes and only the second has a foreign vendor. The group is
        // refused as a whole, so the first port has to be closed again as well.
        QTest::newRow("second instrument fails its identity check")
            << Action([](InstrumentRig& bench) {
                   bench.ports->plug("/dev/ttyACM0", "VMT620-A");
                   bench.ports->plug("/dev/ttyACM1", "VMT620-B")->state.identity.vendor = "OTHER";
               })
            << Action([](InstrumentRig& bench) { bench.controller().connectVmt620(""); })
            << "设备身份不是 TOVRIN VMT620，连接已取消" << true;
        // The empty third argument leaves both without a device serial, so nothing tells apart two
        // instruments with one USB serial.
        QTest::newRow("shared USB serial without device serials")
            << Action([](InstrumentRig& bench) {
                   bench.ports->plug("/dev/ttyACM0", "VMT620-X", "");
                   bench.ports->plug("/dev/ttyACM1", "VMT620-X", "");
               })
            << Action([](InstrumentRig& bench) { bench.controller().connectVmt620(""); })
            << "USB身份重复的采集器须先设置不同的设备序列号" << true;
        // Device serials are present this time but equal, which is refused with a text of its own.
        // With S1 and S2 the same pair connects, as a later test shows.
        QTest::newRow("shared USB serial and device serial")
            << Action([](InstrumentRig& bench) {
                   bench.ports->plug("/dev/ttyACM0", "VMT620-X", "S1");
                   bench.ports->plug("/dev/ttyACM1", "VMT620-X", "S1");
               })
            << Action([](InstrumentRig& bench) { bench.controller().connectVmt620(""); })
            << "采集器通道身份重复，请核对设备序列号" << true;
        QTest::newRow("disconnecting a device not connected")
            << twoPlugged << Action([](InstrumentRig& bench) { bench.controller().disconnectDevice("/dev/ttyACM0"); })
            << "指定设备当前未连接" << false;
    }

    void refusalsChangeNothing() {
        QFETCH(Action, setup);
        QFETCH(Action, attempt);
        QFETCH(QString, text);
        QFETCH(bool, attemptLogged);
        InstrumentRig bench;
        setup(bench);
        // Kept to compare addresses: a refusal must leave this very engine in place, not an equal
        // one built anew.
        auto* simulated = &ControllerProbe::engine(bench.controller());
        const std::string selected = bench.controller().selectedChannelId();
        // Created after the setup, so that it records the messages of the attempt alone.
        QSignalSpy messages(&bench.controller(), &Controller::message);

        attempt(bench);
        QCOMPARE(messagesOf(messages), QStringList{text});
        // The reason in the log is the same text the user was shown.
        QCOMPARE(bench.rig.linesOf("operation_error").back().value("reason").toString(), text);
        QCOMPARE(bench.rig.events().contains("device_selection_attempt"), attemptLogged);
        QVERIFY(!bench.controller().realDevices());
        QCOMPARE(&ControllerProbe::engine(bench.controller()), simulated);
        QCOMPARE(bench.controller().selectedChannelId(), selected);
        QVERIFY(bench.controller().connectedDevices().empty());
        QCOMPARE(bench.ports->openPorts(), 0);
    }

    // A refused addition leaves the connected instrument and its engine as
    // they were, and closes the port opened for it.
    void refusedAdditionKeepsTheGroup() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        QVERIFY(bench.controller().connectVmt620(""));
        auto* engine = &ControllerProbe::engine(bench.controller());
        // The identity is altered on the plugged instrument before the connection reads it. The
        // vendor stays right here and only the model is wrong.
        bench.ports->plug("/dev/ttyACM1", "VMT620-B")->state.identity.model = "VMT999";

        QVERIFY(!bench.controller().connectVmt620("/dev/ttyACM1"));
        QCOMPARE(&ControllerProbe::engine(bench.controller()), engine);
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM0"});
        QCOMPARE(bench.ports->openPorts(), 1);
        // opened lists every port opened so far, while openPorts counts those still open. Together
        // they show that the second port was opened for the check and closed again, and that the
        // first was not reopened.
        QCOMPARE(bench.ports->opened(), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1"}));
    }

    void twoInstrumentsWithOneUsbSerialAndTheirOwnSerials() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-X", "S1");
        bench.ports->plug("/dev/ttyACM1", "VMT620-X", "S2");
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(bench.controller().connectVmt620(""));
        QVERIFY(bench.controller().multiDevice());
        QCOMPARE(connectedPaths(bench.controller()), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1"}));
        const std::vector<DeviceListEntry> devices = bench.controller().connectedDevices();
        // The device serials keep the two apart although they share a USB serial.
        QVERIFY(devices[0].deviceId != devices[1].deviceId);
        QCOMPARE(bench.controller().deviceDescription(),
                 QString("/dev/ttyACM0 · 固件 0.17.15 · SN S1；/dev/ttyACM1 · 固件 0.17.15 · SN S2"));
        QVERIFY(messagesOf(messages).back().endsWith("。独立时钟，未硬件同步；开始预览时开启各设备激励，停止时全部关闭。"));
    }

    void connectingAnAlreadyConnectedPortChangesNothing() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A");
        QVERIFY(bench.controller().connectVmt620(""));
        // Marks the end of the log so far, so that mid returns just the lines added by the second
        // connection.
        const qsizetype lines = bench.rig.events().size();
        QSignalSpy messages(&bench.controller(), &Controller::message);
        QSignalSpy changed(&bench.controller(), &Controller::channelsChanged);

        // Succeeds without doing anything: the attempt is logged, but there is no message, no
        // channel change and no second opening of the port.
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM0"));
        QCOMPARE(bench.rig.events().mid(lines), QStringList{"device_selection_attempt"});
        QCOMPARE(messages.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bench.ports->opened().size(), std::size_t(1));
    }

    // A port adds its device to those connected; no port connects every
    // listed one and lets the unlisted ones go.
    void connectingByPortAndAll() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2");
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM1"));
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM1"});
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM0"));
        // The devices stand in the order in which they were connected, not sorted by path as
        // deviceList gives them.
        QCOMPARE(connectedPaths(bench.controller()), (std::vector<std::string>{"/dev/ttyACM1", "/dev/ttyACM0"}));

        // The second instrument is still connected when its port leaves the list. Connecting all
        // then keeps the listed one, and the single open port shows that the other was released.
        bench.ports->unplug("/dev/ttyACM1");
        QVERIFY(bench.controller().connectVmt620(""));
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM0"});
        QCOMPARE(bench.ports->openPorts(), 1);
        QVERIFY(!bench.controller().multiDevice());
    }

    void disconnectingTheOnlyInstrumentReturnsToTheSimulator() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2");
        QVERIFY(bench.controller().connectVmt620(""));
        QVERIFY(bench.controller().disconnectDevice("/dev/ttyACM1"));
        QCOMPARE(connectedPaths(bench.controller()), std::vector<std::string>{"/dev/ttyACM0"});
        QCOMPARE(bench.ports->openPorts(), 1);
        // Losing one instrument of a group is not logged as device_disconnected; the event comes
        // when the last one goes and the simulator returns.
        QCOMPARE(bench.rig.events().count("device_disconnected"), 0);

        QVERIFY(bench.controller().disconnectDevice("/dev/ttyACM0"));
        QVERIFY(!bench.controller().realDevices());
        QVERIFY(!bench.controller().multiDevice());
        QVERIFY(bench.controller().connectedDevices().empty());
        // The channels are those of the rig's simulated device again, judged by their number.
        QCOMPARE(bench.controller().channels().size(), rigChannels().size());
        QCOMPARE(bench.rig.events().count("device_disconnected"), 1);
        QCOMPARE(bench.ports->openPorts(), 0);
    }

    void deviceListSortedByPathWithSerialReadEarlier() {
        InstrumentRig bench;
        // Plugged in descending order of path, so that the ascending list below can only come from
        // sorting. This instrument is never connected, so its own serial is never read.
        bench.ports->plug("/dev/ttyACM2", "VMT620-AB_2D12-", "unused");
        bench.ports->plug("/dev/ttyACM1", "VMT620-RENAMED", "S-READ");
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S-A");
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM1"));
        // The empty path needs no port name to disconnect the instrument. Its serial has been read
        // by then, and the list must still know it afterwards.
        QVERIFY(bench.controller().disconnectDevice(""));
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM0"));

        const std::vector<DeviceListEntry> list = bench.controller().deviceList();
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[0].devicePath, std::string("/dev/ttyACM0"));
        QVERIFY(list[0].connected && list[0].present);
        QCOMPARE(list[0].serialNumber, std::string("S-A"));
        QVERIFY(!list[0].deviceId.empty());
        QCOMPARE(list[1].devicePath, std::string("/dev/ttyACM1"));
        QVERIFY(!list[1].connected && list[1].present);
        // The serial read while it was connected wins over the RENAMED that its USB serial would
        // suggest.
        QCOMPARE(list[1].serialNumber, std::string("S-READ"));
        // A device that is listed but not connected has no device id, even if its serial is known.
        QVERIFY(list[1].deviceId.empty());
        QCOMPARE(list[2].devicePath, std::string("/dev/ttyACM2"));
        // Taken from the USB serial VMT620-AB_2D12-: the prefix and the closing dash go, and _2D,
        // the hexadecimal code of a dash, becomes one. The serial given as unused does not appear.
        QCOMPARE(list[2].serialNumber, std::string("AB-12"));
    }

    void realPreviewHoldsOneIdleSleepLock() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A")->holdClockWhileAcquiring();
        QVERIFY(bench.controller().connectVmt620(""));
        QVERIFY(bench.controller().startPreview());
        // The worker reports the run once its source has started.
        // A run that ended at its start ends the wait too, with its reason.
        TOVRIN_TRY_VERIFY((bench.controller().refreshAcquisition(),
                           bench.controller().snapshot().running || !bench.controller().snapshot().failureText.empty()));
        // Puts the reason for a failed start into the test output, where a bare check would show
        // only that it failed.
        QVERIFY2(bench.controller().snapshot().failureText.empty(), bench.controller().snapshot().failureText.c_str());
        // One more refresh while the preview runs must not ask for a second lock: both the locks
        // held and the attempts stay at 1.
        bench.controller().refreshAcquisition();
        QCOMPARE(bench.rig.power->held(), 1);
        QCOMPARE(bench.rig.power->attempts, 1);
        bench.controller().stopAcquisition();
        // The lock is checked after a refresh that follows the stop, since the refresh is where
        // the controller takes up the state of the run.
        bench.controller().refreshAcquisition();
        QCOMPARE(bench.rig.power->held(), 0);
    }

private:
    // Settings, session logs and calibration archive of the whole file.
    PrivateHome home_;
};

QTEST_GUILESS_MAIN(DeviceConnectionTest)
#include "test_device_connection.moc"
