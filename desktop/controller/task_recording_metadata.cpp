/*
 * Rewrites the controller's recording metadata for one task: it parses the text, keeps the entries
 * of the task's channels and their voltage companions, adds a JSON description of the task and
 * serialises the result. composeTaskRecordingMetadata drives this, acquisitionTaskJson chooses
 * keys by mode, and addTriggerKeys fills in those of a trigger task. Many keys are left out when
 * they do not apply, so a reader must test for them. The code keeps no state, but a trigger task
 * must have at least one condition by the time it gets here.
 */
#include "desktop/controller/task_recording_metadata.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <set>

namespace tovrin::desktop {

namespace {

QString utcText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An empty optional becomes JSON null, so the key is still there and a reader can tell unset from
// zero.
QJsonValue optionalNumber(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

void addTriggerKeys(QJsonObject& task, const AcquisitionTaskDefinition& definition,
                    std::span<const ChannelDescriptor> visibleChannels) {
    const std::vector<TriggerCondition> conditions = effectiveTriggerConditions(definition);
    // front() needs a non-empty list, which checkTrigger ensures for a checked definition. The
    // first condition is written as flat keys even when the full list follows.
    const TriggerCondition& first = conditions.front();
    task.insert(QStringLiteral("triggerChannel"), QString::fromStdString(first.channel));
    task.insert(QStringLiteral("condition"), triggerConditionKindName(first.condition));
    if (isRangeCondition(first.condition)) {
        task.insert(QStringLiteral("upperThreshold"), first.upperThreshold);
    }
    task.insert(QStringLiteral("threshold"), first.threshold);
    // A single condition is already told by the flat keys, so the logic and list are added for two
    // or more, or for an expression. Two conditions with atLeastN and a count of 2 give
    // triggerLogic "at_least_n", triggerMinMatchCount 2 and both list entries.
    if (conditions.size() >= 2 || definition.triggerLogic == TriggerLogic::expression) {
        task.insert(QStringLiteral("triggerLogic"), triggerLogicName(definition.triggerLogic));
        if (definition.triggerLogic == TriggerLogic::atLeastN) {
            task.insert(QStringLiteral("triggerMinMatchCount"), static_cast<double>(definition.triggerMinMatchCount));
        }
        if (definition.triggerLogic == TriggerLogic::expression) {
            task.insert(QStringLiteral("triggerExpression"), QString::fromStdString(definition.triggerExpression));
        }
        task.insert(QStringLiteral("triggerConditions"),
                    triggerConditionsJson(conditions, definition.triggerLogic, visibleChannels));
    }
    const std::int32_t end = definition.endCondition;
    // 1 and 2 store one threshold, 3 stores a list with its own logic. For any other value, or 3
    // with an empty list, no end keys are written at all.
    if (end == 1 || end == 2) {
        task.insert(QStringLiteral("endCondition"), end == 1 ? QStringLiteral("less") : QStringLiteral("greater"));
        task.insert(QStringLiteral("endThreshold"), definition.endThreshold);
    } else if (end == 3 && !definition.endConditions.empty()) {
        task.insert(QStringLiteral("endCondition"), QStringLiteral("custom"));
        task.insert(QStringLiteral("endLogic"), triggerLogicName(definition.endLogic));
        if (definition.endLogic == TriggerLogic::atLeastN) {
            task.insert(QStringLiteral("endMinMatchCount"), static_cast<double>(definition.endMinMatchCount));
        }
        if (definition.endLogic == TriggerLogic::expression) {
            task.insert(QStringLiteral("endExpression"), QString::fromStdString(definition.endExpression));
        }
        task.insert(QStringLiteral("endConditions"),
                    triggerConditionsJson(definition.endConditions, definition.endLogic, visibleChannels));
    }
    task.insert(QStringLiteral("holdSeconds"), definition.holdSeconds);
    task.insert(QStringLiteral("preSeconds"), definition.preSeconds);
    task.insert(QStringLiteral("postSeconds"), optionalNumber(definition.postSeconds));
    // The unit belongs to the flat threshold, hence the first condition's channel; list entries
    // carry their own.
    task.insert(QStringLiteral("triggerUnit"), taskChannelUnit(visibleChannels, first.channel));
}

} // namespace

QString triggerConditionKindName(TriggerConditionKind kind) {
    switch (kind) {
    case TriggerConditionKind::equal:
        return QStringLiteral("equal");
    case TriggerConditionKind::greater:
        return QStringLiteral("greater");
    case TriggerConditionKind::less:
        return QStringLiteral("less");
    case TriggerConditionKind::between:
        return QStringLiteral("between");
    case TriggerConditionKind::outside:
        return QStringLiteral("outside");
    case TriggerConditionKind::risingEdge:
        return QStringLiteral("rising_edge");
    case TriggerConditionKind::fallingEdge:
        return QStringLiteral("falling_edge");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind lacks its case.
    return QStringLiteral("greater");
}

QString triggerLogicName(TriggerLogic logic) {
    switch (logic) {
    case TriggerLogic::all:
        return QStringLiteral("all");
    case TriggerLogic::atLeastN:
        return QStringLiteral("at_least_n");
    case TriggerLogic::groups:
        return QStringLiteral("groups");
    case TriggerLogic::expression:
        return QStringLiteral("expression");
    case TriggerLogic::any:
        break;
    }
    return QStringLiteral("any");
}

QString taskChannelUnit(std::span<const ChannelDescriptor> visibleChannels, const std::string& channelId) {
    const auto found = std::find_if(visibleChannels.begin(), visibleChannels.end(),
                                    [&](const ChannelDescriptor& channel) { return channel.id == channelId; });
    // The scale is tested as well as the lookup, so a sensor unit that is set does not appear
    // while the scale is invalid.
    if (found == visibleChannels.end() || !found->scale.valid) {
        return QStringLiteral("count");
    }
    return QString::fromStdString(found->sensor.unit);
}

QJsonArray triggerConditionsJson(const std::vector<TriggerCondition>& conditions, TriggerLogic logic,
                                 std::span<const ChannelDescriptor> visibleChannels) {
    QJsonArray list;
    for (const TriggerCondition& condition : conditions) {
        QJsonObject item{
            {QStringLiteral("channel"), QString::fromStdString(condition.channel)},
            {QStringLiteral("condition"), triggerConditionKindName(condition.condition)},
            {QStringLiteral("threshold"), condition.threshold},
            {QStringLiteral("unit"), taskChannelUnit(visibleChannels, condition.channel)},
        };
        if (isRangeCondition(condition.condition)) {
            item.insert(QStringLiteral("upperThreshold"), condition.upperThreshold);
        }
        // Group numbers are written under groups logic only, and 0 is raised to 1: groups 0, 1 and
        // 3 are written as 1, 1 and 3.
        if (logic == TriggerLogic::groups) {
            item.insert(QStringLiteral("group"), static_cast<double>(std::max<std::uint32_t>(condition.group, 1)));
        }
        list.append(item);
    }
    return list;
}

QJsonObject acquisitionTaskJson(const AcquisitionTaskDefinition& definition,
                                std::span<const ChannelDescriptor> visibleChannels) {
    const AcquisitionTaskMode mode = definition.mode;
    QJsonObject task;
    task.insert(QStringLiteral("mode"), QString::fromLatin1(acquisitionTaskModeName(mode)));
    QJsonArray channels;
    for (const std::string& id : definition.channels) {
        channels.append(QString::fromStdString(id));
    }
    task.insert(QStringLiteral("channels"), channels);
    if (!definition.taskId.empty()) {
        task.insert(QStringLiteral("taskId"), QString::fromStdString(definition.taskId));
    }
    if (!definition.taskName.isEmpty()) {
        task.insert(QStringLiteral("taskName"), definition.taskName);
    }
    // A trigger task has no durationSeconds key; its times are the hold, pre and post seconds from
    // addTriggerKeys.
    if (mode != AcquisitionTaskMode::trigger) {
        task.insert(QStringLiteral("durationSeconds"), optionalNumber(definition.durationSeconds));
    }
    if (mode == AcquisitionTaskMode::periodic) {
        task.insert(QStringLiteral("intervalSeconds"), definition.intervalSeconds);
    }
    if (mode == AcquisitionTaskMode::countdown) {
        task.insert(QStringLiteral("delaySeconds"), definition.delaySeconds);
    }
    if (mode == AcquisitionTaskMode::trigger) {
        addTriggerKeys(task, definition, visibleChannels);
    }
    // A periodic task may have no start time, in which case the key is left out.
    if ((mode == AcquisitionTaskMode::periodic || mode == AcquisitionTaskMode::timed) &&
        definition.startsAt.isValid()) {
        task.insert(QStringLiteral("startsAt"), utcText(definition.startsAt));
    }
    if (mode == AcquisitionTaskMode::periodic || mode == AcquisitionTaskMode::trigger) {
        task.insert(QStringLiteral("repeatCount"), static_cast<double>(definition.repeatCount));
        if (definition.endsAt.isValid()) {
            task.insert(QStringLiteral("endsAt"), utcText(definition.endsAt));
        }
    }
    return task;
}

QString composeTaskRecordingMetadata(const QString& recordingMetadata, const AcquisitionTaskDefinition& definition,
                                     std::span<const ChannelDescriptor> channels,
                                     std::span<const ChannelDescriptor> visibleChannels) {
    // Text that is not a JSON object gives an empty one without an error; the result then holds
    // just an empty channel list and the task.
    QJsonObject document = QJsonDocument::fromJson(recordingMetadata.toUtf8()).object();

    std::set<QString> wanted;
    for (const std::string& id : definition.channels) {
        wanted.insert(QString::fromStdString(id));
        // The companion is sought in channels, not in visibleChannels. The deviceCalculated test
        // keeps out an ordinary channel whose id merely ends in the suffix.
        const std::string companion = id + kVoltageChannelSuffix;
        const bool hasCompanion = std::any_of(channels.begin(), channels.end(), [&](const ChannelDescriptor& c) {
            return c.id == companion && c.deviceCalculated;
        });
        if (hasCompanion) {
            wanted.insert(QString::fromStdString(companion));
        }
    }
    QJsonArray kept;
    // Filtering keeps the document's own order, not the task's, and a wanted id with no entry in
    // the document adds nothing.
    for (const QJsonValue& element : document.value(QStringLiteral("channels")).toArray()) {
        if (wanted.count(element.toObject().value(QStringLiteral("id")).toString()) != 0) {
            kept.append(element);
        }
    }
    // insert replaces a value already under the key, so the full channel list gives way to the
    // kept one, and other top-level keys stay as they were.
    document.insert(QStringLiteral("channels"), kept);
    document.insert(QStringLiteral("acquisitionTask"), acquisitionTaskJson(definition, visibleChannels));
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

} // namespace tovrin::desktop
