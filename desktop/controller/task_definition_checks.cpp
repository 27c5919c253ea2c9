/*
 * Refuses a task definition at the first rule it breaks, by throwing, so the user is told of one
 * problem at a time. checkTaskDefinition runs the folder, channel and schedule checks, then the
 * trigger checks for trigger tasks only, then zeroing and the port flag. A plain return is the
 * only sign of acceptance, and nothing is modified. The clock, the channel list and the busy test
 * come in through TaskCheckContext.
 */
#include "desktop/controller/task_definition_checks.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "engine/trigger_expression.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// The floor for durations, intervals and a set post-trigger time. Delays and hold times go through
// validNonNegative instead and may be zero.
constexpr double kMinTaskSeconds = 0.1;
constexpr double kMinAutoZeroSeconds = 0.2;
constexpr double kMaxAutoZeroSeconds = 30.0;

[[noreturn]] void refuse(const char* text) {
    throw std::invalid_argument(trStdString(text));
}

bool withinTaskRange(double seconds) {
    return std::isfinite(seconds) && seconds >= kMinTaskSeconds && seconds <= kMaxTaskSeconds;
}

bool validNonNegative(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaxTaskSeconds;
}

bool isMode(const AcquisitionTaskDefinition& definition, AcquisitionTaskMode mode) {
    return definition.mode == mode;
}

void checkChannels(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context) {
    std::set<std::string> seen;
    for (const std::string& id : definition.channels) {
        // insert reports a repeated id through second, so a duplicate and a channel no longer
        // listed are refused alike.
        if (!seen.insert(id).second || !context.visibleChannels.contains(id)) {
            refuse("记录通道已变更，请重新选择。");
        }
    }
    if (definition.channels.empty()) {
        refuse("请至少选择一个记录通道。");
    }
}

void checkSchedule(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context) {
    const QDateTime now = context.nowUtc;
    // An unset start stands for now, which lets a periodic task begin at once, while a timed task
    // without a start is refused just below.
    const QDateTime start = definition.startsAt.isValid() ? definition.startsAt.toUTC() : now;
    const bool periodic = isMode(definition, AcquisitionTaskMode::periodic);
    const bool timed = isMode(definition, AcquisitionTaskMode::timed);
    const bool trigger = isMode(definition, AcquisitionTaskMode::trigger);
    if ((timed && !definition.startsAt.isValid()) || ((periodic || timed) && start < now)) {
        refuse("开始时间必须在当前时间之后。");
    }
    // The end time is optional. A trigger task measures it against now, a periodic one against its
    // start: with a start of 10:00, an end of 10:00 is refused and 10:01 passes.
    if ((trigger || periodic) && definition.endsAt.isValid()) {
        const QDateTime endsAt = definition.endsAt.toUTC();
        if ((trigger && endsAt <= now) || (periodic && endsAt <= start)) {
            refuse("结束时间必须晚于任务的开始时间。");
        }
    }
    if (periodic) {
        if (!definition.durationSeconds || !withinTaskRange(*definition.durationSeconds)) {
            refuse("请输入有效的采集时长。");
        }
        // Compared in whole milliseconds: with a duration of 1.0 s, an interval of 1.0004 s also
        // comes to 1000 and is refused, while 1.0006 s comes to 1001 and passes. The dereference
        // relies on the refusal above having ruled out an empty duration.
        if (!withinTaskRange(definition.intervalSeconds) ||
            taskMilliseconds(definition.intervalSeconds) <= taskMilliseconds(*definition.durationSeconds)) {
            refuse("采集周期必须大于每次采集时长。");
        }
    }
    if ((timed || isMode(definition, AcquisitionTaskMode::countdown)) && definition.durationSeconds &&
        !withinTaskRange(*definition.durationSeconds)) {
        refuse("请输入有效的采集时长。");
    }
    if (isMode(definition, AcquisitionTaskMode::countdown) && !validNonNegative(definition.delaySeconds)) {
        refuse("请输入有效的倒计时。");
    }
}

// A logic expression's refusal, in the user's language.
void checkExpression(const std::string& expression, std::size_t conditionCount) {
    const TriggerExpressionValidation validation = validateTriggerExpression(expression, conditionCount);
    if (!validation.valid) {
        throw std::invalid_argument(translateRuntimeText(QString::fromStdString(validation.message)).toStdString());
    }
}

