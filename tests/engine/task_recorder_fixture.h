#pragma once

// A task recorder with a real recording writer in a temporary folder, a
// steady clock the test moves and a fixed UTC time; blocks whose values are
// their own sample times, and the files read back as times per channel.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "engine/acquisition_engine.h"
#include "engine/task_recorder.h"
#include "recording/recording_reader.h"
#include "recording/recording_writer.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace taskfixture {

inline constexpr std::uint64_t kWriterBudget = tovrin::AcquisitionEngine::kWriterQueueBytes;
inline constexpr const char* kMetadata =
    R"({"channels":[{"deviceElectrical":null,"id":"ai1"}],"createdAt":"2024-01-01T00:00:00.000Z"})";

inline tovrin::ChannelDescriptor channel(const std::string& id, bool deviceCalculated = false) {
    tovrin::ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.rate = {1000, 1};
    descriptor.calculated = deviceCalculated;
    descriptor.deviceCalculated = deviceCalculated;
    return descriptor;
}

// `count` samples at 1000 Hz from `firstIndex`; each value is its sample's time.
inline tovrin::SampleBlockPtr block(const std::string& id, std::uint64_t firstIndex, std::uint64_t count,
                                    std::uint32_t flags = 0) {
    auto made = std::make_shared<tovrin::SampleBlock>();
    made->channelId = id;
    made->firstIndex = firstIndex;
    made->rate = {1000, 1};
    made->flags = flags;
    tovrin::RealSamples values;
    for (std::uint64_t i = 0; i < count; ++i) {
        values.push_back(static_cast<double>(firstIndex + i) / 1000.0);
    }
    made->values = std::move(values);
    return made;
}

struct ReadBack {
    bool complete = false;
    std::string metadata;
    std::map<std::string, std::vector<double>> times; // per channel, in file order
};

inline ReadBack readBack(const std::string& path) {
    const tovrin::RecordingScanResult scan = tovrin::readRecording(path);
    ReadBack result{scan.complete, scan.metadata, {}};
    for (const tovrin::SampleBlockPtr& written : scan.blocks) {
        auto& times = result.times[written->channelId];
        for (std::uint64_t i = 0; i < written->sampleCount(); ++i) {
            times.push_back(tovrin::sampleTimestamp(*written, i));
        }
    }
    return result;
}

struct Rig {
    explicit Rig(std::uint64_t writerBudget = kWriterBudget) : writer(writerBudget) {}

    std::string folder() const { return QDir(directory.path()).absolutePath().toStdString(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }

    tovrin::TaskRecordingSettings settings(std::vector<std::string> channelIds,
                                           const std::string& prefix = "task") const {
        return {folder(), prefix, kMetadata, std::move(channelIds)};
    }

    // Feeds one channel from `fromIndex` up to `toIndex` (exclusive) in blocks of `size`.
    void feed(const std::string& id, std::uint64_t fromIndex, std::uint64_t toIndex,
              std::uint64_t size = 250) {
        for (std::uint64_t first = fromIndex; first < toIndex; first += size) {
            recorder.ingestBlock(block(id, first, std::min(size, toIndex - first)), false);
        }
    }

    // Waits for the writer thread to close the file (no sleeping: once told
    // to stop or failed it ends by itself); a writer still recording is not waited for.
    tovrin::TaskStatus settle() {
        if (writer.status().state != tovrin::RecordingWriter::State::Recording) {
            writer.join();
        }
        return recorder.status();
    }

    QTemporaryDir directory;
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock(false);
    std::chrono::system_clock::time_point utcNow{std::chrono::milliseconds(1704067200000)};
    std::vector<tovrin::ChannelDescriptor> table{channel("ai1"),     channel("ai2"),
                                                 channel("bridge1"), channel("bridge1/voltage", true),
                                                 channel("bridge2"), channel("bridge2/voltage")};
    tovrin::RecordingWriter writer;
    tovrin::TaskRecorder recorder{writer, clock, [this] { return utcNow; }};
};

} // namespace taskfixture
