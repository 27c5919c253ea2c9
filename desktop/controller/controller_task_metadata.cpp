// The metadata of the acquisition tasks' recordings and its refresh after a
// scale change.

#include "desktop/controller/controller.h"

#include "desktop/controller/task_recording_metadata.h"

namespace tovrin::desktop {

QString Controller::buildTaskRecordingMetadata(const AcquisitionTaskSettings& settings) const {
    return composeTaskRecordingMetadata(buildRecordingMetadata(), settings.definition, channels_, visibleChannels_);
}

void Controller::refreshTaskMetadata(const std::string& excludedTaskId) {
    loadChannelSettings();
    for (auto& [id, settings] : taskSettings_) {
        settings.metadataJson = buildTaskRecordingMetadata(settings);
        if (id != excludedTaskId && settings.phase == TaskPhase::TriggeredRecording) {
            engine_->updateTaskMetadata(id, settings.metadataJson.toStdString());
        }
    }
    emit channelsChanged();
}

} // namespace tovrin::desktop
