// Page assembly: which blocks merge into one record, in which order records
// land in pages, and when a page is written (budget, deadline, end).
#include "core/voltage_companion.h"
#include "recording/page_assembly.h"
#include "recording_file_walk.h"

#include <QtTest>
#include <map>
#include <random>
#include <sstream>

using namespace tovrin;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The defaults describe a valid block of ten int32 samples at 1000 Hz with no flags or timing, so
// a test names just the fields it varies. Designated initializers must follow the declaration
// order, so reordering these fields breaks the call sites.
struct BlockSpec {
    std::string id = "dev/ch1";
    std::uint64_t first = 0;
    std::size_t count = 10;
    SampleRate rate{1000, 1};
    std::uint32_t flags = 0;
    std::optional<double> anchor = std::nullopt;
    std::optional<std::uint32_t> deviceTime = std::nullopt;
    bool real = false;
    // Carried by the block only. makeBlock does not hand the companion out as a block of its own,
    // so a test that wants the voltage record in the page must push it as well.
    SampleBlockPtr companion = nullptr;
};

// Sample values depend on the absolute index first + i, not on the position in the block.
// Contiguous blocks therefore continue one sequence, and a lost, repeated or swapped sample shows
// up when mergeRules compares the channels.
SampleBlockPtr makeBlock(const BlockSpec& spec) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = spec.id;
    block->firstIndex = spec.first;
    block->rate = spec.rate;
    block->flags = spec.flags;
    block->timeAnchor = spec.anchor;
    block->deviceTimeMs = spec.deviceTime;
    block->companion = spec.companion;
    if (spec.real) {
        std::vector<double> values(spec.count);
        for (std::size_t i = 0; i < spec.count; ++i) {
            values[i] = 0.5 * static_cast<double>(spec.first + i);
        }
        block->values = std::move(values);
    } else {
        std::vector<std::int32_t> codes(spec.count);
        for (std::size_t i = 0; i < spec.count; ++i) {
            // Codes climb in steps of 3 from -500 and stay within -500 to 499: index 0 gives -500,
            // index 10 gives -470, and index 334 wraps to 1002 % 1000 - 500 = -498.
            // tailEntriesDescribeRecords relies on the -500.
            codes[i] = static_cast<std::int32_t>((spec.first + i) * 3 % 1000) - 500;
        }
        block->values = std::move(codes);
    }
    return block;
}

// Starts from a copy of the main block so that index, rate, anchor and device time agree, then
// replaces what must differ. The flags are set from the argument, not inherited: a simulated main
// block gets a voltage block with flags 0 unless the caller passes some.
SampleBlockPtr companionOf(const SampleBlockPtr& main, std::uint32_t flags = 0) {
    auto voltage = std::make_shared<SampleBlock>(*main);
    voltage->channelId += "/voltage";
    voltage->values = std::vector<double>(main->sampleCount(), 1.0);
    voltage->flags = flags;
    // The copy also took over the main block's own companion pointer, which a voltage block must
    // not carry.
    voltage->companion.reset();
    return voltage;
}

// Runs the blocks through a page assembly, all taken at the same instant,
// flushes, and walks what was written.
walk::Recording assemble(const std::vector<SampleBlockPtr>& blocks) {
    std::ostringstream out;
    // The test puts the eight magic bytes into the stream itself, so the first frame starts at
    // offset 8.
    out.write("KRXDEV07", 8);
    PageAssembly pages(out, {});
    // One time for the whole run. With a clock read per block, a slow machine could pass the
    // one-second page deadline between two blocks and split records the test expects merged.
    const auto now = Clock::now();
    for (const auto& block : blocks) {
        pages.take(block, now);
    }
    // Small blocks stay pending until a budget, a deadline or a flush writes them, so without this
    // call the stream could hold nothing but the magic.
    pages.flush();
    const std::string bytes = out.str();
    return walk::walkRecording({bytes.begin(), bytes.end()});
}

