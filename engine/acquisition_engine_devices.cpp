/*
 * Swaps the devices behind an idle engine and brings its channel table, calculated channels and
 * live states in line with the new set. The group source plans the new table first, then the
 * calculated channels that have lost an input are sorted out, and only then is the change applied.
 * The calculated channels that stayed are returned. It throws std::logic_error if the engine is
 * not idle.
 */
#include "engine/acquisition_engine.h"

#include "sources/source_group.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace tovrin {

std::vector<MathChannelDefinition> AcquisitionEngine::changeDevices(
    std::vector<std::unique_ptr<DataSource>>&& newSources, const std::vector<std::string>& removedDeviceIds) {
    if (!isIdle()) {
        throw std::logic_error("请先停止采集和记录再更改设备连接");
    }
    // Joined before mutex_ is taken: a worker that is still finishing may need that mutex, and the
    // join would then never return.
    if (worker_.joinable()) {
        worker_.join(); // the last run ended by itself
    }
    const std::lock_guard lock(mutex_);
    auto* group = dynamic_cast<SourceGroup*>(source_.get());
    if (!group) {
        throw std::logic_error("This source does not support connection management");
    }
    std::vector<ChannelDescriptor> planned = group->planDeviceChange(newSources, removedDeviceIds);

    const auto deviceRemoved = [&](const std::string& deviceId) {
        return std::find(removedDeviceIds.begin(), removedDeviceIds.end(), deviceId) != removedDeviceIds.end();
    };
    std::unordered_set<std::string> kept;
    for (const ChannelDescriptor& channel : physicalChannels()) {
        if (!deviceRemoved(channel.deviceId)) {
            kept.insert(channel.id);
        }
    }
    std::unordered_set<std::string> plannedIds;
    // A channel of a removed device takes over nothing, even when a new device brings the same id
    // back; it keeps the scale and bridge type of the plan.
    for (ChannelDescriptor& channel : planned) {
        plannedIds.insert(channel.id);
        // The user's scale and bridge type stay with the channels that stay.
        const ChannelDescriptor* current = deviceRemoved(channel.deviceId) ? nullptr : channelById(channel.id);
        if (current) {
            channel.scale = current->scale;
            channel.bridgeType = current->bridgeType;
        }
    }

    // The calculated channels that read a channel that goes, directly or
    // through another calculated channel, go as well.
    std::unordered_set<std::string> removed;
    for (const ChannelDescriptor& channel : physicalChannels()) {
        if (plannedIds.count(channel.id) == 0) {
            removed.insert(channel.id);
        }
    }
    // Repeats until a pass adds nothing, because a definition may stand before the one it reads.
    // With m2 reading m1, m1 reading a lost channel and m2 listed first, pass one removes m1, pass
    // two m2, and pass three ends the loop.
    for (bool added = true; added;) {
        added = false;
        for (const MathChannelDefinition& definition : mathDefinitions_) {
            if (removed.count(definition.id) != 0) {
                continue;
            }
            const std::vector<std::string> inputs = MathChannels::referencedInputs(definition, channels_);
            if (std::any_of(inputs.begin(), inputs.end(), [&](const std::string& id) { return removed.count(id); })) {
                removed.insert(definition.id);
                added = true;
            }
        }
    }
    std::vector<MathChannelDefinition> remaining;
    for (const MathChannelDefinition& definition : mathDefinitions_) {
        if (removed.count(definition.id) == 0) {
            remaining.push_back(definition);
        }
    }

    // Built before the group is touched, so an exception here leaves devices and tables as they
    // were. remaining is not moved, since it is stored and returned below.
    auto rebuilt = std::make_unique<MathChannels>(std::move(planned), remaining);
    group->applyDeviceChange(std::move(newSources), removedDeviceIds);
    channels_ = rebuilt->descriptors;
    mathDefinitions_ = remaining;
    mathChannels_ = std::move(rebuilt);

    std::unordered_set<std::string> tableIds;
    for (const ChannelDescriptor& channel : channels_) {
        tableIds.insert(channel.id);
    }
    for (auto it = liveStates_.begin(); it != liveStates_.end();) {
        // A state survives only if its id is both in the new table and in kept. An id that came
        // back with a new device therefore starts without the old samples.
        if (tableIds.count(it->first) == 0 || kept.count(it->first) == 0) {
            it = liveStates_.erase(it);
        } else {
            ++it;
        }
    }
    auto& plotted = display_.plottedIds;
    plotted.erase(std::remove_if(plotted.begin(), plotted.end(),
                                 [&](const std::string& id) { return tableIds.count(id) == 0; }),
                  plotted.end());
    rebuildSnapshot();
    return remaining;
}

} // namespace tovrin
