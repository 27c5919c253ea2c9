#pragma once

// The scroll area around a numeric deck. It follows the deck's preferred
// height within bounds: never lower than one row of small cards, never so
// tall that the plots below lose their room.

#include <QScrollArea>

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

private:
    void followDeckHeight(int deckHeight);

    NumericDeck* deck_;
};

} // namespace tovrin::desktop
