// Reordering numeric cards by dragging: a press on a card, a drag once the
// pointer has travelled far enough, a dashed slot where the card will land
// and the other cards sliding aside, and the drop.
#include "desktop/displays/numeric_deck.h"

#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tovrin::desktop {

namespace {

// Manhattan travel of the pointer below which a press stays a press.
constexpr int kDragThreshold = 5;
// Vertical distance counts this much more than horizontal when choosing the
// drop slot, so a card changes rows only when clearly moved there.
constexpr double kVerticalWeight = 1.6;

Theme currentTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

} // namespace

// The selector contains the index, so the sheet takes effect only on a frame whose object name has
// the same number: index 2 matches numericCard_2.
QString dragHighlightStyleSheet(int index, bool dark) {
    return (dark ? QStringLiteral("QFrame#numericCard_%1{background:#212630;border:2px solid #f59e0b;border-radius:12px;}")
                 : QStringLiteral("QFrame#numericCard_%1{background:#f8fbff;border:2px solid #488ec4;border-radius:12px;}"))
        .arg(index);
}

// Returns cards_.size() for null or for an object that is not a card's frame, so callers must
// compare the result with the size before using it.
std::size_t NumericDeck::cardIndexOfFrame(const QObject* frame) const {
    if (frame == nullptr) {
        return cards_.size();
    }
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (cards_[i].cardFrame == frame) {
            return i;
        }
    }
    return cards_.size();
}

