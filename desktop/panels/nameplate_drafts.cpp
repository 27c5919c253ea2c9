/*
 * Stores unsaved nameplate edits in two maps and holds the rules for which of them still apply.
 * The setters overwrite and the lookups return null when there is no draft. Nothing expires by
 * itself: after a channel changes its mode or disappears, its old drafts stay until keepChannels
 * or one of the drop methods removes them. The free functions compute the keys, sort channels by
 * kind and compare values.
 */
#include "desktop/panels/nameplate_drafts.h"

#include "core/physical_quantities.h"
#include "engine/settings_carry_over.h"

#include <algorithm>

namespace tovrin::desktop {

namespace {

// A custom quantity has no default unit, whatever its flag says.
bool takesDefaultUnit(const PhysicalQuantity& quantity) {
    return quantity.useDefaultUnit && isQuantityCategory(quantity.category);
}

// Two absent quantities are equal; one absent and one present differ.
bool sameQuantity(const std::optional<PhysicalQuantity>& a, const std::optional<PhysicalQuantity>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->category == b->category && a->label == b->label && a->useDefaultUnit == b->useDefaultUnit;
}

} // namespace

// Computed from the channel's present state, so the same channel yields another key once its
// sensor class or measurement type changes.
NameplateDraftKey nameplateDraftKey(const ChannelDescriptor& channel) {
    return {channel.id, nameplateSensorClass(channel), static_cast<std::uint8_t>(effectiveMeasurementType(channel))};
}

bool isTtlChannel(const ChannelDescriptor& channel) {
    // A channel that reports no measurement type does not count as TTL.
    return channel.measurementType && channel.measurementType->current == MeasurementType::ttl;
}

bool keepsLocalNameplate(const ChannelDescriptor& channel) {
    return !channel.calculated && channel.input != InputKind::bridge && !isTtlChannel(channel);
}

bool quantityChangeKeepsDrafts(const std::optional<PhysicalQuantity>& before,
                               const std::optional<PhysicalQuantity>& after) {
    if (sameQuantity(before, after)) {
        return true;
    }
    // Only the new quantity's unit choice matters. Within one category, turning the default unit
    // off keeps the drafts and turning it on drops them; a new label with the default unit still
    // on drops them too.
    return before && after && before->category == after->category && !takesDefaultUnit(*after);
}

const BridgeSettings* NameplateDrafts::bridgeDraft(const std::string& channelId) const {
    const auto found = bridge_.find(channelId);
    // The pointer leads into the map. Map nodes do not move, so it holds until this entry is
    // erased, and a later setBridgeDraft for the channel changes the value it points to.
    return found == bridge_.end() ? nullptr : &found->second;
}

void NameplateDrafts::setBridgeDraft(const std::string& channelId, const BridgeSettings& settings) {
    bridge_[channelId] = settings;
}

void NameplateDrafts::dropBridgeDraft(const std::string& channelId) {
    bridge_.erase(channelId);
}

const VoltageNameplate* NameplateDrafts::voltageDraft(const NameplateDraftKey& key) const {
    const auto found = voltage_.find(key);
    return found == voltage_.end() ? nullptr : &found->second;
}

void NameplateDrafts::setVoltageDraft(const NameplateDraftKey& key, const VoltageNameplate& nameplate) {
    voltage_[key] = nameplate;
}

void NameplateDrafts::dropVoltageDraft(const NameplateDraftKey& key) {
    voltage_.erase(key);
}

void NameplateDrafts::dropChannel(const std::string& channelId) {
    bridge_.erase(channelId);
    // One channel can have several entries here, one for each sensor class and mode, so the whole
    // map is searched by channel id.
    std::erase_if(voltage_, [&](const auto& entry) { return entry.first.channelId == channelId; });
}

void NameplateDrafts::keepChannels(const std::vector<ChannelDescriptor>& channels) {
    std::map<std::string, const ChannelDescriptor*> listed;
    for (const ChannelDescriptor& channel : channels) {
        // If an id is listed twice, the first descriptor counts.
        listed.emplace(channel.id, &channel);
    }
    std::erase_if(bridge_, [&](const auto& entry) {
        const auto found = listed.find(entry.first);
        return found == listed.end() || found->second->input != InputKind::bridge;
    });
    std::erase_if(voltage_, [&](const auto& entry) {
        const auto found = listed.find(entry.first.channelId);
        // The end test comes first because the others dereference the entry. A draft stored under
        // input mode 1 goes when its channel now reports mode 2, even if the sensor class is the
        // same.
        return found == listed.end() || !keepsLocalNameplate(*found->second) ||
               nameplateDraftKey(*found->second) != entry.first;
    });
}

std::vector<std::string> NameplateDrafts::bridgeDraftChannels() const {
    std::vector<std::string> ids;
    ids.reserve(bridge_.size());
    for (const auto& entry : bridge_) {
        ids.push_back(entry.first);
    }
    return ids;
}

bool sameBridgeSettings(const BridgeSettings& a, const BridgeSettings& b) {
    // Numbers are compared exactly, without a tolerance, so the smallest edit counts as a
    // difference.
    return a.unitCode == b.unitCode && a.sensitivityMvPerV == b.sensitivityMvPerV && a.range == b.range &&
           a.valid == b.valid;
}

bool sameVoltageNameplate(const VoltageNameplate& a, const VoltageNameplate& b) {
    return a.sensitivity == b.sensitivity && a.zeroVolts == b.zeroVolts && a.unitCode == b.unitCode &&
           a.range == b.range;
}

} // namespace tovrin::desktop
