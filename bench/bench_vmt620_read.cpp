// Source::read of one instrument fed by a transport double that hands out
// prepared 16384-byte chunks of consecutive sample frames (sequence and
// device time advancing as at 38,400 S/s; the injected clock advances by the
// duration of each chunk). Two firmware kinds: electrical frames (0x8D, 15
// samples, all valid: a raw and a voltage block per frame) and raw frames
// (0x82, 32 samples). Prints samples per CPU second as a multiple of real
// time against the target of 200x, and the heap allocations per block beyond
// the block's own storage (the shared block, its sample vector and its long
// channel id), against the limit of one, counted by a replaced operator new.
#include "sources/vmt620/source.h"
#include "tests/support/fake_instrument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts every call from program start on, with no switch to turn it off, so a measurement takes
// the difference of two readings. Array allocations count too: the standard library's new[] calls
// the operator new replaced below.
std::atomic<std::size_t> allocations{0};

} // namespace

void* operator new(std::size_t size) {
    // Relaxed order is enough, since the counter is only a tally and no other data is published
    // through it.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using tovrin::SampleBlockPtr;
using testsupport::Bytes;

constexpr double kRate = 38400.0;
constexpr int kSeconds = 30;
constexpr std::size_t kChunkBytes = 16384;
// Bytes of one frame on the wire, for both kinds. The clock's advance per byte is derived from it,
// so a wrong length would skew the simulated arrival times.
constexpr std::size_t kFrameBytes = 140;
// At 200x, the 30 s of data of one run may cost at most 150 ms of CPU time.
constexpr double kTarget = 200.0;
constexpr double kExtraAllocationLimit = 1.0;
// Odd, so that the median is a measured run: index 4 of the 9 sorted values.
constexpr int kRuns = 9;

// A steady clock that moves only as the transport double delivers data.
class DeliveryClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override { return now_; }
    // Moves the time and returns at once, so a wait through this clock costs no real time.
    void sleepFor(std::chrono::nanoseconds duration) override { now_ += duration; }
    void advance(std::chrono::nanoseconds duration) { now_ += duration; }

private:
    TimePoint now_{std::chrono::hours(1)};
};

// Commands and their answers go to the scripted instrument; while feeding,
// reads hand out the prepared chunks instead, then nothing.
class ChunkTransport final : public tovrin::vmt620::Transport {
public:
    // Keeps only a reference to the chunks; the caller must keep them alive and in place as long
    // as the transport exists.
    ChunkTransport(std::shared_ptr<testsupport::FakeInstrument> instrument, const std::vector<Bytes>& chunks,
                   std::shared_ptr<DeliveryClock> clock, double secondsPerByte)
        : instrument_(std::move(instrument)), chunks_(chunks), clock_(std::move(clock)),
          secondsPerByte_(secondsPerByte) {}

    void write(const std::uint8_t* data, std::size_t size) override { instrument_->write(data, size); }
    std::vector<std::uint8_t> read() override {
        if (!feeding_) {
            return instrument_->read();
        }
        // Further reads after the last chunk get nothing and leave the clock where it is.
        if (next_ == chunks_.size()) {
            return {};
        }
        const Bytes& chunk = chunks_[next_++];
        // The clock moves before the data is handed over, so the chunk arrives at the end of the
        // time it spans. A full chunk takes 16384 x 15 / 38400 / 140 = 45.7 ms with 15 samples per
        // frame, 97.5 ms with 32; a shorter last chunk takes proportionally less.
        clock_->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(chunk.size() * secondsPerByte_ * 1e9)));
        // Returns a copy, since later runs replay the same chunks. Its allocation falls inside the
        // measured part and counts as one beyond the blocks' own storage.
        return chunk;
    }
    // Rewinds to the first chunk, so each run gets the same bytes; the clock is not set back.
    void feed() {
        feeding_ = true;
        next_ = 0;
    }
    void hold() { feeding_ = false; }
    bool exhausted() const { return next_ == chunks_.size(); }

private:
    std::shared_ptr<testsupport::FakeInstrument> instrument_;
    const std::vector<Bytes>& chunks_;
    std::shared_ptr<DeliveryClock> clock_;
    double secondsPerByte_;
    bool feeding_ = false;
    std::size_t next_ = 0;
};

struct Firmware {
    const char* name;
    std::uint8_t patch;
    bool electrical;
    std::size_t samplesPerFrame;
};

