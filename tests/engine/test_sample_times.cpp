// The times of stored samples as runs of block clocks: the first position
// at or after a time, as the window's head looks for it, against a walk over
// every stored time.
#include "core/sample_block.h"
#include "engine/sample_times.h"

#include <QtTest>
#include <cmath>
#include <random>
#include <vector>

using namespace tovrin;

// Builds seeded random runs of block clocks and feeds each sample to SampleTimes and, as a plain
// double, to a vector at the same position. One cursor then answers a long list of times over
// ranges of up to 400 positions, and each answer must equal the one read off the vector. The data
// rows set the rate, which clock fields a block carries, the block length and how often a sample
// has its own time.
class SampleTimesTest : public QObject {
    Q_OBJECT

private slots:
    void firstAtOrAfterMatchesAWalk_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("clock"); // 0 index, 1 anchor, 2 anchor and measured period
        QTest::addColumn<int>("largestBlock");
        QTest::addColumn<double>("loneChance"); // a sample with a time of its own between blocks
        QTest::addColumn<double>("startIndex");
        QTest::newRow("index clock, 32-sample blocks") << 4800.0 << 0 << 32 << 0.0 << 0.0;
        QTest::newRow("index clock at a rate without an exact period") << 3.0 << 0 << 7 << 0.0 << 0.0;
        // Index 1.7e12 at 38400 S/s is about 4.4e7 s, where neighbouring doubles lie some 7.5 ns
        // apart against a period of 26 µs.
        QTest::newRow("index clock far into a run") << 38400.0 << 0 << 300 << 0.0 << 1.7e12;
        QTest::newRow("anchored blocks") << 4800.0 << 1 << 48 << 0.0 << 5.0;
        QTest::newRow("measured periods") << 38400.0 << 2 << 100 << 0.0 << 0.0;
        QTest::newRow("measured periods, lone samples between") << 250.0 << 2 << 9 << 0.1 << 0.0;
        QTest::newRow("single samples") << 1000.0 << 2 << 1 << 0.05 << 0.0;
    }

    // Every stored time, the times just below and above it and those
    // between, asked from a start that moves on as the window's does.
    void firstAtOrAfterMatchesAWalk() {
        QFETCH(double, rate);
        QFETCH(int, clock);
        QFETCH(int, largestBlock);
        QFETCH(double, loneChance);
        QFETCH(double, startIndex);
        // Seeding from the row's own values gives a row the same draws on every run: 4800 and 32
        // give 33632.
        std::mt19937_64 random(static_cast<std::uint64_t>(rate) * 7 +
                               static_cast<std::uint64_t>(largestBlock));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        SampleTimes times;
        std::vector<double> stored;
        auto index = static_cast<std::uint64_t>(startIndex);
        while (stored.size() < 3000) {
            SampleBlock block;
            block.firstIndex = index + (unit(random) < 0.05 ? 3 : 0); // now and then after lost samples
            block.rate = SampleRate{static_cast<std::uint64_t>(rate), 1};
            if (clock >= 1) {
                block.timeAnchor = static_cast<double>(block.firstIndex) / rate + 1e-4 * unit(random) / rate;
            }
            if (clock == 2) {
                // Within 0.05 % of nominal, so 100 samples drift by at most 0.05 of a period and
                // cannot reach the next block.
                block.samplePeriod = (1.0 + 1e-3 * (unit(random) - 0.5)) / rate;
            }
            const BlockClock blockClock = BlockClock::unchecked(block);
            times.useClock(blockClock);
            const auto n = 1 + static_cast<std::uint64_t>(unit(random) * largestBlock);
            for (std::uint64_t i = 0; i < n; ++i) {
                if (i > 0 && unit(random) < 0.01) {
                    continue; // a non-finite sample: the next one resumes further in
                }
                // The position is the vector's size before the push, while i counts within the
                // block; after a skipped sample the two move apart.
                times.appendClocked(stored.size(), i, blockClock.at(i));
                stored.push_back(blockClock.at(i));
            }
            if (unit(random) < loneChance) {
                const double t = blockClock.at(n) + 0.25 / rate;
                times.appendExplicit(stored.size(), t);
                stored.push_back(t);
            }
            // One index stays free for the lone sample: a block of 9 from index 0 ends at 8, the
            // lone time is near 9.25 periods and the next block starts at 10, or 13 after a loss,
            // so times keep rising.
            index = block.firstIndex + n + 1;
        }
        std::vector<double> asked;
        for (std::size_t p = 0; p < stored.size(); ++p) {
            asked.push_back(stored[p]);
            // The nearest double on either side of a stored time shows a rounding slip of one
            // position.
            asked.push_back(std::nextafter(stored[p], -1.0));
            asked.push_back(std::nextafter(stored[p], 1e300));
            if (p + 1 < stored.size()) {
                asked.push_back(0.5 * (stored[p] + stored[p + 1]));
            }
        }
        asked.push_back(stored.front() - 1.0);
        asked.push_back(stored.back() + 1.0);
        const auto end = static_cast<std::uint64_t>(stored.size());
        SampleTimes::Cursor cursor;
        std::uint64_t from = 0;
        for (const double t : asked) {
            const std::uint64_t to = std::min<std::uint64_t>(end, from + 1 + random() % 400);
            // The range is half-open: the answer is from when that sample is already late enough,
            // and to when none in the range is.
            std::uint64_t expected = from;
            while (expected < to && stored[expected] < t) {
                ++expected;
            }
            const std::uint64_t found = cursor.firstAtOrAfter(times, t, from, to);
            if (found != expected) {
                QFAIL(qPrintable(QStringLiteral("time %1 in [%2, %3): %4, not %5")
                                     .arg(t, 0, 'g', 17)
                                     .arg(from)
                                     .arg(to)
                                     .arg(found)
                                     .arg(expected)));
            }
            // The bound keeps from below end, so the next range holds at least one position.
            if (random() % 3 == 0 && from + 1 < end) {
                ++from;
            }
        }
    }
};

QTEST_GUILESS_MAIN(SampleTimesTest)
#include "test_sample_times.moc"
