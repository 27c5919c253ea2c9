/*
 * Keeps the calculated channels and the per-input low-pass filters, which the engine takes as one
 * list of math definitions. The controller holds them apart in mathDefinitions_ and
 * lowPassDefinitions_, and a definition's lowPass field decides which list it belongs to. Loading
 * reads the stored text, hands it to the engine and then splits it. Both kinds of edit go through
 * commitChannelProcessing, which changes the engine first, then the controller's lists, then the
 * stored settings.
 */
#include "desktop/controller/controller.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"

#include <QSettings>

#include <algorithm>
#include <set>

namespace tovrin::desktop {

namespace {

// Joined with the input's id to give the filter's id and name: input "a/1" yields
// "math/lowpass/a/1". With one filter per input, the ids stay distinct.
constexpr std::string_view kLowPassIdPrefix = "math/lowpass/";

// A filter is a math channel whose expression passes its input through unchanged, with the
// low-pass settings attached.
MathChannelDefinition lowPassChannel(const std::string& inputId, const LowPassSettings& settings) {
    MathChannelDefinition filter;
    filter.id = filter.name = std::string(kLowPassIdPrefix) + inputId;
    filter.inputX = inputId;
    // Built then moved: GCC 12 at -O2 misreads an in-place literal assignment here as an overlapping copy.
    filter.expression = std::string("x");
    filter.enabled = true;
    filter.lowPass = settings;
    return filter;
}

} // namespace

void Controller::loadChannelProcessing() {
    // Cleared before the stored value is read, so an empty or rejected value leaves no definitions
    // from an earlier channel set in these lists.
    mathDefinitions_.clear();
    lowPassDefinitions_.clear();
    plottedChannels_.clear();
    const std::vector<ChannelDescriptor> engineChannels = engine_->channels();
    const QByteArray stored = readStoredProcessing(applicationSettings(), engineChannels);
    if (stored.isEmpty()) {
        return;
    }
    try {
        const std::vector<MathChannelDefinition> definitions = parseStoredProcessing(stored);
        // The engine judges the definitions first; if it throws, both lists stay empty.
        engine_->setMathDefinitions(definitions);
        for (const MathChannelDefinition& definition : definitions) {
            (definition.lowPass ? lowPassDefinitions_ : mathDefinitions_).push_back(definition);
        }
    } catch (const std::exception& error) {
        // The stored value stays: a later channel set or sample rate may
        // accept it again.
        emit message(desktop::tr("已保存的通道处理设置暂不可用，请检查采样率、滤波或运算设置：") +
                     translateRuntimeText(QString::fromUtf8(error.what())));
    }
}

bool Controller::commitChannelProcessing(const std::vector<MathChannelDefinition>& calculated,
                                         const std::vector<MathChannelDefinition>& filters) {
    try {
        // Matched by id, so an edited channel that keeps its id is not removed. With old ids a and
        // b and new ids b and c, only a is collected. This must run before mathDefinitions_ is
        // replaced.
        std::set<std::string> removed;
        for (const MathChannelDefinition& old : mathDefinitions_) {
            const bool kept = std::any_of(calculated.begin(), calculated.end(),
                                          [&](const MathChannelDefinition& next) { return next.id == old.id; });
            if (!kept) {
                removed.insert(old.id);
            }
        }
        std::vector<MathChannelDefinition> combined = filters;
        combined.insert(combined.end(), calculated.begin(), calculated.end());
        // The engine refuses while acquiring or recording and rejects invalid
        // definitions; nothing has changed then.
        engine_->setMathDefinitions(combined);

        // One of these can be an assignment to itself, since applyMathChannels passes in
        // lowPassDefinitions_ and setChannelLowPass passes in mathDefinitions_. A vector keeps its
        // contents then.
        mathDefinitions_ = calculated;
        lowPassDefinitions_ = filters;
        loadChannelSettings();
        // The selected channel may be one that was just removed; the selection then moves to the
        // first channel, or to an empty id when there is none.
        if (!channels_.contains(selectedChannelId_)) {
            selectedChannelId_ = channels_.empty() ? std::string() : channels_.front().id;
        }

        const std::vector<ChannelDescriptor> engineChannels = engine_->channels();
        QSettings settings = applicationSettings();
        storeProcessing(settings, engineChannels, combined);
        if (!removed.empty()) {
            removeDeletedCalculatedChannels(settings, mathChannelsSettingsKey(engineChannels), removed);
        }
        // The sync makes a failed write show in the status read next. Such a failure changes only
        // the message, as the engine already runs with the new definitions.
        settings.sync();
        const bool saved = settings.status() == QSettings::NoError;

        logSessionEvent("channel_processing_applied",
                        {{QStringLiteral("lowPassChannels"), static_cast<qint64>(filters.size())},
                         {QStringLiteral("mathChannels"), static_cast<qint64>(calculated.size())}});
        emit channelsChanged();
        emit selectionChanged();
        refreshAcquisition();
        emit message(saved ? desktop::tr("通道处理设置已保存，将在下一次采集生效")
                           : desktop::tr("通道处理设置已应用，但本机保存失败"));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

bool Controller::applyMathChannels(const std::vector<MathChannelDefinition>& definitions) {
    return commitChannelProcessing(definitions, lowPassDefinitions_);
}

// Replaces the input's filter, or removes it when settings is empty. The work is done on a copy,
// so a commit the engine refuses leaves the current filters as they were.
bool Controller::setChannelLowPass(const std::string& channelId, const std::optional<LowPassSettings>& settings) {
    if (!isIdle()) {
        emit message(desktop::tr("请先停止采集和记录再修改低通滤波"));
        return false;
    }
    std::vector<MathChannelDefinition> filters;
    std::copy_if(lowPassDefinitions_.begin(), lowPassDefinitions_.end(), std::back_inserter(filters),
                 [&](const MathChannelDefinition& filter) { return filter.inputX != channelId; });
    if (settings) {
        filters.push_back(lowPassChannel(channelId, *settings));
    }
    return commitChannelProcessing(mathDefinitions_, filters);
}

std::optional<LowPassSettings> Controller::lowPassSetting(const std::string& channelId) const {
    const auto found = std::find_if(lowPassDefinitions_.begin(), lowPassDefinitions_.end(),
                                    [&](const MathChannelDefinition& filter) { return filter.inputX == channelId; });
    return found == lowPassDefinitions_.end() ? std::nullopt : found->lowPass;
}

} // namespace tovrin::desktop
