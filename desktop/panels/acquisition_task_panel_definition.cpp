// The task definition the controller runs, built from the current task's
// editors or from a stored entry. Both go through one conversion of the
// task's fields; they differ only in where the recorded channels come from
// and in that a stored trigger task without a trigger channel takes the first
// physical channel.

#include "desktop/panels/acquisition_task_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/item_check_state.h"

#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace tovrin::desktop {

namespace {

// Gathers a task's fields into one AcquisitionTaskEntry and converts it to a definition in
// definitionOf, which copies the common fields, adds what the mode needs and calls fillTrigger for
// trigger tasks. taskDefinitionFromUi fills the entry from the editors and takes the channels from
// the table's check boxes; taskDefinitionFromEntry uses a stored entry and its include flags.
// Optional results carry a meaning throughout: here an empty one says that no value is stored for
// the id, and each caller picks its own default.
template <typename Value>
std::optional<Value> lookUp(const std::map<std::string, Value>& map, const std::string& id) {
    const auto found = map.find(id);
    return found == map.end() ? std::nullopt : std::optional<Value>(found->second);
}

// The pointer leads into the given vector and holds only as long as that is unchanged; null means
// there is no such channel.
const ChannelDescriptor* findChannel(const std::vector<ChannelDescriptor>& channels, const std::string& id) {
    const auto found = std::find_if(channels.begin(), channels.end(),
                                    [&id](const ChannelDescriptor& channel) { return channel.id == id; });
    return found == channels.end() ? nullptr : &*found;
}

// Only channels that can be zeroed: a calculated or unscaled channel shows no
// auto-zero box, so a flag stored for it before it changed is not the user's
// current choice.
std::vector<AutoZeroChannel> autoZeroChannels(const AcquisitionTaskEntry& fields,
                                              const std::vector<std::string>& recorded,
                                              const std::vector<ChannelDescriptor>& channels) {
    std::vector<AutoZeroChannel> zeroed;
    for (const std::string& id : recorded) {
        const ChannelDescriptor* channel = findChannel(channels, id);
        // A recorded id that is no longer among the channels is skipped as well, and a channel
        // without a stored flag counts as not zeroed.
        if (channel == nullptr || channel->calculated || !channel->scale.valid ||
            !lookUp(fields.autoZeroEnabled, id).value_or(false)) {
            continue;
        }
        zeroed.push_back({id, lookUp(fields.autoZeroSecondsByChannel, id).value_or(kDefaultAutoZeroSeconds)});
    }
    return zeroed;
}

// Empty when there are no channels or all of them are calculated.
std::string firstPhysicalChannel(const std::vector<ChannelDescriptor>& channels) {
    for (const ChannelDescriptor& channel : channels) {
        if (!channel.calculated) {
            return channel.id;
        }
    }
    return {};
}

// The first condition is written twice, into the single fields and as the first entry of
// triggerConditions, so the two must be kept equal.
void fillTrigger(AcquisitionTaskDefinition& definition, const AcquisitionTaskEntry& fields,
                 std::string triggerChannel) {
    definition.triggerChannel = std::move(triggerChannel);
    definition.condition = fields.condition;
    definition.threshold = fields.threshold;
    definition.upperThreshold = fields.upperThreshold;
    definition.triggerConditions.clear();
    // The form's condition has to come before the extra ones: the order gives C1, C2 and so on, to
    // which the expression refers.
    definition.triggerConditions.push_back(
        {definition.triggerChannel, fields.condition, fields.threshold, fields.upperThreshold, fields.group});
    definition.triggerConditions.insert(definition.triggerConditions.end(), fields.extraTriggerConditions.begin(),
                                        fields.extraTriggerConditions.end());
    // A single condition has nothing to combine, so a logic still stored from a time with more
    // rows is replaced by "any".
    definition.triggerLogic = fields.extraTriggerConditions.empty() ? TriggerLogic::any : fields.triggerLogic;
    definition.triggerMinMatchCount = static_cast<std::uint32_t>(fields.triggerMinMatchCount);
    definition.triggerExpression = fields.triggerExpression.trimmed().toStdString();

    definition.endCondition = static_cast<std::int32_t>(fields.endCondition);
    definition.endThreshold = fields.endThreshold;
    // For the other kinds of end the list and its logic keep their defaults, even if the entry
    // still stores end rows.
    if (fields.endCondition == TaskEndCondition::conditions) {
        definition.endConditions = fields.endConditions;
        definition.endLogic = fields.endConditions.size() >= 2 ? fields.endLogic : TriggerLogic::any;
        definition.endMinMatchCount = static_cast<std::uint32_t>(fields.endMinMatchCount);
        definition.endExpression = fields.endExpression.trimmed().toStdString();
    }

    definition.holdSeconds = fields.holdSeconds;
    definition.preSeconds = fields.preSeconds;
    // No value means no limit. The unlimited box acts on the post time here, in the way it acts on
    // the duration of timed and countdown tasks.
    definition.postSeconds =
        fields.unlimitedDuration ? std::nullopt : std::optional<double>(fields.postSeconds);
    definition.endHoldSeconds = fields.endHoldSeconds;
    definition.endPostSeconds = fields.endPostSeconds;
}

// The fields show whole seconds, so a time keeps no milliseconds the user
// cannot see: a start is at the second shown.
QDateTime shownSecond(const QDateTime& time) {
    // 12:30:05.700 loses its 700 ms and becomes 12:30:05.000. An invalid time is returned as it
    // is.
    return time.isValid() ? time.addMSecs(-time.time().msec()) : time;
}

// What every mode takes from the task's fields.
AcquisitionTaskDefinition definitionOf(const AcquisitionTaskEntry& fields, std::vector<std::string> recorded,
                                       const std::vector<ChannelDescriptor>& channels, bool multipleTasks,
                                       bool fillMissingTriggerChannel) {
    using Mode = AcquisitionTaskMode;
    // Starts from a default definition and sets times, repeats and trigger data only for the modes
    // that use them, so a value left in a hidden row does not get through for those.
    AcquisitionTaskDefinition definition;
    definition.taskId = fields.taskId;
    definition.taskName = fields.taskName;
    definition.mode = fields.mode;
    definition.multipleTasks = multipleTasks;
    definition.outputDirectory = fields.outputDirectory.trimmed();
    // Must come before the next line, which moves recorded away.
    definition.autoZeroChannels = autoZeroChannels(fields, recorded, channels);
    definition.channels = std::move(recorded);

    const Mode mode = fields.mode;
    if ((mode == Mode::periodic && !fields.startImmediately) || mode == Mode::timed) {
        definition.startsAt = shownSecond(fields.startsAt);
    }
    // A periodic task keeps its duration even if the unlimited flag is still set, matching
    // updateModeRows, which always shows the duration in that mode.
    const bool openEnded = (mode == Mode::timed || mode == Mode::countdown) && fields.unlimitedDuration;
    definition.durationSeconds = openEnded ? std::nullopt : std::optional<double>(fields.durationSeconds);
    definition.intervalSeconds = fields.intervalSeconds;
    definition.delaySeconds = fields.delaySeconds;
    if (mode == Mode::periodic || mode == Mode::trigger) {
        // A count of 0 stands for unlimited repeats.
        definition.repeatCount = fields.unlimitedRepeats ? 0U : static_cast<std::uint32_t>(fields.repeatCount);
        if (fields.limitEnd) {
            definition.endsAt = shownSecond(fields.endsAt);
        }
    }
    if (mode == Mode::trigger) {
        std::string triggerChannel = fields.triggerChannel;
        // Only a stored entry is filled in; from the editors an empty channel stays empty, as the
        // user can see that none is chosen.
        if (triggerChannel.empty() && fillMissingTriggerChannel) {
            triggerChannel = firstPhysicalChannel(channels);
        }
        fillTrigger(definition, fields, std::move(triggerChannel));
    }
    // Set as soon as one channel is to be zeroed, not only when all of them are.
    definition.autoZeroAll = !definition.autoZeroChannels.empty();
    return definition;
}

} // namespace

