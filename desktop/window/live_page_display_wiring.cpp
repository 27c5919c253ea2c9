// What the live page's displays take from the controller and give back: the
// numeric cards pull window statistics and take the curves' colours, the plot
// deck hands over the channels and windows it plots.
#include "desktop/window/live_page.h"

#include "desktop/controller/controller.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"

namespace tovrin::desktop {

// The controller answers from whichever engine runs at the time of the call
// and never throws, so the cards may ask from a paint at any time, also
// across a device switch.
void LivePage::installStatisticsProvider() {
    const Controller* controller = &controller_;
    liveNumericDeck_->statisticsProvider = [controller](const std::string& channelId, double seconds) {
        return controller->windowStatistics(channelId, seconds);
    };
}

void LivePage::connectPlotDeck() {
    connect(livePlotDeck_, &PlotDeck::configurationChanged, this, &LivePage::plotConfigurationChanged);
    connect(livePlotDeck_, &PlotDeck::plotRangesChanged, this, &LivePage::pushDisplayedChannels);
}

void LivePage::plotConfigurationChanged() {
    liveNumericDeck_->setCurveColors(livePlotDeck_->curveColors());
    emit curveColoursChanged();
    pushDisplayedChannels();
}

void LivePage::pushDisplayedChannels() {
    controller_.setDisplayedChannels(livePlotDeck_->plotChannelIds(), livePlotDeck_->plotWindows());
}

} // namespace tovrin::desktop
