#include "engine/acquisition_engine.h"

#include "engine/device_electrical_metadata.h"

#include <stdexcept>

namespace tovrin {

void AcquisitionEngine::startRecording(const std::string& path, const std::string& metadataJson) {
    const std::lock_guard lock(mutex_);
    if (!running_ || anyTaskActive()) {
        throw std::logic_error("Preview must be running");
    }
    // Verified "/voltage" blocks may be left out only of a file whose
    // metadata lets a reader derive them again.
    const bool hasDeviceElectrical = metadataHasDeviceElectrical(metadataJson);
    recordingWriter_.start(path, metadataJson);
    // Set only once the writer took this recording: a refused start (say,
    // "Recording already active") must not change what the running one drops.
    manualRecordingHasDeviceElectrical_ = hasDeviceElectrical;
}

void AcquisitionEngine::stopRecording() {
    const std::lock_guard lock(mutex_);
    if (anyTaskActive()) {
        stopTasks(std::string());
        return;
    }
    recordingWriter_.stop();
}

bool AcquisitionEngine::isRecording() const {
    // The writer has its own lock.
    const RecordingWriter::State state = recordingWriter_.status().state;
    return state == RecordingWriter::State::Recording || state == RecordingWriter::State::Stopping;
}

std::vector<std::string> AcquisitionEngine::openRecordingFiles() const {
    std::vector<std::shared_ptr<RecordingWriter>> writers;
    {
        const std::lock_guard lock(mutex_);
        writers.reserve(tasks_.size());
        for (const auto& [name, entry] : tasks_) {
            writers.push_back(entry.writer);
        }
    }
    std::vector<std::string> paths;
    const auto addOpen = [&paths](const RecordingWriter::Status& status) {
        if (status.state == RecordingWriter::State::Recording || status.state == RecordingWriter::State::Stopping) {
            paths.push_back(status.path);
        }
    };
    // The writers have locks of their own.
    addOpen(recordingWriter_.status());
    for (const std::shared_ptr<RecordingWriter>& writer : writers) {
        addOpen(writer->status());
    }
    return paths;
}

bool AcquisitionEngine::isIdle() const {
    const std::lock_guard lock(mutex_);
    return !running_ && !writerBusy() && !anyTaskActive() && !anyTaskFinalizing();
}

} // namespace tovrin
