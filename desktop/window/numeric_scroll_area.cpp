#include "desktop/window/numeric_scroll_area.h"

#include "desktop/displays/numeric_deck.h"

namespace tovrin::desktop {

int NumericScrollArea::clampedHeight(int deckHeight) {
    if (deckHeight < 60) {
        return kMinimumHeight;
    }
    if (deckHeight < 236) {
        return deckHeight + 4;
    }
    return kMaximumHeight;
}

NumericScrollArea::NumericScrollArea(NumericDeck* deck, const QString& objectName) : deck_(deck) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(kMinimumHeight);
    setWidget(deck_);
    connect(deck_, &NumericDeck::preferredHeightChanged, this, &NumericScrollArea::followDeckHeight);
    followDeckHeight(deck_->sizeHint().height());
}

NumericScrollArea::~NumericScrollArea() = default;

QSize NumericScrollArea::sizeHint() const {
    const QSize deckHint = deck_->sizeHint();
    return {deckHint.width(), clampedHeight(deckHint.height())};
}

void NumericScrollArea::followDeckHeight(int deckHeight) {
    setMaximumHeight(clampedHeight(deckHeight));
    updateGeometry();
}

} // namespace tovrin::desktop
