// Stored curves come from the archive's files and from the instrument's
// memory: whatever a document holds, deciding whether it belongs to a channel
// must refuse it with an error of its own or give a view the controller can
// apply as it stands.
#include "fuzz/fuzz_require.h"
#include "core/calibration.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/simulated_bridge_nameplate.h"
#include "desktop/controller/stored_calibration_evaluation.h"
#include "desktop/controller/voltage_input_calibration.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

// A 2 mV/V, 100 N force sensor on a full bridge at 4800 Hz.
ChannelDescriptor bridge() {
    ChannelDescriptor channel;
    channel.id = "dev1/ch1";
    channel.deviceId = "dev1";
    channel.sensor.serial = "SN-7";
    channel.sensor.unit = "N";
    channel.sensor.bridgeSettings = BridgeSettings{4, 2.0, 100.0, true};
    channel.rate = {4800, 1};
    channel.gain = 32;
    channel.sixWire = true;
    return channel;
}

// Derives the calculated voltage channel that accompanies a bridge: a copy with the suffix added
// to its id, so "dev1/ch1" becomes "dev1/ch1" plus kVoltageChannelSuffix, while device, sensor and
// rate stay equal to the bridge's.
ChannelDescriptor companionOf(const ChannelDescriptor& channel) {
    ChannelDescriptor companion = channel;
    companion.id += kVoltageChannelSuffix;
    companion.calculated = true;
    companion.deviceCalculated = true;
    companion.deviceElectricalByChop = true;
    companion.electricalChopPair = true;
    DeviceElectricalTable table;
    table.sequence = 7;
    table.gain = channel.gain;
    companion.deviceElectrical = table;
    // Built from the same 7 as table.sequence above, so that the scale's revision and the table it
    // refers to agree; change both together.
    companion.scale.revision = firmwareElectricalRevision(7).toStdString();
    return companion;
}

// Gain 32 and rate 4800/1 repeat the values in bridge(), so the table describes the channel under
// test; a change there has to be made here too.
vmt620::DeviceCalibrationTable pointTable() {
    vmt620::DeviceCalibrationTable table;
    table.valid = true;
    table.gain = 32;
    table.rate = {4800, 1};
    table.points = {{0.0, 0.0}, {100000.0, 1234.0}};
    return table;
}

// The bounds of 2 to 11 points hold for every view, even one that cannot be enabled; the scale and
// the unit are demanded only of a view that can.
void checkView(const SavedCalibrationView& view) {
    require(view.points.size() >= 2 && view.points.size() <= 11);
    if (view.canEnable) {
        // What the controller then builds must hold.
        const ChannelScale scale = loadingCalibration(view.points, view.revision.toStdString());
        require(scale.valid);
        require(!view.unit.isEmpty());
    }
}

// Judges the document for the bridge channel, with its companion also in the list. The two caught
// exception types count as a refusal; any other type leaves the function and ends the run as a
// finding.
void evaluateBridge(const QJsonObject& document, bool realDevices, const QString& basis) {
    const std::vector<ChannelDescriptor> channels{bridge(), companionOf(bridge())};
    StoredCalibrationContext context;
    context.selectedChannelId = channels.front().id;
    context.channels = channels;
    context.realDevices = realDevices;
    context.rawCodeBasis = basis;
    // Ignores the channel id it is given and answers with the same table each time, so a result
    // depends only on the document and the arguments.
    context.readDevicePointTable = [](const std::string&) { return pointTable(); };
    try {
        checkView(evaluateStoredCalibration(document, context));
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
}

void evaluateVoltageInput(const QJsonObject& document, InputKind kind, bool directVoltage) {
    ChannelDescriptor channel = bridge();
    channel.input = kind;
    channel.directVoltage = directVoltage;
    channel.voltageLimit = 10.0;
    channel.inputCalibrationRevision = "input-cal/3";
    // Both settings run on the same channel. No view is an accepted answer to either, but a view
    // that is returned must be enableable, even when the caller did not ask for enabled ones only.
    for (const bool onlyIfEnabled : {false, true}) {
        try {
            const std::optional<SavedCalibrationView> view = voltageInputCalibrationView(channel, document, onlyIfEnabled);
            if (view) {
                require(view->canEnable);
                const ChannelScale scale = voltageInputScaleFromView(channel, *view);
                require(scale.valid);
            }
        } catch (const std::runtime_error&) {
        } catch (const std::invalid_argument&) {
        }
    }
}

// Narrower than the other checks: only invalid_argument counts as a refusal here, so a
// runtime_error would be a finding.
void simulatedNameplate(const QJsonObject& document) {
    try {
        const SimulatedBridgeNameplate nameplate = parseSimulatedBridgeNameplate(document);
        require(nameplate.settings.valid);
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.size() > kMaxCalibrationFileBytes) {
        return 0; // refused before it is parsed
    }
    // Parsed once, outside any try block: bytes that are not a usable document must come back as a
    // QJsonObject, since an exception here ends the run as a finding.
    const QJsonObject document = parseCalibrationDocument(bytes);
    evaluateBridge(document, false, QString());
    evaluateBridge(document, true, QStringLiteral("adc24"));
    evaluateBridge(document, true, QStringLiteral("adc24/sinc4"));
    evaluateVoltageInput(document, InputKind::iepe, false);
    evaluateVoltageInput(document, InputKind::voltage, true);
    evaluateVoltageInput(document, InputKind::voltage, false);
    simulatedNameplate(document);
    return 0;
}
