#pragma once

// A layout that places its items left to right at their size hints and wraps
// them into further lines, for the math panel's operator buttons and channel
// chips. Internal to this library: only panel code includes this file.
//
// An item that would cross the right edge starts a new line, unless the line
// holds nothing of any height yet; an item wider than the line stays alone on
// its line and overflows it. The height for a width is the height the
// placement uses.

#include <QLayout>

#include <vector>

namespace tovrin::desktop {

class FlowLayout : public QLayout {
public:
    // The creators set the contents margins (the panels use 0).
    FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    // Walks the items through rect as lines; places them when place is set.
    // Returns the bottom of the last line plus the bottom margin, relative to
    // rect's top.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_; // owned, in insertion order
    int horizontalSpacing_;
    int verticalSpacing_;
};

} // namespace tovrin::desktop
