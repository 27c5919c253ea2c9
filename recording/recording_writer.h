#pragma once

// Writes one recording file at a time on a thread of its own. The acquisition
// side pushes blocks into a byte-budgeted queue and goes on at once; the
// writer thread assembles pages, compresses and writes them, and completes
// the file with the tail index and the footer when the recording stops.

#include "core/sample_block.h"
#include "recording/exclusive_file_output.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tovrin {

class PageAssembly;

class RecordingWriter {
public:
    enum class State : std::int32_t { Idle = 0, Recording = 1, Stopping = 2, Finished = 3, Failed = 4 };

    struct Status {
        State state = State::Idle;
        std::string path;
        std::uint64_t blocksWritten = 0;
        std::string error;
        // The system's reason (errno) when the file could not be written or
        // closed; 0 for every other failure.
        int systemError = 0;
        // The file lost its name while it was written (its folder or the
        // file removed, or another file put at its path): nothing of it is
        // kept once the writer closes it.
        bool fileRemoved = false;
    };

    // The steady clock that times the pages; tests hand in a clock they move.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // write: the system call that writes each file (::write when empty).
    explicit RecordingWriter(std::uint64_t maxQueuedBytes, Clock clock = {}, FileWrite write = {});
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Starts a recording: creates the file (refusing any existing entry at
    // the path) and the writer thread. Throws logic_error "Recording already
    // active", invalid_argument "Invalid metadata size", or a
    // RecordingFileError (a runtime_error) "Recording file already exists" or
    // "Cannot create recording file" that carries the path and the system's
    // reason.
    void start(const std::string& path, const std::string& metadata);
    // Queues a block while recording; over the budget the recording fails.
    // Without a recording nothing is locked or copied: the acquisition side
    // pushes every block whether or not anything records.
    void push(const SampleBlockPtr& block) {
        if (block && accepting_.load(std::memory_order_acquire)) {
            enqueue(SampleBlockPtr(block));
        }
    }
    void push(SampleBlockPtr&& block) {
        if (block && accepting_.load(std::memory_order_acquire)) {
            enqueue(std::move(block));
        }
    }
    void fail(std::string text);
    void stop();
    Status status() const;
    // Waits for the writer thread of the current or last recording. Only
    // the thread that starts recordings may call it (the next start replaces
    // the thread).
    void join();
    // Waits while a recording that was asked to end (or failed) still has its
    // file open; returns at once while it records or once its file is
    // closed. Any thread may call it, also while another starts the next
    // recording: it never waits for a recording started after the file it
    // found closing.
    void waitUntilClosed();

    // Queue cost of a block: id length + 8 per sample + 144.
    static std::uint64_t queueCost(const SampleBlock& block);
    // The same for a block of `sampleCount` samples of a channel whose id is
    // `idLength` bytes long.
    static std::uint64_t queueCost(std::size_t idLength, std::uint64_t sampleCount);

private:
    // push past its quick check: queues the block unless the recording ended
    // meanwhile or the budget is spent.
    void enqueue(SampleBlockPtr block);
    // Every change of state_ goes through here, so that accepting_ follows
    // it; mutex_ held.
    void setState(State state);
    void run(std::unique_ptr<ExclusiveFileOutput> output, std::string metadata);
    void writeFile(ExclusiveFileOutput& output, const std::string& metadata);
    // Writes the pending page, if any (page assembly also does so itself at
    // its budget and deadline).
    static void flushPage(PageAssembly& pages);
    std::chrono::steady_clock::time_point now() const;

    const std::uint64_t maxQueuedBytes_;
    const Clock clock_;
    const FileWrite write_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<SampleBlockPtr> queue_;
    std::uint64_t queuedBytes_ = 0;
    State state_ = State::Idle;
    // state_ == Recording, readable without mutex_ (set only with it held).
    std::atomic<bool> accepting_{false};
    std::string path_;
    std::uint64_t blocksWritten_ = 0;
    std::string error_;
    int systemError_ = 0;
    bool fileRemoved_ = false;
    // From start until the writer thread has closed the file.
    bool fileOpen_ = false;
    std::condition_variable closed_;

    std::thread thread_;
};

} // namespace tovrin
