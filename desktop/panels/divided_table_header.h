#pragma once

// A horizontal table header that draws a short vertical divider after every
// visible section but the last, and that widens a section too narrow for its
// title when it is shown: the widths its table sets are measured before the
// window's style sheet gives the titles their font and padding, and a title
// in a longer language must not be cut.

#include <QHeaderView>

class QColor;
class QPainter;
class QRect;

namespace tovrin::desktop {

// Whether a visible section follows the logical one in the header's visual
// order: the last visible section draws no divider.
bool hasVisibleSectionAfter(const QHeaderView& header, int logicalIndex);
// The short vertical divider at the right edge of a section, centred on it.
void paintSectionDivider(QPainter& painter, const QRect& section, const QColor& colour);

class DividedTableHeader : public QHeaderView {
    Q_OBJECT

public:
    // A horizontal header; install it with the table's setHorizontalHeader.
    explicit DividedTableHeader(QWidget* table);
    ~DividedTableHeader() override;

    // True while the header widens sections to their titles: a resize then
    // is the header's own, not the user's.
    bool wideningToTitles() const { return wideningToTitles_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void widenSectionsToTitles();

    bool wideningToTitles_ = false;
};

} // namespace tovrin::desktop
