#pragma once

// The runs replay indexes: a page's consecutive records of one channel that
// continue each other as the writer merges blocks into one record are joined
// into one block with one index entry, so that the index of a recording
// written frame by frame (a record per frame and its voltage block) grows
// with its pages, not with its frames. Reading an entry back joins the same
// records again by the same rule.

#include "core/sample_block.h"
#include "recording/recording_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tovrin::desktop {

// One record as a scan hands it on: a block with its recorded voltage
// companion attached (companionLocation set), a block alone or with a
// companion derived from it, or a derived voltage block.
struct ReplayRecordPiece {
    RecordingLocation blockLocation;
    RecordingLocation companionLocation; // of the companion attached to the block; frameOffset 0 when none
    SampleBlockPtr block;
    bool derived = false;
    // The record right after the block when it is the block's voltage
    // companion, attached or not; it comes as the next piece of its own. Not
    // a reference of its own: the scan holds the record until it has handed
    // it on, and a run keeps only whether its first piece had one.
    const SampleBlock* recordedCompanion = nullptr;
};

// A block growing record by record. A block with a companion continues only
// where its companion continues the joined companion too.
class ReplayRunBuilder {
public:
    explicit ReplayRunBuilder(SampleBlockPtr first);

    bool continues(const SampleBlock& block) const;
    void append(const SampleBlock& block);

    std::uint32_t records() const { return records_; }
    // The first block itself while it is alone.
    SampleBlockPtr block() const;

private:
    SampleBlockPtr first_;
    std::shared_ptr<SampleBlock> joined_;
    std::shared_ptr<SampleBlock> companion_;
    double lastTimestamp_ = 0.0;
    double companionLastTimestamp_ = 0.0;
    std::uint32_t records_ = 1;
};

// Joins the pieces of a scan, handed on in file order, into runs: one open
// run per channel within the current page. As the writer merges a frame with
// its voltage block, a block with a recorded companion joins its run only
// together with that companion, and a run of companions takes no other
// voltage block. A run ends at the next piece of its channel that does not
// continue it, at the next page, and at finish; runs are handed on in the
// order they opened, so that the blocks reach the index in file order.
class ReplayRunJoiner {
public:
    using Sink = std::function<void(const ReplayRecordPiece& first, std::uint32_t records,
                                    const SampleBlockPtr& block)>;

    explicit ReplayRunJoiner(Sink sink) : sink_(std::move(sink)) {}

    void add(const ReplayRecordPiece& piece);
    // Hands on every open run.
    void finish();

private:
    struct Run {
        ReplayRecordPiece first;
        ReplayRunBuilder builder;
        bool companions = false; // the recorded companions of a run of paired blocks
    };
    // The channel's run. The search starts at the run found last: a page's
    // pieces come round its channels in turn, each block's run found once
    // for the block and again for its companion, whose run follows it.
    std::vector<Run>::iterator openRun(const std::string& channelId);
    bool sameKind(const Run& run, const ReplayRecordPiece& piece) const;
    // Hands on the run and every run opened before it.
    void close(std::vector<Run>::iterator run);

    Sink sink_;
    std::vector<Run> runs_; // of the current page, in the order they opened
    std::size_t lastRun_ = 0;
    std::uint64_t frameOffset_ = 0;
    // The companion the last piece announced, and whether it joins its run.
    // Only compared with the next piece's block, which the scan still holds.
    const SampleBlock* expectedCompanion_ = nullptr;
    bool companionJoins_ = false;
};

} // namespace tovrin::desktop
