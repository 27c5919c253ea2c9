#include "desktop/window/plot_room_keeper.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/layout_geometry_observer.h"

#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>

namespace tovrin::desktop {

PlotRoomKeeper::PlotRoomKeeper(QMainWindow* window, QDockWidget* statusDock, std::vector<PlotDeck*> decks,
                               std::vector<SpectrumPanel*> spectra)
    : QObject(window->centralWidget()), window_(window), statusDock_(statusDock), decks_(std::move(decks)),
      spectra_(std::move(spectra)), windowFloor_(window->minimumHeight()) {
    observer_ = new LayoutGeometryObserver(this, [this] { fit(); });
    observer_->watch(window_->centralWidget());
}

PlotRoomKeeper::~PlotRoomKeeper() = default;

void PlotRoomKeeper::fit() {
    const QWidget* central = window_->centralWidget();
    if (!central->isVisible()) {
        return;
    }
    // A spectrum switched off counts for nothing: shown again, it starts
    // from its readable height and lends only what the window then lacks.
    for (SpectrumPanel* spectrum : spectra_) {
        if (spectrum->isHidden()) {
            spectrum->setPlotMinimum(SpectrumPanel::kReadablePlotHeight);
        }
    }
    const int shortfall = central->minimumSizeHint().height() - central->height();
    if (shortfall > 0) {
        // The dock's new height shows only once the window has laid itself
        // out again, which brings the keeper back for the rest.
        if (statusDockGivesWay(shortfall) > 0) {
            return;
        }
        // Lent height shows only after the next layout too; the window grows
        // only once nothing is left to lend.
        const int lent = decksLend(shortfall);
        if (lent + spectraLend(shortfall - lent) == 0) {
            windowGrows(shortfall);
        }
    } else if (shortfall < 0) {
        const int spare = -shortfall;
        // The window keeps its height; only the least it may be made shrinks.
        window_->setMinimumHeight(std::max(windowFloor_, window_->minimumHeight() - spare));
        decksTakeBack(spare - spectraTakeBack(spare));
    }
}

void PlotRoomKeeper::windowGrows(int shortfall) {
    // Asked for already: the window has it, or may not get it.
    if (window_->minimumHeight() == window_->height() + shortfall) {
        return;
    }
    // The layouts between a lender and the central area keep the minimum
    // they last heard of and learn of a lent height one level per turn of
    // the event loop, so the central area may still ask for height that has
    // been lent. Telling each of them now, the window grows by only what is
    // still lacking.
    std::vector<QWidget*> lenders(decks_.begin(), decks_.end());
    lenders.insert(lenders.end(), spectra_.begin(), spectra_.end());
    const QWidget* central = window_->centralWidget();
    for (QWidget* lender : lenders) {
        for (QWidget* widget = lender; widget != nullptr && widget != central;
             widget = widget->parentWidget()) {
            widget->updateGeometry();
        }
    }
    const int lacking = central->minimumSizeHint().height() - central->height();
    if (lacking > 0) {
        window_->setMinimumHeight(window_->height() + lacking);
    }
}

int PlotRoomKeeper::statusDockGivesWay(int wanted) {
    if (statusDock_ == nullptr || !statusDock_->isVisible() || statusDock_->isFloating() ||
        window_->dockWidgetArea(statusDock_) != Qt::BottomDockWidgetArea) {
        return 0;
    }
    const int room = statusDock_->height() - statusDock_->minimumSizeHint().height();
    const int given = std::clamp(wanted, 0, std::max(room, 0));
    if (given > 0) {
        window_->resizeDocks({statusDock_}, {statusDock_->height() - given}, Qt::Vertical);
    }
    return given;
}

int PlotRoomKeeper::decksLend(int wanted) {
    int lent = 0;
    for (PlotDeck* deck : decks_) {
        const int before = deck->singleFrameMinimum();
        deck->setSingleFrameMinimum(before - wanted);
        lent = std::max(lent, before - deck->singleFrameMinimum());
    }
    return lent;
}

void PlotRoomKeeper::decksTakeBack(int spare) {
    if (spare <= 0) {
        return;
    }
    for (PlotDeck* deck : decks_) {
        deck->setSingleFrameMinimum(deck->singleFrameMinimum() + spare);
    }
}

int PlotRoomKeeper::spectraLend(int wanted) {
    int lent = 0;
    for (SpectrumPanel* spectrum : spectra_) {
        if (wanted <= 0 || spectrum->isHidden()) {
            continue;
        }
        const int before = spectrum->plotMinimum();
        spectrum->setPlotMinimum(before - wanted);
        lent = std::max(lent, before - spectrum->plotMinimum());
    }
    return lent;
}

int PlotRoomKeeper::spectraTakeBack(int spare) {
    int taken = 0;
    for (SpectrumPanel* spectrum : spectra_) {
        if (spectrum->isHidden()) {
            continue;
        }
        const int before = spectrum->plotMinimum();
        spectrum->setPlotMinimum(before + spare);
        taken = std::max(taken, spectrum->plotMinimum() - before);
    }
    return taken;
}

} // namespace tovrin::desktop
