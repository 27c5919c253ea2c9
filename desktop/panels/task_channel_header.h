#pragma once

// The horizontal header of the task panel's record-channel table. Over its
// first section lie a select-all check box and the heading "通道", placed
// exactly where the check boxes and texts of the column-0 cells below are
// drawn; the auto-zero time column (section 3) carries an information mark
// when it is wide enough, and thin dividers separate the visible sections.

#include <QHeaderView>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace tovrin::desktop {

class TaskChannelHeader : public QHeaderView {
    Q_OBJECT

public:
    static constexpr int kAutoZeroSection = 3;

    // A horizontal header whose parent is table; install it with
    // installTaskChannelHeader (or setHorizontalHeader and the connections
    // that function makes).
    explicit TaskChannelHeader(QTableWidget& table);

    QCheckBox* selectAllBox() const { return selectAll_; }
    QLabel* heading() const { return heading_; }

    // Places the check box and the heading over section 0.
    void syncOverlay();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void paintInformationMark(QPainter* painter, const QRect& rect, int logicalIndex) const;
    bool hasVisibleSectionAfter(int logicalIndex) const;

    QTableWidget& table_;
    QLabel* heading_;
    QCheckBox* selectAll_;
};

// Makes a TaskChannelHeader the table's horizontal header and keeps its
// overlay in place when sections move or resize and when the table scrolls.
TaskChannelHeader& installTaskChannelHeader(QTableWidget& table);

} // namespace tovrin::desktop
