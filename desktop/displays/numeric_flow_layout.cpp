// Placing a numeric deck's cards: rows that wrap, each card at its own size
// with 8 px between cards and rows, the deck's height following its content.
// Only the drag interaction animates; every other pass places cards
// directly, and a pass touches no card that is already at, or animating
// towards, its rectangle.
#include "desktop/displays/numeric_deck.h"

#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/numeric_card_widgets.h"

#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace tovrin::desktop {

namespace {

// Computes a rectangle for every position in the card order and moves the frames there. A pass in
// relayoutCards() first settles the minimum sizes, lets flowLayout() compute the rows without
// touching a widget, then hands each rectangle to moveCardTo(), or to the drop slot for a dragged
// card. Grip, edit button and badge lie outside the frames' layouts, so placeCardChildren()
// positions them by hand. Resizing, locking and the grip all end in such a pass, which also
// publishes the deck's height.
constexpr int kCardGap = 8;
// The deck's minimum width never falls below this, even with no cards.
constexpr int kDeckMinimumWidth = 200;
// Cards up to this wide share a row with another once the deck is wider
// than kPairWidth.
constexpr int kPairableCardWidth = 280;
// From 408 px on, each half of a shared row is at least (408 - 8) / 2 = 200 px wide.
constexpr int kPairWidth = 407;
constexpr int kMoveDurationMs = 160;
// A grip size within this many pixels of another card's size takes it.
constexpr int kSnapDistance = 9;

} // namespace

QSize NumericDeck::sizeHint() const {
    return {kDefaultCardWidth, preferredHeight_};
}

void NumericDeck::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Outside a drag the moves are stopped first, since moveCardTo() leaves a running move alone
    // when its target is unchanged. During a drag such moves may finish.
    if (!dragging_) {
        stopCardAnimations();
    }
    relayoutCards(false);
}

// Fills rows from left to right and starts a new one when the next card would not fit. Three cards
// of 260x100 in 600 px, with smaller minimum sizes, land at (0, 0), (268, 0) and (0, 108), for a
// total height of 208.
NumericDeck::FlowResult NumericDeck::flowLayout(const std::vector<std::size_t>& order, int availableWidth) const {
    FlowResult result;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const std::size_t index : order) {
        const NumericCard* card = index < cards_.size() ? &cards_[index] : nullptr;
        if (card == nullptr || card->cardFrame == nullptr) {
            // An empty rectangle holds the place, so that rectangles[k] still belongs to order[k].
            result.rectangles.emplace_back();
            continue;
        }
        // The limit lets two narrow cards share a row by shrinking: in 420 px, two cards of 260 px
        // get 206 px each and fill it exactly, 206 + 8 + 206. The card's own record keeps 260.
        const int limit = card->width <= kPairableCardWidth && availableWidth > kPairWidth
                              ? (availableWidth - kCardGap) / 2
                              : availableWidth;
        const int w = std::max(std::min(limit, card->width), card->cardFrame->minimumWidth());
        // The test for x > 0 gives a card wider than the deck a row of its own without leaving an
        // empty row above it.
        if (x > 0 && x + w > availableWidth) {
            y += rowHeight + kCardGap;
            x = 0;
            rowHeight = 0;
        }
        const int h = std::max(card->height, card->cardFrame->minimumHeight());
        result.rectangles.emplace_back(x, y, w, h);
        x += w + kCardGap;
        rowHeight = std::max(rowHeight, h);
    }
    result.totalHeight = y + rowHeight;
    return result;
}

