#pragma once

// A horizontal table header that draws a short vertical divider after every
// visible section but the last.

#include <QHeaderView>

namespace tovrin::desktop {

class DividedTableHeader : public QHeaderView {
    Q_OBJECT

public:
    // A horizontal header; install it with the table's setHorizontalHeader.
    explicit DividedTableHeader(QWidget* table);
    ~DividedTableHeader() override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool hasVisibleSectionAfter(int logicalIndex) const;
};

} // namespace tovrin::desktop
