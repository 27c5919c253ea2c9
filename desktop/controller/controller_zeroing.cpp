/*
 * Tares the selected channel or clears its zero offset by handing the engine a changed scale. Both
 * commands first ask canZero and refuse calculated channels, then derive the new scale from the
 * channel's present one and pass it to applyZeroScale. Refusals are thrown and end in
 * reportOperationError, together with engine errors.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// A null selection passes, so each caller has to check the pointer itself before using it.
void requireZeroingAllowed(bool allowed, const ChannelDescriptor* selected) {
    if (!allowed) {
        throw std::logic_error(trStdString("正在记录文件，请等待本次记录完成或停止任务后再调零。"));
    }
    if (selected && selected->calculated) {
        throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
    }
}

} // namespace

// A file being recorded or closed rules zeroing out, whatever the tasks say. Otherwise it is
// allowed when no task runs or no phase is listed; with phases listed, zeroingAllowedDuringTasks
// decides for the selected channel.
bool Controller::canZero() const {
    if (!engine_) {
        return false;
    }
    const RecordingWriter::State recording = snapshot_.recording.state;
    if (recording == RecordingWriter::State::Recording || recording == RecordingWriter::State::Stopping) {
        return false;
    }
    if (!taskRunning()) {
        return true;
    }
    const std::vector<RunningTaskPhase> tasks = runningTaskPhases();
    return tasks.empty() || zeroingAllowedDuringTasks(tasks, snapshot_.taskStatuses, channels_, selectedChannelId_);
}

bool Controller::zeroChannel() {
    try {
        const ChannelDescriptor* channel = selectedChannel();
        requireZeroingAllowed(canZero(), channel);
        const auto live = std::find_if(snapshot_.channels.begin(), snapshot_.channels.end(),
                                       [this](const ChannelLiveStatus& status) { return status.id == selectedChannelId_; });
        // Without a valid reading there is nothing to subtract.
        if (!channel || !channel->scale.valid || live == snapshot_.channels.end() || live->samples == 0 ||
            !live->notice.empty()) {
            throw std::logic_error(trStdString("请先开始预览并取得有效单位读数"));
        }
        applyZeroScale(channel->id, taredScale(channel->scale, live->lastValue));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

bool Controller::resetZeroOffset() {
    try {
        const ChannelDescriptor* channel = selectedChannel();
        requireZeroingAllowed(canZero(), channel);
        // With no selection this returns false without a message, whereas zeroChannel reports an
        // error.
        if (!channel) {
            return false;
        }
        applyZeroScale(channel->id, zeroResetScale(*channel));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

void Controller::applyZeroScale(const std::string& channelId, const ChannelScale& scale) {
    // The engine keeps the channel's unit and nameplate.
    engine_->setChannelScale(channelId, scale, std::nullopt, std::nullopt);
    // Files the running tasks start later carry the new scale.
    refreshTaskMetadata(std::string());
    refreshAcquisition();
}

} // namespace tovrin::desktop
