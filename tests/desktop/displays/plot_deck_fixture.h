#pragma once

// A plot deck as the deck and editor tests build it: plain channels, frames
// of given channels and a deck around its primary Waveform.

#include "desktop/displays/plot_deck.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

using Ids = std::vector<std::string>;

// A scaled channel named "name <id>" with the given unit and rate.
tovrin::ChannelDescriptor plain(const std::string& id, const std::string& unit = "N",
                                std::uint64_t rate = 4800);

std::vector<tovrin::ChannelDescriptor> channelsNamed(const std::vector<std::string>& ids);

tovrin::desktop::PlotFrameSpec frameOf(Ids ids, double seconds = 10.0, const QString& title = "图");

// A deck around its primary Waveform, which the deck's widget tree owns.
struct Deck {
    tovrin::desktop::Waveform* primary;
    std::unique_ptr<tovrin::desktop::PlotDeck> deck;

    explicit Deck(bool replay = false);
    tovrin::desktop::Waveform* waveform(std::size_t i) const;
    Ids shown(std::size_t i) const;
    std::size_t frameCount() const;
    int liveFrames() const;
};

} // namespace fixture
