#include "desktop/window/plot_room_keeper.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/window/layout_geometry_observer.h"

#include <QWidget>

namespace tovrin::desktop {

PlotRoomKeeper::PlotRoomKeeper(QWidget* central, std::vector<PlotDeck*> decks)
    : QObject(central), central_(central), decks_(std::move(decks)) {
    observer_ = new LayoutGeometryObserver(this, [this] { fit(); });
    observer_->watch(central_);
}

PlotRoomKeeper::~PlotRoomKeeper() = default;

void PlotRoomKeeper::fit() {
    if (!central_->isVisible()) {
        return;
    }
    const int shortfall = central_->minimumSizeHint().height() - central_->height();
    if (shortfall == 0) {
        return;
    }
    for (PlotDeck* deck : decks_) {
        deck->setSingleFrameMinimum(deck->singleFrameMinimum() - shortfall);
    }
}

} // namespace tovrin::desktop
