// Lining the frames of a deck up: one value-label width for all their plots,
// so stacked plots start at the same x, and one header height per row of
// frames, so neighbouring plots start at the same y.
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/plot_frame_header_p.h"

#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

namespace tovrin::desktop {

void PlotDeck::scheduleHeaderAlignment() {
    // Headers report on every feed and resize; one pass serves a burst.
    if (headerAlignmentPending_) {
        return;
    }
    headerAlignmentPending_ = true;
    QTimer::singleShot(0, this, [this] {
        headerAlignmentPending_ = false;
        alignHeaderRows();
    });
}

void PlotDeck::alignHeaderRows() {
    if (canvas_ == nullptr) {
        return;
    }
    // A row is the frames whose tops are level.
    std::map<int, std::vector<PlotFrameHeader*>> rows;
    for (PlotFrameHeader* header : canvas_->findChildren<PlotFrameHeader*>()) {
        rows[header->parentWidget()->geometry().top()].push_back(header);
    }
    for (const auto& [top, headers] : rows) {
        int tallest = 0;
        for (const PlotFrameHeader* header : headers) {
            tallest = std::max(tallest, header->naturalHeight());
        }
        for (PlotFrameHeader* header : headers) {
            if (header->minimumHeight() != tallest) {
                header->setMinimumHeight(tallest);
            }
        }
    }
}

} // namespace tovrin::desktop
