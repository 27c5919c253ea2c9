#include "core/channel_table.h"

#include <utility>

namespace tovrin {

ChannelTable::ChannelTable(std::vector<ChannelDescriptor> channels) : channels_(std::move(channels)) {
    positions_.reserve(channels_.size());
    for (std::size_t position = 0; position < channels_.size(); ++position) {
        positions_.try_emplace(channels_[position].id, position);
    }
}

const ChannelDescriptor* ChannelTable::find(std::string_view id) const {
    const std::optional<std::size_t> position = positionOf(id);
    return position ? &channels_[*position] : nullptr;
}

std::optional<std::size_t> ChannelTable::positionOf(std::string_view id) const {
    const auto found = positions_.find(id);
    return found == positions_.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

ChannelDescriptor* ChannelTable::findForChange(std::string_view id) {
    const std::optional<std::size_t> position = positionOf(id);
    return position ? &channels_[*position] : nullptr;
}

void ChannelTable::clear() {
    channels_.clear();
    positions_.clear();
}

void ChannelTable::push_back(ChannelDescriptor channel) {
    positions_.try_emplace(channel.id, channels_.size());
    channels_.push_back(std::move(channel));
}

} // namespace tovrin
