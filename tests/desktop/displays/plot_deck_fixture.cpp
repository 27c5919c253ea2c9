/*
 * Builds scaled channels and frame specs, and wraps a PlotDeck so that tests can ask which
 * Waveforms and channels its frames hold. The accessors read the deck afresh on each call, so they
 * follow frames being added or removed.
 */
#include "plot_deck_fixture.h"

#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/waveform.h"

namespace fixture {

using namespace tovrin;
using namespace tovrin::desktop;

ChannelDescriptor plain(const std::string& id, const std::string& unit, std::uint64_t rate) {
    ChannelDescriptor channel;
    channel.id = id;
    channel.name = "name " + id;
    channel.sensor.unit = unit;
    channel.rate = {rate, 1};
    channel.scale.valid = true;
    return channel;
}

std::vector<ChannelDescriptor> channelsNamed(const std::vector<std::string>& ids) {
    std::vector<ChannelDescriptor> channels;
    for (const std::string& id : ids) {
        channels.push_back(plain(id));
    }
    return channels;
}

PlotFrameSpec frameOf(Ids ids, double seconds, const QString& title) {
    PlotFrameSpec frame;
    frame.title = title;
    frame.channels = std::move(ids);
    frame.displaySeconds = seconds;
    return frame;
}

// The primary is declared before the deck, so it exists when the deck's constructor receives it.
// Don't use the pointer once the deck is gone.
Deck::Deck(bool replay) : primary(new Waveform), deck(std::make_unique<PlotDeck>(primary, nullptr, replay)) {
    deck->resize(900, 700);
}

Waveform* Deck::waveform(std::size_t i) const {
    // An index past the last frame throws from at().
    return deck->frameWaveforms().at(i).waveform;
}

Ids Deck::shown(std::size_t i) const {
    return deck->frameWaveforms().at(i).channelIds;
}

std::size_t Deck::frameCount() const {
    return deck->frameWaveforms().size();
}

int Deck::liveFrames() const {
    // Counts frame widgets still in the widget tree, at any depth, so one dropped from the deck's
    // list but not yet deleted still counts here and not in frameCount().
    return int(deck->findChildren<PlotCanvasFrame*>().size());
}

} // namespace fixture
