// What a multipoint curve is made for: proposing the parameters of the next
// curve and storing the user's.

#include "desktop/controller/controller.h"

#include "core/physical_quantities.h"
#include "core/sample_rate.h"
#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "core/units.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Used when neither a matching nameplate nor a direct voltage input's limit offers a range.
constexpr double kDefaultVoltageRange = 10.0;
constexpr double kMaxProposedReferenceFrequencyHz = 100.0;
// A quarter of the rate leaves the reference tone well below Nyquist.
constexpr double kReferenceFrequencyRateShare = 0.25;

// Returned when there is nothing to propose for: no selection, a calculated channel or an
// engineering input. The unit code marks it as empty.
const MultipointSettings kNoProposal{kNoUnitCode, 0.0, 0.0};

// The proposal for an IEPE or voltage input without stored parameters.
MultipointSettings voltageInputDefaults(const ChannelDescriptor& channel) {
    MultipointSettings proposal;
    proposal.unitCode = channelUnitCodeOrDefault(channel);
    const std::optional<VoltageNameplate>& nameplate = channel.sensor.voltageNameplate;
    // The nameplate's range is taken only if its unit is the proposed one, because a number given
    // in another unit would mean something else here. A range of zero or less is passed over as
    // well.
    if (nameplate && nameplate->unitCode == proposal.unitCode && nameplate->range > 0.0) {
        proposal.range = nameplate->range;
    } else if (channel.input == InputKind::voltage && channel.directVoltage && channel.voltageLimit) {
        // A direct voltage input measures the voltage itself, so its limit can serve as the range.
        proposal.range = *channel.voltageLimit;
    } else {
        proposal.range = kDefaultVoltageRange;
    }
    if (channel.input == InputKind::iepe) {
        // A quarter of the rate, rounded down and capped at 100 Hz: a rate of 250 Hz proposes 62
        // Hz, and 2000 Hz gives 500, which the cap reduces to 100.
        proposal.referenceFrequencyHz = std::min(
            std::floor(sampleRateHz(channel.rate) * kReferenceFrequencyRateShare), kMaxProposedReferenceFrequencyHz);
    }
    return proposal;
}

// The proposal for a bridge input without stored parameters: its nameplate,
// the range to thousandths where that still suits the channel.
MultipointSettings bridgeDefaults(const ChannelDescriptor& channel) {
    const std::optional<BridgeSettings>& nameplate = channel.sensor.bridgeSettings;
    if (!nameplate || !nameplate->valid) {
        // Without a valid nameplate only the unit can be proposed; the range of 0.0 is left for
        // the user to fill in.
        return {channelUnitCode(channel), 0.0, 0.0};
    }
    // Rounding turns 49.9996 into 50.0, but it would also turn 0.0004 into 0.0. The rounded range
    // is therefore checked against the channel, and the exact one is returned if it does not pass.
    const MultipointSettings rounded{nameplate->unitCode, roundToThousandths(nameplate->range), 0.0};
    if (validMultipointSettings(channel, rounded)) {
        return rounded;
    }
    return {nameplate->unitCode, nameplate->range, 0.0};
}

// Turns the parser's valid flag into an optional, so that each source in multipointSettings can be
// tried and passed over in the same way.
std::optional<MultipointSettings> validSettingsIn(const QJsonObject& object, const ChannelDescriptor& channel) {
    const ParsedMultipointSettings parsed = parseMultipointSettings(object, channel);
    return parsed.valid ? std::optional<MultipointSettings>(parsed.settings) : std::nullopt;
}

} // namespace

// The multipoint calibration loaded for the selected channel.
void Controller::clearLoadedMultipoint() {
    dropSavedCalibrationView();
}

// Tries the sources in a fixed order and returns the first valid one: the user's saved settings,
// then the parameters kept with the channel's existing curve, then defaults from the nameplate and
// the channel. Settings stored by saveMultipointSettings therefore outrank those of an older
// curve.
MultipointSettings Controller::multipointSettings() const {
    const ChannelDescriptor* selected = selectedChannel();
    if (!selected || selected->calculated || selected->input == InputKind::engineering) {
        return kNoProposal;
    }
    const ChannelDescriptor& channel = *selected;
    // Every source that cannot be read is passed over: a proposal never fails.
    try {
        const QJsonObject stored =
            readCalibrationDocument(multipointSettingsFilePath(channel), CalibrationFileKind::multipointSettings);
        if (const std::optional<MultipointSettings> found = validSettingsIn(stored, channel)) {
            return *found;
        }
    } catch (const std::exception&) {
    }
    // IEPE and voltage inputs are settled within this block, which ends in a return; only bridge
    // inputs go on to the stored bridge document.
    if (channel.input == InputKind::iepe || channel.input == InputKind::voltage) {
        try {
            if (const std::optional<MultipointSettings> found =
                    validSettingsIn(readVoltageCalibrationFile(channel), channel)) {
                return *found;
            }
        } catch (const std::exception&) {
        }
        return voltageInputDefaults(channel);
    }
    try {
        const QJsonObject document = readStoredCalibrationDocument();
        // Curves saved without settings took their parameters from the nameplate and carry another
        // method in their revision. They are skipped, and bridgeDefaults reads the present
        // nameplate instead.
        if (isMultipointRevision(document)) {
            if (const std::optional<MultipointSettings> found =
                    validSettingsIn(document.value(QStringLiteral("binding")).toObject(), channel)) {
                return *found;
            }
        }
    } catch (const std::exception&) {
    }
    return bridgeDefaults(channel);
}

// Stores the parameters for the next curve without touching the engine or a curve in use. It
// refuses the same channels for which multipointSettings has no proposal, and in addition a busy
// controller.
bool Controller::saveMultipointSettings(const MultipointSettings& settings) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (!isIdle() || !selected || selected->calculated || selected->input == InputKind::engineering) {
            throw std::logic_error(trStdString("请先停止采集和记录"));
        }
        const bool iepe = selected->input == InputKind::iepe;
        if (!validMultipointSettings(*selected, settings)) {
            throw std::invalid_argument(iepe ? trStdString("请填写有效的传感器单位、量程和参考频率。")
                                             : trStdString("请填写有效的传感器单位和量程。"));
        }
        // The reference frequency is written for IEPE inputs only; for other inputs the document
        // is made without one, whatever value the caller passed.
        writeCalibrationFile(multipointSettingsFilePath(*selected),
                             multipointSettingsDocument(settings.unitCode, settings.range,
                                                        iepe ? std::optional<double>(settings.referenceFrequencyHz)
                                                             : std::nullopt));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

} // namespace tovrin::desktop
