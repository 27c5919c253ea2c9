#pragma once

// A recording written by the program's RecordingWriter, with the engine's
// queue budget, as fast as the writer takes the blocks: a benchmark makes its
// blocks far faster than an instrument sends them, so the pushes wait while
// half the budget is queued. What the writer has taken is seen by blocks
// sampled along the way: a pushed block the writer has put in its page and
// let go of has been taken, and every block pushed before it too.

#include "core/sample_block.h"
#include "engine/acquisition_engine.h"
#include "recording/recording_writer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace bench {

class PacedRecordingWriter {
public:
    static constexpr std::uint64_t kBudgetBytes = tovrin::AcquisitionEngine::kWriterQueueBytes;

    PacedRecordingWriter(const std::string& path, const std::string& metadata) : path_(path) {
        std::filesystem::remove(path_);
        writer_.start(path_, metadata);
    }

    void push(tovrin::SampleBlockPtr block) {
        pushedBytes_ += tovrin::RecordingWriter::queueCost(*block);
        if (++pushes_ % kSampleEvery == 0) {
            samples_.push_back({block, pushedBytes_});
        }
        writer_.push(std::move(block));
        for (;;) {
            while (!samples_.empty() && samples_.front().block.expired()) {
                takenBytes_ = samples_.front().pushedBytes;
                samples_.pop_front();
            }
            if (pushedBytes_ - takenBytes_ <= kBudgetBytes / 2) {
                return;
            }
            if (writer_.status().state != tovrin::RecordingWriter::State::Recording) {
                return; // finish() names the failure
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Ends the recording; a recording that failed is removed and ends the benchmark.
    void finish() {
        writer_.stop();
        writer_.join();
        const tovrin::RecordingWriter::Status status = writer_.status();
        if (status.state != tovrin::RecordingWriter::State::Finished) {
            std::fprintf(stderr, "writing %s failed: %s\n", path_.c_str(), status.error.c_str());
            std::filesystem::remove(path_);
            std::exit(1);
        }
    }

private:
    static constexpr std::uint64_t kSampleEvery = 1024;

    struct Sampled {
        std::weak_ptr<const tovrin::SampleBlock> block;
        std::uint64_t pushedBytes = 0; // queue cost pushed up to and with the block
    };

    std::string path_;
    tovrin::RecordingWriter writer_{kBudgetBytes};
    std::deque<Sampled> samples_;
    std::uint64_t pushes_ = 0;
    std::uint64_t pushedBytes_ = 0;
    std::uint64_t takenBytes_ = 0;
};

} // namespace bench
