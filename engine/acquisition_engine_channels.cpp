/*
 * Keeps the channel table and the object that computes the derived channels in step. A rebuild
 * takes the physical channels out of the table, builds MathChannels from them and the stored
 * definitions, and puts the resulting descriptors back as the new table. Live states and the
 * snapshot are renewed afterwards, because both follow the table. Apart from channels() and
 * setMathDefinitions, the methods take no lock themselves.
 */
#include "engine/acquisition_engine.h"

#include <stdexcept>
#include <utility>

namespace tovrin {

std::vector<ChannelDescriptor> AcquisitionEngine::channels() const {
    const std::lock_guard lock(mutex_);
    return channels_;
}

std::vector<ChannelDescriptor> AcquisitionEngine::physicalChannels() const {
    std::vector<ChannelDescriptor> physical;
    for (const ChannelDescriptor& channel : channels_) {
        // Device-calculated channels come from the source and stay; only channels computed by
        // formula are dropped, so a rebuild never feeds them back as inputs.
        if (!channel.calculated || channel.deviceCalculated) {
            physical.push_back(channel);
        }
    }
    return physical;
}

const ChannelDescriptor* AcquisitionEngine::channelById(const std::string& id) const {
    return channels_.find(id);
}

ChannelDescriptor* AcquisitionEngine::channelById(const std::string& id) {
    // The pointer leads into the table, so callers finish with it before a rebuild replaces the
    // table.
    return channels_.findForChange(id);
}

bool AcquisitionEngine::writerBusy() const {
    const RecordingWriter::State state = recordingWriter_.status().state;
    return state == RecordingWriter::State::Recording || state == RecordingWriter::State::Stopping;
}

void AcquisitionEngine::setMathDefinitions(const std::vector<MathChannelDefinition>& definitions) {
    const std::lock_guard lock(mutex_);
    if (running_ || writerBusy()) {
        throw std::logic_error("请先停止采集和记录再修改运算公式");
    }
    // Built before anything is assigned: definitions that MathChannels refuses by throwing leave
    // the old formulas, table and live states in place.
    auto rebuilt = std::make_unique<MathChannels>(physicalChannels(), definitions);
    mathDefinitions_ = definitions;
    channels_ = rebuilt->descriptors;
    mathChannels_ = std::move(rebuilt);
    liveStates_.clear();
    rebuildSnapshot();
}

std::exception_ptr AcquisitionEngine::rebuildMathChannels() {
    std::vector<ChannelDescriptor> physical = physicalChannels();
    try {
        auto rebuilt = std::make_unique<MathChannels>(physical, mathDefinitions_);
        channels_ = rebuilt->descriptors;
        mathChannels_ = std::move(rebuilt);
        return nullptr;
    } catch (const std::exception&) {
        // No derived channel may stay in the table without the object that
        // computes it, nor the other way round: the worker would refuse the
        // derived blocks, or show channels the table does not describe.
        channels_ = std::move(physical);
        mathChannels_.reset();
        return std::current_exception();
    }
}

void AcquisitionEngine::rebuildDerivedChannels(bool clearCapture) {
    // The failure is held back until the live states and snapshot match the reduced table, and
    // only then thrown. The definitions are kept, so a later rebuild tries them again.
    const std::exception_ptr failure = rebuildMathChannels();
    liveStates_.clear();
    if (clearCapture) {
        capture_.clear();
    }
    rebuildSnapshot();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void AcquisitionEngine::restartAfterScaleChange(const std::string& channelId) {
    // With formulas defined, MathChannels must be built again from the changed descriptor, which
    // restarts the history of every channel. Without them only this channel restarts.
    if (mathChannels_ && !mathDefinitions_.empty()) {
        rebuildDerivedChannels(false);
        return;
    }
    // The channel's history restarts with its next block, without an index check.
    liveStates_.erase(channelId);
    rebuildSnapshot();
}

} // namespace tovrin
