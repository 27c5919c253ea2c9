#pragma once

// Which channels a page speaks of: the replay page the opened recording's
// listed channels and the replay selection, every other page the live list
// and the controller's selection. The device tree, the status table, the
// inspector and the selection routing all ask this one rule.

#include "core/channel_descriptor.h"
#include "desktop/controller/controller.h"
#include "desktop/window/workspace_numbering.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tovrin::desktop {

struct PageChannels {
    const std::vector<ChannelDescriptor>& channels;
    const std::string& selectedId;
    bool replay = false;

    // The selected channel in the list; null when it is not listed.
    const ChannelDescriptor* selected() const {
        const auto found = std::find_if(channels.begin(), channels.end(),
                                        [this](const ChannelDescriptor& channel) { return channel.id == selectedId; });
        return found == channels.end() ? nullptr : &*found;
    }
};

inline PageChannels pageChannels(const Controller& controller, int page, const std::string& selectedReplayChannel) {
    if (page == kReplayPage) {
        return {controller.replayDisplayChannels(), selectedReplayChannel, true};
    }
    return {controller.visibleChannels(), controller.selectedChannelId(), false};
}

} // namespace tovrin::desktop
