// Aligning the inputs of a calculated channel by absolute sample index:
// windows over blocks of different sizes, stale data, repeated indices and
// the bound of the input caches.
#include "core/input_cache.h"
#include "math_block_fixtures.h"

#include <QtTest>

#include <stdexcept>
#include <vector>

using namespace tovrin;
using namespace tovrin::testing;

namespace {

struct Window {
    std::uint64_t start;
    std::uint64_t end;
    bool gap; // the output would carry the gap flag
};

// Drives the caches the way a calculated channel does for one batch.
struct Aligner {
    std::vector<InputCache> caches;
    std::optional<std::uint64_t> nextIndex;
    bool desynchronized = false;

    explicit Aligner(std::size_t inputs) : caches(inputs) {}

    std::vector<Window> run() {
        std::vector<Window> windows;
        while (auto w = nextAlignedWindow(caches, SampleRate{4800, 1}, nextIndex, desynchronized)) {
            const bool gap = desynchronized || (nextIndex && *nextIndex != w->start) ||
                             (w->flags & SampleFlags::gap) != 0;
            windows.push_back({w->start, w->end, gap});
            nextIndex = w->end;
            desynchronized = false;
            consumeThrough(caches, w->end);
        }
        return windows;
    }
};

void compareWindows(const std::vector<Window>& actual, const std::vector<Window>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].start, expected[i].start);
        QCOMPARE(actual[i].end, expected[i].end);
        QCOMPARE(actual[i].gap, expected[i].gap);
    }
}

} // namespace

class InputAlignmentTest : public QObject {
    Q_OBJECT

private slots:
    void cacheLimit_data() {
        QTest::addColumn<qulonglong>("numerator");
        QTest::addColumn<qulonglong>("denominator");
        QTest::addColumn<qulonglong>("limit");
        QTest::newRow("4800 Hz") << 4800ull << 1ull << 9600ull;
        QTest::newRow("below 2048 Hz") << 1000ull << 1ull << 4096ull;
        QTest::newRow("fraction truncated") << 10001ull << 2ull << 10001ull;
        QTest::newRow("clamped above") << 1000000ull << 1ull << 262144ull;
    }
    void cacheLimit() {
        QFETCH(qulonglong, numerator);
        QFETCH(qulonglong, denominator);
        QFETCH(qulonglong, limit);
        QCOMPARE(calculationCacheLimit(SampleRate{numerator, denominator}), limit);
    }

    void contiguousAndJumpingBlocks() {
        Aligner one(1);
        one.caches[0].blocks = {indexBlock("a", 0, 100), indexBlock("a", 100, 100)};
        compareWindows(one.run(), {{0, 100, false}, {100, 200, false}});
        one.caches[0].blocks = {indexBlock("a", 250, 100)};
        compareWindows(one.run(), {{250, 350, true}});
    }

    // Inputs in blocks of 100 and 50 samples give windows of 50.
    void blocksOfDifferentSizes() {
        Aligner two(2);
        two.caches[0].blocks = {indexBlock("a", 0, 100)};
        two.caches[1].blocks = {indexBlock("b", 0, 50), indexBlock("b", 50, 50)};
        compareWindows(two.run(), {{0, 50, false}, {50, 100, false}});
        QVERIFY(two.caches[0].blocks.empty());
        QVERIFY(two.caches[1].blocks.empty());
    }

    // A later start of one input: the other's first samples are never used.
    void offsetStart() {
        Aligner two(2);
        two.caches[0].blocks = {indexBlock("a", 0, 100), indexBlock("a", 100, 100)};
        two.caches[1].blocks = {indexBlock("b", 10, 100)};
        compareWindows(two.run(), {{10, 100, false}, {100, 110, false}});
        QCOMPARE(two.caches[0].consumed, 10ull);
        QVERIFY(!two.desynchronized);
    }

    void staleFrontIsDroppedAndFlagged() {
        Aligner two(2);
        two.caches[0].blocks = {indexBlock("a", 1000, 100)};
        two.caches[1].blocks = {indexBlock("b", 0, 100), indexBlock("b", 1000, 100)};
        compareWindows(two.run(), {{1000, 1100, true}});
    }

