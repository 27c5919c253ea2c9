#pragma once

// Lays out a leading and a trailing widget on one row: the leading one from
// the left edge, the trailing one right-aligned, with a reserved width kept
// free at the right edge. When the row is narrower than both want, the
// trailing widget gives way down to its minimum width; only when even that
// does not fit does it wrap onto a second row, the first row then no taller
// than the leading widget. Re-lays itself whenever its own or either
// widget's geometry, visibility or layout changes.

#include <QWidget>

namespace tovrin::desktop {

class LayoutGeometryObserver;

class ToolbarRows : public QWidget {
    Q_OBJECT

public:
    // Reparents both widgets to the row.
    ToolbarRows(QWidget* leading, QWidget* trailing, int minimumHeight, int reservedWidth);
    ~ToolbarRows() override;

    QWidget* leading() const { return leading_; }
    QWidget* trailing() const { return trailing_; }
    int minimumRowHeight() const { return minimumHeight_; }
    int reservedWidth() const { return reservedWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Places both widgets for the current width.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize trailingHint() const;

    QWidget* leading_;
    QWidget* trailing_;
    int minimumHeight_;
    int reservedWidth_;
    LayoutGeometryObserver* observer_ = nullptr;
};

} // namespace tovrin::desktop
