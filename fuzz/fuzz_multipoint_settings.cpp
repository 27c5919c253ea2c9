// Multipoint parameters are read from the archive's parameters files, from
// voltage-input curves and from the bindings of stored bridge curves: any
// bytes must give either an invalid result or parameters that the validity
// rules accept and that survive being written and read again.
#include "fuzz/fuzz_require.h"
#include "core/channel_descriptor.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/multipoint_settings.h"

#include <QByteArray>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

// Parses one JSON document as multipoint parameters for eight channel variants, four input kinds
// each simulated and not, and checks every accepted result. The entry point passes both the whole
// document and its binding object to parameters(), since either may hold the settings. There each
// valid result must pass the validity rule and the range limits, then survive being written out
// and parsed again for the same channel.
std::vector<ChannelDescriptor> channelKinds() {
    std::vector<ChannelDescriptor> kinds;
    for (const InputKind input : {InputKind::bridge, InputKind::iepe, InputKind::voltage, InputKind::engineering}) {
        for (const bool simulated : {true, false}) {
            ChannelDescriptor channel;
            channel.id = "ch1";
            channel.input = input;
            channel.simulated = simulated;
            channel.rate = SampleRate{1000, 1};
            kinds.push_back(channel);
        }
    }
    return kinds;
}

void parameters(const QJsonObject& object) {
    static const std::vector<ChannelDescriptor> kinds = channelKinds();
    for (const ChannelDescriptor& channel : kinds) {
        const ParsedMultipointSettings parsed = parseMultipointSettings(object, channel);
        if (!parsed.valid) {
            continue;
        }
        const MultipointSettings& settings = parsed.settings;
        require(validMultipointSettings(channel, settings));
        require(std::isfinite(settings.range) && settings.range >= kMinMultipointRange &&
                settings.range <= kMaxMultipointRange);
        const bool iepe = channel.input == InputKind::iepe;
        // The reference frequency is written for IEPE inputs only, yet it is compared for every
        // kind. For the others, parsing must therefore give the same frequency with or without
        // that key in the object.
        const QJsonObject written = multipointSettingsDocument(
            settings.unitCode, settings.range,
            iepe ? std::optional<double>(settings.referenceFrequencyHz) : std::nullopt);
        const ParsedMultipointSettings again = parseMultipointSettings(written, channel);
        // The comparison is exact, so writing may not round: a range that changes in its last
        // digit fails.
        require(again.valid && again.settings.unitCode == settings.unitCode &&
                again.settings.range == settings.range &&
                again.settings.referenceFrequencyHz == settings.referenceFrequencyHz);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.size() > kMaxCalibrationFileBytes) {
        return 0; // refused before it is parsed
    }
    const QJsonObject document = parseCalibrationDocument(bytes);
    parameters(document);
    // A missing binding, or one that is not an object, becomes an empty object, so empty
    // parameters are tried as well.
    parameters(document.value(QStringLiteral("binding")).toObject());
    return 0;
}
