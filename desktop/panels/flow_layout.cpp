/*
 * Arranges items in wrapping lines. One walk serves both purposes: it measures the height for a
 * given width without touching the items, and it places them when the geometry is set, so the two
 * cannot disagree. The size hints come from a separate sum over the items, as one line or as the
 * widest item, depending on what the layout was told to ask for. Hidden widgets are skipped in
 * both.
 */
#include "desktop/panels/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace tovrin::desktop {

namespace {

// A hidden widget leaves no gap; spacers keep theirs.
bool takesRoom(const QLayoutItem& item) {
    // isHidden is false for a widget whose parent is merely not shown yet, so the layout measures
    // correctly before its window appears.
    return item.widget() == nullptr || !item.widget()->isHidden();
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing, Asks asks)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing), asks_(asks) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
    // Gives the widget this layout's parent widget, which creating the item below does not do.
    addChildWidget(widget);
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, count()));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), new QWidgetItem(widget));
    invalidate();
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

QSize FlowLayout::minimumSize() const {
    return span(asks_ == Asks::OneLine);
}

QSize FlowLayout::sizeHint() const {
    return span(asks_ != Asks::Widest);
}

QSize FlowLayout::span(bool oneLine) const {
    // With no item shown both stay at -1, and without margins the result is an invalid size,
    // meaning no preference.
    int width = -1;
    int height = -1;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (!takesRoom(*item)) {
            continue;
        }
        const QSize size = oneLine ? item->sizeHint() : item->minimumSize();
        // Widths 50, 70 and 30 with a spacing of 6 give 150 + 12 = 162 on one line, or 70 as the
        // widest. The inner max turns the starting -1 into 0 before adding.
        width = oneLine ? std::max(width, 0) + size.width() : std::max(width, size.width());
        height = std::max(height, size.height());
        ++shown;
    }
    if (oneLine && shown > 1) {
        width += (shown - 1) * horizontalSpacing_;
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!items_.empty()) {
        arrange(rect, true);
    }
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QMargins margins = contentsMargins();
    const int lineStart = rect.left() + margins.left();
    // One past the last usable column: an item ending exactly on it fits.
    const int rightBound = rect.right() - margins.right() + 1;
    int x = lineStart;
    int y = rect.top() + margins.top();
    int lineHeight = 0;
    // The items of the line being filled, placed once its height is known:
    // a label beside taller buttons sits on their middle.
    std::vector<std::pair<QLayoutItem*, QRect>> line;
    const auto placeLine = [&] {
        for (auto& [item, area] : line) {
            // Centres each item in its line: one 16 high in a line of 30 moves down by 7.
            area.translate(0, (lineHeight - area.height()) / 2);
            item->setGeometry(area);
        }
        line.clear();
    };
    for (QLayoutItem* item : items_) {
        if (!takesRoom(*item)) {
            continue;
        }
        const QSize size = item->sizeHint();
        // In a width of 100 with spacing 6, three items 40 wide start at 0, 46 and 92; the third
        // would end at 132, so it wraps. The height test keeps an overwide first item from leaving
        // an empty line above it.
        if (x + size.width() > rightBound && lineHeight > 0) {
            if (place) {
                placeLine();
            }
            y += lineHeight + verticalSpacing_;
            x = lineStart;
            lineHeight = 0;
        }
        if (place) {
            line.emplace_back(item, QRect(QPoint(x, y), size));
        }
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + horizontalSpacing_;
    }
    // The last line has no following item to trigger its placement.
    if (place) {
        placeLine();
    }
    return y + lineHeight + margins.bottom() - rect.top();
}

} // namespace tovrin::desktop
