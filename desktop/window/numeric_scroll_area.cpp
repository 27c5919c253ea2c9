/*
 * Sizes a scroll area to a deck of cards and keeps its view on whole rows. rowEdges turns the
 * deck's layout into a list of row tops closed by the bottom edge, and the height limits, the
 * snapping, the wheel steps and the bottom margin all work from that list. Changes of the deck's
 * height, scroll bar movements and resizes lead to showWholeRows, which hides a cut row by
 * widening the viewport's bottom margin.
 */
#include "desktop/window/numeric_scroll_area.h"

#include "desktop/displays/numeric_deck.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace tovrin::desktop {

namespace {

// The deck's gap between rows of cards.
constexpr int kRowGap = 8;

} // namespace

// Between the bounds the deck gets 4 spare pixels: 60 gives 64 and 235 gives 239, so the result
// meets both constants without a jump.
int NumericScrollArea::clampedHeight(int deckHeight) {
    if (deckHeight < 60) {
        return kMinimumHeight;
    }
    if (deckHeight < 236) {
        return deckHeight + 4;
    }
    return kMaximumHeight;
}

NumericScrollArea::NumericScrollArea(NumericDeck* deck, const QString& objectName) : deck_(deck) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(kMinimumHeight);
    setWidget(deck_);
    connect(deck_, &NumericDeck::preferredHeightChanged, this, &NumericScrollArea::followDeckHeight);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NumericScrollArea::snapToRow);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { showWholeRows(); });
    // The signal reports later changes only, so the first height is applied by hand.
    followDeckHeight(deck_->sizeHint().height());
}

NumericScrollArea::~NumericScrollArea() = default;

QSize NumericScrollArea::sizeHint() const {
    const QSize deckHint = deck_->sizeHint();
    return {deckHint.width(), clampedHeight(deckHint.height())};
}

void NumericScrollArea::followDeckHeight(int deckHeight) {
    const std::vector<int> edges = rowEdges();
    // The first row and the area's spare pixels below it, as for a deck of one
    // row; one row of small cards while the deck has none.
    int firstRow = 0;
    if (edges.size() > 1) {
        // With two rows or more, the first ends a gap above the second: edges 0, 108, 208 give a
        // bottom of 100 and a firstRow of 104.
        const int rowBottom = edges.size() > 2 ? edges[1] - kRowGap : edges.back();
        firstRow = rowBottom - edges[0] + 4;
    }
    const int maximum = clampedHeight(deckHeight);
    // Capped so that the minimum cannot pass the maximum: a single row 300 high asks for 304 and
    // gets 240.
    setMinimumHeight(std::min(std::max(firstRow, kMinimumHeight), maximum));
    setMaximumHeight(maximum);
    updateGeometry();
    showWholeRows();
}

std::vector<int> NumericScrollArea::rowEdges() const {
    const NumericDeck::FlowResult flow = deck_->flowLayout(deck_->reorderedIndices(0, 0), deck_->width());
    // Cards of one row share a top, so the set merges them and sorts the rows.
    std::set<int> tops;
    for (const QRect& card : flow.rectangles) {
        if (!card.isNull()) {
            tops.insert(card.top());
        }
    }
    std::vector<int> edges(tops.begin(), tops.end());
    // A list that is not empty thus has at least two entries, one more than there are rows;
    // callers test the size for that.
    if (!edges.empty()) {
        edges.push_back(flow.totalHeight);
    }
    return edges;
}

void NumericScrollArea::showWholeRows() {
    const std::vector<int> edges = rowEdges();
    // Measured from the area's own height, because the viewport's is already reduced by the margin
    // being worked out here.
    const int room = height() - 2 * frameWidth() -
                     (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    const int top = verticalScrollBar()->value();
    int hidden = 0;
    if (edges.size() > 1 && edges.back() - top > room) {
        // The bottom of the lowest row that fits whole below the top shown.
        int shownBottom = -1;
        // With edges 0, 100, 200, 292, top 0 and room 240, the row bottoms are 92, 192 and 292;
        // 192 is the last that fits, so 48 pixels are hidden. If no row fits, the margin stays 0
        // and the row shows cut.
        for (std::size_t row = 0; row + 1 < edges.size(); ++row) {
            const bool last = row + 2 == edges.size();
            const int bottom = last ? edges.back() : edges[row + 1] - kRowGap;
            if (edges[row] >= top && bottom - top <= room) {
                shownBottom = bottom;
            }
        }
        if (shownBottom >= 0) {
            hidden = room - (shownBottom - top);
        }
    }
    // A new margin can change the scroll range, whose signal leads back here; the comparison ends
    // that round.
    if (viewportMargins().bottom() != hidden) {
        setViewportMargins(0, 0, 0, hidden);
    }
}

void NumericScrollArea::snapToRow(int value) {
    const std::vector<int> edges = rowEdges();
    QScrollBar* bar = verticalScrollBar();
    if (edges.size() > 1 && value < bar->maximum()) {
        // The nearest row top; the end of the range stays reachable.
        const auto next = std::lower_bound(edges.begin(), edges.end() - 1, value);
        int snapped = next == edges.end() - 1 ? edges[edges.size() - 2] : *next;
        // With tops 0, 100, 200, a value of 130 goes back to 100, while 150 is a tie and goes on
        // to 200.
        if (next != edges.begin() && next != edges.end() - 1 && value - *(next - 1) < *next - value) {
            snapped = *(next - 1);
        }
        snapped = std::min(snapped, bar->maximum());
        if (snapped != value) {
            // setValue emits valueChanged and so enters this method again, now with a value that
            // needs no snapping; that inner call does showWholeRows.
            bar->setValue(snapped);
            return;
        }
    }
    showWholeRows();
}

void NumericScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    showWholeRows();
}

void NumericScrollArea::wheelEvent(QWheelEvent* event) {
    const std::vector<int> edges = rowEdges();
    // Whole steps only: smaller deltas, as touchpads send, divide to 0 and scroll the default way.
    // Turning the wheel up is positive, hence the subtraction below.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (edges.size() < 2 || steps == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // One row of cards per wheel step. At the first or the last row the
    // step goes on to the page around the cards, which scrolls instead.
    QScrollBar* bar = verticalScrollBar();
    const auto current = std::lower_bound(edges.begin(), edges.end() - 1, bar->value());
    const auto row = std::clamp<std::ptrdiff_t>(current - edges.begin() - steps, 0, std::ptrdiff_t(edges.size()) - 2);
    // With tops 0, 100, 200 and a maximum of 100, a step down from 0 lands on 100; the next aims
    // at 200, is cut to 100 and is left to the page.
    const int target = std::min(edges[std::size_t(row)], bar->maximum());
    if (target == bar->value()) {
        event->ignore();
        return;
    }
    bar->setValue(target);
    event->accept();
}

} // namespace tovrin::desktop
