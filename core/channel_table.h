#pragma once

// The channels of a configuration in their order, indexed by id: every lookup
// of a channel by id goes through here, and on the per-block paths it costs one
// hash instead of a walk over the list. A table holds each id once; should a
// list repeat one, the first channel with it is found.

#include "core/channel_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin {

class ChannelTable {
public:
    using const_iterator = std::vector<ChannelDescriptor>::const_iterator;

    ChannelTable();
    // A list of channels is a table: functions that look channels up take a
    // table, and a caller holding a list indexes it once per call.
    ChannelTable(std::vector<ChannelDescriptor> channels); // NOLINT(google-explicit-constructor)
    ChannelTable(const ChannelTable&) = default;
    ChannelTable& operator=(const ChannelTable&) = default;
    // The table moved from is left empty, with a layout of its own.
    ChannelTable(ChannelTable&& other) noexcept;
    ChannelTable& operator=(ChannelTable&& other) noexcept;
    ~ChannelTable() = default;

    const std::vector<ChannelDescriptor>& list() const { return channels_; }
    operator const std::vector<ChannelDescriptor>&() const { return channels_; } // NOLINT

    const ChannelDescriptor* find(std::string_view id) const;
    // For changing a channel's settings in place. Its id must stay as it is:
    // a new set of channels is assigned as a new table.
    ChannelDescriptor* findForChange(std::string_view id);
    bool contains(std::string_view id) const { return find(id) != nullptr; }
    // Where the channel stands in the list; absent when the id is not in it.
    std::optional<std::size_t> positionOf(std::string_view id) const;

    // Every channel, for changing settings in place; ids stay as they are.
    std::span<ChannelDescriptor> allForChange() { return channels_; }

    // Names the arrangement of ids the table holds: a new number whenever
    // channels are added, removed or the table is replaced, the same number in
    // a copy. Positions found once stay right while the layout is the same, so
    // per-block code can keep them instead of looking ids up every time.
    std::uint64_t layout() const { return layout_; }

    void clear();
    // Appends a channel; a repeated id is kept in the list but not indexed.
    void push_back(ChannelDescriptor channel);

    std::size_t size() const { return channels_.size(); }
    bool empty() const { return channels_.empty(); }
    const ChannelDescriptor& operator[](std::size_t position) const { return channels_[position]; }
    const ChannelDescriptor& front() const { return channels_.front(); }
    const ChannelDescriptor& back() const { return channels_.back(); }
    const_iterator begin() const { return channels_.begin(); }
    const_iterator end() const { return channels_.end(); }

private:
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };

    std::vector<ChannelDescriptor> channels_;
    std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> positions_;
    std::uint64_t layout_;
};

} // namespace tovrin