std::vector<std::size_t> NumericDeck::reorderedIndices(std::size_t from, std::size_t to) const {
    std::vector<std::size_t> order(cards_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Equal or out-of-range positions give the unchanged order; relayoutCards() uses (0, 0) for
    // just that.
    if (from == to || from >= order.size() || to >= order.size()) {
        return order;
    }
    // The target counts in the list after the removal: with four cards, moving 0 to 2 gives 1, 2,
    // 0, 3.
    order.erase(order.begin() + std::ptrdiff_t(from));
    order.insert(order.begin() + std::ptrdiff_t(to), from);
    return order;
}

void NumericDeck::relayoutCards(bool animate) {
    // Setting minimum sizes and emitting the height can resize the deck and lead back here through
    // resizeEvent(). The nested call is turned away, and the width check at the end makes up for
    // it.
    if (layoutPassActive_) {
        return;
    }
    layoutPassActive_ = true;
    int minimum = kDeckMinimumWidth;
    for (NumericCard& card : cards_) {
        if (card.cardFrame == nullptr) {
            continue;
        }
        fitValueRow(card);
        // The content's minimum becomes the frame's, and flowLayout() uses it as a lower bound, so
        // a card set lower than its content is still shown tall enough.
        const int frameMinimumHeight = std::max(kMinimumCardHeight, card.cardFrame->layout()->minimumSize().height());
        if (card.cardFrame->minimumHeight() != frameMinimumHeight) {
            card.cardFrame->setMinimumHeight(frameMinimumHeight);
        }
        minimum = std::max(minimum, card.cardFrame->minimumWidth());
    }
    if (minimumWidth() != minimum) {
        setMinimumWidth(minimum);
    }
    const int available = std::max(width(), minimum);

    // While dragging, the pass only previews the order; cards_ itself is not rearranged here.
    const bool reordering = dragging_ && dragIndex_ < cards_.size() && dropIndex_ < cards_.size();
    const std::vector<std::size_t> order =
        reordering ? reorderedIndices(dragIndex_, dropIndex_) : reorderedIndices(0, 0);
    const FlowResult flow = flowLayout(order, available);
    for (std::size_t k = 0; k < order.size(); ++k) {
        NumericCard& card = cards_[order[k]];
        const QRect& rectangle = flow.rectangles[k];
        // The slot takes the dragged card's rectangle. The card itself gets only the size, because
        // its position belongs to the drag, and it is stacked on top with the slot at the bottom.
        if (reordering && order[k] == dragIndex_) {
            dropPlaceholder_->setGeometry(rectangle);
            dropPlaceholder_->show();
            dropPlaceholder_->lower();
            if (card.cardFrame != nullptr) {
                if (card.cardFrame->size() != rectangle.size()) {
                    card.cardFrame->resize(rectangle.size());
                }
                placeCardChildren(card);
                card.cardFrame->raise();
            }
            continue;
        }
        moveCardTo(card, rectangle, animate);
    }
    if (!dragging_ && dropPlaceholder_->isVisible()) {
        dropPlaceholder_->hide();
    }
    if (flow.totalHeight != preferredHeight_) {
        // Stored before the geometry update and the signal, so that sizeHint() already answers
        // with the new height.
        preferredHeight_ = flow.totalHeight;
        setMinimumHeight(flow.totalHeight);
        updateGeometry();
        emit preferredHeightChanged(flow.totalHeight);
    }
    // Must be cleared before the width check, or the repeated pass would return at once.
    layoutPassActive_ = false;
    // Raising the minimum width may have resized the deck.
    if (std::max(kDeckMinimumWidth, width()) != available) {
        relayoutCards(animate);
    }
}

void NumericDeck::moveCardTo(NumericCard& card, const QRect& rectangle, bool animate) {
    QFrame* frame = card.cardFrame;
    if (frame == nullptr) {
        return;
    }
    QPropertyAnimation* animation = card.moveAnimation.data();
    const bool running = animation != nullptr && animation->state() == QAbstractAnimation::Running;
    if (running) {
        // The card is already on its way there; restarting would begin the easing again.
        if (card.targetGeometry == rectangle) {
            return;
        }
        if (!animate) {
            animation->stop();
        }
    }
    if (!animate) {
        card.targetGeometry = rectangle;
        if (frame->geometry() != rectangle) {
            frame->setGeometry(rectangle);
        }
        placeCardChildren(card);
        return;
    }
    if (frame->geometry() == rectangle) {
        if (running) {
            animation->stop();
        }
        card.targetGeometry = rectangle;
        placeCardChildren(card);
        return;
    }
    if (animation == nullptr) {
        animation = new QPropertyAnimation(frame, "geometry", this);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // Places the children for the final size, since the call after start() sees only the size
        // at the beginning. The card is found by its frame because indices may have shifted
        // meanwhile.
        connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
            const std::size_t index = cardIndexOfFrame(animation->targetObject());
            if (index < cards_.size()) {
                placeCardChildren(cards_[index]);
            }
        });
        card.moveAnimation = animation;
    } else if (running) {
        animation->stop();
    }
    card.targetGeometry = rectangle;
    animation->setDuration(kMoveDurationMs);
    // Starting from the current geometry lets a card that is redirected halfway continue without a
    // jump.
    animation->setStartValue(frame->geometry());
    animation->setEndValue(rectangle);
    animation->start();
    placeCardChildren(card);
}

