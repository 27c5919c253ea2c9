#pragma once

// Opens a recording file of any format version 1 to 7, verifies its frames and
// turns its sample records back into blocks: a full scan in file order, the
// version-7 tail index, a budget test from the footer, and single blocks read
// back by their place in the file.

#include "core/sample_block.h"
#include "recording/recording_format.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

class RecordBlockRecycler;

// Where a block lies: the frame that holds it (a page or a legacy single
// sample frame) and its page record inside the decoded page (0 for a single frame).
struct RecordingLocation {
    std::uint64_t frameOffset = 0;
    std::uint32_t recordOffset = 0;
};

struct ScanProgress {
    std::uint64_t bytesDone = 0;  // file offset just after the last frame read
    std::uint64_t bytesTotal = 0; // file size
};

// Both optional; `cancelled` is polled once before every frame.
struct ScanControl {
    std::function<void(const ScanProgress&)> progress;
    std::function<bool()> cancelled;
};

using ScanSink = std::function<void(const std::string& metadata, const RecordingLocation& location, SampleBlockPtr block)>;

struct RecordingScanResult {
    std::string metadata;
    std::vector<SampleBlockPtr> blocks; // only when the scan has no sink
    bool complete = false;              // the footer was read, verified and ends the file
    std::string stopReason;             // "Cancelled" or the frame failure that ended the scan early
};

struct RecordingTailIndex {
    std::string metadata;
    std::vector<TailIndexChannel> channels;
    std::vector<RecordedBlockInfo> entries; // each names its channel by position in `channels`
    std::uint64_t blockCount = 0;
    std::uint64_t decodedSize = 0;
};

class RecordingReader {
public:
    // Reads the magic. Throws runtime_error "Cannot open recording" or
    // "Unsupported recording format or version".
    explicit RecordingReader(std::string path);

    std::uint32_t version() const { return version_; }
    std::uint64_t fileSize();

    // Whether the file size and the footer's decoded size are both within the budget.
    bool fitsDecodedBudget(std::uint64_t budget);

    // The version-7 fast path; empty whenever anything about it is missing or wrong.
    std::optional<RecordingTailIndex> loadTailIndex();

    // Every frame in file order. Blocks go to `sink`, or into the result
    // without one; their decoded-size estimates may total at most `budget`.
    // With a recycler, a block nobody holds any more is filled again.
    RecordingScanResult scan(const ScanSink& sink, std::uint64_t budget, const ScanControl& control,
                             RecordBlockRecycler* recycler = nullptr);

    // The block at a location a scan or the tail index gave.
    SampleBlockPtr readBlockAt(const RecordingLocation& location);
    // The block at `location` and the records after it in its page, in page
    // order, each handed to onRecord until it answers false or the page ends.
    void readRecordsFrom(const RecordingLocation& location,
                         const std::function<bool(SampleBlockPtr)>& onRecord);

private:
    // Opens the path afresh and returns the file size.
    std::uint64_t reopen();
    // The frame at `offset`; a failure text is returned, not thrown.
    std::string readFrameAt(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& buffer);

    std::string path_;
    std::ifstream stream_;
    std::uint32_t version_ = 0;
    std::uint64_t pageCacheOffset_ = 0; // 0: empty
    std::vector<std::uint8_t> pageCache_;
};

// Scans the whole file without sink, budget or control.
RecordingScanResult readRecording(const std::string& path);

} // namespace tovrin
