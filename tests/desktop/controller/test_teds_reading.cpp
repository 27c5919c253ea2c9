// TEDS reads of bridge sensors: at connection, on request and by the
// hot-plug poll, with what each applies, restores, logs and says.
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "instrument_ports.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

namespace {

using Action = std::function<void(InstrumentRig&)>;

// The bridge channel of the instrument at the path.
std::string bridgeOf(Controller& controller, const std::string& path) {
    // Matches the port path exactly and appends "/ch1" to that device's ID. A path that is not
    // connected gives an empty string, which the callers would pass on as a channel ID.
    for (const tovrin::desktop::DeviceListEntry& entry : controller.connectedDevices()) {
        if (entry.devicePath == path) {
            return entry.deviceId + "/ch1";
        }
    }
    return {};
}

// Shared by two expected texts that differ around it: after a colon when nothing is restored, in
// parentheses when the device's own parameters come back.
const QString kNoChip = "未检测到 TEDS 芯片（可能未接传感器或传感器不带 TEDS）";

// Pages of TEDS memory are read from 0.17.17 on.
constexpr std::uint8_t kTedsPatch = 19;

} // namespace

// Lets addColumn and QFETCH carry the type. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(testsupport::FakeTeds)

class TedsReadingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a setting
    // stored by one row cannot steer the next, although all of them share home_.
    void init() { PrivateStorage::clearSettings(); }

    // The sensor is in place before the connection and the spies exist before it too, because the
    // read happens inside connectVmt620 and its signals would otherwise be missed.
    void connectionApplies() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch)->state.teds = loadCellTeds(4321);
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(bench.controller().connectVmt620(""));
        const std::string bridge = bridgeOf(bench.controller(), "/dev/ttyACM0");
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.front().at(0).toString(), QString::fromStdString(bridge));
        QVERIFY(bench.controller().hasTedsParameters(bridge));
        // Connecting may say more than this, so only the end of the last message is compared.
        QVERIFY(messagesOf(messages).back().endsWith("已自动读取 TEDS 并启用灵敏度换算。"));
        const QJsonObject record = bench.rig.linesOf("teds_auto_read").front();
        QCOMPARE(record.value("serial").toString(), QString("4321"));
        QCOMPARE(record.value("hasTemplate").toBool(), true);
        QCOMPARE(record.value("rawBytes").toInt(), 128);
        // The result stays available per channel after the automatic read, with the same serial as
        // the log record.
        QCOMPARE(bench.controller().tedsReadResult(bridge)->serialNumber, 4321u);
    }

    // Each row pairs what the chip holds at connection with what the later manual read finds. The
    // first decides whether TEDS parameters are in force, the second which refusal is given.
    void invalidManualRead_data() {
        QTest::addColumn<FakeTeds>("atConnection");
        QTest::addColumn<FakeTeds>("atRead");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("restored");
        // Status 0 makes this a valid read with serial 4321, but its three bytes hold no bridge
        // template, so the connection remembers the sensor without applying parameters.
        const FakeTeds withoutTemplate{0, 0, 4321, {1, 2, 3}};
        QTest::newRow("no sensor, device parameters") << withoutTemplate << noTeds()
                                                      << "未读到有效 TEDS：" + kNoChip + "。" << false;
        // The load cell's parameters were applied at connection, so here the failed read has
        // something to undo and the text says that the device's own parameters are back.
        QTest::newRow("no sensor, TEDS parameters")
            << loadCellTeds(4321) << noTeds() << "未读到有效 TEDS（" + kNoChip + "），已恢复设备原有传感器参数。" << true;
        // Status 9 is not the no-chip case, so the message shows the bare number instead of
        // kNoChip.
        QTest::newRow("other status code") << withoutTemplate << FakeTeds{9, 0, 0, {}} << "未读到有效 TEDS：状态码 9。"
                                           << false;
    }

    void invalidManualRead() {
        QFETCH(FakeTeds, atConnection);
        QFETCH(FakeTeds, atRead);
        QFETCH(QString, text);
        QFETCH(bool, restored);
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.teds = atConnection;
        QVERIFY(bench.controller().connectVmt620(""));
        const std::string bridge = bench.controller().selectedChannelId();
        // Precondition for the later check: the connection has stored a signature for this bridge,
        // even in the rows whose TEDS has no template. Without it, a count of 0 after the read
        // would prove nothing.
        QVERIFY(ControllerProbe::tedsSignatures(bench.controller()).count(bridge) == 1);

        instrument->state.teds = atRead;
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        // The spies start after the connection, so they count just what this read causes.
        QVERIFY(!bench.controller().readTedsNameplate());
        QCOMPARE(messagesOf(messages), QStringList{text});
        // tedsApplied is emitted for a restore as well as for an application, hence one signal in
        // the row where the device parameters return and none where nothing had been applied.
        QCOMPARE(applied.count(), restored ? 1 : 0);
        QVERIFY(!bench.controller().hasTedsParameters());
        // A failed read also drops the remembered signature, whether or not parameters were
        // restored.
        QVERIFY(ControllerProbe::tedsSignatures(bench.controller()).count(bridge) == 0);
        // The failed result is kept for display with its status, unlike after
        // restoreDeviceSensorParameters, which clears the result.
        QCOMPARE(bench.controller().tedsReadResult()->status, atRead.status);
        QCOMPARE(bench.rig.linesOf("teds_read").size(), 1);
    }

    // A TEDS without a bridge template only names its sensor, comparing it
    // with the sensor serial the device keeps.
    void validReadWithoutTemplate_data() {
        // 0 stands for a device that keeps no sensor serial, so there is nothing to disagree with
        // and the plain text is expected. With 1234 against 4321 both numbers appear in the
        // warning.
        QTest::addColumn<std::uint32_t>("deviceSensorSerial");
        QTest::addColumn<QString>("text");
        QTest::newRow("same serial") << 4321u << "已读取 TEDS 电子铭牌（SN 4321）。";
        QTest::newRow("unknown serial") << 0u << "已读取 TEDS 电子铭牌（SN 4321）。";
        QTest::newRow("other serial") << 1234u
                                      << "已读取 TEDS（SN 4321），与设备当前保存的传感器 SN（1234）不一致，请核对传感器。";
    }

    // A differing serial is a warning, not a failure: the read returns true in every row, emits
    // one message and applies nothing, since without a template there are no parameters to apply.
    void validReadWithoutTemplate() {
        QFETCH(std::uint32_t, deviceSensorSerial);
        QFETCH(QString, text);
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.sensor.serial = deviceSensorSerial;
        instrument->state.teds = FakeTeds{0, 0, 4321, {1, 2, 3}};
        QVERIFY(bench.controller().connectVmt620(""));
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(bench.controller().readTedsNameplate());
        QCOMPARE(messagesOf(messages), QStringList{text});
        QCOMPARE(applied.count(), 0);
        QVERIFY(!bench.controller().hasTedsParameters());
    }

    // Connecting without a chip leaves nothing applied, so the parameters seen later can come from
    // the manual read alone. The counts below are cumulative over the whole test.
    void manualReadAppliesAndRestoreUndoes() {
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.teds = noTeds();
        QVERIFY(bench.controller().connectVmt620(""));
        instrument->state.teds = loadCellTeds(4321);
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(bench.controller().readTedsNameplate());
        QCOMPARE(messagesOf(messages),
                 QStringList{"已读取 TEDS（SN 4321，灵敏度 2.0000 mV/V，量程 1000 N），已自动填充并启用灵敏度换算。"});
        QCOMPARE(applied.count(), 1);
        QVERIFY(bench.controller().hasTedsParameters());
        // The range of 1000 N from the template has reached the channel's bridge settings, not
        // just the message.
        QCOMPARE(bench.controller().selectedChannel()->sensor.bridgeSettings->range, 1000.0);

        // Undoing emits tedsApplied a second time and clears both the parameter flag and the
        // stored read result.
        QVERIFY(bench.controller().restoreDeviceSensorParameters());
        QCOMPARE(messagesOf(messages).back(), QString("已清除 TEDS 临时参数并恢复设备原有传感器参数。"));
        QCOMPARE(applied.count(), 2);
        QVERIFY(!bench.controller().hasTedsParameters());
        QVERIFY(!bench.controller().tedsReadResult());
        // The sensor still plugged in is not applied again by the poll.
        ControllerProbe::pollTedsHotplug(bench.controller());
        QCOMPARE(applied.count(), 2);

        // With no TEDS parameters left the restore returns false and stays silent: the count
        // remains 2, one message from the read and one from the first restore.
        QVERIFY(!bench.controller().restoreDeviceSensorParameters());
        QCOMPARE(messages.count(), 2);
    }

    // The test calls the poll itself, so each step below is exactly one poll and no timing is
    // involved.
    void hotplugAppliesOncePerPlugging() {
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.teds = noTeds();
        QVERIFY(bench.controller().connectVmt620(""));
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy changed(&bench.controller(), &Controller::channelsChanged);
        QSignalSpy messages(&bench.controller(), &Controller::message);

        ControllerProbe::pollTedsHotplug(bench.controller());
        QCOMPARE(applied.count(), 0);
        instrument->state.teds = loadCellTeds(4321);
        ControllerProbe::pollTedsHotplug(bench.controller());
        // The second poll finds the same sensor as the first and must do nothing; otherwise the
        // parameters would be applied, logged and announced at each poll while a sensor stays
        // plugged in.
        ControllerProbe::pollTedsHotplug(bench.controller());
        QCOMPARE(applied.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(messagesOf(messages),
                 QStringList{"检测到 TEDS 传感器接入（SN 4321，灵敏度 2.0000 mV/V，量程 1000 N），已自动读取并应用。"});
        QCOMPARE(bench.rig.linesOf("teds_hotplug_read").size(), 1);

        // A poll has to see the empty input in between. It makes the poll forget the sensor, so
        // that the same serial 4321 counts as a new plugging and brings the total to 2.
        instrument->state.teds = noTeds();
        ControllerProbe::pollTedsHotplug(bench.controller());
        instrument->state.teds = loadCellTeds(4321);
        ControllerProbe::pollTedsHotplug(bench.controller());
        QCOMPARE(applied.count(), 2);
    }

    // Both sensors appear before one poll. Each bridge gets its own tedsApplied, in the order of
    // the ports, while the channel list change and the message are given once for the whole poll.
    void twoSensorsBetweenPolls() {
        InstrumentRig bench;
        auto first = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        auto second = bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2", kTedsPatch);
        first->state.teds = noTeds();
        second->state.teds = noTeds();
        QVERIFY(bench.controller().connectVmt620(""));
        const std::string firstBridge = bridgeOf(bench.controller(), "/dev/ttyACM0");
        const std::string secondBridge = bridgeOf(bench.controller(), "/dev/ttyACM1");
        QCOMPARE(bench.controller().selectedChannelId(), firstBridge);

        first->state.teds = loadCellTeds(11);
        // The second argument is the sensitivity, 1.5 mV/V in place of the default 2.0, which lets
        // the expected message show whose values it carries.
        second->state.teds = loadCellTeds(22, 1.5);
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        QSignalSpy changed(&bench.controller(), &Controller::channelsChanged);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        ControllerProbe::pollTedsHotplug(bench.controller());

        QCOMPARE(applied.count(), 2);
        QCOMPARE(applied.at(0).at(0).toString(), QString::fromStdString(firstBridge));
        QCOMPARE(applied.at(1).at(0).toString(), QString::fromStdString(secondBridge));
        QCOMPARE(changed.count(), 1);
        // One message for two sensors: it names the last one applied, SN 22, although the selected
        // channel belongs to the first.
        QCOMPARE(messagesOf(messages),
                 QStringList{"检测到 TEDS 传感器接入（SN 22，灵敏度 1.5000 mV/V，量程 1000 N），已自动读取并应用。"});
        QCOMPARE(bench.controller().selectedChannelId(), firstBridge);
        QVERIFY(bench.controller().hasTedsParameters(firstBridge));
        QVERIFY(bench.controller().hasTedsParameters(secondBridge));
    }

    // Each action brings the controller into a state in which the poll must hold back. The
    // simulated row needs no action, as leaving out the connection is enough.
    void noPollWhileBusyOrSimulated_data() {
        QTest::addColumn<Action>("busy");
        QTest::addColumn<bool>("connect");
        QTest::newRow("simulated devices") << Action([](InstrumentRig&) {}) << false;
        // QVERIFY returns from the lambda only. A failed start is still recorded as a failure, but
        // the test function goes on.
        QTest::newRow("previewing") << Action([](InstrumentRig& bench) { QVERIFY(bench.controller().startPreview()); })
                                    << true;
        QTest::newRow("sleeping")
            << Action([](InstrumentRig& bench) { ControllerProbe::setSleeping(bench.controller(), true); }) << true;
        // The hold must be set before setAutoConnect starts an enumeration, and the wait makes
        // sure that it is really under way. Otherwise it could be over before the poll runs.
        QTest::newRow("enumeration pending") << Action([](InstrumentRig& bench) {
            bench.ports->holdNextEnumeration();
            bench.controller().setAutoConnect(true);
            bench.ports->waitUntilHeld();
        }) << true;
    }

    void noPollWhileBusyOrSimulated() {
        QFETCH(Action, busy);
        QFETCH(bool, connect);
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.teds = noTeds();
        if (connect) {
            QVERIFY(bench.controller().connectVmt620(""));
        }
        // Plugged in after the connection, so a poll in the idle state would apply it, as the
        // hot-plug test shows. No signal therefore means that the poll held back.
        instrument->state.teds = loadCellTeds(4321);
        busy(bench);
        QSignalSpy applied(&bench.controller(), &Controller::tedsApplied);
        ControllerProbe::pollTedsHotplug(bench.controller());
        QCOMPARE(applied.count(), 0);
        QVERIFY(!bench.rig.events().contains("teds_hotplug_read"));

        // The held enumeration has to be released before it is waited for, or the wait could not
        // end. The steps run for every row, also where there is nothing to release, wake or stop.
        bench.ports->release();
        ControllerProbe::waitForEnumeration(bench.controller());
        ControllerProbe::setSleeping(bench.controller(), false);
        bench.controller().stopAcquisition();
    }

    // Support depends on the kind of channel: simulated bridges, the computed companion and
    // unknown IDs are refused, with or without an explicit ID.
    void supportsTedsOnlyForMeasuredInstrumentChannels() {
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        QVERIFY(!bench.controller().supportsTeds(kBridgeA)); // simulated
        QVERIFY(!bench.controller().supportsTeds());
        QVERIFY(bench.controller().connectVmt620(""));
        const std::string bridge = bench.controller().selectedChannelId();
        QVERIFY(bench.controller().supportsTeds());
        QVERIFY(bench.controller().supportsTeds(bridge));
        // Cuts the four characters of "/ch1" off the bridge ID and appends "/voltage", which gives
        // the companion of the same instrument.
        QVERIFY(!bench.controller().supportsTeds(bridge.substr(0, bridge.size() - 4) + "/voltage"));
        QVERIFY(!bench.controller().supportsTeds("no/such/channel"));
    }

private:
    // Settings, session logs and calibration archive of the whole file.
    PrivateHome home_;
};

QTEST_GUILESS_MAIN(TedsReadingTest)
#include "test_teds_reading.moc"