void NumericDeck::placeCardChildren(NumericCard& card) {
    QFrame* frame = card.cardFrame;
    if (frame == nullptr) {
        return;
    }
    const int w = frame->width();
    const int h = frame->height();
    // The offset equals the grip's fixed size of 18 px, which puts it flush in the corner.
    const QPoint gripPosition(w - 18, h - 18);
    if (card.grip != nullptr && card.grip->pos() != gripPosition) {
        card.grip->move(gripPosition);
    }
    const QPoint buttonPosition(w - 24, 2);
    if (card.editButton != nullptr && card.editButton->pos() != buttonPosition) {
        card.editButton->move(buttonPosition);
    }
    fitValueRow(card);
    if (QLabel* badge = card.activityLabel) {
        const QSize hint = badge->sizeHint();
        if (badge->size() != hint) {
            badge->resize(hint);
        }
        // An unlocked card shows its grip, so the badge moves 14 px further left: on a 260 px
        // card, a 60 px badge sits at x = 174, or at 188 when locked.
        const int gripRoom = locked_ ? 0 : 14;
        const QPoint badgePosition(std::max(12, w - hint.width() - 12 - gripRoom), h - hint.height() - 9);
        if (badge->pos() != badgePosition) {
            badge->move(badgePosition);
        }
    }
}

// Stopping leaves a frame wherever the move had brought it, so a direct layout pass has to follow
// for frames that stay in use.
void NumericDeck::stopCardAnimations() {
    for (NumericCard& card : cards_) {
        if (card.moveAnimation && card.moveAnimation->state() == QAbstractAnimation::Running) {
            card.moveAnimation->stop();
        }
    }
}

void NumericDeck::updateCardCursors() {
    // A single card has nowhere to go, so it gets no hand cursor.
    const bool movable = !locked_ && cards_.size() > 1;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        QFrame* frame = cards_[i].cardFrame;
        if (frame == nullptr) {
            continue;
        }
        if (dragging_ && i == dragIndex_) {
            frame->setCursor(Qt::ClosedHandCursor);
        } else if (movable) {
            frame->setCursor(Qt::OpenHandCursor);
        } else {
            frame->unsetCursor();
        }
    }
}

void NumericDeck::setLayoutLocked(bool locked) {
    // Set before the layout pass, because placeCardChildren() reads it to place the badge.
    locked_ = locked;
    if (locked) {
        endCardDrag(false);
    }
    stopCardAnimations();
    for (NumericCard& card : cards_) {
        if (card.grip != nullptr) {
            card.grip->setVisible(!locked);
            card.grip->setEnabled(!locked);
        }
    }
    updateCardCursors();
    relayoutCards(false);
}

void NumericDeck::resizeCard(std::size_t index, QSize requested) {
    if (locked_ || index >= cards_.size()) {
        return;
    }
    stopCardAnimations();
    NumericCard& card = cards_[index];
    int w = std::clamp(requested.width(), kMinimumCardWidth, kMaximumCardWidth);
    int h = std::clamp(requested.height(), kMinimumCardHeight, kMaximumCardHeight);
    const int ownMinimumWidth = card.cardFrame != nullptr ? card.cardFrame->minimumWidth() : 0;
    const int ownMinimumHeight = card.cardFrame != nullptr ? card.cardFrame->minimumHeight() : 0;
    // Width and height snap independently, each to the nearest shown size; a later card wins only
    // if strictly closer. With 247x160 requested and neighbours of 252x200 and 250x163, the width
    // goes to 252 and then 250, and the height to 163.
    int bestWidth = kSnapDistance;
    int bestHeight = kSnapDistance;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const QFrame* other = cards_[i].cardFrame;
        if (i == index || other == nullptr) {
            continue;
        }
        const int otherWidth = other->width();
        const int widthDistance = std::abs(otherWidth - requested.width());
        // A size below this card's own minimum is no candidate, since flowLayout() would raise it
        // again and the cards would not match.
        if (otherWidth >= ownMinimumWidth && otherWidth >= kMinimumCardWidth && otherWidth <= kMaximumCardWidth &&
            widthDistance < bestWidth) {
            w = otherWidth;
            bestWidth = widthDistance;
        }
        const int otherHeight = other->height();
        const int heightDistance = std::abs(otherHeight - requested.height());
        if (otherHeight >= ownMinimumHeight && otherHeight >= kMinimumCardHeight &&
            otherHeight <= kMaximumCardHeight && heightDistance < bestHeight) {
            h = otherHeight;
            bestHeight = heightDistance;
        }
    }
    card.width = w;
    card.height = h;
    relayoutCards(false);
    saveNumericLayout();
}

void NumericDeck::scheduleRelayout() {
    if (relayoutPending_) {
        return;
    }
    // Requests made before the timer fires share one pass. The flag is cleared ahead of that pass,
    // so a request made during it schedules another.
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        relayoutPending_ = false;
        relayoutCards(false);
    });
}

} // namespace tovrin::desktop
