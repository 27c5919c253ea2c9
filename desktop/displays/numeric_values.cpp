// Refreshing a numeric deck: the channel list and selection, the cards that
// are due, their activity badges, over-range marks and values.
#include "desktop/displays/numeric_deck.h"

#include "core/runtime_text.h"
#include "core/sample_flags.h"
#include "core/translation.h"
#include "desktop/displays/display_colours.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_value_format.h"
#include "desktop/displays/over_range.h"

#include <QFrame>
#include <QLabel>
#include <optional>

namespace tovrin::desktop {

namespace {

// Each refresh pass starts in updateNumericValues, which compares the incoming channel list,
// selection and running state with the stored ones, then replaces them and hands the cards to
// refreshCard. That order matters: the comparisons need the previous state, while refreshCard
// looks up names and the selected channel in the new one. A card's nextDueMs spaces out its value
// updates, and setting it to 0 makes the card due in the same pass. Card texts end in showText,
// and labels and tooltips are written only when they differ from what is shown.
const ChannelLiveStatus* statusOf(const AcquisitionSnapshot& snapshot, const std::string& id) {
    for (const ChannelLiveStatus& status : snapshot.channels) {
        if (status.id == id) {
            return &status;
        }
    }
    return nullptr;
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

void setToolTipIfChanged(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) {
        widget->setToolTip(tip);
    }
}

// Relies on the order of the enumeration: a type inserted between Mean and PeakToPeak would be
// treated as a window statistic too.
bool isWindowStatistic(int type) {
    return type >= Mean && type <= PeakToPeak;
}

} // namespace

// Walks the incoming list with an index into channels_, skipping device-calculated channels
// because channels_ never holds them. Order counts, but only ids and names are compared. With A, B
// stored, the list A, hidden X, B is unchanged, while B, A fails at its first entry.
bool NumericDeck::channelListUnchanged(const std::vector<ChannelDescriptor>& channelList) const {
    std::size_t shown = 0;
    for (const ChannelDescriptor& channel : channelList) {
        if (channel.deviceCalculated) {
            continue;
        }
        // The size test must come first: with two stored channels, a third visible one arrives
        // with shown at 2 and returns before indexing past the end.
        if (shown == channels_.size() || channels_[shown].id != channel.id ||
            channels_[shown].name != channel.name) {
            return false;
        }
        ++shown;
    }
    // Catches a shorter list: A alone against stored A, B ends with shown at 1.
    return shown == channels_.size();
}

void NumericDeck::updateNumericValues(const AcquisitionSnapshot& snapshot,
                                      const std::vector<ChannelDescriptor>& channelList, const std::string& selection,
                                      bool force) {
    const bool listUnchanged = channelListUnchanged(channelList);
    const bool selectionChanged = selection != selectedChannelId_;
    if (selectionChanged) {
        for (NumericCard& card : cards_) {
            // An empty channel means the card follows the selection, so digits reserved for the
            // previous channel are dropped. Cards bound to a channel keep theirs.
            if (card.channel.isEmpty()) {
                card.reservedDigits = 1;
            }
        }
    }
    // Rebuilt even when ids and names match, so that fields left out of the comparison, such as
    // simulated, stay current.
    channels_.clear();
    hiddenChannelIds_.clear();
    for (const ChannelDescriptor& channel : channelList) {
        if (channel.deviceCalculated) {
            hiddenChannelIds_.push_back(channel.id);
        } else {
            channels_.push_back(channel);
        }
    }
    // Without this reset, a card with a 5000 ms interval could show the former channel or state
    // for up to 5 s.
    if (force || selectionChanged || !listUnchanged || snapshot.running != running_) {
        for (NumericCard& card : cards_) {
            card.nextDueMs = 0;
        }
    }
    running_ = snapshot.running;
    selectedChannelId_ = selection;
    if (!replay_) {
        loadLayoutFor(channelList);
    }
    for (NumericCard& card : cards_) {
        refreshCard(card, snapshot);
    }
    relayoutCards(false);
}

// The activity badge is brought up to date on every pass; caption, colours, marks and value wait
// until the card is due.
void NumericDeck::refreshCard(NumericCard& card, const AcquisitionSnapshot& snapshot) {
    const std::string id = card.channel.isEmpty() ? selectedChannelId_ : card.channel.toStdString();
    const std::size_t position = positionOf(id);
    const ChannelDescriptor* descriptor = position < channels_.size() ? &channels_[position] : nullptr;
    const ChannelLiveStatus* status = statusOf(snapshot, id);
    // A notice makes the channel count as having no data even when samples exist. Later code
    // dereferences status on the strength of hasData, so the null test has to stay part of it.
    const bool hasData = status != nullptr && status->samples != 0 && status->notice.empty();

    if (card.activityLabel != nullptr) {
        const bool failed = !snapshot.failureText.empty() || (status != nullptr && !status->notice.empty());
        const ActivityBadge badge =
            activityBadge(failed, replay_, running_, descriptor != nullptr && descriptor->simulated);
        card.activity = badge.activity;
        setTextIfChanged(card.activityLabel, badge.text);
        const QString sheet = activityBadgeStyleSheet(badge.activity, currentDisplayTheme());
        if (card.activityLabel->styleSheet() != sheet) {
            card.activityLabel->setStyleSheet(sheet);
        }
    }

    const bool rangeFlag = hasData && (status->flags & SampleFlags::overRange) != 0;
    const std::int64_t now = elapsedMs();
    // A Current card also refreshes early when its over-range flag turns on or off. With a 1000 ms
    // interval and a refresh at 4000, a flag change at 4200 refreshes at once and moves the next
    // due time to 5200.
    const bool due = now >= card.nextDueMs || (card.type == Current && card.overRangeShown != rangeFlag);
    if (!due) {
        return;
    }
    card.nextDueMs = now + card.intervalMs;

    QString caption = descriptor != nullptr ? translateCoreLabel(descriptor->name) : tr("通道不可用");
    caption += QStringLiteral(" · ") + numericDisplayTypeName(card.type, replay_);
    if (card.type == RunMaximum || card.type == RunMinimum) {
        caption += replay_ ? tr(" · 整段记录") : tr(" · 本次采集");
    }
    // A single value is up to one interval old, which the caption says; the
    // statistics' interval is their window.
    caption += card.type == Current ? refreshCaption(card.intervalMs) : intervalCaption(card.intervalMs);
    if (card.caption->fullText != caption) {
        card.caption->fullText = caption;
        card.caption->setToolTip(caption);
        card.caption->setAccessibleName(caption);
        card.caption->updateElidedText();
    }

    restyleCardColours(card, id, position);

    std::optional<WindowStatistics> statistics;
    bool mark = false;
    // The window length is passed in seconds, so 2500 ms becomes 2.5. If no provider is set, a
    // window type ends in the last branch with no mark, and its value comes from statisticValue.
    if (hasData && isWindowStatistic(card.type) && statisticsProvider) {
        statistics = statisticsProvider(id, card.intervalMs / 1000.0);
        mark = (statistics->flags & 1U) != 0;
    } else if (hasData && (card.type == RunMaximum || card.type == RunMinimum)) {
        mark = status->rangeAlarmSeen;
    } else {
        mark = card.type == Current && rangeFlag;
    }
    // Without data mark is false, so a mark left from earlier values is cleared here.
    if (mark != card.overRangeShown) {
        card.overRangeShown = mark;
        showMarkColour(card, mark ? displayTextColor(DisplayTextRole::OverRange, currentDisplayTheme())
                                  : cardTextColour(id, position));
    }

    // A mark requires data and data requires an empty notice, so the warning never hides a notice.
    setToolTipIfChanged(card.cardFrame, mark ? tr(overRangeWarning)
                                             : (status != nullptr ? translateRuntimeText(QString::fromStdString(status->notice))
                                                                  : QString()));

    const QString unit = numericUnitText(card.type, descriptor);
    if (!hasData) {
        const bool notice = status != nullptr && !status->notice.empty();
        showText(card, {QStringLiteral(" "), notice ? tr("无效") : QStringLiteral("—"), false}, unit,
                 status != nullptr ? translateRuntimeText(QString::fromStdString(status->notice)) : QString());
        return;
    }
    // The channel can have samples while the requested window has none.
    if (statistics && statistics->count == 0) {
        // An earlier value's tooltip would no longer describe the card.
        showText(card, {QStringLiteral(" "), QStringLiteral("—"), false}, unit, QString());
        return;
    }
    const double x = statistics ? windowStatisticValue(*statistics, card.type) : statisticValue(*status, card.type);
    const NumericValueText text =
        formatNumericValue(x, card.type, card.decimals, descriptor != nullptr && !descriptor->calculated);
    // The value may contain a line break for the card; the tooltip shows it on one line, below the
    // warning if there is one.
    QString tip = text.value;
    tip.remove(QLatin1Char('\n'));
    if (card.overRangeShown) {
        tip = tr(overRangeWarning) + QLatin1Char('\n') + tip;
    }
    showText(card, text, unit, tip);
}

// A unit belongs to a number: "—", "无效" and "不适用" stand alone.
void NumericDeck::showText(NumericCard& card, const NumericValueText& text, const QString& unit,
                           const QString& toolTip) {
    setTextIfChanged(card.unitLabel, text.number ? unit : QString());
    setTextIfChanged(card.signLabel, text.sign);
    setTextIfChanged(card.valueLabel, text.value);
    // Fitted after the three labels have their new texts, so that the row is not sized for the old
    // ones.
    fitValueRow(card);
    setToolTipIfChanged(card.valueLabel, toolTip);
}

} // namespace tovrin::desktop
