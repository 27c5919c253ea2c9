// The channel table under configuration: calculated channels checked before
// the device is written, the table re-read after a write (also a failed one)
// with the user's settings carried over, device changes with the cascade of
// calculated channels, scale changes during a preview, TEDS parameters, and
// the device operations refused while previewing.
#include "device_fake.h"
#include "engine_channels.h"
#include "engine_rig.h"
#include "tests/support/exception_text.h"

#include "engine/settings_carry_over.h"
#include "sources/source_group.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::bridgeChannel;
using tovrin::testing::indexBlock;

namespace {

// Enters the expected TEDS factors as a divisor together with the gain. With range 100,
// sensitivity 2.0 and gain 32 the factor is 100 * 1000 / (2.0 * 32 * 8388608), about 1.86e-4 per
// code.
constexpr double kCodesPerRange = 8388608.0; // 2^23

// A bridge channel of device `device` in sample group `group`, with a
// scale of the device's own.
ChannelDescriptor deviceBridge(const std::string& id, const std::string& device, const std::string& group) {
    // Every device channel starts at 4800 S/s, and the tests below rely on the starting gain 32
    // and unit "kN" that come with bridgeChannel. The sensor name and scale revision set here mark
    // values of the device, so a test can tell them from a user's or a TEDS scale.
    ChannelDescriptor channel = bridgeChannel(id, id, 1.0, SampleRate{4800, 1}, device);
    channel.groupId = group;
    channel.sixWire = true;
    channel.sensor.name = "device sensor";
    channel.scale.revision = "device-scale";
    return channel;
}

// Channels a and b convert together (group g1), c on its own (g2), all on
// one clock of device dev1.
std::vector<ChannelDescriptor> oneDevice() {
    // The ids and their order are compared literally by the tests. Since a and c sit in different
    // sample groups, a rate written to one of them leaves the other behind, which is what breaks a
    // formula reading both.
    return {deviceBridge("dev1/a", "dev1", "g1"), deviceBridge("dev1/b", "dev1", "g1"),
            deviceBridge("dev1/c", "dev1", "g2")};
}

// Builds a definition with one or two inputs; an empty y means the expression reads x only. The id
// has to begin with the five characters "math/", because the name is whatever follows them:
// "math/ac" gives "ac", the name expected in front of the rebuild error in failedDeviceWrite. An
// id shorter than five characters makes substr throw.
MathChannelDefinition formula(const std::string& id, const std::string& expression, const std::string& x,
                              const std::string& y = {}) {
    MathChannelDefinition d;
    d.id = id;
    d.name = id.substr(5);
    d.expression = expression;
    d.inputX = x;
    d.inputY = y;
    return d;
}

// Reads one channel from each sample group, so it is valid only while both groups run at the same
// rate. A gain change leaves it intact; a rate change of either group does not.
const MathChannelDefinition kSumOfAAndC = formula("math/ac", "x + y", "dev1/a", "dev1/c");

// An engine on a device fake; the fake stays reachable through `device`.
struct DeviceRig {
    // The factory lambda holds the constructor's parameter by reference and moves from it, so it
    // has to run once, while the rig is being constructed. It notes the raw pointer before
    // ownership of the fake passes on with the returned unique_ptr.
    explicit DeviceRig(std::vector<ChannelDescriptor> channels)
        : rig([&](std::shared_ptr<SourceScript> script) {
              auto source = std::make_unique<DeviceFake>(std::move(channels), std::move(script));
              device = source.get();
              return source;
          }) {}
    // Not owned; valid as long as the rig keeps its source. It must stay declared before rig:
    // members are initialized in declaration order, so with the order swapped this nullptr would
    // overwrite the pointer the factory had just stored.
    DeviceFake* device = nullptr;
    EngineRig rig;
};

// Keeps the table order, so comparisons with the result check the position of each channel as well
// as its presence.
std::vector<std::string> ids(const std::vector<ChannelDescriptor>& channels) {
    std::vector<std::string> list;
    for (const ChannelDescriptor& channel : channels) {
        list.push_back(channel.id);
    }
    return list;
}

// Returns a copy of the channel as the table holds it now. The copy does not follow later changes,
// so tests call this again after each operation. A missing id throws instead of returning a
// default entry, which would let a comparison pass or fail for the wrong reason.
ChannelDescriptor entry(AcquisitionEngine& engine, const std::string& id) {
    for (const ChannelDescriptor& channel : engine.channels()) {
        if (channel.id == id) {
            return channel;
        }
    }
    throw std::logic_error("no such channel: " + id);
}

// A nameplate the engine accepts as it stands. The tests of refusals start from it and spoil one
// value at a time, and the expected scale factors are worked out from its range 100 and
// sensitivity 2.0.
BridgeSettings tedsSettings() {
    BridgeSettings settings;
    settings.unitCode = 4; // N
    settings.sensitivityMvPerV = 2.0;
    settings.range = 100.0;
    settings.valid = true;
    return settings;
}

} // namespace

