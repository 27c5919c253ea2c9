#pragma once

// A layout that places its items left to right at their size hints and wraps
// them into further lines: the math panel's operator buttons and channel
// chips, and the window's rows of action buttons.
//
// An item that would cross the right edge starts a new line, unless the line
// holds nothing of any height yet; an item wider than the line stays alone on
// its line and overflows it. Hidden items take no room. The height for a
// width is the height the placement uses.
//
// What it asks for: the widest item (Widest), so that its holder may be as
// narrow as that; or all its items on one line (OneLine), so that a row of
// buttons is laid out as one line wherever that fits, and breaks into
// further lines only where the room given is narrower; or the widest item
// at the least and one line by preference (WidestPreferringOneLine), for a
// field of a form that gives its fields no more than they prefer.

#include <QLayout>

#include <vector>

namespace tovrin::desktop {

class FlowLayout : public QLayout {
public:
    enum class Asks { Widest, OneLine, WidestPreferringOneLine };

    // The creators set the contents margins (the panels use 0).
    FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing, Asks asks = Asks::Widest);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Places the widget before the item at index (at the end past the last).
    void insertWidget(int index, QWidget* widget);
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
    // The room of the items on one line, or of the widest of them.
    QSize span(bool oneLine) const;
    // Walks the items through rect as lines; places them when place is set.
    // Returns the bottom of the last line plus the bottom margin, relative to
    // rect's top.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_; // owned, in insertion order
    int horizontalSpacing_;
    int verticalSpacing_;
    Asks asks_;
};

} // namespace tovrin::desktop
