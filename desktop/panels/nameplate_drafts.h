#pragma once

// Unsaved sensor nameplate edits, kept per channel until they are saved,
// discarded or no longer differ from what the channel has. A bridge sensor's
// draft is keyed by its channel; the nameplate of any other sensor belongs
// to the channel, the kind of sensor and the input mode together. A channel
// switched to another mode loses the drafts of the mode it left: the form
// no longer shows them, and they must not hold anything back unseen.

#include "core/channel_descriptor.h"
#include "desktop/controller/calibration_nameplate.h" // nameplateSensorClass

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

struct NameplateDraftKey {
    std::string channelId;
    std::uint32_t sensorClass = 0; // nameplateSensorClass
    std::uint8_t inputMode = 0; // the effective measurement type
    friend auto operator<=>(const NameplateDraftKey&, const NameplateDraftKey&) = default;
};

NameplateDraftKey nameplateDraftKey(const ChannelDescriptor& channel);

// A measured input other than bridge and TTL: its sensor's nameplate is
// kept on this computer rather than in the device.
bool keepsLocalNameplate(const ChannelDescriptor& channel);

// A TTL input: a channel reporting measurement types whose type is TTL.
bool isTtlChannel(const ChannelDescriptor& channel);

// Whether the drafts of a channel still fit after its physical quantity
// changed from `before` to `after`: an unchanged quantity, or a new custom
// label or unit choice within the same category that does not take the
// category's default unit (a custom quantity has none).
bool quantityChangeKeepsDrafts(const std::optional<PhysicalQuantity>& before,
                               const std::optional<PhysicalQuantity>& after);

class NameplateDrafts {
public:
    const BridgeSettings* bridgeDraft(const std::string& channelId) const;
    void setBridgeDraft(const std::string& channelId, const BridgeSettings& settings);
    void dropBridgeDraft(const std::string& channelId);

    const VoltageNameplate* voltageDraft(const NameplateDraftKey& key) const;
    void setVoltageDraft(const NameplateDraftKey& key, const VoltageNameplate& nameplate);
    void dropVoltageDraft(const NameplateDraftKey& key);

    // Every draft of the channel, of any sensor class and mode.
    void dropChannel(const std::string& channelId);
    // Keeps only the drafts of the listed channels that each channel's
    // present mode holds: a bridge draft of a bridge input, a nameplate
    // draft under the channel's present key.
    void keepChannels(const std::vector<ChannelDescriptor>& channels);
    // The channels with a bridge draft, in id order.
    std::vector<std::string> bridgeDraftChannels() const;

    bool hasBridgeDrafts() const { return !bridge_.empty(); }
    bool empty() const { return bridge_.empty() && voltage_.empty(); }

private:
    std::map<std::string, BridgeSettings> bridge_;
    std::map<NameplateDraftKey, VoltageNameplate> voltage_;
};

// All four fields equal.
bool sameBridgeSettings(const BridgeSettings& a, const BridgeSettings& b);
bool sameVoltageNameplate(const VoltageNameplate& a, const VoltageNameplate& b);

} // namespace tovrin::desktop
