#include "desktop/window/page_scroll_area.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

namespace tovrin::desktop {

PageScrollArea::PageScrollArea(QWidget* page, const QString& objectName) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Laid out here rather than by the area: a resizable widget would be
    // given the height it prefers, and the cards would take the plots' room.
    setWidgetResizable(false);
    setWidget(page); // which also has the area watch the page's events
    viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    // The scroll bar that comes and goes changes the width the page needs.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
}

PageScrollArea::~PageScrollArea() = default;

int PageScrollArea::leastPageHeight() const {
    const QWidget* page = widget();
    const QLayout* layout = page->layout();
    const int least = page->minimumSizeHint().height();
    if (layout == nullptr || !layout->hasHeightForWidth()) {
        return least;
    }
    return std::max(least, layout->totalMinimumHeightForWidth(viewport()->width()));
}

int PageScrollArea::scrollBarRoom() const {
    return verticalScrollBar()->maximum() > 0 ? verticalScrollBar()->sizeHint().width() : 0;
}

QSize PageScrollArea::minimumSizeHint() const {
    return {widget()->minimumSizeHint().width() + scrollBarRoom(), 0};
}

QSize PageScrollArea::sizeHint() const {
    const QSize page = widget()->sizeHint();
    return {page.width() + scrollBarRoom(), page.height()};
}

bool PageScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        placePage();
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

void PageScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placePage();
}

void PageScrollArea::placePage() {
    QWidget* page = widget();
    const QSize wanted(viewport()->width(), std::max(viewport()->height(), leastPageHeight()));
    if (page->size() != wanted) {
        page->resize(wanted);
    }
}

} // namespace tovrin::desktop
