#include "recording/recording_writer.h"

#include "core/thread_name.h"
#include "recording/exclusive_file_output.h"
#include "recording/page_assembly.h"
#include "recording/recording_file_error.h"
#include "recording/recording_format.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace tovrin {
namespace {

constexpr std::uint64_t kQueueCostPerBlock = 144;
// With a clock handed in, the thread cannot know when that clock passes the
// page deadline, so it looks again at this interval.
constexpr auto kInjectedClockPoll = std::chrono::milliseconds(5);

// The file was written to its end but no longer has the name it was
// created with.
class FileRemovedWhileRecording : public std::runtime_error {
public:
    FileRemovedWhileRecording() : std::runtime_error(kRecordingFileRemoved) {}
};

} // namespace

RecordingWriter::RecordingWriter(std::uint64_t maxQueuedBytes, Clock clock, FileWrite write)
    : maxQueuedBytes_(maxQueuedBytes), clock_(std::move(clock)), write_(std::move(write)) {}

RecordingWriter::~RecordingWriter() {
    stop();
    join();
}

std::uint64_t RecordingWriter::queueCost(const SampleBlock& block) {
    return queueCost(block.channelId.size(), block.sampleCount());
}

std::uint64_t RecordingWriter::queueCost(std::size_t idLength, std::uint64_t sampleCount) {
    return idLength + 8 * sampleCount + kQueueCostPerBlock;
}

std::chrono::steady_clock::time_point RecordingWriter::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void RecordingWriter::start(const std::string& path, const std::string& metadata) {
    {
        const std::lock_guard lock(mutex_);
        if (state_ == State::Recording || state_ == State::Stopping) {
            throw std::logic_error("Recording already active");
        }
    }
    join();
    if (metadata.empty() || metadata.size() > kMaxMetadataBytes) {
        throw std::invalid_argument("Invalid metadata size");
    }
    // "Not found" is no error here; a path the query cannot follow (a folder
    // that may not be entered, a name or path too long, a loop of links) is
    // refused as the create would refuse it, with the system's reason.
    std::error_code queryError;
    const std::filesystem::file_status entry = std::filesystem::symlink_status(path, queryError);
    if (std::filesystem::exists(entry)) {
        throw RecordingFileError(kRecordingFileExists, path, EEXIST);
    }
    if (queryError && queryError != std::errc::no_such_file_or_directory) {
        throw RecordingFileError(kCannotCreateRecordingFile, path, queryError.value());
    }
    // The exclusive create repeats the existence test atomically; the handle
    // goes to the writer thread, which never opens the path again.
    auto output = std::make_unique<ExclusiveFileOutput>(path, write_);
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        queuedBytes_ = 0;
        setState(State::Recording);
        fileOpen_ = true;
        path_ = path;
        blocksWritten_ = 0;
        error_.clear();
        systemError_ = 0;
        fileRemoved_ = false;
    }
    try {
        thread_ = std::thread(&RecordingWriter::run, this, std::move(output), metadata);
    } catch (const std::exception& failure) {
        const std::lock_guard lock(mutex_);
        setState(State::Failed);
        error_ = failure.what();
        fileOpen_ = false; // (the output was closed as the thread's argument unwound)
        closed_.notify_all();
        throw;
    }
}

void RecordingWriter::setState(State state) {
    state_ = state;
    accepting_.store(state == State::Recording, std::memory_order_release);
}

void RecordingWriter::enqueue(SampleBlockPtr block) {
    const std::lock_guard lock(mutex_);
    if (state_ != State::Recording) {
        return;
    }
    const std::uint64_t cost = queueCost(*block);
    if (cost > maxQueuedBytes_ - queuedBytes_) {
        setState(State::Failed);
        error_ = "Recording queue overflow; file is incomplete";
        wake_.notify_all();
        return;
    }
    queuedBytes_ += cost;
    const bool writerMayWait = queue_.empty(); // the writer sleeps only on an empty queue
    queue_.push_back(std::move(block));
    if (writerMayWait) {
        wake_.notify_one();
    }
}

