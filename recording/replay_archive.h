#pragma once

// An opened recording held for replay. Opening indexes every block of the
// file (from the version-7 tail index when it can, else by a scan that pairs
// raw blocks with their voltage companions); afterwards single blocks are
// read back by their place in the file. The archive is shared between the
// interface thread and background jobs.
//
// A large recording opens in the background: the constructor returns after
// a first batch of blocks is indexed and a loader thread indexes the rest,
// publishing batches while the replay queries already read the index.
//
// Locks: readerMutex guards the archive's own reader, indexMutex the index
// and the scan result. Where both are held, readerMutex is taken first; a
// block read never holds indexMutex, and a query never holds both.
// edgeBlocksMutex guards the blocks kept for statistics queries and is
// never held together with another.

#include "core/channel_descriptor.h"
#include "core/fft_amplitude.h"
#include "core/sample_block.h"
#include "core/series_point.h"
#include "core/steady_clock.h"
#include "recording/recording_reader.h"
#include "recording/replay_entry_slices.h"
#include "recording/replay_index.h"
#include "recording/replay_learning_pass.h"
#include "recording/replay_query_records.h"
#include "recording/replay_range_accumulator.h"
#include "recording/replay_run_join.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tovrin::desktop {

// Receives the blocks of a scan after companion pairing: the companion
// location is that of a recorded voltage companion attached to the block
// (zero when none); derived marks a voltage block made from the raw block at
// the block location.
using ReplayBlockSink = std::function<void(const RecordingLocation& blockLocation,
                                           const RecordingLocation& companionLocation,
                                           const SampleBlockPtr& block, bool derived)>;

// Called on the loader thread at every publication after the first and once
// when the load ends, with no archive lock held. It must return at once: it
// may post work to another thread but never wait for it or call back into
// the archive, because cancelling and destroying join the loader.
using ReplayLoadNotifier = std::function<void()>;

class ReplayArchive {
public:
    // Opens and indexes the whole recording before returning. A null parser
    // leaves the channels unresolved and so disables the tail-index open.
    // Failures of the reader, the parser and the index propagate.
    ReplayArchive(const std::filesystem::path& path, const RecordingMetadataParser& parser);

    // Opens in the background: from the tail index when it can, else
    // returns once the loader thread has published its first batch. After
    // an open from the tail index the loader thread only learns the exact
    // statistics the summaries lack and the entries' slices; the archive is
    // not loading meanwhile. A statistics query that needs entries not
    // learned yet has their pages learned next and waits for them.
    // A failure before that batch is rethrown here after the loader has been
    // joined; a later one ends the load with its text as the stop reason.
    // The publication deadlines read `clock`.
    ReplayArchive(const std::filesystem::path& path, const RecordingMetadataParser& parser,
                  ReplayLoadNotifier notifier, SteadyClockPtr clock = systemSteadyClock());

    // Cancels a background load and waits for it.
    ~ReplayArchive();

    ReplayArchive(const ReplayArchive&) = delete;
    ReplayArchive& operator=(const ReplayArchive&) = delete;

    // Asks a background load to stop before its next frame and waits for the
    // loader, which indexes what it has read, records "Cancelled" and calls
    // the notifier before this returns. The learning of statistics stops
    // before its next block.
    void cancelLoading();
    // Read without a lock; all false and 0 for an archive not loading in the background.
    ReplayLoadProgress loadProgress() const;

    // Reads the blocks of the file again, in file order, raw blocks with
    // their companions attached and voltage blocks (recorded or derived)
    // alike: every block of a complete recording or of a cancelled load, and
    // of an unfinished one what the open read, also when the file has grown
    // since (it is still being written). Throws runtime_error "Recording
    // changed after opening" when the metadata differs from the open's, when
    // an unfinished recording no longer holds all the open read, or (complete
    // recordings) when the completeness or stop reason differ; the callback
    // has seen the blocks read then.
    void visit(const std::function<void(const SampleBlockPtr&)>& callback);
    // The same reading and check with a reader of its own, so that the replay
    // queries, which share the archive's reader, go on meanwhile: for a long
    // reading on another thread. `control` receives the progress and may
    // cancel; a cancelled reading ends without the check.
    void visitWithOwnReader(const std::function<void(const SampleBlockPtr&)>& callback, const ScanControl& control);

