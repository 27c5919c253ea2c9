/*
 * Keeps a vector of channels and a hash index from id to position in step, and stamps each
 * arrangement with a number from one shared counter. An id is resolved by positionOf, and find and
 * findForChange turn the position into a pointer into the vector. Such a pointer must not be kept
 * across push_back, clear or assignment, which may move or destroy the channels.
 */
#include "core/channel_table.h"

#include <atomic>
#include <utility>

namespace tovrin {
namespace {

// Tables are made on several threads; every layout gets a number of its own.
std::uint64_t newLayout() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the numbers have to differ, but no other data is published through
    // them.
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

ChannelTable::ChannelTable() : layout_(newLayout()) {}

ChannelTable::ChannelTable(std::vector<ChannelDescriptor> channels)
    : channels_(std::move(channels)), layout_(newLayout()) {
    positions_.reserve(channels_.size());
    for (std::size_t position = 0; position < channels_.size(); ++position) {
        // try_emplace leaves an existing entry alone: for ids a, b, a the index holds a at 0 and b
        // at 1.
        positions_.try_emplace(channels_[position].id, position);
    }
}

ChannelTable::ChannelTable(ChannelTable&& other) noexcept
    : channels_(std::move(other.channels_)), positions_(std::move(other.positions_)), layout_(other.layout_) {
    other.clear();
}

ChannelTable& ChannelTable::operator=(ChannelTable&& other) noexcept {
    // Without this test a self-move would end in clear() and lose the channels.
    if (this != &other) {
        channels_ = std::move(other.channels_);
        positions_ = std::move(other.positions_);
        layout_ = other.layout_;
        other.clear();
    }
    return *this;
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
    layout_ = newLayout();
}

void ChannelTable::push_back(ChannelDescriptor channel) {
    // The id is read before channel is moved from, and size() before the append is the position
    // the channel will take.
    positions_.try_emplace(channel.id, channels_.size());
    channels_.push_back(std::move(channel));
    layout_ = newLayout();
}

} // namespace tovrin