// Tries the dragged card at every position, lays the deck out for each and picks the position
// whose slot centre is nearest to the point. A slot 100px to the side (10000) beats one 70px
// below, as 1.6 * 70 = 112 gives 12544.
std::size_t NumericDeck::dropIndexFor(QPoint point, int availableWidth) const {
    if (cards_.empty() || dragIndex_ >= cards_.size()) {
        return 0;
    }
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const QRect slot = flowLayout(reorderedIndices(dragIndex_, i), availableWidth).rectangles[i];
        const int cx = (slot.left() + slot.right()) / 2;
        const int cy = (slot.top() + slot.bottom()) / 2;
        const double dx = point.x() - cx;
        const double dy = kVerticalWeight * (point.y() - cy);
        const double distance = dx * dx + dy * dy;
        // The small margin makes near ties keep the lower index.
        if (distance < bestDistance - 1e-6) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Card mouse events are tried first and stop here when used. The events below only schedule a
// relayout and still reach the watched widget.
bool NumericDeck::eventFilter(QObject* watched, QEvent* event) {
    auto* frame = qobject_cast<QFrame*>(watched);
    const std::size_t index = cardIndexOfFrame(frame);
    if (index < cards_.size() && handleCardMouseEvent(frame, event)) {
        return true;
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange: scheduleRelayout(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The frame must belong to a card, since the index is used unchecked; eventFilter makes sure of
// that. True means the event is consumed.
bool NumericDeck::handleCardMouseEvent(QFrame* frame, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const std::size_t index = cardIndexOfFrame(frame);
    NumericCard& card = cards_[index];

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || locked_ || cards_.size() < 2) {
            return false;
        }
        // Presses on the settings button or the visible grip are left to those widgets.
        const QPoint at = mouse->position().toPoint();
        if ((card.editButton != nullptr && card.editButton->geometry().contains(at)) ||
            (card.grip != nullptr && card.grip->isVisible() && card.grip->geometry().contains(at))) {
            return false;
        }
        pressedCard_ = frame;
        pressGlobalPos_ = mouse->globalPosition().toPoint();
        pressCardPos_ = frame->pos();
        dragIndex_ = dropIndex_ = index;
        dragging_ = false;
        mouse->accept();
        return true;
    }

    // Without a press recorded on this same frame, moves and releases are not part of a drag.
    if (pressedCard_ != frame) {
        return false;
    }

    if (type == QEvent::MouseMove) {
        if (locked_) {
            return false;
        }
        // Global positions are needed because the frame moves under the pointer, which would shift
        // local ones.
        const QPoint delta = mouse->globalPosition().toPoint() - pressGlobalPos_;
        if (!dragging_) {
            // A travel of 3 + 2 = 5 is still a press; 3 + 3 = 6 starts the drag.
            if (std::abs(delta.x()) + std::abs(delta.y()) <= kDragThreshold) {
                return true;
            }
            dragging_ = true;
            dragIndex_ = dropIndex_ = index;
            // A running slide would keep pulling the frame away from the pointer.
            if (card.moveAnimation) {
                card.moveAnimation->stop();
            }
            frame->setStyleSheet(dragHighlightStyleSheet(int(index), isDarkTheme()));
            frame->setCursor(Qt::ClosedHandCursor);
            frame->raise();
            relayoutCards(true);
        }
        const QPoint wanted = pressCardPos_ + delta;
        // The outer max keeps the upper bound at 0 or more, as std::clamp needs: a 280px card in a
        // 250px deck gives 0, not -30.
        const int maxX = std::max(0, width() - frame->width());
        const int maxY = std::max(0, std::max(preferredHeight_, height()) - frame->height());
        frame->move(std::clamp(wanted.x(), 0, maxX), std::clamp(wanted.y(), 0, maxY));
        frame->raise();
        const std::size_t target = dropIndexFor(frame->geometry().center(), std::max(width(), minimumWidth()));
        if (target != dropIndex_) {
            dropIndex_ = target;
            relayoutCards(true);
        }
        return true;
    }

    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    // Kept in a local because the drag state is cleared before the relayout below, which must no
    // longer see a drag.
    const bool wasDragging = dragging_;
    pressedCard_.clear();
    dragging_ = false;
    dropPlaceholder_->hide();
    if (wasDragging) {
        // dropIndex_ is a position in the finished order, so it needs no correction after the
        // erase. Dragging A from 0 to 2 in A B C D leaves B C D, and inserting at 2 gives B C A D.
        // From then on card and index may denote another card; only frame still means the dragged
        // one.
        if (dragIndex_ != dropIndex_ && dragIndex_ < cards_.size() && dropIndex_ < cards_.size()) {
            NumericCard moved = std::move(cards_[dragIndex_]);
            cards_.erase(cards_.begin() + std::ptrdiff_t(dragIndex_));
            cards_.insert(cards_.begin() + std::ptrdiff_t(dropIndex_), std::move(moved));
            renumberCards();
            saveNumericLayout();
            emit configurationEdited();
        } else {
            // No renumbering happens here, so the drag highlight has to be replaced by hand.
            frame->setStyleSheet(numericCardStyleSheet(int(index), currentTheme()));
        }
    }
    updateCardCursors();
    frame->raise();
    relayoutCards(true);
    return true;
}

// Abandons a press or drag without changing the order of cards_, saving or emitting a signal. With
// relayout false, the dragged frame stays where it is until the deck is laid out another way.
void NumericDeck::endCardDrag(bool relayout) {
    const bool wasDragging = dragging_;
    pressedCard_.clear();
    dragging_ = false;
    dropPlaceholder_->hide();
    if (!wasDragging) {
        return;
    }
    if (dragIndex_ < cards_.size() && cards_[dragIndex_].cardFrame != nullptr) {
        cards_[dragIndex_].cardFrame->setStyleSheet(numericCardStyleSheet(int(dragIndex_), currentTheme()));
    }
    updateCardCursors();
    if (relayout) {
        relayoutCards(true);
    }
}

// Brings object names and style sheets back in line with the positions in cards_, so it must run
// after a reorder. A card without a frame is skipped; one with a frame must have its other widgets
// too, except the activity label.
void NumericDeck::renumberCards() {
    const Theme theme = currentTheme();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        NumericCard& card = cards_[i];
        if (card.cardFrame == nullptr) {
            continue;
        }
        const QString number = QString::number(i);
        card.cardFrame->setObjectName(QStringLiteral("numericCard_%1").arg(number));
        card.caption->setObjectName(QStringLiteral("numericCaption_%1").arg(number));
        card.signLabel->setObjectName(QStringLiteral("numericSign_%1").arg(number));
        // The name currentReading belongs to the first position, not to a card, and passes to
        // whichever card comes first.
        card.valueLabel->setObjectName(i == 0 ? QStringLiteral("currentReading")
                                              : QStringLiteral("numericValue_%1").arg(number));
        card.unitLabel->setObjectName(QStringLiteral("numericUnit_%1").arg(number));
        if (card.activityLabel != nullptr) {
            card.activityLabel->setObjectName(QStringLiteral("numericActivity_%1").arg(number));
        }
        card.editButton->setObjectName(QStringLiteral("editNumeric_%1").arg(number));
        card.grip->setObjectName(QStringLiteral("numericResize_%1").arg(number));
        // This also replaces the highlight left on the card that was dragged.
        card.cardFrame->setStyleSheet(numericCardStyleSheet(int(i), theme));
    }
}

} // namespace tovrin::desktop