    // The replay queries. Safe from any thread, also while loading; each
    // copies the entries whose blocks it reads under indexMutex and reads
    // them without it. What the entries' summaries answer is taken under the
    // lock, in time that grows with the answer, not with the recording. An unknown channel, one without blocks yet, or a failing block read
    // gives the empty result (none, no points, all-zero statistics, an
    // invalid spectrum).
    std::optional<ReplayChannelSummary> channelSummary(const std::string& id) const;
    // At most 1600 points, including the last point before and the first
    // after the window; drawn from the entries' summaries alone (their
    // extremes from the channel's pyramid) when the window spans more than
    // 65536 samples or 256 entries.
    std::vector<SeriesPoint> envelopePoints(const std::string& id, double from, double to) const;
    // The sample nearest to `time` (the later one on a tie); none across a gap
    // or outside the channel's first and last points.
    std::optional<ReplayCursorValue> cursorValues(const std::string& id, double time) const;
    WindowStatistics rangeStatistics(const std::string& id, double from, double to) const;
    // The spectrum of the consecutive valid samples up to `time`.
    ReplaySpectrum spectrum(const std::string& id, SpectrumResolution resolution, double time) const;

    // One scan of `reader` with companion pairing against this archive's
    // channels (resolved on the scan's first block when a parser is given).
    RecordingScanResult scanWithReader(RecordingReader& reader, const ReplayBlockSink& sink,
                                       const RecordingMetadataParser& parser, const ScanControl& control);
    // The same scan handing on each record's pieces, with the recorded
    // companion that follows a block also where the block does not carry it.
    RecordingScanResult scanRecords(RecordingReader& reader, const std::function<void(const ReplayRecordPiece&)>& sink,
                                    const RecordingMetadataParser& parser, const ScanControl& control);

    // The entry's block read back from the file (its records joined again),
    // with its recorded companion attached or its voltage companion derived
    // again. Takes readerMutex only.
    // Throws runtime_error "Cannot reconstruct recorded electrical voltage
    // block" and the reader's failures.
    SampleBlockPtr loadBlock(const ReplayBlockEntry& entry) const;

    // Copies taken under indexMutex.
    RecordingScanResult scanResult() const;
    std::vector<ChannelDescriptor> descriptors() const;
    std::optional<ReplayChannelIndex> channelIndex(const std::string& id) const;

private:
    // Tests watch the cancel request to cancel at a known point of a load.
    friend struct ReplayArchiveProbe;

    // The blocks statistics queries read for the entries their windows cut,
    // kept for the queries that follow: a playing cursor's window, which
    // moves a little at a time, cuts the same entries again. The two edges
    // of eight cards are kept, at most kEdgeBlockSamplesKept samples (the
    // newest block always): about 25 MB with voltage companions.
    struct EdgeBlockKey {
        std::uint64_t frameOffset = 0;
        std::uint32_t recordOffset = 0;
        bool derived = false;
        bool operator==(const EdgeBlockKey&) const = default;
    };
    static constexpr std::size_t kEdgeBlocksKept = 16;
    static constexpr std::uint64_t kEdgeBlockSamplesKept = std::uint64_t(1) << 21;

    // What loadBlock reads, on the reader given; the caller holds whatever
    // guards that reader.
    SampleBlockPtr readEntryBlock(RecordingReader& reader, const ReplayBlockEntry& entry) const;

    // One record read back as the scan handed it on: the derived voltage
    // block, the block with its recorded companion, or the block with a
    // companion derived where its scale takes voltage input.
    SampleBlockPtr completeRecord(SampleBlockPtr block, SampleBlockPtr recordedCompanion, bool derived) const;

    // The entries of a channel a query needs, copied under indexMutex.
    struct EntrySelection {
        const ChannelDescriptor* descriptor = nullptr; // fixed once resolved
        std::uint64_t firstSampleIndex = 0;
        std::vector<ReplayBlockEntry> entries;
    };
    // The channel when it exists and has a block appended. Caller holds indexMutex.
    const ReplayChannelIndex* usableChannel(const std::string& id) const;