// Gives the ids in table order, read from the user data of the first column. Rows without an item
// there are passed over.
std::vector<std::string> AcquisitionTaskPanel::checkedTableChannels() const {
    std::vector<std::string> ids;
    const QTableWidget& table = *ui_->channels;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* item = table.item(row, 0);
        if (item != nullptr && itemCheckState(item) == Qt::Checked) {
            ids.push_back(item->data(Qt::UserRole).toString().toStdString());
        }
    }
    return ids;
}

// The id and name are taken from the current entry before readEditors adds what the form holds.
AcquisitionTaskDefinition AcquisitionTaskPanel::taskDefinitionFromUi() const {
    AcquisitionTaskEntry fields;
    if (!entries_.empty()) {
        fields.taskId = entries_[static_cast<std::size_t>(current_)].taskId;
        fields.taskName = entries_[static_cast<std::size_t>(current_)].taskName;
    }
    readEditors(fields);
    return definitionOf(fields, checkedTableChannels(), controller_->visibleChannels(), entries_.size() > 1,
                        false);
}

AcquisitionTaskDefinition AcquisitionTaskPanel::taskDefinitionFromEntry(const AcquisitionTaskEntry& entry) const {
    const std::vector<ChannelDescriptor>& channels = controller_->visibleChannels();
    std::vector<std::string> recorded;
    for (const ChannelDescriptor& channel : channels) {
        // A channel without a stored flag is recorded, so one that appeared after the entry was
        // stored is included. Going through the visible channels also drops stored ids that are no
        // longer there and gives the channels' own order.
        if (lookUp(entry.includedChannels, channel.id).value_or(true)) {
            recorded.push_back(channel.id);
        }
    }
    return definitionOf(entry, std::move(recorded), channels, entries_.size() > 1, true);
}

} // namespace tovrin::desktop