    // A gap-flagged block breaks the stream where it begins, not in each
    // window cut from it.
    void startsAtGapOnlyAtTheBlockStart() {
        std::vector<InputCache> caches(2);
        caches[0].blocks = {indexBlock("a", 0, 100, SampleFlags::gap)};
        caches[1].blocks = {indexBlock("b", 0, 50), indexBlock("b", 50, 50)};
        std::optional<std::uint64_t> next;
        bool desync = false;
        auto first = nextAlignedWindow(caches, SampleRate{4800, 1}, next, desync);
        QVERIFY(first && first->startsAtGap);
        QCOMPARE(first->flags, SampleFlags::gap);
        consumeThrough(caches, first->end);
        next = first->end;
        auto second = nextAlignedWindow(caches, SampleRate{4800, 1}, next, desync);
        QVERIFY(second && !second->startsAtGap);
        QCOMPARE(second->start, 50ull);
        QVERIFY(!desync);
    }

    // An input that repeats indices already produced: the repeated part is
    // left out, the output never runs backwards, and the next window is
    // flagged.
    void repeatedIndicesNeverGoBackwards() {
        Aligner one(1);
        one.caches[0].blocks = {indexBlock("a", 0, 100)};
        compareWindows(one.run(), {{0, 100, false}});
        one.caches[0].blocks = {indexBlock("a", 50, 100), indexBlock("a", 150, 50)};
        compareWindows(one.run(), {{100, 150, true}, {150, 200, false}});
        one.caches[0].blocks = {indexBlock("a", 120, 50)}; // entirely produced already
        compareWindows(one.run(), {});
        QVERIFY(one.desynchronized);
        QVERIFY(one.caches[0].blocks.empty());
        one.caches[0].blocks = {indexBlock("a", 200, 10)};
        compareWindows(one.run(), {{200, 210, true}});

        // Two inputs, one repeating what the other has already passed: the
        // window starts where the output ended, so nothing is lost or repeated.
        Aligner two(2);
        two.caches[0].blocks = {indexBlock("a", 0, 100)};
        two.caches[1].blocks = {indexBlock("b", 0, 60)};
        compareWindows(two.run(), {{0, 60, false}});
        two.caches[1].blocks = {indexBlock("b", 40, 30), indexBlock("b", 70, 30)};
        compareWindows(two.run(), {{60, 70, false}, {70, 100, false}});
        // Both repeating: the part already produced is left out, with a gap.
        two.caches[0].blocks = {indexBlock("a", 90, 20)};
        two.caches[1].blocks = {indexBlock("b", 80, 40)};
        compareWindows(two.run(), {{100, 110, true}});
        QCOMPARE(two.caches[1].consumed, 30ull);
    }

    void rateChangeRefused() {
        std::vector<InputCache> caches(1);
        caches[0].blocks = {indexBlock("a", 0, 10, 0, SampleRate{2400, 1})};
        std::optional<std::uint64_t> next;
        bool desync = false;
        try {
            nextAlignedWindow(caches, SampleRate{4800, 1}, next, desync);
            QFAIL("rate change accepted");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Calculation input rate changed"));
        }
        caches[0].blocks = {indexBlock("a", 0, 10, 0, SampleRate{9600, 2})};
        QVERIFY(nextAlignedWindow(caches, SampleRate{4800, 1}, next, desync).has_value());
    }

    // A cache above the limit loses its oldest whole blocks, the used part of
    // the front counted.
    void boundDropsOldestBlocks() {
        std::vector<InputCache> caches(2);
        for (std::uint64_t k = 0; k < 97; ++k) {
            caches[0].blocks.push_back(indexBlock("a", k * 100, 100));
        }
        caches[0].consumed = 40;
        caches[1].blocks = {indexBlock("b", 0, 100)};
        QVERIFY(!boundInputCaches(caches, 9700));
        QVERIFY(boundInputCaches(caches, 9600));
        QCOMPARE(cachedSamples(caches[0]), 9600ull);
        QCOMPARE(caches[0].blocks.front()->firstIndex, 100ull);
        QCOMPARE(caches[0].consumed, 0ull);
        QCOMPARE(cachedSamples(caches[1]), 100ull);
    }
};

QTEST_GUILESS_MAIN(InputAlignmentTest)
#include "test_input_alignment.moc"
