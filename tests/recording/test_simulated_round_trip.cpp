// Simulated devices → recording writer → reader: every sample the simulator
// delivers comes back from the file unchanged, for raw bridge codes, volts
// and digital states alike.
#include "recording/recording_reader.h"
#include "recording/recording_writer.h"
#include "sources/simulator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <variant>

using namespace tovrin;

namespace {

// Time moves only by the simulator's own pacing sleeps.
class SteppingClock final : public SteadyClock {
public:
    TimePoint now() override { return now_; }
    // Advances the clock instead of blocking, so the simulator's pacing costs no real time.
    void sleepFor(std::chrono::nanoseconds duration) override { now_ += duration; }

private:
    TimePoint now_{};
};

// One channel's samples laid end to end, with the index they should continue at.
struct ChannelStream {
    SampleValues values;
    std::uint64_t nextIndex = 0;
    // Union of the flags of the blocks appended so far; it doesn't tell which block carried which
    // flag.
    std::uint32_t flags = 0;
    SampleRate rate;
    // Once false it stays false, so a single check after the last block covers the whole stream.
    bool contiguous = true;
};

// Joins blocks per channel, so the sent and received sides can be compared even if they divide the
// samples into blocks differently.
void append(std::map<std::string, ChannelStream>& streams, const SampleBlock& block) {
    auto [entry, inserted] = streams.try_emplace(block.channelId);
    ChannelStream& stream = entry->second;
    if (inserted) {
        // The first block fixes the stream's sample type, rate and starting index; a stream may
        // therefore begin at an index other than zero.
        stream.values = block.holdsRawCodes() ? SampleValues{RawSamples{}} : SampleValues{RealSamples{}};
        stream.nextIndex = block.firstIndex;
        stream.rate = block.rate;
    }
    // Must run before nextIndex moves on: after a block with firstIndex 100 and 50 samples, the
    // next has to start at 150. A gap, an overlap, a new rate or a change of sample type clears
    // the flag.
    stream.contiguous = stream.contiguous && block.firstIndex == stream.nextIndex &&
                        sameSampleRate(stream.rate, block.rate) && stream.values.index() == block.values.index();
    stream.flags |= block.flags;
    stream.nextIndex = block.firstIndex + block.sampleCount();
    std::visit(
        [&](auto& out) {
            using Vector = std::decay_t<decltype(out)>;
            // Throws std::bad_variant_access if the block's sample type differs from that of the
            // channel's first block.
            const auto& in = std::get<Vector>(block.values);
            out.insert(out.end(), in.begin(), in.end());
        },
        stream.values);
}

bool sameBits(const SampleValues& a, const SampleValues& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* raw = std::get_if<RawSamples>(&a)) {
        return *raw == std::get<RawSamples>(b);
    }
    const auto& x = std::get<RealSamples>(a);
    const auto& y = std::get<RealSamples>(b);
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

} // namespace

class SimulatedRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void simulatorToFileAndBack_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("one bridge instrument") << 0;
        QTest::newRow("bridge and multi-type device") << 1;
    }
    void simulatorToFileAndBack() {
        QFETCH(int, mode);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string path = folder.filePath("round-trip.tov").toStdString();

        Simulator simulator(mode, std::make_shared<SteppingClock>());
        RecordingWriter writer(16u << 20);
        writer.start(path, R"({"schemaVersion":5})");
        std::map<std::string, ChannelStream> sent;
        simulator.start();
        for (int read = 0; read < 300; ++read) { // 3 s of 10 ms reads
            for (const SampleBlockPtr& block : simulator.read()) {
                append(sent, *block);
                writer.push(block);
            }
        }
        simulator.stop();
        writer.stop();
        // The writer is joined before its status is checked and the file is read back.
        writer.join();
        QCOMPARE(writer.status().state, RecordingWriter::State::Finished);
        QVERIFY(!sent.empty());
        bool raw = false;
        bool real = false;
        // Alternative 0 of the variant counts as raw codes; the conditional picks which of the two
        // flags to set.
        for (const auto& [id, stream] : sent) {
            (stream.values.index() == 0 ? raw : real) = true;
        }
        QVERIFY(raw);
        QCOMPARE(real, mode == 1); // the multi-type device measures volts as doubles

        const RecordingScanResult result = readRecording(path);
        QVERIFY2(result.complete, result.stopReason.c_str());
        QCOMPARE(result.metadata, std::string(R"({"schemaVersion":5})"));
        std::map<std::string, ChannelStream> received;
        for (const SampleBlockPtr& block : result.blocks) {
            append(received, *block);
        }
        // Equal counts, together with finding each sent id below, rule out extra channels in the
        // file.
        QCOMPARE(received.size(), sent.size());
        for (const auto& [id, stream] : sent) {
            const auto found = received.find(id);
            QVERIFY2(found != received.end(), id.c_str());
            const ChannelStream& back = found->second;
            QVERIFY2(stream.contiguous && back.contiguous, id.c_str());
            QVERIFY2(sameBits(stream.values, back.values), id.c_str());
            // With contiguous streams of equal length, equal end indexes also prove equal start
            // indexes: 1000 samples ending at 1000 must have begun at 0.
            QCOMPARE(back.nextIndex, stream.nextIndex);
            QCOMPARE(back.flags, stream.flags);
            QVERIFY(sameSampleRate(back.rate, stream.rate));
        }

        // The tail index summarises the same blocks the scan returned.
        RecordingReader reader(path);
        const auto tail = reader.loadTailIndex();
        QVERIFY(tail);
        QCOMPARE(tail->blockCount, quint64(result.blocks.size()));
    }
};

// Runs the test without creating an application object.
QTEST_APPLESS_MAIN(SimulatedRoundTripTest)
#include "test_simulated_round_trip.moc"
