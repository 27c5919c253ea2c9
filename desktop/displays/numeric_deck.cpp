// The numeric deck's construction, its default cards, the card widgets built
// from the card records, and the card colours and theme.
#include "desktop/displays/numeric_deck.h"

#include "core/translation.h"
#include "desktop/displays/display_colours.h"
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_value_format.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPropertyAnimation>
#include <chrono>

namespace tovrin::desktop {

namespace {

// Marks a card frame that a rebuild has retired: it waits for its deferred
// deletion and belongs to no card any more.
constexpr char kRetiredProperty[] = "numericRetired";

// Room the caption leaves at its right for the edit button. A layout
// spacing, not the caption's contents margins: a QLabel's frame resets those
// whenever a style sheet restyles it.
constexpr int kCaptionRightReserve = 20;

QString colourStyle(const QColor& colour) {
    return QStringLiteral("color:%1;").arg(colour.name());
}

// Setting a style sheet makes Qt restyle the widget, so an equal sheet is skipped. A null widget
// is accepted, which lets callers pass labels that a card does not have.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget != nullptr && widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

} // namespace

NumericDeck::NumericDeck(QWidget* parent, bool replay, SteadyClockPtr clock)
    : QWidget(parent), clock_(std::move(clock)), replay_(replay) {
    setObjectName(QStringLiteral("numericDeck"));
    // The zero point of elapsedMs(), taken once for the deck's lifetime; a rebuild does not move
    // it.
    clockStart_ = clock_->now();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The slot must exist before resetToDefaultCards(), because the layout pass at the end of
    // rebuild() dereferences it. It is a plain QWidget, not a QFrame, so retireCardFrames() does
    // not pick it up and it survives every rebuild.
    dropPlaceholder_ = new DropSlotWidget(this);
    dropPlaceholder_->setObjectName(QStringLiteral("numericDropPlaceholder"));
    // Mouse events pass through the slot to whatever lies beneath it.
    dropPlaceholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropPlaceholder_->hide();
    resetToDefaultCards();
}

NumericDeck::~NumericDeck() = default;

void NumericDeck::resetToDefaultCards() {
    // Card 0 keeps the record's default type. Replacing the vector drops the pointers to the old
    // frames, which is fine because retireCardFrames() finds them as children of the deck.
    std::vector<NumericCard> defaults(3);
    defaults[1].type = Maximum;
    defaults[2].type = Rms;
    cards_ = std::move(defaults);
    rebuild();
}

bool NumericDeck::precisionPresentation() const {
    // An unset property reads as false. buildCard() consults this for the bottom margin and the
    // activity badge, so those two change only with a rebuild, while restyleCardColours() asks
    // afresh each time.
    return property("precisionTheme").toBool();
}

std::int64_t NumericDeck::elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - clockStart_).count();
}

void NumericDeck::retireCardFrames() {
    // A rebuild may run from a card's own edit button, inside its clicked
    // signal: the old frames are hidden and taken out of every lookup now,
    // and deleted once control is back in the event loop.
    for (QFrame* frame : findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A retired frame stays a child until the event loop deletes it, so a second rebuild
        // before then meets it again and must skip it.
        if (frame->property(kRetiredProperty).toBool()) {
            continue;
        }
        frame->setProperty(kRetiredProperty, true);
        frame->removeEventFilter(this);
        frame->hide();
        frame->deleteLater();
    }
    // The move animations belong to the deck, not to the frames they move.
    for (QPropertyAnimation* animation : findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (animation->property(kRetiredProperty).toBool()) {
            continue;
        }
        animation->setProperty(kRetiredProperty, true);
        animation->stop();
        // Cuts the finished handler set up in moveCardTo(), so it cannot run for a retired frame.
        animation->disconnect(this);
        animation->deleteLater();
    }
}

// Replaces every card widget from the records in cards_. The order matters: a drag and running
// moves refer to the old frames and end first, then those frames are retired, and only then are
// new ones built. The final pass places the new frames directly, without animation.
void NumericDeck::rebuild() {
    endCardDrag(false);
    stopCardAnimations();
    retireCardFrames();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        buildCard(i);
    }
    updateCardCursors();
    relayoutCards(false);
}