// Each test function builds its own engine, so no row depends on what an earlier one left in a
// table or a device. Refusals are checked by the message text, where "<no exception>" stands for a
// call that went through, and usually also by what must have stayed untouched: the channel table,
// the live states or the fake's count of device calls.
class EngineConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    // Both rate rows ask for 2400 while the other group stays at 4800, once from the side of a and
    // once from the side of c. The gain row keeps 4800 and changes the gain alone, so the formula
    // still fits.
    void inputConfigurationTrial_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("error"); // a part of the expected message; empty: accepted
        const QString rates = QStringLiteral("所引用的通道必须来自同一时钟且采样率相同");
        QTest::newRow("rate of a's group splits a + c") << "dev1/a" << 2400 << rates;
        QTest::newRow("rate of c splits a + c") << "dev1/c" << 2400 << rates;
        QTest::newRow("gain only keeps a + c") << "dev1/a" << 4800 << QString();
        QTest::newRow("a calculated channel") << "math/ac" << 4800 << QStringLiteral("运算通道不配置硬件输入");
    }

    // The trial gives the whole sample group the new rate; a calculated
    // channel that would break is refused before the device is written.
    void inputConfigurationTrial() {
        // The gain 64 is asked for in every row and differs from the starting 32. The gain in the
        // table therefore tells whether the configuration was taken over, also where the rate
        // stays the same.
        QFETCH(QString, channel);
        QFETCH(int, rate);
        QFETCH(QString, error);
        DeviceRig setup(oneDevice());
        AcquisitionEngine& engine = *setup.rig.engine;
        engine.setMathDefinitions({kSumOfAAndC});
        const InputConfiguration configuration{SampleRate{std::uint32_t(rate), 1}, 64, true};
        const QString message =
            messageOf<std::logic_error>([&] { engine.configureInput(channel.toStdString(), configuration); });
        if (error.isEmpty()) {
            QCOMPARE(message, QStringLiteral("<no exception>"));
            // One call shows that the write reached the device; on refusal the count has to be 0,
            // since an error raised after the write would leave the device changed and the formula
            // broken.
            QCOMPARE(setup.device->deviceCalls, 1);
            QCOMPARE(entry(engine, "dev1/a").gain, std::uint16_t(64));
        } else {
            QVERIFY2(message.contains(error), qPrintable(message));
            QCOMPARE(setup.device->deviceCalls, 0);
            QCOMPARE(entry(engine, "dev1/a").gain, std::uint16_t(32));
        }
        // The list is the same for accepted and refused rows: a refused trial must not leave the
        // formula dropped, and an accepted one puts it back behind the device's channels.
        QCOMPARE(ids(engine.channels()), (std::vector<std::string>{"dev1/a", "dev1/b", "dev1/c", "math/ac"}));
    }

    // In both rows the write fails. They differ in what the device reports afterwards: the old
    // rate, over which the formula can be rebuilt, or 2400 for a against 4800 for c, over which it
    // cannot. In the second row the two messages are joined by a line break, the device's own
    // first.
    void failedDeviceWrite_data() {
        QTest::addColumn<bool>("deviceChangedTheRate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("formulaInTable");
        QTest::newRow("device refuses, table still fits") << false << QStringLiteral("设备拒绝写入") << true;
        QTest::newRow("device took the rate, the formula no longer fits")
            << true << QStringLiteral("设备拒绝写入\nac：所引用的通道必须来自同一时钟且采样率相同，不自动跨设备插值")
            << false;
    }

    // A failed write re-reads the table. When the calculated channels cannot
    // be rebuilt over it, the table holds the device's channels without any
    // derived channel, both failures are reported, and the definitions come
    // back with the next successful rebuild.
    void failedDeviceWrite() {
        QFETCH(bool, deviceChangedTheRate);
        QFETCH(QString, message);
        QFETCH(bool, formulaInTable);
        DeviceRig setup(oneDevice());
        AcquisitionEngine& engine = *setup.rig.engine;
        engine.setMathDefinitions({kSumOfAAndC});
        setup.device->failWrites = "设备拒绝写入";
        // Changes the rate in the fake itself, behind the engine's back. The engine asked for
        // 4800, so it can learn of the 2400 only by reading the channels again after the failure.
        if (deviceChangedTheRate) {
            setup.device->afterWrite = [](DeviceFake& device) { device.find("dev1/a")->rate = SampleRate{2400, 1}; };
        }
        // The device's failure decides the exception type: it is a runtime_error in both rows,
        // also when the logic error of the formula is appended to its text.
        QCOMPARE(messageOf<std::runtime_error>(
                     [&] { engine.configureInput("dev1/a", {SampleRate{4800, 1}, 64, true}); }),
                 message);
        std::vector<std::string> expected{"dev1/a", "dev1/b", "dev1/c"};
        if (formulaInTable) {
            expected.push_back("math/ac");
        }
        QCOMPARE(ids(engine.channels()), expected);
        QCOMPARE(entry(engine, "dev1/a").gain, std::uint16_t(64)); // what the device reports now

        // The run uses the same table: no derived channel appears or fails it.
        setup.rig.start();
        // The block of a carries the rate the table holds at this point, which is 2400 in the
        // second row. The block of c keeps the default rate.
        setup.rig.feed({indexBlock("dev1/a", 0, 48, 0, entry(engine, "dev1/a").rate), indexBlock("dev1/c", 0, 48)});
        setup.rig.stop();
        QVERIFY(setup.rig.poll().failureText.empty());

        // Both hooks have to go. With afterWrite still set, the next write would leave a at 2400
        // again and the formula could not return. The definitions are not handed over a second
        // time, so the formula's return shows that the engine kept them through the failure.
        setup.device->failWrites.reset();
        setup.device->afterWrite = nullptr;
        engine.configureInput("dev1/a", {SampleRate{4800, 1}, 64, true});
        QCOMPARE(ids(engine.channels()), (std::vector<std::string>{"dev1/a", "dev1/b", "dev1/c", "math/ac"}));
    }

    // One numeric column serves all operations and is cast to the type each of them takes. For the
    // bridge type 0 is the current one, 1 is half and 2 is not among the supported ones; for the
    // input mode 3 is the current one and 0 is another that the channel offers.
    void deviceSettings_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("liveStatesKept");
        const QString none = QStringLiteral("<no exception>");
        QTest::newRow("same bridge type does nothing") << "bridge type" << "dev1/a" << 0.0 << none << true;
        QTest::newRow("bridge type changed") << "bridge type" << "dev1/a" << 1.0 << none << false;
        QTest::newRow("bridge type the device lacks")
            << "bridge type" << "dev1/a" << 2.0 << QStringLiteral("设备不支持所选桥型") << true;
        QTest::newRow("bridge type of a formula") << "bridge type" << "math/ac" << 1.0
                                                  << QStringLiteral("请选择桥式通道") << true;
        QTest::newRow("same input mode does nothing") << "input mode" << "dev1/a" << 3.0 << none << true;
        QTest::newRow("input mode changed") << "input mode" << "dev1/a" << 0.0 << none << false;
        QTest::newRow("input mode not offered") << "input mode" << "dev1/a" << 1.0
                                                << QStringLiteral("Unsupported input mode") << true;
        QTest::newRow("excitation offered") << "excitation" << "dev1/a" << 5.0 << none << true;
        QTest::newRow("excitation not offered") << "excitation" << "dev1/a" << 3.3
                                                << QStringLiteral("此通道不支持所选激励电压") << true;
        QTest::newRow("sensor type of a bridge") << "sensor type" << "dev1/a" << 3.0
                                                 << QStringLiteral("传感器类型与输入模式不匹配") << true;
    }

    // The settings kept in the table or written under the engine's lock:
    // refusals change nothing, an unchanged setting does nothing, and a
    // change restarts the live states (the excitation keeps them).
    void deviceSettings() {
        QFETCH(QString, operation);
        QFETCH(QString, channel);
        QFETCH(double, value);
        // Only dev1/a gets choices, and each list is kept short on purpose of having a value
        // outside it: two bridge types, two input modes and the single excitation 5.0, so that 3.3
        // is refused.
        std::vector<ChannelDescriptor> channels = oneDevice();
        channels[0].supportedBridgeTypes = {BridgeType::full, BridgeType::half};
        channels[0].inputModeSwitchable = true;
        channels[0].measurementType = ChannelMeasurementTypes{MeasurementType::bridge,
                                                              {MeasurementType::bridge, MeasurementType::voltage}};
        channels[0].supportedExcitationVolts = {5.0};
        DeviceRig setup(channels);
        AcquisitionEngine& engine = *setup.rig.engine;
        engine.setMathDefinitions({kSumOfAAndC});
        // A short run gives dev1/a a live state to lose. It has to be stopped before the call
        // under test, because these settings are refused during a run; the live state outlasts the
        // stop, so its absence afterwards can only come from the setting.
        setup.rig.start();
        setup.rig.feed({indexBlock("dev1/a", 0, 48), indexBlock("dev1/c", 0, 48)});
        setup.rig.stop();

        const std::string id = channel.toStdString();
        // Kept as a lambda because the same operation is made twice, first at rest and then during
        // a run.
        const auto call = [&] {
            if (operation == QStringLiteral("bridge type")) {
                engine.setBridgeType(id, std::uint32_t(value));
            } else if (operation == QStringLiteral("input mode")) {
                engine.setInputMode(id, MeasurementType(int(value)), std::nullopt);
            } else if (operation == QStringLiteral("excitation")) {
                engine.setExcitationVoltage(id, value);
            } else {
                engine.setSensorType(id, std::uint32_t(value));
            }
        };
        QTEST(messageOf<std::logic_error>(call), "error");
        QFETCH(bool, liveStatesKept);
        QCOMPARE(AcquisitionEngineProbe::hasLiveState(engine, "dev1/a"), liveStatesKept);
        QCOMPARE(ids(engine.channels()), (std::vector<std::string>{"dev1/a", "dev1/b", "dev1/c", "math/ac"}));
        // Selects the one row in which the bridge type really changes; the other bridge type rows
        // keep their live states and have nothing new to look up.
        if (operation == QStringLiteral("bridge type") && !liveStatesKept) {
            QCOMPARE(entry(engine, "dev1/a").bridgeType, BridgeType::half);
        }
        // Selects the accepted excitation. The refused row also keeps its live states, so the
        // value is needed to tell the two apart.
        if (operation == QStringLiteral("excitation") && liveStatesKept && value == 5.0) {
            QCOMPARE(entry(engine, "dev1/a").bridgeExcitationVolts, std::optional<double>(5.0));
        }
        // Refused while running.
        setup.rig.start();
        // Every row expects this same message, also those with an unsupported value or a formula
        // channel. The check for a run therefore has to come before the checks of the arguments.
        QCOMPARE(messageOf<std::logic_error>(call), QStringLiteral("请先停止采集和记录"));
        setup.rig.stop();
    }

    // The first row is the base case in which settings are carried; the following ones each change
    // one condition and lose them. The last row changes the gain on dev2 and still carries,
    // because the write went to dev1 and the gain condition applies to the written device only.
    void carryOver_data() {
        QTest::addColumn<QString>("checked");  // the channel whose settings are looked at
        QTest::addColumn<QString>("variation"); // what differs between the table and the re-read list
        QTest::addColumn<bool>("carried");
        QTest::newRow("same device, switchable inputs, same gain") << "dev1/b" << QString() << true;
        QTest::newRow("inputs not mode-switchable") << "dev1/b" << "not switchable" << false;
        QTest::newRow("gain changed") << "dev1/b" << "gain" << false;
        QTest::newRow("the written bridge channel itself") << "dev1/a" << QString() << false;
        QTest::newRow("sensor serial changed") << "dev1/b" << "serial" << false;
        QTest::newRow("input calibration revision changed") << "dev1/b" << "revision" << false;
        QTest::newRow("point calibration, rate changed") << "dev1/b" << "points and rate" << false;
        QTest::newRow("measurement type changed") << "dev1/b" << "measurement type" << false;
        QTest::newRow("other device, gain changed") << "dev2/a" << "gain" << true;
    }

    // After a write to dev1/a: which channels keep the user's scale, unit and
    // voltage nameplate. The bridge type is kept in every case.
    void carryOver() {
        QFETCH(QString, checked);
        QFETCH(QString, variation);
        // The table before the write, with the same user settings on every channel. They all
        // differ from what deviceBridge supplies, so each value in the result shows which of the
        // two lists it came from.
        std::vector<ChannelDescriptor> current{deviceBridge("dev1/a", "dev1", "g1"), deviceBridge("dev1/b", "dev1", "g1"),
                                               deviceBridge("dev2/a", "dev2", "h1")};
        for (ChannelDescriptor& channel : current) {
            channel.inputModeSwitchable = true;
            channel.scale.revision = "user-scale";
            channel.sensor.unit = "kg";
            channel.sensor.voltageNameplate = VoltageNameplate{1.0, 0.0, 4, 10.0};
            channel.bridgeType = BridgeType::half;
        }
        // The list as read again from the device: scale "device-scale", unit "kN" and no voltage
        // nameplate. These are the values the result shows where nothing is carried.
        std::vector<ChannelDescriptor> fresh{deviceBridge("dev1/a", "dev1", "g1"), deviceBridge("dev1/b", "dev1", "g1"),
                                             deviceBridge("dev2/a", "dev2", "h1")};
        for (ChannelDescriptor& channel : fresh) {
            channel.inputModeSwitchable = true;
        }
        const std::string id = checked.toStdString();
        // Finds the checked channel in either list and returns a reference, so the variations
        // below edit the list in place. The iterator is dereferenced without a test for the end,
        // so a new row must name a channel that both lists contain.
        const auto at = [&](std::vector<ChannelDescriptor>& list) -> ChannelDescriptor& {
            return *std::find_if(list.begin(), list.end(), [&](const ChannelDescriptor& c) { return c.id == id; });
        };
        if (variation == QStringLiteral("not switchable")) {
            at(current).inputModeSwitchable = false;
        } else if (variation == QStringLiteral("gain")) {
            at(fresh).gain = 64;
        } else if (variation == QStringLiteral("serial")) {
            at(fresh).sensor.serial = "77";
        } else if (variation == QStringLiteral("revision")) {
            at(fresh).inputCalibrationRevision = "r2";
        } else if (variation == QStringLiteral("points and rate")) {
            // Two changes at once: the user's scale gets calibration points, and the channel comes
            // back at 2400 instead of 4800. The row covers the two together, not a rate change
            // under a scale without points.
            at(current).scale.points = {{0.0, 0.0}, {1000.0, 1.0}};
            at(fresh).rate = SampleRate{2400, 1};
        } else if (variation == QStringLiteral("measurement type")) {
            at(fresh).measurementType = ChannelMeasurementTypes{MeasurementType::voltage, {}};
        }
        // Edits the fresh list in place. The last argument names the channel that was written: it
        // loses the user's settings even when nothing else differs, as the row for dev1/a shows.
        carryOverSettings(fresh, current, "dev1/a");
        const ChannelDescriptor& result = at(fresh);
        QFETCH(bool, carried);
        QCOMPARE(result.scale.revision, std::string(carried ? "user-scale" : "device-scale"));
        QCOMPARE(result.sensor.unit, std::string(carried ? "kg" : "kN"));
        QCOMPARE(result.sensor.voltageNameplate.has_value(), carried);
        QCOMPARE(result.bridgeType, BridgeType::half);
    }

    // Removing a device drops the calculated channels that read its
    // channels, then those reading the dropped ones (listed first here, so
    // only a second pass finds them); new devices are appended.
    void changeDevicesCascade() {
        auto script = std::make_shared<SourceScript>();
        script->release();
        MemberSources members;
        members.push_back(std::make_unique<DeviceFake>(
            std::vector<ChannelDescriptor>{deviceBridge("dev1/a", "dev1", "g1"), deviceBridge("dev1/b", "dev1", "g1")},
            script));
        members.push_back(
            std::make_unique<DeviceFake>(std::vector<ChannelDescriptor>{deviceBridge("dev2/a", "dev2", "h1")}, script));
        const auto clock = makeManualClock(false);
        AcquisitionEngine engine(std::make_unique<SourceGroup>(std::move(members), clock), clock);
        const MathChannelDefinition second = formula("math/second", "x + 1", "math/first");
        const MathChannelDefinition first = formula("math/first", "x * 2", "dev2/a");
        const MathChannelDefinition kept = formula("math/kept", "x * 3", "dev1/a");
        // With dev2 gone, the first pass meets math/second while math/first still exists and keeps
        // it, then drops math/first for reading dev2/a. Only the next pass finds math/second
        // without its input. math/kept reads dev1/a and stays.
        engine.setMathDefinitions({second, first, kept});
        ChannelScale userScale;
        userScale.revision = "user-scale";
        userScale.valid = true;
        engine.setChannelScale("dev1/a", userScale, std::nullopt, std::nullopt);

        MemberSources added;
        added.push_back(
            std::make_unique<DeviceFake>(std::vector<ChannelDescriptor>{deviceBridge("dev3/a", "dev3", "k1")}, script));
        // The returned definitions are those that survived, so a caller can bring its own list in
        // line with the engine's.
        const std::vector<MathChannelDefinition> remaining = engine.changeDevices(std::move(added), {"dev2"});
        QCOMPARE(int(remaining.size()), 1);
        QCOMPARE(remaining[0].id, std::string("math/kept"));
        // New device channels go behind the remaining ones but ahead of the calculated channels,
        // and the user's scale on the untouched device has to survive the rebuild.
        QCOMPARE(ids(engine.channels()), (std::vector<std::string>{"dev1/a", "dev1/b", "dev3/a", "math/kept"}));
        QCOMPARE(entry(engine, "dev1/a").scale.revision, std::string("user-scale"));
    }

    void changeDevicesRefusals() {
        DeviceRig setup(oneDevice());
        // A single device fake is not a source group, so the change is refused even at rest.
        // During a run the same call gives the message about stopping instead, which means that
        // the run is checked before the source.
        QCOMPARE(messageOf<std::logic_error>([&] { setup.rig.engine->changeDevices({}, {"dev1"}); }),
                 QStringLiteral("This source does not support connection management"));
        setup.rig.start();
        QCOMPARE(messageOf<std::logic_error>([&] { setup.rig.engine->changeDevices({}, {"dev1"}); }),
                 QStringLiteral("请先停止采集和记录再更改设备连接"));
        setup.rig.stop();
    }

    // A recording keeps its scale snapshot; without one the scale changes
    // during the preview and only that channel's statistics restart.
    void scaleChangeDuringPreview() {
        // Declared before the rig so that it is destroyed after it: the engine is gone before the
        // folder with the recording is removed.
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({indexBlock(kBridgeA, 0, 48), indexBlock(kBridgeB, 0, 48)});
        rig.engine->startRecording(folder.filePath(QStringLiteral("r.tov")).toStdString(), "{}");
        ChannelScale scale;
        scale.revision = "user-scale";
        QCOMPARE(messageOf<std::logic_error>(
                     [&] { rig.engine->setChannelScale(kBridgeA, scale, std::string("kg"), std::nullopt); }),
                 QStringLiteral("请先停止记录，不能改变记录中的换算快照"));
        rig.engine->stopRecording();
        rig.engine->waitForWriters();
        // An unknown id is an invalid_argument, while the formula channel below is known but
        // refused with a logic_error because its scale follows from its expression.
        QCOMPARE(messageOf<std::invalid_argument>(
                     [&] { rig.engine->setChannelScale("dev/x", scale, std::nullopt, std::nullopt); }),
                 QStringLiteral("Unknown channel"));
        QCOMPARE(messageOf<std::logic_error>(
                     [&] { rig.engine->setChannelScale(kVoltageOfA, scale, std::nullopt, std::nullopt); }),
                 QStringLiteral("运算通道由公式确定换算关系"));

        // The same call that was refused during the recording now succeeds although the preview is
        // still running. Only bridge A may lose its live state; bridge B has to keep its own.
        rig.engine->setChannelScale(kBridgeA, scale, std::string("kg"), std::nullopt);
        QCOMPARE(entry(*rig.engine, kBridgeA).sensor.unit, std::string("kg"));
        QVERIFY(!AcquisitionEngineProbe::hasLiveState(*rig.engine, kBridgeA));
        QVERIFY(AcquisitionEngineProbe::hasLiveState(*rig.engine, kBridgeB));
        // Its next block starts a new history without an index check.
        rig.feed({indexBlock(kBridgeA, 10, 48)});
        // A count of 48 instead of 96 shows that the statistics began anew. The block started at
        // index 10, behind the 48 where the earlier block ended, and the run must still end
        // without a failure text.
        QCOMPARE(rig.liveState(kBridgeA).totalSamples, std::uint64_t(48));
        rig.stop();
        QVERIFY(rig.poll().failureText.empty());
    }

    // TEDS parameters live in the table only and are applied again whenever
    // the device's channels are re-read, until the device's own are restored.
    void tedsParametersSurviveAnInputChange() {
        DeviceRig setup(oneDevice());
        AcquisitionEngine& engine = *setup.rig.engine;
        // Restoring reports whether there was anything to restore, so it returns false before TEDS
        // parameters are applied and again after they have been removed.
        QVERIFY(!engine.restoreDeviceSensorParameters("dev1/a"));
        engine.applyTedsNameplate("dev1/a", tedsSettings(), 1234u, std::nullopt);
        QCOMPARE(setup.device->deviceCalls, 0);
        ChannelDescriptor a = entry(engine, "dev1/a");
        QCOMPARE(a.sensor.name, std::string("TEDS 电子铭牌"));
        QCOMPARE(a.sensor.serial, std::string("1234"));
        QCOMPARE(a.sensor.unit, std::string("N"));
        QCOMPARE(a.scale.revision, std::string("teds-template33-v1"));
        // The factor uses the channel's present gain of 32. After the input change to gain 64 the
        // expected factor is half as large, about 9.3e-5, so the engine has to work it out again
        // from the nameplate and not just copy the old scale.
        QCOMPARE(a.scale.factor, 100.0 * 1000.0 / (2.0 * 32 * kCodesPerRange));

        engine.configureInput("dev1/a", {SampleRate{4800, 1}, 64, true});
        a = entry(engine, "dev1/a");
        QCOMPARE(a.gain, std::uint16_t(64));
        QCOMPARE(a.sensor.name, std::string("TEDS 电子铭牌"));
        QCOMPARE(a.scale.revision, std::string("teds-template33-v1"));
        QCOMPARE(a.scale.factor, 100.0 * 1000.0 / (2.0 * 64 * kCodesPerRange));
        QVERIFY(engine.hasTedsParameters("dev1/a"));

        // Brings back the sensor and scale the device reported and forgets the nameplate, so it
        // would no longer be applied when the channels are read again.
        QVERIFY(engine.restoreDeviceSensorParameters("dev1/a"));
        a = entry(engine, "dev1/a");
        QCOMPARE(a.sensor.name, std::string("device sensor"));
        QCOMPARE(a.scale.revision, std::string("device-scale"));
        QVERIFY(!engine.hasTedsParameters("dev1/a"));
        QVERIFY(!engine.restoreDeviceSensorParameters("dev1/a"));
    }

    // The bridge channel has gain 32, so only the first row offers an electrical table that
    // matches it. A table for gain 64 has to be treated like no table at all.
    void tedsScaleSource_data() {
        QTest::addColumn<int>("tableGain"); // 0: no voltage companion
        QTest::addColumn<bool>("electrical");
        QTest::newRow("voltage companion with a table for the gain") << 32 << true;
        QTest::newRow("table for another gain") << 64 << false;
        QTest::newRow("no voltage companion") << 0 << false;
    }

    void tedsScaleSource() {
        QFETCH(int, tableGain);
        QFETCH(bool, electrical);
        std::vector<ChannelDescriptor> channels = oneDevice();
        if (tableGain != 0) {
            // The companion is tied to the bridge channel by its id, the bridge's id followed by
            // "/voltage", and is marked as calculated by the device.
            ChannelDescriptor voltage = deviceBridge("dev1/a/voltage", "dev1", "g1");
            voltage.calculated = true;
            voltage.deviceCalculated = true;
            DeviceElectricalTable table;
            table.gain = std::uint16_t(tableGain);
            table.points = {{-1.0, -1.0}, {1.0, 1.0}};
            voltage.deviceElectrical = table;
            channels.push_back(voltage);
        }
        DeviceRig setup(channels);
        setup.rig.engine->applyTedsNameplate("dev1/a", tedsSettings(), std::nullopt, std::string("Load cell"));
        const ChannelDescriptor a = entry(*setup.rig.engine, "dev1/a");
        QCOMPARE(a.sensor.name, std::string("Load cell"));
        QCOMPARE(a.scale.voltageInput, electrical);
        QCOMPARE(a.scale.revision, std::string("teds-template33-v1"));
        // With a matching table the scale takes the voltage as its input and neither gain nor code
        // count enters: 100 / (5.0 * 1000 * 2.0) = 0.01. Otherwise it works on codes, with about
        // 1.86e-4 for gain 32.
        const double factor = electrical ? 100.0 / (5.0 * 1000.0 * 2.0) : 100.0 * 1000.0 / (2.0 * 32 * kCodesPerRange);
        QCOMPARE(a.scale.factor, factor);
    }

    // Each row has one fault only, so the message shows which check refused it. The rows on bridge
    // A spoil the nameplate, the other two name a channel that is not a physical bridge input.
    void tedsRefusals_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        QTest::newRow("voltage input") << QString::fromStdString(kVoltageInput) << 4 << 2.0 << true
                                       << QStringLiteral("请选择桥式物理输入通道");
        QTest::newRow("formula channel") << QString::fromStdString(kFormula) << 4 << 2.0 << true
                                         << QStringLiteral("请选择桥式物理输入通道");
        QTest::newRow("unit a device cannot store") << QString::fromStdString(kBridgeA) << 51 << 2.0 << true
                                                    << QStringLiteral("TEDS 桥路模板参数无效");
        QTest::newRow("template not valid") << QString::fromStdString(kBridgeA) << 4 << 2.0 << false
                                            << QStringLiteral("TEDS 桥路模板参数无效");
        QTest::newRow("sensitivity 0") << QString::fromStdString(kBridgeA) << 4 << 0.0 << true
                                       << QStringLiteral("传感器灵敏度须为非零数，范围 -100 至 100 mV/V");
    }

    void tedsRefusals() {
        QFETCH(QString, channel);
        QFETCH(int, unitCode);
        QFETCH(double, sensitivity);
        QFETCH(bool, valid);
        EngineRig rig(engineChannels());
        rig.engine->setMathDefinitions({quotientOfBridges()});
        const std::vector<ChannelDescriptor> before = rig.engine->channels();
        BridgeSettings settings = tedsSettings();
        settings.unitCode = std::uint8_t(unitCode);
        settings.sensitivityMvPerV = sensitivity;
        settings.valid = valid;
        // The exception type is part of the check: bad arguments give invalid_argument here,
        // whereas a call during a run gives a logic_error.
        QTEST(messageOf<std::invalid_argument>(
                  [&] { rig.engine->applyTedsNameplate(channel.toStdString(), settings, 5u, std::nullopt); }),
              "error");
        // Bridge A is compared in every row, also when another channel was named. The index 0
        // relies on engineChannels() listing bridge A first.
        QCOMPARE(entry(*rig.engine, kBridgeA).sensor.name, before[0].sensor.name);
        QVERIFY(!rig.engine->hasTedsParameters(channel.toStdString()));
    }

    void deviceOperationsWhilePreviewing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        QTest::newRow("read TEDS") << "teds" << QStringLiteral("请先停止采集再读取 TEDS");
        QTest::newRow("write calibration") << "write" << QStringLiteral("请先停止采集再保存标定");
        QTest::newRow("read point table") << "table" << QStringLiteral("请先停止采集再读取标定");
        QTest::newRow("read calibration points") << "points" << QStringLiteral("请先停止采集再读取标定");
        QTest::newRow("apply TEDS") << "apply" << QStringLiteral("请先停止采集和记录，再应用 TEDS 参数");
        QTest::newRow("restore parameters") << "restore" << QStringLiteral("请先停止采集和记录，再恢复设备参数");
    }

    // Refused without touching the device; once stopped it is reached.
    void deviceOperationsWhilePreviewing() {
        QFETCH(QString, operation);
        DeviceRig setup(oneDevice());
        AcquisitionEngine& engine = *setup.rig.engine;
        // The same call is made during the run and after it, so the second result shows that the
        // run alone was the reason for the refusal.
        const auto call = [&] {
            if (operation == QStringLiteral("teds")) {
                engine.readTeds("dev1/a");
            } else if (operation == QStringLiteral("write")) {
                engine.writeDeviceCalibration("dev1/a", {{0.0, 0.0}, {1000.0, 1.0}}, 1);
            } else if (operation == QStringLiteral("table")) {
                engine.readDevicePointTable("dev1/a");
            } else if (operation == QStringLiteral("points")) {
                engine.readDeviceCalibration("dev1/a");
            } else if (operation == QStringLiteral("apply")) {
                engine.applyTedsNameplate("dev1/a", tedsSettings(), std::nullopt, std::nullopt);
            } else {
                engine.restoreDeviceSensorParameters("dev1/a");
            }
        };
        setup.rig.start();
        QTEST(messageOf<std::logic_error>(call), "error");
        QCOMPARE(setup.device->deviceCalls, 0);
        setup.rig.stop();
        QCOMPARE(messageOf<std::logic_error>(call), QStringLiteral("<no exception>"));
        // Applying and restoring parameters work on the channel table only, so they succeed at
        // rest without a device call. The other four operations have to reach the device exactly
        // once.
        const bool forwarded = operation != QStringLiteral("apply") && operation != QStringLiteral("restore");
        QCOMPARE(setup.device->deviceCalls, forwarded ? 1 : 0);
    }
};

// Runs the tests with a core application and no GUI. Because the Q_OBJECT class is defined in a
// .cpp file, the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(EngineConfigurationTest)
#include "test_engine_configuration.moc"
