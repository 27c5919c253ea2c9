/*
 * Hides a line of text or controls cut by the bottom edge, by widening the viewport's bottom
 * margin. Geometry and scroll changes schedule one routine, which works out the margin afresh.
 */
#include "desktop/window/edge_keeping_scroll_area.h"

#include "desktop/window/layout_geometry_observer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace tovrin::desktop {

namespace {

bool isLineOfText(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr;
}

} // namespace

EdgeKeepingScrollArea::EdgeKeepingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

// Call once with the content: scrolling moves lines across the edge, and a new range means that
// content or view changed size, so both lead to a new check.
void EdgeKeepingScrollArea::setEdgeKeptWidget(QWidget* content) {
    setWidget(content);
    auto* observer = new LayoutGeometryObserver(this, [this] { endAboveACutLine(); });
    observer->watch(this);
    observer->watch(content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, observer, &LayoutGeometryObserver::schedule);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, observer, &LayoutGeometryObserver::schedule);
}

void EdgeKeepingScrollArea::endAboveACutLine() {
    QWidget* content = widget();
    if (content == nullptr) {
        return;
    }
    QWidget* view = viewport();
    // Adding the present margin back gives the full height, so the result does not depend on what
    // an earlier pass hid.
    const int room = view->height() + viewportMargins().bottom();
    // Only a line of ordinary height is hidden; the view never gives up more
    // than a third of itself for it.
    const int lowestEdge = room - room / 3;
    int edge = room;
    // Raising the edge can cut a neighbour already checked. With room 300, a label from 290 to 310
    // moves it to 290, which cuts a button from 280 to 296, so another pass moves it to 280. The
    // edge only rises and stops at 200, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QWidget* child : content->findChildren<QWidget*>()) {
            if (!isLineOfText(child) || !child->isVisibleTo(content) || child->size().isEmpty()) {
                continue;
            }
            const int top = child->mapTo(view, QPoint(0, 0)).y();
            if (top < edge && top + child->height() > edge && top >= lowestEdge) {
                edge = top;
                moved = true;
            }
        }
    }
    const int hidden = room - edge;
    // Setting the margins resizes the viewport and triggers the observer again; the comparison
    // lets that settle.
    if (viewportMargins().bottom() != hidden) {
        setViewportMargins(0, 0, 0, hidden);
    }
}

} // namespace tovrin::desktop
