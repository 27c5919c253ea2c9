// The chunked queues of the live state and the pool their large chunks
// come from: elements read back as written however the queue slides, is
// copied or restarts, and the pool gives every slab back once the last of
// its chunks has come home.
#include "engine/chunk_pool.h"
#include "engine/chunk_ring.h"
#include "engine/page_slab.h"

#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <vector>

using namespace tovrin;

namespace {

// A queue against a deque that keeps the same elements, moved by the same
// random steps: pushes, drops from the front, now and then a copy taken or
// a restart further on.
template <typename Ring>
void slideAgainstReference(std::uint64_t steps, std::uint64_t window, std::uint32_t seed, bool copies) {
    std::mt19937 random(seed);
    Ring ring;
    std::deque<std::uint64_t> reference; // the values held, from position `front` on
    std::uint64_t front = 0;
    std::uint64_t next = 0;
    const auto check = [&](const Ring& r, const char* what) {
        QCOMPARE(r.frontPosition(), front);
        QCOMPARE(r.size(), std::uint64_t(reference.size()));
        for (std::uint64_t p = r.frontPosition(); p < r.endPosition(); ++p) {
            if (static_cast<std::uint64_t>(r[p]) != reference[p - r.frontPosition()]) {
                QFAIL(qPrintable(QStringLiteral("%1: position %2 differs").arg(what).arg(p)));
            }
        }
        if (!r.empty()) {
            QCOMPARE(static_cast<std::uint64_t>(r.back()), reference.back());
        }
    };
    for (std::uint64_t s = 0; s < steps; ++s) {
        const std::uint64_t burst = 1 + random() % 700;
        for (std::uint64_t k = 0; k < burst; ++k) {
            ring.push_back(static_cast<std::decay_t<decltype(ring[0])>>(next * 7 + 3));
            reference.push_back(next * 7 + 3);
            ++next;
        }
        if (reference.size() > window) {
            const std::uint64_t drop = reference.size() - window + random() % 50;
            const std::uint64_t to = std::min(front + drop, front + reference.size());
            ring.dropBefore(to);
            reference.erase(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(to - front));
            front = to;
        }
        check(ring, "the queue");
        if (QTest::currentTestFailed()) {
            return;
        }
        if (copies && s % 5 == 2) {
            const Ring copy(ring);
            check(copy, "a copy");
            Ring assigned;
            assigned.push_back(1);
            assigned = ring;
            check(assigned, "an assigned copy");
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        if (s % 37 == 36) {
            front = front + reference.size() + random() % 5000;
            ring.restartAt(front);
            reference.clear();
        }
    }
}

} // namespace

class ChunkStorageTest : public QObject {
    Q_OBJECT

private slots:
    void queueHoldsWhatWasPushed_data() {
        QTest::addColumn<bool>("pooled"); // chunks from the slab pool (else the heap)
        QTest::addColumn<int>("window");  // elements held at most, about
        QTest::addColumn<bool>("copies");
        QTest::newRow("pooled chunks, a window of a few chunks") << true << 20000 << false;
        QTest::newRow("pooled chunks, a window within one chunk") << true << 1000 << false;
        QTest::newRow("pooled chunks, copied along the way") << true << 9000 << true;
        QTest::newRow("heap chunks, a window of many chunks") << false << 3000 << false;
        QTest::newRow("heap chunks, copied along the way") << false << 700 << true;
    }

    void queueHoldsWhatWasPushed() {
        QFETCH(bool, pooled);
        QFETCH(int, window);
        QFETCH(bool, copies);
        using Pooled = ChunkRing<double, 12>;     // 32 KB chunks
        using Heap = ChunkRing<std::uint64_t, 6>; // 512-byte chunks
        static_assert(Pooled::kChunkBytes >= ChunkPool::kSmallestPooled);
        static_assert(Heap::kChunkBytes < ChunkPool::kSmallestPooled);
        if (pooled) {
            slideAgainstReference<Pooled>(300, static_cast<std::uint64_t>(window), 17, copies);
        } else {
            slideAgainstReference<Heap>(300, static_cast<std::uint64_t>(window), 29, copies);
        }
    }

    // Queues of a pooled size that have gone leave no slab behind.
    void queuesGiveTheirSlabsBack() {
        ChunkPool& pool = ChunkPool::forSize(ChunkRing<std::int64_t, 12>::kChunkBytes);
        const std::size_t before = pool.slabCount();
        {
            std::vector<ChunkRing<std::int64_t, 12>> rings(3);
            for (std::int64_t i = 0; i < 400000; ++i) {
                rings[static_cast<std::size_t>(i % 3)].push_back(i);
            }
            rings[1].dropBefore(100000);
            rings[2].restartAt(1u << 20);
            QVERIFY(pool.slabCount() > before || !pool.usesSlabs());
        }
        QCOMPARE(pool.slabCount(), before);
    }

    void poolReusesAndReleases_data() {
        QTest::addColumn<int>(
            "order"); // how the chunks are given back: 0 first taken first, 1 last first, 2 shuffled
        QTest::newRow("first taken, first back") << 0;
        QTest::newRow("last taken, first back") << 1;
        QTest::newRow("shuffled") << 2;
    }

    // Chunks over several slabs, each written whole: none overlaps another,
    // a chunk given back is the next one taken, and the slabs go once all
    // of their chunks are back.
    void poolReusesAndReleases() {
        QFETCH(int, order);
        constexpr std::size_t kChunk = 24 * 1024 + 8; // not a divisor of a slab
        ChunkPool pool(kChunk);
        const std::size_t count = 3 * (page_slab::kBytes / pool.chunkBytes()) + 5;
        std::vector<unsigned char*> chunks;
        for (std::size_t i = 0; i < count; ++i) {
            auto* chunk = static_cast<unsigned char*>(pool.take());
            std::memset(chunk, static_cast<int>(i & 0xff), kChunk);
            chunks.push_back(chunk);
        }
        QVERIFY(pool.slabCount() >= 3);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* chunk = chunks[i];
            const bool intact =
                std::all_of(chunk, chunk + kChunk, [&](unsigned char b) { return b == (i & 0xff); });
            QVERIFY2(intact, qPrintable(QStringLiteral("chunk %1 was overwritten").arg(i)));
        }
        void* reused = chunks[count / 2];
        pool.give(reused);
        QCOMPARE(pool.take(), reused);
        if (order == 1) {
            std::reverse(chunks.begin(), chunks.end());
        } else if (order == 2) {
            std::shuffle(chunks.begin(), chunks.end(), std::mt19937(5));
        }
        for (unsigned char* chunk : chunks) {
            pool.give(chunk);
        }
        QCOMPARE(pool.slabCount(), std::size_t(0));
        // And the pool starts again from nothing.
        void* again = pool.take();
        QCOMPARE(pool.slabCount(), std::size_t(1));
        pool.give(again);
        QCOMPARE(pool.slabCount(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(ChunkStorageTest)
#include "test_chunk_storage.moc"