void checkTrigger(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context) {
    const ChannelTable& visible = context.visibleChannels;
    const std::vector<TriggerCondition> conditions = effectiveTriggerConditions(definition);
    // empty() must come first, because front() on an empty vector is undefined. triggerChannel may
    // be blank, but a filled one must be physical even when the conditions name other channels.
    if (conditions.empty() || !isPhysicalTaskChannel(visible, conditions.front().channel) ||
        (!definition.triggerChannel.empty() && !isPhysicalTaskChannel(visible, definition.triggerChannel)) ||
        !allPhysicalTaskChannels(visible, conditions)) {
        refuse("请选择一个有效的物理触发通道。");
    }
    // For three conditions the least count may be 1 to 3; 0 and 4 are refused.
    if (definition.triggerLogic == TriggerLogic::expression) {
        checkExpression(definition.triggerExpression, conditions.size());
    } else if (definition.triggerLogic == TriggerLogic::atLeastN &&
               (definition.triggerMinMatchCount < 1 || definition.triggerMinMatchCount > conditions.size())) {
        refuse("至少满足条件数必须在有效范围内。");
    }
    // Only 3 uses the list of end conditions. Values 1 and 2 compare with the single endThreshold,
    // checked further down.
    if (definition.endCondition == 3) {
        const std::vector<TriggerCondition>& ends = definition.endConditions;
        if (ends.empty() || !validEndConditions(visible, ends)) {
            refuse("请检查结束条件的物理通道和阈值设置。");
        }
        if (definition.endLogic == TriggerLogic::expression) {
            checkExpression(definition.endExpression, ends.size());
        } else if (definition.endLogic == TriggerLogic::atLeastN &&
                   (definition.endMinMatchCount < 1 || definition.endMinMatchCount > ends.size())) {
            refuse("结束条件的至少满足数必须在有效范围内。");
        }
    }
    // postSeconds is optional but at least 0.1 s when set; the other four times may be zero.
    const bool timesValid = validNonNegative(definition.preSeconds) && validNonNegative(definition.holdSeconds) &&
                            validNonNegative(definition.endHoldSeconds) &&
                            validNonNegative(definition.endPostSeconds) &&
                            (!definition.postSeconds || withinTaskRange(*definition.postSeconds));
    const bool endValueValid =
        (definition.endCondition != 1 && definition.endCondition != 2) || std::isfinite(definition.endThreshold);
    if (!std::all_of(conditions.begin(), conditions.end(), isValidTriggerCondition) || !timesValid ||
        !endValueValid) {
        refuse("请检查触发阈值、保持时间和前后记录时长。");
    }
}

void checkAutoZero(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context) {
    for (const AutoZeroChannel& entry : definition.autoZeroChannels) {
        if (!isValidAutoZeroWindow(entry.seconds)) {
            refuse("自动调零时长须在 0.2 至 30 秒之间。");
        }
        // The function may be empty, as it is when checkAutoZeroWindows passes a default context;
        // calling an empty std::function would throw.
        if (context.autoZeroChannelBusy && context.autoZeroChannelBusy(entry.channelId)) {
            refuse("所选自动调零通道正在被其他任务记录，请关闭自动调零或待其他任务完成后再启动。");
        }
    }
    if (definition.autoZeroChannels.empty() && definition.autoZeroAll &&
        !isValidAutoZeroWindow(definition.autoZeroSeconds)) {
        refuse("自动调零时长须在 0.2 至 30 秒之间。");
    }
}

} // namespace

void checkTaskDefinition(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context) {
    checkTaskFolder(definition);
    checkChannels(definition, context);
    checkSchedule(definition, context);
    if (isMode(definition, AcquisitionTaskMode::trigger)) {
        checkTrigger(definition, context);
    }
    checkAutoZero(definition, context);
    // Tested last, so faults in the definition itself are reported before a lost port.
    if (context.instrumentPortMissing) {
        refuse("有采集器已断开，请重新连接后启动任务。");
    }
}

void checkAutoZeroWindows(const AcquisitionTaskDefinition& definition) {
    checkAutoZero(definition, TaskCheckContext{});
}

bool isValidAutoZeroWindow(double seconds) {
    return std::isfinite(seconds) && seconds >= kMinAutoZeroSeconds && seconds <= kMaxAutoZeroSeconds;
}

bool isPhysicalTaskChannel(const ChannelTable& visibleChannels, const std::string& channelId) {
    const ChannelDescriptor* channel = visibleChannels.find(channelId);
    return channel != nullptr && !channel->calculated;
}

// An empty list yields true, so callers must refuse it themselves, as checkTrigger does for this
// and for validEndConditions.
bool allPhysicalTaskChannels(const ChannelTable& visibleChannels,
                             const std::vector<TriggerCondition>& conditions) {
    return std::all_of(conditions.begin(), conditions.end(), [&](const TriggerCondition& condition) {
        return isPhysicalTaskChannel(visibleChannels, condition.channel);
    });
}

bool validEndConditions(const ChannelTable& visibleChannels,
                        const std::vector<TriggerCondition>& conditions) {
    return std::all_of(conditions.begin(), conditions.end(), [&](const TriggerCondition& condition) {
        return isPhysicalTaskChannel(visibleChannels, condition.channel) && isValidTriggerCondition(condition);
    });
}

// The cast cuts off the fraction after 0.5 is added: 1.2346 s gives 1235.1 and so 1235. This
// rounds properly only for non-negative input, and a NaN or huge value would make the cast
// undefined, so check the range first.
std::int64_t taskMilliseconds(double seconds) {
    return static_cast<std::int64_t>(seconds * 1000.0 + 0.5);
}

void checkTaskFolder(const AcquisitionTaskDefinition& definition) {
    if (definition.outputDirectory.isEmpty()) {
        refuse("请选择可写入的记录文件夹。");
    }
    const QFileInfo folder(definition.outputDirectory);
    const QString shown = QDir::toNativeSeparators(folder.absoluteFilePath());
    // isDir is false for a missing path and for an ordinary file alike, so both get this message.
    if (!folder.isDir()) {
        throw std::invalid_argument(desktop::tr("记录文件夹不存在：%1").arg(shown).toStdString());
    }
    if (!folder.isWritable()) {
        throw std::invalid_argument(desktop::tr("记录文件夹不可写入：%1").arg(shown).toStdString());
    }
}

} // namespace tovrin::desktop