// Builds the whole stream first and then cuts it without regard to frame borders: 117 frames of
// 140 bytes fill 16380 bytes, so the first chunk ends 4 bytes into the next frame and the reader
// must join the pieces.
std::vector<Bytes> preparedChunks(const Firmware& firmware) {
    // 1,152,000 samples divide evenly into 76,800 frames of 15 or 36,000 frames of 32.
    const std::size_t frames = static_cast<std::size_t>(kRate) * kSeconds / firmware.samplesPerFrame;
    Bytes stream;
    stream.reserve(frames * kFrameBytes);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint64_t first = f * firmware.samplesPerFrame;
        testsupport::FakeSampleFrame frame;
        frame.electrical = firmware.electrical;
        // Wraps at 65,536, which the 76,800 frames of the electrical stream pass once; the raw
        // stream stays below it.
        frame.sequence = static_cast<std::uint16_t>(f);
        // Cut to whole milliseconds, so neighbouring frames can share a time: with 15 samples per
        // frame, frames 0 to 2 carry 0 and frame 3 carries 1.
        frame.deviceMs = static_cast<std::uint32_t>(static_cast<double>(first) * 1000.0 / kRate);
        frame.countCode = static_cast<std::uint8_t>(firmware.samplesPerFrame * 2);
        for (std::size_t i = 0; i < firmware.samplesPerFrame; ++i) {
            // The remainder is made signed before the subtraction, which would otherwise wrap in
            // unsigned arithmetic. Codes run from -2,000,000 to 1,999,999: sample 0 gives
            // -2,000,000, sample 1 gives -1,999,963.
            const auto code = static_cast<std::int32_t>((first + i) * 37 % 4'000'000) - 2'000'000;
            frame.codes.push_back(code);
            frame.electricalValues.push_back(code / 2);
        }
        if (firmware.electrical) {
            // Fifteen set bits, one for each sample of the frame.
            frame.validityMask = 0x7FFF;
            frame.tableSequence = 7;
            frame.bank = 1;
        }
        const Bytes bytes = testsupport::sampleFrame(frame);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    std::vector<Bytes> chunks;
    for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
        chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + kChunkBytes)));
    }
    return chunks;
}

// CPU time of the calling thread only; time spent waiting or used by other threads is left out.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Run {
    double realTimeMultiple = 0.0;
    double allocationsPerBlock = 0.0;
    double extraAllocationsPerBlock = 0.0;
};

// One instrument of this firmware, started and read until its chunks are gone.
class Bench {
public:
    explicit Bench(const Firmware& firmware) : chunks_(preparedChunks(firmware)) {
        auto instrument = testsupport::makeFakeInstrument(testsupport::makeManualClock());
        instrument->state.identity.firmwarePatch = firmware.patch;
        // kRate in thousandths of a sample per second; the two must change together.
        instrument->state.configuration.rateMsps = 38'400'000;
        const double secondsPerByte = static_cast<double>(firmware.samplesPerFrame) / kRate / kFrameBytes;
        auto transport = std::make_unique<ChunkTransport>(instrument, chunks_, clock_, secondsPerByte);
        // Taken before the move below: the source owns the transport, and this pointer only serves
        // to switch it between answering and feeding.
        transport_ = transport.get();
        source_ = std::make_unique<tovrin::vmt620::Source>(
            std::move(transport), tovrin::vmt620::SerialEndpoint{"/dev/ttyACM0", "VMT620-BENCH-0001"}, false, clock_);
    }

