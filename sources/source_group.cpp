// The source group's members: checking them, listing and addressing their
// channels, forwarding settings and changing the member list while stopped.
#include "sources/source_group.h"

#include "sources/member_validation.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tovrin {

namespace {

// Borrowed pointers in member order, for `validateMembers`; the unique pointers keep ownership, so
// the view must not outlive them.
std::vector<const DataSource*> viewOf(const MemberSources& sources) {
    std::vector<const DataSource*> view;
    view.reserve(sources.size());
    for (const auto& source : sources) {
        view.push_back(source.get());
    }
    return view;
}

// A vector does not promise the order in which it destroys its elements, so they are removed from
// the back one by one.
void destroyLastFirst(MemberSources& sources) {
    while (!sources.empty()) {
        sources.pop_back();
    }
}

} // namespace

// If validation throws, the destructor does not run, but members_ is already built and releases
// the sources. On success there is one clock offset per member, starting at zero.
SourceGroup::SourceGroup(MemberSources members, SteadyClockPtr clock)
    : members_(std::move(members)), clock_(std::move(clock)) {
    validateMembers(viewOf(members_));
    clockOffsets_.assign(members_.size(), 0.0);
}

SourceGroup::~SourceGroup() {
    // Stopping comes first because the receive threads of a running group still use the members.
    stop();
    destroyLastFirst(members_);
}

std::vector<ChannelDescriptor> SourceGroup::channels() const {
    std::vector<ChannelDescriptor> joined;
    for (const auto& member : members_) {
        auto list = member->channels();
        joined.insert(joined.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
    return joined;
}

DataSource& SourceGroup::deviceFor(const std::string& channelId) {
    return lookupDeviceFor(channelId);
}

DataSource& SourceGroup::lookupDeviceFor(const std::string& channelId) {
    // An empty id is unambiguous only in a group of one; with several members it falls through to
    // the exception.
    if (channelId.empty() && members_.size() == 1) {
        return *members_.front();
    }
    if (!channelId.empty()) {
        for (const auto& member : members_) {
            const auto list = member->channels();
            const bool owns = std::any_of(list.begin(), list.end(), [&](const ChannelDescriptor& channel) {
                // Calculated channels are passed over, because a setting has to reach a physical
                // input.
                return channel.id == channelId && !channel.calculated;
            });
            if (owns) {
                return member->deviceFor(channelId);
            }
        }
    }
    throw std::invalid_argument("多台采集器请先选择要设置的物理输入通道");
}

void SourceGroup::refuseWhileRunning() const {
    if (running_) {
        throw std::logic_error("请先停止采集");
    }
}

void SourceGroup::configureInput(const std::string& channelId, const InputConfiguration& configuration) {
    // Checked before the lookup, so a running group answers even an unknown channel with the
    // running error. The three setters below keep the same order.
    refuseWhileRunning();
    lookupDeviceFor(channelId).configureInput(channelId, configuration);
}

void SourceGroup::setInputMode(const std::string& channelId, MeasurementType type,
                               std::optional<double> voltageRangeVolts) {
    refuseWhileRunning();
    lookupDeviceFor(channelId).setInputMode(channelId, type, voltageRangeVolts);
}

void SourceGroup::setExcitationVoltage(const std::string& channelId, double volts) {
    refuseWhileRunning();
    lookupDeviceFor(channelId).setExcitationVoltage(channelId, volts);
}

void SourceGroup::setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                                  std::optional<std::uint32_t> sensorSerial) {
    refuseWhileRunning();
    lookupDeviceFor(channelId).setBridgeSensor(channelId, settings, sensorSerial);
}

bool SourceGroup::supportsExcitationPreheat() const {
    return std::any_of(members_.begin(), members_.end(),
                       [](const auto& member) { return member->supportsExcitationPreheat(); });
}

// True only when at least one member supports the switch and each of those has it on. One capable
// member switched off makes it false, members without the switch are ignored, and a group with
// none capable reports false.
bool SourceGroup::excitationPreheat() const {
    bool anyCapable = false;
    for (const auto& member : members_) {
        if (!member->supportsExcitationPreheat()) {
            continue;
        }
        anyCapable = true;
        if (!member->excitationPreheat()) {
            return false;
        }
    }
    return anyCapable;
}

void SourceGroup::setExcitationPreheat(bool enabled) {
    for (const auto& member : members_) {
        if (member->supportsExcitationPreheat()) {
            member->setExcitationPreheat(enabled);
        }
    }
}

// Works out a change without touching the group. The staying members keep their order, the new
// sources follow, and the combined list is validated as a whole, so a new source is not checked
// against a member that is leaving.
SourceGroup::ChangePlan SourceGroup::planChange(const MemberSources& newSources,
                                                const std::vector<std::string>& removalDeviceIds) const {
    refuseWhileRunning();
    ChangePlan plan;
    std::set<std::string> knownDevices;
    std::vector<const DataSource*> result;
    for (const auto& member : members_) {
        const auto list = member->channels();
        for (const auto& channel : list) {
            knownDevices.insert(channel.deviceId);
        }
        const bool removed = sourceMatchesDeviceIds(list, removalDeviceIds);
        // One flag per current member, in member order; `applyDeviceChange` relies on the same
        // indices.
        plan.removed.push_back(removed);
        if (!removed) {
            result.push_back(member.get());
        }
    }
    // An id that no current member has is refused instead of being silently ignored.
    for (const auto& id : removalDeviceIds) {
        if (knownDevices.count(id) == 0) {
            throw std::invalid_argument("Unknown device to disconnect");
        }
    }
    for (const auto& source : newSources) {
        result.push_back(source.get());
    }
    plan.channels = validateMembers(result);
    return plan;
}

std::vector<ChannelDescriptor> SourceGroup::planDeviceChange(const MemberSources& newSources,
                                                             const std::vector<std::string>& removalDeviceIds) const {
    return planChange(newSources, removalDeviceIds).channels;
}

void SourceGroup::applyDeviceChange(MemberSources&& newSources, const std::vector<std::string>& removalDeviceIds) {
    const ChangePlan plan = planChange(newSources, removalDeviceIds);
    // Reserved first, so that nothing below can fail half-way.
    MemberSources staying;
    MemberSources removed;
    staying.reserve(members_.size() + newSources.size());
    removed.reserve(members_.size());
    // With members A, B and C, B to be removed and D new, staying ends as A, C, D and removed
    // holds B.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        (plan.removed[i] ? removed : staying).push_back(std::move(members_[i]));
    }
    for (auto& source : newSources) {
        staying.push_back(std::move(source));
    }
    newSources.clear();
    members_ = std::move(staying);
    // The offsets and the read turn belong to the old member list, so both start afresh for the
    // new one.
    clockOffsets_.assign(members_.size(), 0.0);
    nextQueue_ = 0;
    // An instrument closes its device when destroyed.
    destroyLastFirst(removed);
}

} // namespace tovrin
