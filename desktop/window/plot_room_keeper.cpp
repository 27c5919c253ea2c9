#include "desktop/window/plot_room_keeper.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/page_scroll_area.h"
#include "desktop/window/status_dock_resize_handle.h"

#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>

namespace tovrin::desktop {

PlotRoomKeeper::PlotRoomKeeper(QMainWindow* window, QDockWidget* statusDock, StatusDockResizeHandle* statusHandle,
                               std::vector<PlotDeck*> decks, std::vector<SpectrumPanel*> spectra,
                               std::vector<PageScrollArea*> pages)
    : QObject(window->centralWidget()), window_(window), statusDock_(statusDock), statusHandle_(statusHandle),
      decks_(std::move(decks)), spectra_(std::move(spectra)), pages_(std::move(pages)) {
    observer_ = new LayoutGeometryObserver(this, [this] { fit(); });
    observer_->watch(window_->centralWidget());
    for (PageScrollArea* page : pages_) {
        observer_->watch(page->viewport());
        observer_->watch(page->widget());
    }
    if (statusHandle_ != nullptr) {
        // The height the user drags the dock to is the dock's from then on:
        // the page scrolls rather than take it.
        // The dock takes that height with the window's next layout.
        connect(statusHandle_, &StatusDockResizeHandle::dragFinished, this, [this] {
            statusDockHeld_ = true;
            statusDockHeight_ = statusDock_->height();
            draggedHeightPending_ = true;
        });
    }
}

PlotRoomKeeper::~PlotRoomKeeper() = default;

void PlotRoomKeeper::holdStatusDockHeight(int height) {
    statusDockHeld_ = true;
    statusDockHeight_ = height;
    window_->resizeDocks({statusDock_}, {height}, Qt::Vertical);
}

int PlotRoomKeeper::shortfall() const {
    for (const PageScrollArea* page : pages_) {
        if (page->isVisible()) {
            return page->leastPageHeight() - page->viewport()->height();
        }
    }
    const QWidget* central = window_->centralWidget();
    return central->minimumSizeHint().height() - central->height();
}

void PlotRoomKeeper::fit() {
    if (!window_->centralWidget()->isVisible() || (statusHandle_ != nullptr && statusHandle_->isDragging())) {
        return;
    }
    // A spectrum switched off counts for nothing: shown again, it starts
    // from its readable height and lends only what the window then lacks.
    for (SpectrumPanel* spectrum : spectra_) {
        if (spectrum->isHidden()) {
            spectrum->setPlotMinimum(SpectrumPanel::kReadablePlotHeight);
        }
    }
    if (draggedHeightPending_) {
        draggedHeightPending_ = false;
        statusDockHeight_ = statusDock_->height();
    }
    // A held dock gets back its height wherever something took it: the
    // window's first layout after a restart, or a page that lacked room.
    if (statusDockHeld_ && statusDockAtBottom() && statusDock_->height() < statusDockHeight_) {
        window_->resizeDocks({statusDock_}, {statusDockHeight_}, Qt::Vertical);
    }
    const int lacking = shortfall();
    if (lacking > 0) {
        // The dock's new height shows only once the window has laid itself
        // out again, which brings the keeper back for the rest; what is
        // lent shows after the next layout too. What nothing can lend, the
        // page scrolls.
        if (statusDockGivesWay(lacking) == 0) {
            const int lent = decksLend(lacking);
            spectraLend(lacking - lent);
        }
    } else if (lacking < 0) {
        int spare = -lacking;
        spare -= spectraTakeBack(spare);
        spare -= decksTakeBack(spare);
        statusDockTakesBack(spare);
    }
}

bool PlotRoomKeeper::statusDockAtBottom() const {
    return statusDock_ != nullptr && statusDock_->isVisible() && !statusDock_->isFloating() &&
           window_->dockWidgetArea(statusDock_) == Qt::BottomDockWidgetArea;
}

int PlotRoomKeeper::statusDockGivesWay(int wanted) {
    if (statusDockHeld_ || !statusDockAtBottom()) {
        return 0;
    }
    const int room = statusDock_->height() - statusDock_->minimumSizeHint().height();
    const int given = std::clamp(wanted, 0, std::max(room, 0));
    if (given > 0) {
        window_->resizeDocks({statusDock_}, {statusDock_->height() - given}, Qt::Vertical);
    }
    return given;
}

int PlotRoomKeeper::statusDockTakesBack(int spare) {
    if (spare <= 0 || !statusDockAtBottom()) {
        return 0;
    }
    const int taken = std::min(spare, statusDockHeight_ - statusDock_->height());
    if (taken <= 0) {
        return 0;
    }
    window_->resizeDocks({statusDock_}, {statusDock_->height() + taken}, Qt::Vertical);
    return taken;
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

int PlotRoomKeeper::decksTakeBack(int spare) {
    int taken = 0;
    if (spare <= 0) {
        return taken;
    }
    for (PlotDeck* deck : decks_) {
        const int before = deck->singleFrameMinimum();
        deck->setSingleFrameMinimum(before + spare);
        taken = std::max(taken, deck->singleFrameMinimum() - before);
    }
    return taken;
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