void RecordingWriter::fail(std::string text) {
    const std::lock_guard lock(mutex_);
    if (state_ == State::Recording) {
        setState(State::Failed);
        error_ = std::move(text);
    }
    wake_.notify_all();
}

void RecordingWriter::stop() {
    const std::lock_guard lock(mutex_);
    if (state_ == State::Recording) {
        setState(State::Stopping);
    }
    wake_.notify_all();
}

RecordingWriter::Status RecordingWriter::status() const {
    const std::lock_guard lock(mutex_);
    return Status{state_, path_, blocksWritten_, error_, systemError_, fileRemoved_};
}

void RecordingWriter::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RecordingWriter::waitUntilClosed() {
    std::unique_lock lock(mutex_);
    closed_.wait(lock, [this] { return !fileOpen_ || state_ == State::Recording; });
}

void RecordingWriter::run(std::unique_ptr<ExclusiveFileOutput> output, std::string metadata) {
    nameCurrentThread("rec-writer");
    try {
        writeFile(*output, metadata);
        const std::lock_guard lock(mutex_);
        if (state_ != State::Failed) {
            setState(State::Finished);
        }
        fileOpen_ = false;
    } catch (const std::exception& failure) {
        // The frame writer and page assembly see only a bad stream; the
        // output kept the system's reason.
        output->close();
        const std::lock_guard lock(mutex_);
        setState(State::Failed);
        error_ = failure.what();
        systemError_ = output->systemError();
        fileRemoved_ = dynamic_cast<const FileRemovedWhileRecording*>(&failure) != nullptr;
        fileOpen_ = false;
    }
    closed_.notify_all();
}

void RecordingWriter::flushPage(PageAssembly& pages) { pages.flush(); }

void RecordingWriter::writeFile(ExclusiveFileOutput& output, const std::string& metadata) {
    std::ostream& stream = output.stream();
    stream.write(kRecordingMagic, kRecordingMagicSize);
    if (!stream.good()) {
        throw std::runtime_error("Recording write failed");
    }
    writeRecordingMetadata(stream, metadata);

    PageAssembly pages(stream, [this](std::uint64_t count) {
        const std::lock_guard lock(mutex_);
        blocksWritten_ = count;
    });
    // The writer takes everything queued at once, so the acquisition side and
    // the writer meet on the lock once per batch rather than once per block.
    // Taken blocks count against the budget until they are in the page.
    std::deque<SampleBlockPtr> batch;
    std::uint64_t batchBytes = 0;
    for (;;) {
        bool flushDue = false;
        {
            std::unique_lock lock(mutex_);
            queuedBytes_ -= batchBytes;
            batchBytes = 0;
            while (queue_.empty() && state_ == State::Recording && !flushDue) {
                if (!pages.hasPending()) {
                    wake_.wait(lock);
                } else if (now() >= pages.deadline()) {
                    flushDue = true;
                } else if (clock_) {
                    wake_.wait_for(lock, kInjectedClockPoll);
                } else {
                    wake_.wait_until(lock, pages.deadline());
                }
            }
            if (queue_.empty() && !flushDue) {
                break; // not recording any more and everything queued is taken
            }
            batch.swap(queue_);
        }
        if (batch.empty()) {
            flushPage(pages);
            continue;
        }
        for (SampleBlockPtr& block : batch) {
            batchBytes += queueCost(*block);
            pages.take(std::move(block), now());
        }
        batch.clear();
    }
    flushPage(pages);

    bool failed = false;
    {
        const std::lock_guard lock(mutex_);
        failed = state_ == State::Failed;
    }
    if (!failed) {
        writeRecordingEnd(stream, pages.tailChannels(), pages.tailEntries(), !pages.tailAbandoned(), pages.blockCount(),
                          pages.decodedTotal());
    }
    stream.flush();
    if (!stream.good()) {
        throw std::runtime_error("Final recording flush failed");
    }
    // Written in full into a file that nobody can open any more: closing it
    // frees every byte, so it must not be called saved.
    if (!output.namedAt(path_)) {
        throw FileRemovedWhileRecording();
    }
    if (!output.close()) {
        throw std::runtime_error("Recording close failed");
    }
}

} // namespace tovrin
