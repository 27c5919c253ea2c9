// Taring and resetting a channel's zero through the controller, and the
// simulated input signals the calibration panel drives.
#include "controller_rig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

const std::string kCompanion = "dev/a/voltage";

// A bridge input whose raw codes read a tenth of a unit, B, and A's voltage
// companion, a device-calculated channel.
std::vector<ChannelDescriptor> zeroingChannels() {
    // The companion is built as an ordinary bridge descriptor, and only these two flags make it a
    // calculated channel. The refusal row for a calculated channel rests on them.
    ChannelDescriptor companion = testing::bridgeChannel(kCompanion, "A voltage");
    companion.calculated = true;
    companion.deviceCalculated = true;
    return {testing::bridgeChannel(kBridgeA, "A", 0.1), testing::bridgeChannel(kBridgeB, "B"), companion};
}

// All 480 samples carry the same code, so the expected reading is exact whichever of them a tare
// uses. The callers start blocks at 0, 480 and 960, so the signal runs on without a gap.
SampleBlockPtr constantBlock(std::uint64_t first, std::int32_t code) {
    return testing::rawBlock(kBridgeA, first, 480, [code](std::uint64_t) { return code; });
}

// An unknown id gives NaN, not 0, so a missing channel fails a comparison with a finite offset
// instead of passing as an untouched zero.
double offsetOf(const Controller& c, const std::string& id) {
    for (const ChannelDescriptor& channel : c.channels()) {
        if (channel.id == id) {
            return channel.scale.offset;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

QStringList texts(const QSignalSpy& spy) {
    QStringList list;
    for (const QList<QVariant>& arguments : spy) {
        list.append(arguments.front().toString());
    }
    return list;
}

// The result is borrowed, not owned, and is null if no physical channel has this kind. A caller
// that goes on to change the controller should copy the id first.
const ChannelDescriptor* firstOfKind(const Controller& c, InputKind kind) {
    for (const ChannelDescriptor& channel : c.channels()) {
        if (channel.input == kind && !channel.calculated) {
            return &channel;
        }
    }
    return nullptr;
}

} // namespace

class ControllerZeroingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and before each data row, so settings stored
    // by one run do not reach the next.
    void init() { PrivateStorage::clearSettings(); }

    void taringTwiceAndResetting() {
        PrivateHome home;
        RigOptions options;
        options.channels = zeroingChannels();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        c.selectChannel(kBridgeA);
        QVERIFY(rig.startPreview());
        rig.feed({constantBlock(0, 125)});
        c.refreshAcquisition();
        QVERIFY(c.canZero());

        // The spies are created after selection and preview, so they count only what the zeroing
        // calls emit.
        QSignalSpy messages(&c, &Controller::message);
        QSignalSpy channelsChanged(&c, &Controller::channelsChanged);
        QVERIFY(c.zeroChannel());
        // Code 125 times the factor 0.1 reads 12.5, and the offset that brings this to zero is
        // -12.5.
        QCOMPARE(offsetOf(c, kBridgeA), -12.5);
        QCOMPARE(channelsChanged.count(), 1);

        rig.feed({constantBlock(480, 127)});
        c.refreshAcquisition();
        QVERIFY(c.zeroChannel());
        // The second tare replaces the first instead of adding to it. With -12.5 in force code 127
        // shows 0.2, and the full offset becomes -12.7, not -0.2 or -25.2.
        QCOMPARE(offsetOf(c, kBridgeA), -12.7);
        // The present reading is now the zero.
        rig.feed({constantBlock(960, 127)});
        c.refreshAcquisition();
        // QCOMPARE on doubles is relative, so a rounding residue next to 0 would fail. Adding 1 to
        // both sides turns it into a usable absolute tolerance.
        QCOMPARE(c.snapshot().channels.front().lastValue + 1.0, 1.0);

        QVERIFY(c.resetZeroOffset());
        QCOMPARE(offsetOf(c, kBridgeA), 0.0);
        // The reset touches only the offset; the factor of the scale has to survive it.
        QCOMPARE(c.channels().front().scale.factor, 0.1);
        QVERIFY(messages.isEmpty());
        rig.stopPreview();
    }

    void aDirectVoltageNameplateResetsToItsZero() {
        PrivateHome home;
        ChannelDescriptor voltage = testing::bridgeChannel(kBridgeA, "V", 200.0);
        voltage.input = InputKind::voltage;
        voltage.scale.revision = kScaleVoltageNameplate;
        // This offset differs from both 0 and the expected result, so the test can tell a real
        // reset from one that keeps the old value or simply clears it.
        voltage.scale.offset = 3.0;
        voltage.sensor.voltageNameplate = VoltageNameplate{5.0, 0.5, 0, 10.0};
        RigOptions options;
        options.channels = {voltage};
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        c.selectChannel(kBridgeA);
        // No preview is running here: unlike zeroChannel(), the reset needs no reading.
        QVERIFY(c.resetZeroOffset());
        // With the factor 200 an input of 0.5, as given in the nameplate, reads 0.5 * 200 - 100 =
        // 0. The offset therefore goes to -100 and not to 0.
        QCOMPARE(offsetOf(c, kBridgeA), -100.0);
    }

    void refusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("text");
        const QString noReading = QStringLiteral("请先开始预览并取得有效单位读数");
        QTest::newRow("no preview") << "idle" << noReading;
        QTest::newRow("preview without a sample yet") << "preview" << noReading;
        QTest::newRow("reading with a notice") << "notice" << noReading;
        QTest::newRow("a calculated channel") << "companion"
                                              << QStringLiteral("请选择物理输入通道执行此操作");
        QTest::newRow("a manual recording")
            << "recording" << QStringLiteral("正在记录文件，请等待本次记录完成或停止任务后再调零。");
    }
    void refusals() {
        QFETCH(QString, situation);
        QFETCH(QString, text);
        PrivateHome home;
        QTemporaryDir folder;
        RigOptions options;
        options.channels = zeroingChannels();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        c.selectChannel(situation == "companion" ? kCompanion : kBridgeA);
        if (situation != "idle") {
            QVERIFY(rig.startPreview());
        }
        // Only "idle" and "preview" go without a sample. The recording row has a valid reading, so
        // the recording itself must be what blocks the tare.
        if (situation == "notice" || situation == "recording" || situation == "companion") {
            rig.feed({constantBlock(0, 125)});
            c.refreshAcquisition();
        }
        if (situation == "notice") {
            // The notice is set after the refresh, and none follows, so the channel has both a
            // reading and a notice when the tare is tried.
            ControllerProbe::setLiveNotice(c, kBridgeA, "设备电压无效");
        }
        if (situation == "recording") {
            QVERIFY(c.startRecording(folder.filePath("held.tov")));
            QVERIFY(!c.canZero());
        }
        // The spy starts after the recording has begun, so the list compared below holds the
        // refusal alone.
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.zeroChannel());
        QCOMPARE(texts(messages), QStringList{text});
        QCOMPARE(offsetOf(c, kBridgeA), 0.0);
        QCOMPARE(rig.linesOf("operation_error").size(), 1);
        if (situation == "recording") {
            // The reset is held back alike, so the file never sees a scale change.
            QVERIFY(!c.resetZeroOffset());
            // One message came from zeroChannel() and one from the refused reset.
            QCOMPARE(messages.count(), 2);
            c.stopRecording();
        }
        rig.stopPreview();
    }

    void simulatedInputsReachTheSimulatorAndEmitNothing() {
        PrivateHome home;
        RigOptions options;
        options.simulator = true;
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        QVERIFY(c.useSimulatedDevices(true));
        const ChannelDescriptor* iepe = firstOfKind(c, InputKind::iepe);
        QVERIFY(iepe != nullptr);
        // The id is copied because the channel list is reloaded further down, and the pointer must
        // not be used after that.
        const std::string iepeId = iepe->id;
        c.selectChannel(iepeId);
        QCOMPARE(c.simulatedIepe(), std::optional<double>(0.0)); // no settings yet: 0, not absent
        // Which of the two getters has a value depends on the input kind of the selected channel;
        // the other one is empty.
        QCOMPARE(c.simulatedVoltage(), std::nullopt);

        QSignalSpy updated(&c, &Controller::updated);
        QSignalSpy channelsChanged(&c, &Controller::channelsChanged);
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(c.setSimulatedIepe(0.25, 100.0));
        QCOMPARE(c.simulatedIepe(), std::optional<double>(0.25));
        QVERIFY(updated.isEmpty() && channelsChanged.isEmpty() && messages.isEmpty());

        // The simulator's own refusal passes on.
        QVERIFY(!c.setSimulatedIepe(0.25, 0.5));
        // The voltage 0.25 was accepted a moment ago with 100.0, so it is the reference of 0.5
        // that is refused here.
        QCOMPARE(texts(messages), QStringList{"无效的模拟 IEPE 电压或参考频率"});

        // An input switched to voltage.
        ControllerProbe::engine(c).setInputMode(iepeId, MeasurementType::voltage, std::nullopt);
        // The mode was changed at the engine, behind the controller, so its channel list has to be
        // reloaded before the channel is selected again.
        ControllerProbe::reloadChannels(c);
        c.selectChannel(iepeId);
        QCOMPARE(c.simulatedIepe(), std::nullopt);
        // The simulator starts a voltage input at 0 V; what it holds is passed on.
        QCOMPARE(c.simulatedVoltage(), std::optional<double>(0.0));
        QVERIFY(c.setSimulatedVoltage(1.5));
        QCOMPARE(c.simulatedVoltage(), std::optional<double>(1.5));
        // Asking the simulator itself shows that the value arrived there and is not just
        // remembered by the controller.
        QCOMPARE(ControllerProbe::simulator(c)->simulatedVoltage(iepeId), std::optional<double>(1.5));
    }

    void simulatedInputsRefused_data() {
        QTest::addColumn<bool>("simulator");
        QTest::newRow("no simulator (instruments)") << false;
        QTest::newRow("during a calibration-point capture") << true;
    }
    void simulatedInputsRefused() {
        QFETCH(bool, simulator);
        PrivateHome home;
        RigOptions options;
        options.simulator = simulator;
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        if (simulator) {
            QVERIFY(c.useSimulatedDevices(true));
            c.selectChannel(firstOfKind(c, InputKind::iepe)->id);
            // The channel is selected before the capture is marked active, so the setters have a
            // valid IEPE input and only the capture stands in their way.
            ControllerProbe::setCaptureActive(c, true);
        }
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.setSimulatedVoltage(1.0));
        QVERIFY(!c.setSimulatedIepe(0.1, 100.0));
        const QString refused = QStringLiteral("模拟电压只可在未采点时调整");
        QCOMPARE(texts(messages), (QStringList{refused, refused}));
        if (!simulator) {
            QCOMPARE(c.simulatedIepe(), std::nullopt);
            QCOMPARE(c.simulatedVoltage(), std::nullopt);
        } else {
            // The refused 0.1 left no trace: the input still holds its starting value.
            QCOMPARE(c.simulatedIepe(), std::optional<double>(0.0));
        }
    }
};

QTEST_GUILESS_MAIN(ControllerZeroingTest)
#include "test_controller_zeroing.moc"
