// Acquiring with a source group: the common time base, the merged read of
// several members, failures of starts and receive threads, and re-timing.
#include "group_test_support.h"

#include "sources/shift_blocks.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <cmath>
#include <future>

using namespace tovrin;
using namespace grouptest;
using testsupport::messageOf;

namespace {

// A group of the standard members "a", "b", ... on a hand-moved clock.
struct GroupFixture {
    explicit GroupFixture(int memberCount) {
        Members members;
        for (int i = 0; i < memberCount; ++i) {
            members.add(member(std::string(1, char('a' + i)), log));
        }
        fakes = members.fakes;
        group = std::make_unique<SourceGroup>(std::move(members.owned), clock);
    }
    FakeMember& fake(char letter) { return *fakes.at(static_cast<std::size_t>(letter - 'a')); }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    std::vector<FakeMember*> fakes;
    std::unique_ptr<SourceGroup> group;
};

double anchorOf(const SampleBlockPtr& block) {
    if (!block->timeAnchor) {
        throw std::logic_error("block without time anchor");
    }
    return *block->timeAnchor;
}

// Reads until the group throws, at most `limit` reads; the thrown text.
QString firstFailure(SourceGroup& group, int limit = 1000) {
    for (int i = 0; i < limit; ++i) {
        try {
            group.read();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class SourceGroupAcquisitionTest : public QObject {
    Q_OBJECT

private slots:
    // One member is started and read on the caller's thread; the time base
    // is the instant its start returned and its blocks keep their own times,
    // now always as an anchor on a copy.
    void oneMemberReadDirectly() {
        GroupFixture fixture(1);
        FakeMember& a = fixture.fake('a');
        a.onStart = [clock = fixture.clock] { clock->advance(7ms); };
        const auto before = fixture.clock->peek();
        const auto withAnchor = rawBlock("a1", 9, 2.5, 1.0 / 4800);
        const auto withoutAnchor = rawBlock("a2", 480);
        a.deliver({{withAnchor, withoutAnchor}});

        fixture.group->start();
        QCOMPARE(fixture.group->timeBase(), before + 7ms);
        QCOMPARE(a.startThread(), std::this_thread::get_id());
        const auto blocks = fixture.group->read();
        QCOMPARE(a.readThread(), std::this_thread::get_id());
        QCOMPARE(blocks.size(), std::size_t(2));
        QCOMPARE(anchorOf(blocks[0]), 2.5);
        QCOMPARE(anchorOf(blocks[1]), 0.1);
        QVERIFY(blocks[0] != withAnchor && blocks[1] != withoutAnchor);
        QVERIFY(!withoutAnchor->timeAnchor); // the member's block is untouched

        QCOMPARE(messageOf<std::logic_error>([&] { fixture.group->start(); }), QStringLiteral("采集已启动"));
        fixture.group->stop();
        QVERIFY(fixture.group->read().empty());
    }

    // The member whose start returns later gets the difference as its
    // offset; the earliest instant is the time base.
    void startInstantsGiveOffsets_data() {
        QTest::addColumn<char>("late");
        QTest::newRow("second member 30 ms later") << 'b';
        QTest::newRow("first member 30 ms later") << 'a';
    }
    void startInstantsGiveOffsets() {
        QFETCH(char, late);
        GroupFixture fixture(2);
        const auto before = fixture.clock->peek();
        const int callsBefore = fixture.clock->nowCalls();
        // The late member returns only after the other one's instant was
        // taken, and 30 ms after it.
        fixture.fake(late).onStart = [clock = fixture.clock, callsBefore] {
            clock->waitForNowCalls(callsBefore + 1);
            clock->advance(30ms);
        };
        fixture.fake('a').deliver({{rawBlock("a1", 0)}});
        fixture.fake('b').deliver({{rawBlock("b1", 0)}});

        fixture.group->start();
        QVERIFY(fixture.fake('a').startThread() != std::this_thread::get_id());
        QVERIFY(fixture.fake('b').startThread() != std::this_thread::get_id());
        QCOMPARE(fixture.group->timeBase(), before);
        fixture.fake('a').waitUntilIdle();
        fixture.fake('b').waitUntilIdle();
        std::map<std::string, double> anchors;
        for (int i = 0; i < 2; ++i) {
            for (const auto& block : fixture.group->read()) {
                anchors[block->channelId] = anchorOf(block);
            }
        }
        QCOMPARE(anchors.at(late == 'a' ? "a1" : "b1"), 0.03);
        QCOMPARE(anchors.at(late == 'a' ? "b1" : "a1"), 0.0);
        QVERIFY(fixture.fake('a').readThread() != std::this_thread::get_id());
        fixture.group->stop();
    }

    // Each member's start and receive threads carry a name of their own, so
    // that top -H and a debugger tell them apart.
    void threadsNamedAfterTheirJob() {
        GroupFixture fixture(2);
        fixture.group->start();
        fixture.fake('a').waitUntilIdle();
        fixture.fake('b').waitUntilIdle();
        QCOMPARE(QString::fromStdString(fixture.fake('a').startThreadName()), QStringLiteral("group-start"));
        QCOMPARE(QString::fromStdString(fixture.fake('b').startThreadName()), QStringLiteral("group-start"));
        QCOMPARE(QString::fromStdString(fixture.fake('a').readThreadName()), QStringLiteral("group-recv-0"));
        QCOMPARE(QString::fromStdString(fixture.fake('b').readThreadName()), QStringLiteral("group-recv-1"));
        fixture.group->stop();
    }

    // Reads take up to 32 batches of one member and serve the members in turn.
    void mergedReadTakesMembersInTurn() {
        GroupFixture fixture(2);
        fixture.clock->setExpireWaits(true);
        fixture.fake('a').deliver(numberedBatches("a1", 40));
        fixture.fake('b').deliver(numberedBatches("b1", 40));
        fixture.group->start();
        fixture.fake('a').waitUntilIdle();
        fixture.fake('b').waitUntilIdle();

        const auto reads = std::vector<std::pair<std::string, std::uint64_t>>{
            {"a1", 0}, {"b1", 0}, {"a1", 32}, {"b1", 32}};
        const std::vector<std::size_t> sizes = {32, 32, 8, 8};
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const auto blocks = fixture.group->read();
            QCOMPARE(blocks.size(), sizes[i]);
            for (std::size_t k = 0; k < blocks.size(); ++k) {
                QCOMPARE(blocks[k]->channelId, reads[i].first);
                QCOMPARE(blocks[k]->firstIndex, reads[i].second + k); // oldest first
            }
        }
        // Nothing left: the read gives up after 20 ms.
        const auto before = fixture.clock->peek();
        QVERIFY(fixture.group->read().empty());
        QCOMPARE(fixture.clock->peek() - before, std::chrono::nanoseconds(SourceGroup::kMergedReadWait));
        fixture.group->stop();
    }

    // A batch that arrives while the read waits is returned without the
    // clock moving: the read is woken, it does not wait out its 20 ms.
    void batchDuringWaitReturnedAtOnce() {
        GroupFixture fixture(2);
        fixture.group->start();
        const auto before = fixture.clock->peek();
        fixture.clock->onNextWait([&] { fixture.fake('b').deliver({{rawBlock("b2", 5)}}); });
        const auto blocks = fixture.group->read();
        QCOMPARE(channelsOf(blocks), QStringLiteral("b2"));
        QCOMPARE(fixture.clock->peek(), before);
        QCOMPARE(fixture.clock->lastWaitLength(), std::optional<std::chrono::nanoseconds>(20ms));
        fixture.group->stop();
    }

    // A receive thread's failure is reported by every read, also while the
    // other member's batches wait, until stop; a new start reads again.
    void receiveFailureRethrownUntilStop() {
        GroupFixture fixture(2);
        fixture.fake('a').failRead("VMT620 连续 5 秒未收到有效采样");
        fixture.group->start();
        QCOMPARE(firstFailure(*fixture.group), QStringLiteral("VMT620 连续 5 秒未收到有效采样"));
        fixture.fake('b').deliver(numberedBatches("b1", 3));
        fixture.fake('b').waitUntilIdle();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(messageOf<std::runtime_error>([&] { fixture.group->read(); }),
                     QStringLiteral("VMT620 连续 5 秒未收到有效采样"));
        }
        fixture.group->stop();

        fixture.group->start();
        fixture.fake('a').deliver({{rawBlock("a1", 1)}});
        QCOMPARE(channelsOf(fixture.group->read()), QStringLiteral("a1"));
        fixture.group->stop();
    }

    // A member's queue holds 4096 batches; the next one ends its receive
    // thread with the overflow failure.
    void fullQueueOverflows() {
        GroupFixture fixture(2);
        fixture.fake('a').deliver(numberedBatches("a1", SourceGroup::kMaxQueuedBatches + 1));
        fixture.group->start();
        fixture.fake('a').waitForReaderEnd();
        QCOMPARE(messageOf<std::runtime_error>([&] { fixture.group->read(); }),
                 QStringLiteral("VMT620 多设备接收缓冲溢出"));
        fixture.group->stop();
    }

    // When one member cannot start, every member is stopped, its error
    // reaches the caller, the group stays stopped and can start again.
    void failedStartStopsEveryMember_data() {
        QTest::addColumn<char>("failing");
        QTest::newRow("second member fails") << 'b';
        QTest::newRow("first member fails") << 'a';
    }
    void failedStartStopsEveryMember() {
        QFETCH(char, failing);
        GroupFixture fixture(2);
        fixture.fake(failing).startFailures = 1;
        const QString expected = QString(QChar(failing)) + " start failed";
        QCOMPARE(messageOf<std::runtime_error>([&] { fixture.group->start(); }), expected);
        const QStringList log = fixture.log->entries();
        QCOMPARE(log.mid(2), (QStringList{"a stop", "b stop"}));
        QVERIFY(fixture.group->read().empty());
        fixture.group->configureInput("a1", InputConfiguration{}); // stopped: accepted

        fixture.log->clear();
        fixture.group->start();
        fixture.group->stop();
        QCOMPARE(fixture.log->entries().filter("stop"), (QStringList{"a stop", "b stop"}));
    }

    // Stop empties the queues: batches not read are gone after a restart.
    void stopDiscardsQueuedBatches() {
        GroupFixture fixture(2);
        fixture.clock->setExpireWaits(true);
        fixture.fake('a').deliver(numberedBatches("a1", 3));
        fixture.group->start();
        fixture.fake('a').waitUntilIdle();
        fixture.group->stop();
        fixture.group->start();
        QVERIFY(fixture.group->read().empty());
        fixture.group->stop();
    }

    // Re-timing copies every block, anchors it at its own first-sample time
    // plus the offset and keeps the raw block paired with its companion.
    void shiftBlocksRetimes_data() {
        QTest::addColumn<double>("offset");
        QTest::newRow("offset 0") << 0.0;
        QTest::newRow("offset 0.25 s") << 0.25;
    }
    void shiftBlocksRetimes() {
        QFETCH(double, offset);
        const auto volts = rawBlock("a1/voltage", 480);
        const auto raw = rawBlock("a1", 480, std::nullopt, std::nullopt, volts);
        const auto loneCompanion = rawBlock("b1/voltage", 0, 1.5, 0.001);
        const auto anchored = rawBlock("b1", 0, 1.5, 0.001, loneCompanion);
        const std::vector<SampleBlockPtr> incoming = {raw, volts, anchored, nullptr};
        std::vector<SampleBlockPtr> blocks = incoming;

        shiftBlocks(blocks, offset);

        QCOMPARE(blocks.size(), incoming.size());
        for (std::size_t i = 0; i < 3; ++i) {
            QVERIFY(blocks[i] != incoming[i]);
            QCOMPARE(blocks[i]->channelId, incoming[i]->channelId);
            QCOMPARE(blocks[i]->values, incoming[i]->values);
            QCOMPARE(blocks[i]->samplePeriod, incoming[i]->samplePeriod);
        }
        QVERIFY(!blocks[3]);
        QCOMPARE(anchorOf(blocks[0]), 0.1 + offset);
        QCOMPARE(anchorOf(blocks[1]), 0.1 + offset);
        QCOMPARE(blocks[0]->companion, blocks[1]); // the very re-timed element
        QCOMPARE(anchorOf(blocks[2]), 1.5 + offset);
        QVERIFY(blocks[2]->companion && blocks[2]->companion != loneCompanion);
        QCOMPARE(anchorOf(blocks[2]->companion), 1.5 + offset);
        QVERIFY(!raw->timeAnchor && raw->companion == volts); // incoming blocks untouched
        QCOMPARE(sampleTimestamp(*blocks[2], 2), 1.5 + offset + 0.002);
    }

    void shiftBlocksPropagatesTimingErrors() {
        std::vector<SampleBlockPtr> blocks = {rawBlock("a1", 0, std::nullopt, 0.001)};
        QCOMPARE(messageOf<std::runtime_error>([&] { shiftBlocks(blocks, 0.0); }),
                 QStringLiteral("Sample period requires time anchor"));
    }
};

QTEST_GUILESS_MAIN(SourceGroupAcquisitionTest)
#include "test_source_group_acquisition.moc"