    // What visit and visitWithOwnReader share, on the reader given.
    void visitWith(RecordingReader& reader, const std::function<void(const SampleBlockPtr&)>& callback,
                   const ScanControl& control);

    // The entry's block, a kept one or loaded now. Takes edgeBlocksMutex
    // only to look up and to keep, never while reading.
    SampleBlockPtr edgeBlock(const ReplayBlockEntry& entry) const;

    // Statistics a query or the loader computed over whole blocks whose
    // entries lacked exact ones or slices, kept in those entries so that
    // later windows merge them instead of reading the blocks again. Takes
    // indexMutex.
    struct LearnedStatistics {
        ReplayBlockEntry entry; // as the query copied it
        RangeAccumulator statistics;
        std::shared_ptr<const ReplayEntrySlices> slices;
    };
    void keepLearnedStatistics(const std::string& id, const std::vector<LearnedStatistics>& learned) const;

    // The loader thread's work.
    void loadInBackground(const RecordingMetadataParser& parser);
    // The entries whose summaries gave no exact statistics (a voltage
    // derived from the device table, a scale by points) or that have no
    // slices yet. Takes indexMutex.
    std::vector<ReplayLearningItem> entriesWithoutStatistics() const;
    // The loader thread's work after an open from the tail index: the
    // entries of the learning pass learn their exact statistics and slices
    // from their blocks, read with a reader of its own, so that statistics
    // over a range read no block once this has passed but those its edges
    // cut, and walk only the slices they cut.
    void learnStatisticsInBackground();
    // Statistics queries wait here for the entries they need that the
    // learning pass has not learned yet. Takes no lock of the archive.
    bool awaitLearning(const std::string& id, const std::vector<ReplayBlockEntry>& entries) const;
    void signalReady();

    // The version-7 tail index, carried through the channels' scales; false
    // (nothing changed) when there is no parser or no usable tail index.
    bool openFromTailIndex(const RecordingMetadataParser& parser);
    // Resolves the channels and keeps the metadata text. Caller holds indexMutex.
    void resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser);

    std::filesystem::path path_;
    mutable std::mutex indexMutex_;
    mutable std::mutex readerMutex_;
    mutable RecordingReader reader_;
    RecordingScanResult scanResult_;
    // Of an unfinished recording whose open read to the end of what was
    // there: the file offset after the last frame read. Unset for complete
    // recordings and for opens that ended on a failure.
    std::optional<std::uint64_t> openedExtent_;
    // Descriptors and channels. Mutable: the queries keep in the entries
    // the exact statistics they learn.
    mutable ReplayIndex index_;
    // The blocks statistics queries read last, the newest at the end.
    mutable std::mutex edgeBlocksMutex_;
    mutable std::vector<std::pair<EdgeBlockKey, SampleBlockPtr>> edgeBlocks_;
    // How many entries (or summaries of entries) the queries have looked at
    // under indexMutex, which is what their time under the lock grows with.
    mutable std::atomic<std::uint64_t> entriesTouched_{0};
    // How many blocks the queries have read back from the file, and how
    // many samples the statistics queries have walked.
    mutable std::atomic<std::uint64_t> blocksRead_{0};
    mutable std::atomic<std::uint64_t> samplesWalked_{0};

    // The background load. The flags and counters are single words written
    // by one thread and read by others without a lock.
    std::atomic<bool> loading_{false}; // cleared with release, read with acquire
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> endedEarly_{false};
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::uint64_t> bytesTotal_{0};
    // Hands the first publication (or an early failure) to the constructor.
    std::mutex readyMutex_;
    std::condition_variable readyCondition_;
    bool ready_ = false;
    std::exception_ptr loadError_;
    ReplayLoadNotifier notifier_;
    SteadyClockPtr clock_;
    // After an open from the tail index, the learning that the loader
    // thread does and the statistics queries share; set before the thread
    // starts and kept until the archive goes.
    std::unique_ptr<ReplayLearningPass> learning_;
    // How many blocks the learning pass has read.
    std::atomic<std::uint64_t> blocksLearned_{0};
    std::thread loaderThread_;
};

} // namespace tovrin::desktop