void NumericDeck::buildCard(std::size_t index) {
    NumericCard& card = cards_[index];
    const bool precision = precisionPresentation();
    const QString number = QString::number(index);
    // The fields tied to the previous widgets start afresh, while the configuration in the record,
    // such as type and size, stays. Clearing moveAnimation makes moveCardTo() create one for the
    // new frame, and a null activityLabel tells later code that there is no badge.
    card.nextDueMs = 0;
    card.moveAnimation.clear();
    card.targetGeometry = QRect();
    card.activityLabel = nullptr;
    card.overRangeShown = false;
    card.activity = CardActivity::Running;

    auto* frame = new QFrame(this);
    card.cardFrame = frame;
    frame->installEventFilter(this);
    frame->setObjectName(QStringLiteral("numericCard_%1").arg(number));
    frame->setStyleSheet(numericCardStyleSheet(int(index), currentDisplayTheme()));

    auto* layout = new QVBoxLayout(frame);
    // The badge is not part of this layout; placeCardChildren() puts it 9 px above the bottom
    // edge. The 28 px margin therefore keeps a badge of up to 19 px clear of the value row.
    layout->setContentsMargins(12, 10, 12, precision ? 28 : 10);
    layout->setAlignment(Qt::AlignTop);
    layout->setSpacing(6);

    card.caption = new NumericCaption(numericDisplayTypeName(card.type, replay_), frame);
    // With an ignored width hint and no minimum width, a long caption cannot widen the card; it
    // takes the width it is given and elides itself to that.
    card.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card.caption->setTextFormat(Qt::PlainText);
    card.caption->setWordWrap(false);
    card.caption->setMinimumWidth(0);
    card.caption->setObjectName(QStringLiteral("numericCaption_%1").arg(number));
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(0);
    captionRow->addWidget(card.caption, 1);
    captionRow->addSpacing(kCaptionRightReserve);
    layout->addLayout(captionRow);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    card.valueRow = new QWidget(frame);
    row->addWidget(card.valueRow);
    row->addSpacing(12);
    card.unitLabel = new QLabel(frame);
    card.unitLabel->setObjectName(QStringLiteral("numericUnit_%1").arg(number));
    row->addWidget(card.unitLabel);
    row->addStretch(1);
    layout->addLayout(row);
    // Both labels sit in valueRow without a layout of its own; the layout passes call
    // fitValueRow() for them.
    card.signLabel = new QLabel(QStringLiteral(" "), card.valueRow);
    card.signLabel->setObjectName(QStringLiteral("numericSign_%1").arg(number));
    card.valueLabel = new QLabel(QStringLiteral("—"), card.valueRow);
    card.valueLabel->setObjectName(index == 0 ? QStringLiteral("currentReading")
                                              : QStringLiteral("numericValue_%1").arg(number));
    for (QLabel* label : {card.signLabel, card.valueLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The sign overlaps the value label's free left part, right next to the
    // digits.
    card.signLabel->raise();

    if (precision) {
        card.activityLabel = new QLabel(frame);
        card.activityLabel->setObjectName(QStringLiteral("numericActivity_%1").arg(number));
        card.activityLabel->setStyleSheet(activityBadgeStyleSheet(card.activity, currentDisplayTheme()));
        card.activityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    card.editButton = new DisplaySettingsButton(frame);
    card.editButton->setObjectName(QStringLiteral("editNumeric_%1").arg(number));
    card.editButton->setToolTip(tr("编辑数值显示"));
    card.editButton->setAccessibleName(tr("编辑数值显示"));
    // The button opens the editor for the whole deck, so it needs no card index.
    connect(card.editButton, &QPushButton::clicked, this, [this] { editNumericDisplays(); });

    card.grip = new CardGrip(frame);
    card.grip->setFixedSize(18, 18);
    card.grip->setCursor(Qt::SizeFDiagCursor);
    card.grip->setToolTip(tr("拖动调整宽度和高度。接近其他数值框的尺寸时自动吸附。"));
    card.grip->setObjectName(QStringLiteral("numericResize_%1").arg(number));
    card.grip->setVisible(!locked_);
    card.grip->setEnabled(!locked_);
    CardGrip* grip = card.grip;
    // The card is looked up by its frame at each call instead of capturing the index, which would
    // go stale when cards are reordered. Capturing grip is sound because the callback is stored in
    // the grip itself and ends with it.
    grip->resizeCallback = [this, grip](QSize size) {
        const std::size_t owner = cardIndexOfFrame(grip->parentWidget());
        if (owner < cards_.size()) {
            resizeCard(owner, size);
        }
    };

    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    frame->show();
}

std::size_t NumericDeck::positionOf(const std::string& id) const {
    // An unknown id yields channels_.size(), one past the last position. cardTextColour() compares
    // with that value to recognise an unavailable channel, so the two must stay in step.
    return channels_.positionOf(id).value_or(channels_.size());
}

QColor NumericDeck::channelColour(const std::string& id, std::size_t position) const {
    // A colour set for the id wins; otherwise the position selects the default, so that colour
    // depends on the channel's place in the table.
    const auto found = curveColors_.find(id);
    if (found != curveColors_.end()) {
        return found->second;
    }
    return defaultCurveColor(position);
}

// A channel's colour on its cards: its curve's hue in the variant that reads
// on the card, or the neutral colour of an unavailable channel.
QColor NumericDeck::cardTextColour(const std::string& id, std::size_t position) const {
    const Theme theme = currentDisplayTheme();
    if (position == channels_.size()) {
        return displayTextColor(DisplayTextRole::Unavailable, theme);
    }
    return curveTextColor(channelColour(id, position), theme);
}

void NumericDeck::restyleCardColours(NumericCard& card, const std::string& id, std::size_t position) {
    const QColor colour = cardTextColour(id, position);
    if (card.caption != nullptr) {
        const bool precision = precisionPresentation();
        // In the precision presentation the caption is a secondary text in 12 px, and only the
        // sign and the digits carry the channel's colour.
        const QColor captionColour =
            precision ? displayTextColor(DisplayTextRole::Secondary, currentDisplayTheme()) : colour;
        setStyleSheetIfChanged(card.caption, QStringLiteral("color:%1;%2")
                                                 .arg(captionColour.name(),
                                                      precision ? QStringLiteral("font-size:12px;") : QString()));
    }
    if (card.overRangeShown) {
        // The mark keeps its red; only a theme switch changes which red.
        showMarkColour(card, displayTextColor(DisplayTextRole::OverRange, currentDisplayTheme()));
        return;
    }
    setStyleSheetIfChanged(card.signLabel, colourStyle(colour));
    setStyleSheetIfChanged(card.valueLabel, colourStyle(colour));
}

void NumericDeck::showMarkColour(NumericCard& card, const QColor& colour) {
    // The mark colours the unit as well, together with sign and digits.
    for (QLabel* label : {card.signLabel, card.valueLabel, card.unitLabel}) {
        setStyleSheetIfChanged(label, colourStyle(colour));
    }
}

void NumericDeck::setCurveColors(const CurveColorMap& map) {
    if (map == curveColors_) {
        return;
    }
    curveColors_ = map;
    for (NumericCard& card : cards_) {
        // A card without a channel of its own follows the selected channel.
        const std::string id = card.channel.isEmpty() ? selectedChannelId_ : card.channel.toStdString();
        restyleCardColours(card, id, positionOf(id));
    }
}

// Restyles the existing widgets instead of rebuilding them, so a drag in progress and the shown
// readings survive a theme switch.
void NumericDeck::applyTheme() {
    const bool dark = isDarkTheme();
    const Theme theme = currentDisplayTheme();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        NumericCard& card = cards_[i];
        if (card.cardFrame == nullptr) {
            continue;
        }
        // dragIndex_ means something only while dragging_ is set. The dragged card must keep its
        // highlight, which the normal sheet would wipe out.
        const bool dragged = dragging_ && dragIndex_ == i;
        card.cardFrame->setStyleSheet(dragged ? dragHighlightStyleSheet(int(i), dark)
                                              : numericCardStyleSheet(int(i), theme));
        const std::string id = card.channel.isEmpty() ? selectedChannelId_ : card.channel.toStdString();
        restyleCardColours(card, id, positionOf(id));
        // A badge keeps what it says; only its colour follows the theme.
        if (card.activityLabel != nullptr) {
            card.activityLabel->setStyleSheet(activityBadgeStyleSheet(card.activity, theme));
        }
        card.cardFrame->update();
    }
    // The slot chooses its colours while painting, so a repaint is all it needs.
    dropPlaceholder_->update();
    update();
}

} // namespace tovrin::desktop
