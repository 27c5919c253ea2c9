// What a connection brings back for the instruments it adds: the curve an
// instrument keeps, the excitation preheat and the processing of the channel
// set; and the saved-curve view the controller holds belongs to the channel
// selected at the end.
#include "controller_rig.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"
#include "instrument_ports.h"
#include "sources/vmt620/portable_calibration.h"
#include "sources/vmt620/source.h"

#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::desktop::Controller;

namespace {

// Written into the kept record and expected back in both the channel's scale and the saved-curve
// view, which ties those two to this one curve.
const QString kCurveRevision = QStringLiteral("voltage-loading/2026-03-01T08:00:00.000Z");

// The channels the instrument reports, read by a source of the test's own
// whose port closes before the controller opens it.
std::vector<ChannelDescriptor> channelsOf(FakeInstrument& instrument,
                                          const tovrin::vmt620::SerialEndpoint& endpoint,
                                          std::shared_ptr<ManualClock> clock) {
    // The source is local and goes away on return. The descriptors are returned by value, so they
    // outlive it.
    const tovrin::vmt620::Source source(instrument.transport(), endpoint, false, std::move(clock));
    return source.channels();
}

// Takes the first channel as the bridge, so the list must not be empty. The reference points into
// the caller's vector and is valid only as long as that vector is.
const ChannelDescriptor& bridgeOf(const std::vector<ChannelDescriptor>& channels) {
    return channels.front();
}

// A voltage-loading curve taken on the bridge as it is now, switched on and
// kept in the instrument.
void keepCurveIn(FakeInstrument& instrument, const std::vector<ChannelDescriptor>& channels) {
    // Needs at least two channels: the bridge first, then a companion with its deviceElectrical
    // set. A shorter list makes at(1) throw.
    const ChannelDescriptor& bridge = bridgeOf(channels);
    const ChannelDescriptor& companion = channels.at(1);
    tovrin::vmt620::PortableCalibration record;
    // The points lie on a straight line of slope 0.5: 250 at 500 and 500 at 1000.
    record.points = {{0.0, 0.0}, {500.0, 250.0}, {1000.0, 500.0}};
    // From here on the conditions are copied from the reported channels instead of being written
    // as constants, so the record agrees with the instrument it is put into. The bridge must have
    // bridgeSettings, as they are dereferenced.
    record.bridgeSettings = *bridge.sensor.bridgeSettings;
    record.sensorIdentity = bridge.sensor.serial;
    record.revision = kCurveRevision.toStdString();
    // The sequence comes from the companion channel, not from the bridge.
    record.tableSequence = companion.deviceElectrical->sequence;
    record.gain = bridge.gain;
    record.sensorDirection = bridge.sensor.direction;
    record.sixWire = bridge.sixWire;
    record.conditionsBound = 1;
    // Writes straight into the fake instrument's state, so it has to run before the controller
    // connects for the curve to be found.
    instrument.state.portable.present = true;
    instrument.state.portable.sequence = 3;
    instrument.state.portable.commitState = 2;
    instrument.state.portable.payload = tovrin::vmt620::encodePortableCalibration(record);
}

// Returns a pointer into the controller's own list, or null for an unknown id. Look the channel up
// again after anything that changes the channels.
const ChannelDescriptor* channelIn(Controller& controller, const std::string& id) {
    for (const ChannelDescriptor& channel : controller.channels()) {
        if (channel.id == id) {
            return &channel;
        }
    }
    return nullptr;
}

} // namespace

// The tests set up stored settings or instrument state first and connect afterwards, because what
// they check is what connecting brings back.
class ConnectionRestoresTest : public QObject {
    Q_OBJECT

private slots:
    // Clears what an earlier test or row stored, such as the preheat setting or the calculated
    // channels, so it cannot be restored here.
    void init() { PrivateStorage::clearSettings(); }

    void theInstrumentsCurveIsAppliedAndViewed() {
        // Declared before the rig and therefore destroyed after it, so the private home outlasts
        // the controller that uses it.
        PrivateHome home;
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        const std::vector<ChannelDescriptor> channels =
            channelsOf(*instrument, {"/dev/ttyACM0", "VMT620-A"}, bench.rig.clock);
        keepCurveIn(*instrument, channels);

        // The empty text names no port. theViewIsTheSelectedChannels uses the same call to connect
        // two instruments at once.
        QVERIFY(bench.controller().connectVmt620(""));

        const ChannelDescriptor* bridge = channelIn(bench.controller(), bridgeOf(channels).id);
        QVERIFY(bridge != nullptr);
        // The revision reaches the scale only if the kept record was decoded and applied to the
        // bridge. The view is checked separately below, since the controller holds it apart from
        // the channel.
        QCOMPARE(QString::fromStdString(bridge->scale.revision), kCurveRevision);
        QVERIFY(bridge->scale.voltageInput);
        QCOMPARE(bench.controller().selectedChannelId(), bridge->id);
        QVERIFY(bench.controller().savedCalibrationView().has_value());
        QCOMPARE(bench.controller().savedCalibrationView()->revision, kCurveRevision);
    }

