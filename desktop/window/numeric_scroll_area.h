#pragma once

// The scroll area around a numeric deck. It follows the deck's preferred
// height within bounds: never lower than the deck's first row of cards (one
// row of small cards while it has none), never so tall that the plots below
// lose their room. It shows only whole rows of cards: a row that would be
// cut at the bottom is left out of the view, and scrolling moves by rows;
// past its first or last row the wheel scrolls the page that holds it.

#include <QScrollArea>

#include <vector>

namespace tovrin::desktop {

class NumericDeck;

class NumericScrollArea : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 64;
    static constexpr int kMaximumHeight = 240;

    // The area's height for a deck that prefers deckHeight px.
    static int clampedHeight(int deckHeight);

    NumericScrollArea(NumericDeck* deck, const QString& objectName);
    ~NumericScrollArea() override;

    NumericDeck* deck() const { return deck_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void followDeckHeight(int deckHeight);
    // The top of each row of cards, then the deck's bottom.
    std::vector<int> rowEdges() const;
    // Hides a row cut by the bottom edge and keeps the view on a row's top.
    void showWholeRows();
    void snapToRow(int value);

    NumericDeck* deck_;
};

} // namespace tovrin::desktop
