// Restoring what a rebuilt input takes from the archive: a voltage input's
// sensor type, nameplate and enabled curve, and a simulated bridge sensor's
// nameplate.
#include "desktop/controller/controller.h"

#include "core/calibration.h"
#include "core/runtime_text.h"
#include "core/units.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/controller/simulated_bridge_nameplate.h"
#include "desktop/controller/voltage_input_calibration.h"

#include <QFileInfo>
#include <QSettings>

namespace tovrin::desktop {
namespace {

// Engine sensor types of a voltage input.
constexpr std::uint32_t kDisplacementSensorType = 2;
constexpr std::uint32_t kDirectVoltageSensorType = 3;

bool isVoltageTypeInput(const ChannelDescriptor& channel) {
    return channel.input == InputKind::iepe || channel.input == InputKind::voltage;
}

} // namespace

// Needs a live engine. The steps run in a fixed order: sensor type, nameplate, then curve, each
// later one able to replace the scale set before it. It works on a copy of the descriptor because
// the restored type changes directVoltage, which the later lookups must see.
void Controller::restoreVoltageSensorNameplate(const ChannelDescriptor& original) {
    ChannelDescriptor channel = original;
    const auto report = [this](const std::exception& error) {
        emit message(translateRuntimeText(QString::fromUtf8(error.what())));
    };
    try {
        if (channel.input == InputKind::voltage) {
            // The channel's current type is the default, so without a saved choice the comparison
            // below finds no difference and the engine is left alone.
            const bool direct = applicationSettings()
                                    .value(channelSettingsKey(kDirectVoltageSensorsGroup, channel.id),
                                           channel.directVoltage)
                                    .toBool();
            if (direct != channel.directVoltage) {
                engine_->setSensorType(channel.id, direct ? kDirectVoltageSensorType : kDisplacementSensorType);
                // Updated only after the engine took the type. If setSensorType throws, the
                // nameplate is skipped too, as both share one try block.
                channel.directVoltage = direct;
            }
        }
        // The nameplate file follows the sensor type just restored.
        const QString nameplatePath = nameplateFilePath(channel);
        // A missing file is no error: the engine keeps the scale it has.
        if (QFileInfo::exists(nameplatePath)) {
            const VoltageNameplate nameplate =
                parseVoltageNameplate(readCalibrationDocument(nameplatePath, CalibrationFileKind::nameplate),
                                      nameplateSensorClass(channel));
            engine_->setChannelScale(channel.id, voltageNameplateScale(channel.input, nameplate),
                                     unitSymbol(nameplate.unitCode), nameplate);
        }
    } catch (const std::exception& error) {
        report(error); // the curve may still apply
    }
    if (!isVoltageTypeInput(channel)) {
        return;
    }
    try {
        // An enabled curve replaces the nameplate scale.
        if (const std::optional<SavedCalibrationView> view = readVoltageInputCalibration(channel, true)) {
            // Passes the curve's scale and unit but no nameplate, which leaves the channel's
            // nameplate in the engine as it is.
            engine_->setChannelScale(channel.id, voltageInputScaleFromView(channel, *view), view->unit.toStdString(),
                                     std::nullopt);
        }
    } catch (const std::exception& error) {
        report(error);
    }
}

// Needs a live engine as well. Without an archive file nothing changes and nothing is reported; a
// failure becomes a message, so the caller goes on with its other channels or steps.
void Controller::restoreSimulatedBridgeNameplate(const ChannelDescriptor& channel) {
    try {
        const QString path = calibrationFilePath(channel, kSimulatedBridgeNameplateSuffix);
        if (!QFileInfo::exists(path)) {
            return;
        }
        const SimulatedBridgeNameplate nameplate =
            parseSimulatedBridgeNameplate(readCalibrationDocument(path, CalibrationFileKind::localArchive));
        // Reached only once the file has been read and parsed in full, so a file that fails to
        // parse leaves the engine's nameplate untouched.
        engine_->setSensorNameplate(channel.id, nameplate.settings, nameplate.serial);
    } catch (const std::exception& error) {
        emit message(translateRuntimeText(QString::fromUtf8(error.what())));
    }
}

} // namespace tovrin::desktop