    void preheatFollowsTheStoredSetting_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("kept on") << true;
        QTest::newRow("off") << false;
    }
    void preheatFollowsTheStoredSetting() {
        QFETCH(bool, stored);
        PrivateHome home;
        // Stored before the rig exists, so the controller finds the setting whether it reads it
        // when built or when connecting.
        tovrin::desktop::applicationSettings().setValue(tovrin::desktop::kExcitationPreheatKey.toString(),
                                                        stored);
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");

        QVERIFY(bench.controller().connectVmt620(""));

        QCOMPARE(bench.controller().excitationPreheatEnabled(), stored);
        // The controller's flag alone would not show that the instrument was told, so its own
        // configuration is checked too.
        QCOMPARE(instrument->state.configuration.excitationOn, stored);
    }

    void theChannelSetsProcessingIsLoaded() {
        PrivateHome home;
        InstrumentRig bench;
        auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        const std::vector<ChannelDescriptor> channels =
            channelsOf(*instrument, {"/dev/ttyACM0", "VMT620-A"}, bench.rig.clock);
        tovrin::MathChannelDefinition doubled;
        doubled.id = "math/doubled";
        doubled.name = "doubled";
        // The input refers to the bridge by the id the instrument reports, which is why the
        // channels are read before the controller connects.
        doubled.inputX = bridgeOf(channels).id;
        doubled.expression = "2 * x";
        doubled.unit = "N";
        doubled.enabled = true;
        {
            // The inner block ends the life of this QSettings object, which writes its pending
            // changes, before the controller loads them.
            QSettings settings = tovrin::desktop::applicationSettings();
            // The definitions are stored together with the channel list they belong to. Connecting
            // the same instrument must lead back to that list.
            tovrin::desktop::storeProcessing(settings, channels, std::vector{doubled});
        }

        QVERIFY(bench.controller().connectVmt620(""));

        QCOMPARE(bench.controller().mathDefinitions().size(), std::size_t(1));
        QCOMPARE(bench.controller().mathDefinitions().front().id, doubled.id);
        // A restored definition is not enough: the calculated channel must also appear among the
        // controller's channels.
        QVERIFY(channelIn(bench.controller(), doubled.id) != nullptr);
    }

    // Two instruments at once: the first one's channel is selected, and the
    // view is that channel's (none), not the second instrument's curve.
    void theViewIsTheSelectedChannels() {
        PrivateHome home;
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        auto second = bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2");
        // Only the second instrument gets a curve. A view left over from the last curve applied
        // would therefore have a value, and the final check would fail.
        keepCurveIn(*second, channelsOf(*second, {"/dev/ttyACM1", "VMT620-B"}, bench.rig.clock));

        QVERIFY(bench.controller().connectVmt620(""));

        const std::vector<tovrin::desktop::DeviceListEntry> devices = bench.controller().connectedDevices();
        // Compares device ids, so the test does not depend on which channel of the first
        // instrument is selected.
        QCOMPARE(channelIn(bench.controller(), bench.controller().selectedChannelId())->deviceId,
                 devices.front().deviceId);
        QVERIFY(!bench.controller().savedCalibrationView().has_value());
    }

    // Adding an instrument keeps the selected channel and its view.
    void anAddedInstrumentKeepsTheSelectedView() {
        PrivateHome home;
        InstrumentRig bench;
        auto first = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1");
        keepCurveIn(*first, channelsOf(*first, {"/dev/ttyACM0", "VMT620-A"}, bench.rig.clock));
        QVERIFY(bench.controller().connectVmt620(""));
        // Kept as a copy, to compare with the selection after the second connection.
        const std::string selected = bench.controller().selectedChannelId();
        QVERIFY(bench.controller().savedCalibrationView().has_value());

        bench.ports->plug("/dev/ttyACM1", "VMT620-B", "S2");
        // Names the second port while the first instrument stays connected. The new one holds no
        // curve, so a view that followed it would be empty below.
        QVERIFY(bench.controller().connectVmt620("/dev/ttyACM1"));

        QCOMPARE(bench.controller().selectedChannelId(), selected);
        QVERIFY(bench.controller().savedCalibrationView().has_value());
        QCOMPARE(bench.controller().savedCalibrationView()->revision, kCurveRevision);
    }
};

QTEST_GUILESS_MAIN(ConnectionRestoresTest)
#include "test_connection_restores.moc"
