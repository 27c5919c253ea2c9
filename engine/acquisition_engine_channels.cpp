#include "engine/acquisition_engine.h"

#include <stdexcept>

namespace tovrin {

std::vector<ChannelDescriptor> AcquisitionEngine::channels() const {
    const std::lock_guard lock(mutex_);
    return channels_;
}

std::vector<ChannelDescriptor> AcquisitionEngine::physicalChannels() const {
    std::vector<ChannelDescriptor> physical;
    for (const ChannelDescriptor& channel : channels_) {
        if (!channel.calculated || channel.deviceCalculated) {
            physical.push_back(channel);
        }
    }
    return physical;
}

void AcquisitionEngine::setMathDefinitions(const std::vector<MathChannelDefinition>& definitions) {
    const std::lock_guard lock(mutex_);
    const RecordingWriter::State writerState = recordingWriter_.status().state;
    if (running_ || writerState == RecordingWriter::State::Recording ||
        writerState == RecordingWriter::State::Stopping) {
        throw std::logic_error("请先停止采集和记录再修改运算公式");
    }
    auto rebuilt = std::make_unique<MathChannels>(physicalChannels(), definitions);
    mathDefinitions_ = definitions;
    channels_ = rebuilt->descriptors;
    mathChannels_ = std::move(rebuilt);
    liveStates_.clear();
    rebuildSnapshot();
}

} // namespace tovrin
