/*
 * Paints each section as the base class does, then adds a divider in the theme's colour if another
 * visible section follows in visual order. Showing the header also widens the sections that are
 * narrower than their size hint. A flag is raised during that pass, so that whoever handles the
 * resize signals can tell these changes from the user's.
 */
#include "desktop/panels/divided_table_header.h"

#include "desktop/displays/theme.h"

#include <QColor>
#include <QPainter>
#include <QScopedValueRollback>

namespace tovrin::desktop {

namespace {

QColor dividerColour() {
    return QColor(isDarkTheme() ? QStringLiteral("#3b4354") : QStringLiteral("#c8d2df"));
}

} // namespace

DividedTableHeader::DividedTableHeader(QWidget* table) : QHeaderView(Qt::Horizontal, table) {}

DividedTableHeader::~DividedTableHeader() = default;

void DividedTableHeader::showEvent(QShowEvent* event) {
    QHeaderView::showEvent(event);
    widenSectionsToTitles();
}

void DividedTableHeader::widenSectionsToTitles() {
    const QScopedValueRollback<bool> widening(wideningToTitles_, true);
    for (int logical = 0; logical < count(); ++logical) {
        // Only sections the user can drag are widened; stretched, fixed and content-sized ones
        // keep the size their mode gives them.
        if (isSectionHidden(logical) || sectionResizeMode(logical) != QHeaderView::Interactive) {
            continue;
        }
        const int needed = sectionSizeHint(logical);
        if (sectionSize(logical) < needed) {
            resizeSection(logical, needed);
        }
    }
}

void DividedTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The header control leaves an empty clip region behind when the painter
    // had none, which would swallow the divider; the saved state keeps the
    // painter as it was.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (hasVisibleSectionAfter(*this, logicalIndex)) {
        paintSectionDivider(*painter, rect, dividerColour());
    }
}

bool hasVisibleSectionAfter(const QHeaderView& header, int logicalIndex) {
    // Sections can be moved, so the search goes by visual position; a negative one means the
    // header has no such section.
    const int position = header.visualIndex(logicalIndex);
    if (position < 0) {
        return false;
    }
    for (int next = position + 1; next < header.count(); ++next) {
        const int logical = header.logicalIndex(next);
        if (logical >= 0 && !header.isSectionHidden(logical)) {
            return true;
        }
    }
    return false;
}

void paintSectionDivider(QPainter& painter, const QRect& section, const QColor& colour) {
    const int middle = (section.top() + section.bottom()) / 2;
    painter.fillRect(QRect(QPoint(section.right(), middle - 8), QPoint(section.right(), middle + 8)), colour);
}

} // namespace tovrin::desktop