    // Can be repeated on the same source. The transport must hold during start and stop, so that
    // commands are answered by the scripted instrument and not by sample data.
    Run run() {
        transport_->hold();
        source_->start();
        transport_->feed();
        std::uint64_t samples = 0;
        std::size_t blocks = 0;
        std::size_t ownStorage = 0;
        const std::size_t inlineCapacity = std::string().capacity();
        const std::size_t allocationsBefore = allocations.load(std::memory_order_relaxed);
        const double begin = cpuSeconds();
        while (!transport_->exhausted()) {
            const std::vector<SampleBlockPtr> read = source_->read();
            for (const SampleBlockPtr& block : read) {
                // An electrical frame yields a raw and a voltage block for the same samples;
                // counting only the raw one keeps them from being counted twice.
                if (block->holdsRawCodes()) {
                    samples += block->sampleCount();
                }
                // Two allocations for the shared block and its samples, and a third when the
                // channel id is too long for the string's inline buffer.
                ownStorage += 2 + (block->channelId.size() > inlineCapacity ? 1 : 0);
            }
            blocks += read.size();
        }
        const double seconds = cpuSeconds() - begin;
        const std::size_t counted = allocations.load(std::memory_order_relaxed) - allocationsBefore;
        transport_->hold();
        source_->stop();
        Run result;
        // All 1,152,000 samples are 30 s of data; read in 0.1 s of CPU time they would give 300.
        result.realTimeMultiple = static_cast<double>(samples) / kRate / seconds;
        result.allocationsPerBlock = static_cast<double>(counted) / static_cast<double>(blocks);
        // For example, 700 allocations for 200 blocks that own 3 each leave 100 over, or 0.5 per
        // block.
        result.extraAllocationsPerBlock =
            (static_cast<double>(counted) - static_cast<double>(ownStorage)) / static_cast<double>(blocks);
        return result;
    }

private:
    // Declared before source_ and so destroyed after it, because the transport inside the source
    // refers to these chunks. For the same reason a Bench must not be moved once built.
    std::vector<Bytes> chunks_;
    std::shared_ptr<DeliveryClock> clock_ = std::make_shared<DeliveryClock>();
    ChunkTransport* transport_ = nullptr;
    std::unique_ptr<tovrin::vmt620::Source> source_;
};

struct Figures {
    double median, minimum, maximum;
};

// Takes a copy because it sorts; the values must not be empty.
Figures figuresOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void report(const Firmware& firmware, const std::vector<Run>& runs) {
    std::vector<double> multiples;
    std::vector<double> perBlock;
    std::vector<double> extra;
    for (const Run& run : runs) {
        multiples.push_back(run.realTimeMultiple);
        perBlock.push_back(run.allocationsPerBlock);
        extra.push_back(run.extraAllocationsPerBlock);
    }
    const Figures speed = figuresOf(multiples);
    const Figures heap = figuresOf(extra);
    std::printf("%s: %.0fx real time (median; min %.0fx, max %.0fx); target >= %.0fx: %s (%.2f of target)\n",
                firmware.name, speed.median, speed.minimum, speed.maximum, kTarget,
                speed.median >= kTarget ? "met" : "MISSED", speed.median / kTarget);
    // The verdict uses the worst run, unlike the speed above, which is judged by its median.
    std::printf("%s: %.3f allocations per block, %.3f beyond the block's own storage (max %.3f); limit %.0f: %s\n",
                firmware.name, figuresOf(perBlock).median, heap.median, heap.maximum, kExtraAllocationLimit,
                heap.maximum <= kExtraAllocationLimit ? "met" : "MISSED");
}

void BM_Vmt620SourceRead(benchmark::State& state) {
    // The first 15 is the firmware patch, the last the samples per frame; they are equal by
    // coincidence.
    const Firmware electrical{"electrical 0x8D (0.17.15)", 15, true, 15};
    const Firmware raw{"raw 0x82 (0.17.10)", 10, false, 32};
    // Chunks are prepared here, outside the timed loop, and each bench keeps its source for all
    // its runs.
    Bench electricalBench(electrical);
    Bench rawBench(raw);
    std::vector<Run> electricalRuns;
    std::vector<Run> rawRuns;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            // Alternating the two kinds spreads a slow change in the machine's speed over both.
            electricalRuns.push_back(electricalBench.run());
            rawRuns.push_back(rawBench.run());
        }
    }
    std::printf("%d s of 38.4 kS/s per run in 16384-byte chunks, %d runs each, alternating\n", kSeconds, kRuns);
    report(electrical, electricalRuns);
    report(raw, rawRuns);
    state.counters["electrical_x_real_time"] = figuresOf([&] {
        std::vector<double> v;
        for (const Run& r : electricalRuns) v.push_back(r.realTimeMultiple);
        return v;
    }()).median;
    state.counters["raw_x_real_time"] = figuresOf([&] {
        std::vector<double> v;
        for (const Run& r : rawRuns) v.push_back(r.realTimeMultiple);
        return v;
    }()).median;
}
// One iteration suffices, as it already holds all the runs; more would only lengthen the lists.
// The time the library reports covers both kinds together, so the separate figures come from the
// printout and the counters.
BENCHMARK(BM_Vmt620SourceRead)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
