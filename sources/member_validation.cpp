/*
 * Decides whether several data sources can be joined into one group, and whether a source goes
 * with a set of devices. The join takes the members in order, gathers the identities of each one
 * apart, compares them with those of the members before it, and appends its channels only after
 * these checks. Neither function keeps state between calls, and both report a refusal by throwing.
 */
#include "sources/member_validation.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace tovrin {

namespace {

// The identities of one member, or of all members seen so far.
struct MemberIdentities {
    std::set<std::string> devices;
    std::set<std::string> clocks;
    std::set<std::string> groups;

    void add(const ChannelDescriptor& channel) {
        devices.insert(channel.deviceId);
        clocks.insert(channel.clockId);
        groups.insert(channel.groupId);
    }
    void merge(const MemberIdentities& other) {
        devices.insert(other.devices.begin(), other.devices.end());
        clocks.insert(other.clocks.begin(), other.clocks.end());
        groups.insert(other.groups.begin(), other.groups.end());
    }
};

void refuseShared(const std::set<std::string>& mine, const std::set<std::string>& earlier, const char* message) {
    const bool shared = std::any_of(mine.begin(), mine.end(), [&](const std::string& id) { return earlier.count(id) != 0; });
    if (shared) {
        throw std::invalid_argument(message);
    }
}

} // namespace

std::vector<ChannelDescriptor> validateMembers(const std::vector<const DataSource*>& members) {
    if (members.empty()) {
        throw std::invalid_argument("No devices selected");
    }
    std::vector<ChannelDescriptor> joined;
    std::unordered_set<std::string> channelIds;
    MemberIdentities earlier;
    for (const DataSource* member : members) {
        if (member == nullptr) {
            throw std::invalid_argument("Missing device source");
        }
        auto channels = member->channels();
        if (channels.empty()) {
            throw std::invalid_argument("Device has no channels");
        }
        // Collected apart from the earlier ones because channels of one member may share a device,
        // clock or group; checked channel by channel against a single set, a member with two
        // channels on one clock would be refused.
        MemberIdentities mine;
        for (const auto& channel : channels) {
            // insert reports false for an id already present, so a repeat is caught within one
            // member as well as between two.
            if (!channelIds.insert(channel.id).second) {
                throw std::invalid_argument("采集器通道身份重复，请核对设备序列号");
            }
            mine.add(channel);
        }
        refuseShared(mine.devices, earlier.devices, "采集器设备身份重复");
        refuseShared(mine.clocks, earlier.clocks, "独立采集器不能共享时钟域");
        refuseShared(mine.groups, earlier.groups, "独立采集器不能共享采样组");
        // Merged only after the three checks; done sooner, the member would clash with itself.
        earlier.merge(mine);
        joined.insert(joined.end(), std::make_move_iterator(channels.begin()), std::make_move_iterator(channels.end()));
    }
    return joined;
}

bool sourceMatchesDeviceIds(const std::vector<ChannelDescriptor>& memberChannels,
                            const std::vector<std::string>& deviceIds) {
    const auto matching = std::count_if(memberChannels.begin(), memberChannels.end(), [&](const ChannelDescriptor& channel) {
        return std::find(deviceIds.begin(), deviceIds.end(), channel.deviceId) != deviceIds.end();
    });
    // An empty channel list also ends here; the equality test below would take 0 of 0 as a full
    // match.
    if (matching == 0) {
        return false;
    }
    if (static_cast<std::size_t>(matching) == memberChannels.size()) {
        return true;
    }
    throw std::invalid_argument("Cannot partially remove a device source");
}

} // namespace tovrin
