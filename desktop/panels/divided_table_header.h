#pragma once

// A horizontal table header that draws a short vertical divider after every
// visible section but the last, and that widens a section too narrow for its
// title when it is shown: the widths its table sets are measured before the
// window's style sheet gives the titles their font and padding, and a title
// in a longer language must not be cut.

#include <QHeaderView>

namespace tovrin::desktop {

class DividedTableHeader : public QHeaderView {
    Q_OBJECT

public:
    // A horizontal header; install it with the table's setHorizontalHeader.
    explicit DividedTableHeader(QWidget* table);
    ~DividedTableHeader() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool hasVisibleSectionAfter(int logicalIndex) const;
    void widenSectionsToTitles();
};

} // namespace tovrin::desktop