// Counts come in file order, so the list shows both what merged and where it landed: {25} is one
// merged record, {10, 10} two separate ones.
std::vector<std::size_t> recordCounts(const walk::Recording& recording) {
    std::vector<std::size_t> counts;
    for (const auto& record : recording.records) {
        counts.push_back(record.block.sampleCount());
    }
    return counts;
}

} // namespace

// The macro specialises a Qt template at global scope, so it has to stand outside the anonymous
// namespace. The data columns and QFETCH need the type registered this way.
Q_DECLARE_METATYPE(std::vector<SampleBlockPtr>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

class PageAssemblyTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds the pushed blocks and the sample counts of the records expected in the file.
    // Most rows change one property of the second block, so a failing row names the rule that
    // broke.
    void mergeRules_data() {
        QTest::addColumn<std::vector<SampleBlockPtr>>("blocks");
        QTest::addColumn<std::vector<std::size_t>>("records");
        using Blocks = std::vector<SampleBlockPtr>;
        using Counts = std::vector<std::size_t>;
        QTest::newRow("contiguous blocks merge") << Blocks{makeBlock({}), makeBlock({.first = 10}),
                                                           makeBlock({.first = 20, .count = 5})}
                                                 << Counts{25};
        // The first block covers 0 to 9, so the next index must be 10. Starting at 11 leaves
        // sample 10 missing, and one record can only describe consecutive indices.
        QTest::newRow("index gap") << Blocks{makeBlock({}), makeBlock({.first = 11})} << Counts{10, 10};
        // The indices do continue here. The flag alone forces a new record, because merging would
        // hide the place where the gap was reported.
        QTest::newRow("gap flag") << Blocks{makeBlock({}), makeBlock({.first = 10, .flags = SampleFlags::gap})}
                                  << Counts{10, 10};
        QTest::newRow("after a gap block the flags differ")
            << Blocks{makeBlock({.flags = SampleFlags::gap}), makeBlock({.first = 10})} << Counts{10, 10};
        QTest::newRow("same non-gap flags merge")
            << Blocks{makeBlock({.flags = SampleFlags::simulated}),
                      makeBlock({.first = 10, .flags = SampleFlags::simulated})}
            << Counts{20};
        QTest::newRow("rate differs") << Blocks{makeBlock({}), makeBlock({.first = 10, .rate = {2000, 1}})}
                                      << Counts{10, 10};
        // 2000/2 and 1000/1 are the same rate, so the comparison has to work on the reduced
        // fraction and not on the two numbers as given.
        QTest::newRow("equal reduced rate merges")
            << Blocks{makeBlock({}), makeBlock({.first = 10, .rate = {2000, 2}})} << Counts{20};
        QTest::newRow("sample type differs") << Blocks{makeBlock({}), makeBlock({.first = 10, .real = true})}
                                             << Counts{10, 10};
        // A record stores one device time for its whole run of samples, so merging 5 with 15 would
        // lose the second value.
        QTest::newRow("device time differs")
            << Blocks{makeBlock({.deviceTime = 5}), makeBlock({.first = 10, .deviceTime = 15})} << Counts{10, 10};
        QTest::newRow("device time equal") << Blocks{makeBlock({.deviceTime = 5}),
                                                     makeBlock({.first = 10, .deviceTime = 5})}
                                           << Counts{20};
        QTest::newRow("anchor on one only")
            << Blocks{makeBlock({.anchor = 1.0}), makeBlock({.first = 10})} << Counts{10, 10};
        // The last sample of the first block lies at 1.0 + 9/1000 = 1.009 s, so an anchor of 1.010
        // s is exactly one period later.
        QTest::newRow("anchored, next sample") << Blocks{makeBlock({.anchor = 1.0}),
                                                         makeBlock({.first = 10, .anchor = 1.010})}
                                               << Counts{20};
        // An anchor of 1.009 s falls on the time of the previous block's last sample. Time must
        // move forward across the seam, so the blocks stay apart.
        QTest::newRow("anchored, not later")
            << Blocks{makeBlock({.anchor = 1.0}), makeBlock({.first = 10, .anchor = 1.009})} << Counts{10, 10};
        // At 1000 Hz the allowed step is max(4 ms, 0.5 s) = 0.5 s.
        QTest::newRow("anchored, within 0.5 s")
            << Blocks{makeBlock({.anchor = 1.0}), makeBlock({.first = 10, .anchor = 1.5})} << Counts{20};
        // The step is measured from the last sample at 1.009 s, not from the first anchor: 1.5 s
        // is 0.491 s later and merges, 1.6 s is 0.591 s later and does not.
        QTest::newRow("anchored, beyond 0.5 s")
            << Blocks{makeBlock({.anchor = 1.0}), makeBlock({.first = 10, .anchor = 1.6})} << Counts{10, 10};
        // At 1 Hz the allowed step is 4 s.
        QTest::newRow("1 Hz within 4 s") << Blocks{makeBlock({.count = 2, .rate = {1, 1}, .anchor = 0.0}),
                                                   makeBlock({.first = 2, .count = 1, .rate = {1, 1}, .anchor = 4.5})}
                                         << Counts{3};
        // The two samples lie at 0 s and 1 s, so the step runs from 1 s: 4.5 s is 3.5 s later and
        // merges, while 5.5 s is 4.5 s later and exceeds the four periods allowed.
        QTest::newRow("1 Hz beyond 4 s") << Blocks{makeBlock({.count = 2, .rate = {1, 1}, .anchor = 0.0}),
                                                   makeBlock({.first = 2, .count = 1, .rate = {1, 1}, .anchor = 5.5})}
                                         << Counts{2, 1};
        auto main = makeBlock({});
        QTest::newRow("companion on one only")
            << Blocks{makeBlock({.companion = companionOf(main)}), makeBlock({.first = 10})} << Counts{10, 10};
        auto withCompanion = makeBlock({.companion = companionOf(main)});
        auto nextMain = makeBlock({.first = 10});
        // The main blocks would merge by themselves. The value 8 only has to differ from the first
        // companion's flags, which are 0.
        QTest::newRow("companion flags differ")
            << Blocks{withCompanion, makeBlock({.first = 10, .companion = companionOf(nextMain, 8)})}
            << Counts{10, 10};
        QTest::newRow("companions with equal flags merge")
            << Blocks{withCompanion, makeBlock({.first = 10, .companion = companionOf(nextMain)})} << Counts{20};
        auto first = makeBlock({});
        // The first block does not carry the voltage block pushed after it, so the two are no
        // frame pair. The second main block then opens a record of its own, although a block of an
        // unrelated channel in between would not stop the merge, as recordsKeepTheirOpeningOrder
        // shows.
        QTest::newRow("main, voltage, main") << Blocks{first, companionOf(first), makeBlock({.first = 10})}
                                             << Counts{10, 10, 10};
        // The first block fills a record to the limit, so even one further contiguous sample has
        // to open another.
        QTest::newRow("record sample limit")
            << Blocks{makeBlock({.count = kMaxRecordSamples}), makeBlock({.first = kMaxRecordSamples, .count = 1})}
            << Counts{kMaxRecordSamples, 1};
        // Frames pushed as the engine does, each main block followed by the
        // voltage block it carries: the pairs merge pair by pair.
        const auto frame = [](const BlockSpec& spec, std::uint32_t voltageFlags = 0) {
            auto main = makeBlock(spec);
            auto voltage = companionOf(main, voltageFlags);
            // The voltage block is derived from the finished main block, and the main block must
            // then point at it. A second copy closes that circle, and the same voltage pointer is
            // both carried and pushed.
            auto carrying = std::make_shared<SampleBlock>(*main);
            carrying->companion = voltage;
            return Blocks{carrying, voltage};
        };
        const auto frames = [](std::initializer_list<Blocks> parts) {
            Blocks all;
            for (const Blocks& part : parts) {
                all.insert(all.end(), part.begin(), part.end());
            }
            return all;
        };
        QTest::newRow("frames with their voltage blocks merge")
            << frames({frame({}), frame({.first = 10}), frame({.first = 20, .count = 5})}) << Counts{25, 25};
        QTest::newRow("anchored frames with their voltage blocks merge")
            << frames({frame({.anchor = 1.0}), frame({.first = 10, .anchor = 1.010})}) << Counts{20, 20};
        // Records stand in the order they were opened: A, A's voltage, B, B's voltage. The second
        // frames join those four records, which gives 20 samples in each.
        QTest::newRow("instruments' frames interleaved merge per instrument")
            << frames({frame({.id = "A"}), frame({.id = "B"}), frame({.id = "A", .first = 10}),
                       frame({.id = "B", .first = 10})})
            << Counts{20, 20, 20, 20};
        // The main blocks match here and only the second voltage block differs, yet neither half
        // merges. A pair merges whole or not at all, otherwise main and voltage records would
        // cover different sample ranges.
        QTest::newRow("voltage block flags differ")
            << frames({frame({}), frame({.first = 10}, SampleFlags::invalidValue)}) << Counts{10, 10, 10, 10};
        // The opposite case: the voltage blocks both have flags 0, because companionOf does not
        // inherit them, and the main blocks keep the pair apart.
        QTest::newRow("main flags differ")
            << frames({frame({}), frame({.first = 10, .flags = SampleFlags::simulated})}) << Counts{10, 10, 10, 10};
        QTest::newRow("index gap between frames")
            << frames({frame({}), frame({.first = 11})}) << Counts{10, 10, 10, 10};
        auto carried = frame({.first = 10});
        // The main block at 10 comes without its voltage block, so it cannot extend the first pair
        // and opens a record. The main block at 20 then joins that record, giving 20 samples, and
        // its voltage block stands alone with 10.
        QTest::newRow("a frame without its voltage block")
            << frames({frame({}), Blocks{carried[0]}, frame({.first = 20})}) << Counts{10, 10, 20, 10};
        QTest::newRow("a voltage block alone after a pair")
            << frames({frame({}), Blocks{carried[1]}}) << Counts{10, 10, 10};
    }
    void mergeRules() {
        QFETCH(std::vector<SampleBlockPtr>, blocks);
        QFETCH(std::vector<std::size_t>, records);
        const walk::Recording recording = assemble(blocks);
        QCOMPARE(recordCounts(recording), records);
        // Whatever merged, every channel's samples come out in order and unchanged.
        std::map<std::string, std::vector<double>> expected;
        std::map<std::string, std::vector<double>> written;
        // Blocks and records are flattened to one value list per channel, which leaves the
        // interleaving of channels out of the comparison. int32 codes convert to double exactly,
        // so one map serves both sample types.
        for (const auto& block : blocks) {
            for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
                expected[block->channelId].push_back(block->value(i));
            }
        }
        for (const auto& record : recording.records) {
            for (std::uint64_t i = 0; i < record.block.sampleCount(); ++i) {
                written[record.block.channelId].push_back(record.block.value(i));
            }
        }
        QCOMPARE(written, expected);
        // A main record is followed by its voltage record wherever a frame's pair was merged.
        for (std::size_t k = 0; k + 1 < recording.records.size(); ++k) {
            const SampleBlock& next = recording.records[k + 1].block;
            const SampleBlock& main = recording.records[k].block;
            // Only records that start at the same index are held to the pairing. In the row where
            // a frame lacks its voltage block, the last main record starts at 10 and the voltage
            // record at 20, so they are passed over.
            if (next.channelId == main.channelId + "/voltage" && next.firstIndex == main.firstIndex) {
                QVERIFY(isVoltageCompanion(main, next));
            }
        }
    }

    void recordsKeepTheirOpeningOrder() {
        auto a1 = makeBlock({.id = "A"});
        auto b1 = makeBlock({.id = "B"});
        auto a2 = makeBlock({.id = "A", .first = 10});
        const walk::Recording recording = assemble({a1, b1, a2});
        QCOMPARE(recording.records.size(), std::size_t(2));
        QCOMPARE(recording.records[0].block.channelId, std::string("A"));
        QCOMPARE(recording.records[0].block.sampleCount(), std::uint64_t(20));
        QCOMPARE(recording.records[1].block.channelId, std::string("B"));
        QCOMPARE(recording.records[0].recordOffset, 0U);
        // Record offsets count from the start of the decoded page. A's record takes a 5-byte
        // prefix, 1 id byte, 20 samples of 4 bytes and 56 further bytes, so B starts at 142. The
        // offset must include the samples A gained after B was opened.
        QCOMPARE(recording.records[1].recordOffset, std::uint32_t(5 + 1 + 80 + 56));
    }

    // The second block's last sample lies at 2.1 + 99/1000 = 2.199 s. Two hundred samples span 199
    // intervals, so the period is 0.199 / 199 = 0.001 s; dividing by 200 would be off by one
    // interval.
    void mergedRecordGetsMeasuredPeriod() {
        auto first = makeBlock({.count = 100, .anchor = 2.0});
        auto second = makeBlock({.first = 100, .count = 100, .anchor = 2.1});
        const walk::Recording recording = assemble({first, second});
        QCOMPARE(recording.records.size(), std::size_t(1));
        const SampleBlock& merged = recording.records[0].block;
        QCOMPARE(merged.sampleCount(), std::uint64_t(200));
        QCOMPARE(*merged.timeAnchor, 2.0);
        const double last = sampleTimestamp(*second, 99);
        QCOMPARE(*merged.samplePeriod, (last - 2.0) / 199.0);
        // The pushed blocks stay as they were.
        QCOMPARE(first->sampleCount(), std::uint64_t(100));
        // Pushed blocks are shared with their owner, so the merge must write the joined samples
        // and the period into storage of its own.
        QVERIFY(!first->samplePeriod);
    }

    void pageBudgetAndLargeBlocks() {
        // 0x40000 int32 samples estimate 1 MiB + id + 65: a page of its own,
        // after the pending small block has been written.
        auto small = makeBlock({.id = "small"});
        auto large = makeBlock({.id = "large", .count = kMaxRecordSamples});
        auto after = makeBlock({.id = "after"});
        const walk::Recording recording = assemble({small, large, after});
        QCOMPARE(recording.records.size(), std::size_t(3));
        // The frame offset identifies the page a record lies in, so differing offsets prove that
        // the large block shares its page with neither neighbour.
        QVERIFY(recording.records[0].frameOffset != recording.records[1].frameOffset);
        QVERIFY(recording.records[1].frameOffset != recording.records[2].frameOffset);
        // assemble writes no metadata, tail index or footer, so the frames found are exactly the
        // pages.
        QCOMPARE(recording.frames.size(), std::size_t(3));
    }

    // take receives the time as an argument, so the deadline is tested with invented instants and
    // without waiting. The callback receives the running total of blocks written, not the number
    // in the page: 2 after the first page, then 3.
    void pageDeadline() {
        std::ostringstream out;
        out.write("KRXDEV07", 8);
        std::vector<std::uint64_t> published;
        PageAssembly pages(out, [&](std::uint64_t count) { published.push_back(count); });
        const auto t0 = Clock::time_point{} + 100s;
        pages.take(makeBlock({.id = "A"}), t0);
        // The first block of an empty page starts the one-second limit. Block B at 999 ms does not
        // push it back, otherwise a steady stream could delay a page without end.
        QCOMPARE(pages.deadline(), t0 + 1s);
        pages.take(makeBlock({.id = "B"}), t0 + 999ms);
        QVERIFY(published.empty());
        // A block taken at the deadline first writes the due page; the new page
        // gets its own deadline.
        pages.take(makeBlock({.id = "C"}), t0 + 1s);
        QCOMPARE(published, std::vector<std::uint64_t>{2});
        QCOMPARE(pages.deadline(), t0 + 2s);
        pages.flush();
        QCOMPARE(published, (std::vector<std::uint64_t>{2, 3}));
        QCOMPARE(pages.blockCount(), std::uint64_t(3));
        // The estimate for a block is its id length, 4 bytes per int32 sample and 65: 1 + 40 + 65
        // = 106, and 318 for the three blocks.
        QCOMPARE(pages.decodedTotal(), std::uint64_t(3 * (1 + 40 + 65)));
        pages.flush(); // nothing pending: nothing written
        QCOMPARE(published.size(), std::size_t(2));
    }

    // A page is stored compressed (type 4) when that makes it smaller and raw (type 3) otherwise.
    // The regular codes shrink well, while random 64-bit patterns leave nothing to compress.
    void rawAndCompressedPages() {
        auto smooth = makeBlock({.count = 4000});
        QCOMPARE(assemble({smooth}).frames.at(0).type, std::uint8_t(4));
        // The fixed seed gives the same noise on each run, so the choice of page type cannot vary
        // between runs.
        std::mt19937_64 random(3);
        std::vector<double> noise(4000);
        for (double& value : noise) {
            value = std::bit_cast<double>(random());
        }
        auto block = std::make_shared<SampleBlock>();
        block->channelId = "noise";
        block->values = noise;
        const walk::Recording recording = assemble({block});
        QCOMPARE(recording.frames.at(0).type, std::uint8_t(3));
        QString why;
        // Random bit patterns can be NaNs, which compare unequal to themselves, so the block goes
        // through sameBlock instead of a plain comparison of values.
        QVERIFY2(walk::sameBlock(recording.records.at(0).block, *block, &why), qPrintable(why));
    }

    void invalidPendingBlocksFailTheFlush_data() {
        QTest::addColumn<SampleBlockPtr>("block");
        QTest::addColumn<QString>("message");
        QTest::newRow("no samples") << makeBlock({.count = 0}) << "Invalid sample block dimensions";
        QTest::newRow("empty id") << makeBlock({.id = ""}) << "Invalid sample block dimensions";
        QTest::newRow("long id") << makeBlock({.id = std::string(257, 'x')}) << "Invalid sample block dimensions";
        QTest::newRow("zero rate") << makeBlock({.rate = {0, 1}}) << "Invalid sample rate";
    }
    void invalidPendingBlocksFailTheFlush() {
        QFETCH(SampleBlockPtr, block);
        QFETCH(QString, message);
        std::ostringstream out;
        PageAssembly pages(out, {});
        try {
            // Both calls stand inside the try, so the test accepts the error from either of them
            // and fixes only its text.
            pages.take(block, Clock::now());
            pages.flush();
            QFAIL("the block must fail the page");
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void tailEntriesDescribeRecords() {
        std::ostringstream out;
        out.write("KRXDEV07", 8);
        PageAssembly pages(out, {});
        pages.take(makeBlock({.id = "A", .anchor = 0.5, .deviceTime = 3}), Clock::now());
        pages.take(makeBlock({.id = "B", .real = true}), Clock::now());
        pages.flush();
        const auto& entries = pages.tailEntries();
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[0].frameOffset, std::uint64_t(8));
        // Both records share one page, so B follows A's 5-byte prefix, 1 id byte, 40 sample bytes
        // and 56 further bytes, at offset 102.
        QCOMPARE(entries[1].recordOffset, std::uint32_t(5 + 1 + 40 + 56));
        QCOMPARE(*entries[0].timeAnchor, 0.5);
        QCOMPARE(pages.tailChannels().size(), std::size_t(2));
        // An entry stores an index into the channel table instead of the id, so the two lists are
        // only meaningful together.
        QCOMPARE(pages.tailChannels()[entries[1].channel].id, std::string("B"));
        QCOMPARE(pages.tailChannels()[entries[1].channel].sampleType, std::uint8_t(1));
        QCOMPARE(entries[0].first, -500.0);
        QCOMPARE(entries[0].count, 10U);
    }
};

QTEST_GUILESS_MAIN(PageAssemblyTest)
#include "test_page_assembly.moc"
