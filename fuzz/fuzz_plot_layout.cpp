// A plot layout comes from the settings store: any text must be refused or
// give at most 8 frames, 16 curves in all, naming only channels of the deck,
// that write out and read back to the same layout.
#include "fuzz/fuzz_require.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"

#include <QApplication>
#include <QByteArray>
#include <QJsonDocument>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

std::vector<ChannelDescriptor> deckChannels() {
    std::vector<ChannelDescriptor> channels;
    for (const char* id : {"AI1", "AI2", "math/sum"}) {
        ChannelDescriptor channel;
        channel.id = id;
        channel.name = id;
        channel.rate = {1000, 1};
        channel.scale.valid = true;
        channels.push_back(channel);
    }
    channels.back().calculated = true;
    return channels;
}

// One application and one replay deck for the whole run: the replay deck
// never touches the settings. Both live until the process ends, as the
// fuzzer's own state does: tearing them down at exit would only exercise
// Qt's shutdown, which drops the font engines the frame headers loaded
// without freeing them, and the leak check would report Qt's caches.
PlotDeck& deck() {
    static int argc = 1;
    static char name[] = "fuzz_plot_layout";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const application = new QApplication(argc, argv);
    static PlotDeck* const instance = [] {
        auto* made = new PlotDeck(new Waveform, nullptr, true);
        made->setPlotChannels(deckChannels(), "AI1");
        return made;
    }();
    (void)offscreen;
    (void)application;
    return *instance;
}

} // namespace

// Fontconfig, which the widgets load, keeps its caches until the process
// ends; they are not leaks of the deck.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlotDeck& plots = deck();
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!plots.plotLayoutFromJson(QJsonDocument::fromJson(text).object())) {
        return 0;
    }
    const std::set<std::string> known = {"AI1", "AI2", "math/sum"};
    const std::vector<PlotFrameSpec> frames = plots.frameSpecs();
    require(!frames.empty() && frames.size() <= PlotDeck::kMaximumFrames);
    std::size_t curves = 0;
    for (const PlotFrameSpec& frame : frames) {
        for (const std::string& id : frame.channels) {
            require(known.count(id) == 1);
        }
        curves += frame.channels.size();
    }
    require(curves <= PlotDeck::kMaximumChannels);

    const QJsonObject stored = plots.plotLayoutToJson(false);
    require(plots.plotLayoutFromJson(stored));
    require(plots.plotLayoutToJson(false) == stored);
    return 0;
}
