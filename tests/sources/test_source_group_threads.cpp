// The source group under concurrent use, as the acquisition worker and the
// interface thread use it; meant to run clean under ThreadSanitizer too.
#include "group_test_support.h"

#include "sources/vmt620/source.h"
#include "tests/support/exception_text.h"
#include "tests/support/fake_instrument.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <future>
#include <map>

using namespace tovrin;
using namespace grouptest;
using testsupport::messageOf;

namespace {

struct TwoMembers {
    explicit TwoMembers(SteadyClockPtr clock) {
        Members members;
        a = &members.add(member("a", log));
        b = &members.add(member("b", log));
        a->preheatCapable = true;
        b->preheatCapable = true;
        group = std::make_unique<SourceGroup>(std::move(members.owned), std::move(clock));
    }
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    FakeMember* a = nullptr;
    FakeMember* b = nullptr;
    std::unique_ptr<SourceGroup> group;
};

// 0x8D frames of 15 samples at 4800 S/s, as the scripted instrument streams them.
std::vector<testsupport::FakeSampleFrame> electricalFrames(std::uint16_t firstSequence, std::size_t count) {
    std::vector<testsupport::FakeSampleFrame> frames;
    for (std::size_t i = 0; i < count; ++i) {
        testsupport::FakeSampleFrame frame;
        frame.electrical = true;
        frame.sequence = static_cast<std::uint16_t>(firstSequence + i);
        frame.deviceMs = static_cast<std::uint32_t>(1000 + 3 * (firstSequence + i));
        frame.countCode = 30;
        frame.codes.assign(15, static_cast<std::int32_t>(i));
        frame.electricalValues.assign(15, 1000);
        frame.validityMask = 0x7FFF;
        frame.tableSequence = 7;
        frame.bank = 1;
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Two instruments on scripted lines; the sources and the group keep real
// time, the scripted lines their own.
struct TwoInstruments {
    TwoInstruments() {
        MemberSources members;
        for (const char* usb : {"USB-A", "USB-B"}) {
            auto instrument = testsupport::makeFakeInstrument(testsupport::makeManualClock());
            instrument->state.configuration.rateMsps = 4'800'000;
            members.push_back(std::make_unique<vmt620::Source>(
                instrument->transport(), vmt620::SerialEndpoint{std::string("/dev/tty") + usb, usb}, false));
            instruments.push_back(std::move(instrument));
        }
        group = std::make_unique<SourceGroup>(std::move(members));
    }
    std::vector<std::shared_ptr<testsupport::FakeInstrument>> instruments;
    std::unique_ptr<SourceGroup> group;
};

} // namespace

class SourceGroupThreadsTest : public QObject {
    Q_OBJECT

private slots:
    // The worker starts, reads everything and stops, again and again, while
    // the interface thread uses the setters, preheat and the channel list;
    // a setter is either forwarded or refused because acquisition runs.
    void interfaceCallsDuringAcquisition() {
        TwoMembers fixture(systemSteadyClock());
        std::atomic<bool> done{false};
        QStringList unexpected;
        auto interface = std::async(std::launch::async, [&] {
            bool on = false;
            std::size_t rounds = 0;
            while (!done || rounds == 0) {
                ++rounds;
                for (const char* id : {"a1", "b2"}) {
                    const QString text = messageOf<std::logic_error>([&] {
                        fixture.group->configureInput(id, InputConfiguration{});
                        fixture.group->setExcitationVoltage(id, 5.0);
                    });
                    if (text != "<no exception>" && text != "请先停止采集") {
                        unexpected << text;
                    }
                }
                on = !on;
                fixture.group->setExcitationPreheat(on);
                if (!fixture.group->supportsExcitationPreheat() || fixture.group->channels().size() != 4) {
                    unexpected << "wrong answer";
                }
                fixture.group->excitationPreheat();
            }
        });
        constexpr std::size_t kBatches = 20;
        for (int cycle = 0; cycle < 10; ++cycle) {
            fixture.a->deliver(numberedBatches("a1", kBatches));
            fixture.b->deliver(numberedBatches("b1", kBatches));
            fixture.group->start();
            std::size_t blocks = 0;
            while (blocks < 2 * kBatches) {
                blocks += fixture.group->read().size();
            }
            fixture.group->stop();
        }
        done = true;
        interface.get();
        QCOMPARE(unexpected, QStringList());
    }

    // Two real instrument sources acquire together, each pumped by its own
    // receive thread, while the interface thread asks for channels and
    // switches the preheat wish; every sample arrives once, in order.
    void twoInstrumentSourcesAcquire() {
        TwoInstruments fixture;
        const auto channels = fixture.group->channels();
        QCOMPARE(channels.size(), std::size_t{4});
        std::atomic<bool> done{false};
        auto interface = std::async(std::launch::async, [&] {
            bool on = false;
            while (!done) {
                on = !on;
                fixture.group->setExcitationPreheat(on);
                if (fixture.group->channels().size() != 4) {
                    return false;
                }
            }
            return true;
        });
        // A failed check returns early: the interface thread is told to stop
        // before its future waits for it, so the test fails instead of hanging.
        const auto stopInterface = qScopeGuard([&] { done = true; });
        constexpr std::size_t kFrames = 40;
        for (std::uint16_t cycle = 0; cycle < 3; ++cycle) {
            for (const auto& instrument : fixture.instruments) {
                instrument->stream(electricalFrames(static_cast<std::uint16_t>(100 * cycle), kFrames), 3);
            }
            fixture.group->start();
            std::map<std::string, std::uint64_t> nextIndex;
            std::size_t blocks = 0;
            while (blocks < 4 * kFrames) {
                for (const SampleBlockPtr& block : fixture.group->read()) {
                    QCOMPARE(block->firstIndex, nextIndex[block->channelId]);
                    QVERIFY(block->timeAnchor.has_value());
                    nextIndex[block->channelId] += block->sampleCount();
                    ++blocks;
                }
            }
            fixture.group->stop();
            for (const ChannelDescriptor& channel : channels) {
                QCOMPARE(nextIndex[channel.id], std::uint64_t{15 * kFrames});
            }
        }
        done = true;
        QVERIFY(interface.get());
        for (const auto& instrument : fixture.instruments) {
            QVERIFY(!instrument->state.configuration.acquiring);
        }
    }

    // A member's notes are taken on the thread that reads it, right after a
    // read, and reach the group's reader once each; a group of one asks its
    // member on the reader's own thread.
    void notesReachTheReaderOnce() {
        TwoMembers fixture(systemSteadyClock());
        const SourceNote fromB{"device_sample_rate_departs", "dev-b", {{"measuredRateHz", 4804.8}}};
        fixture.b->note(fromB);
        fixture.group->start();
        std::vector<SourceNote> notes;
        // Each read waits at most 20 ms for data: bounded, should the note
        // never come.
        for (int reads = 0; reads < 1000 && notes.empty(); ++reads) {
            fixture.group->read();
            notes = fixture.group->takeNotes();
        }
        fixture.group->read();
        QVERIFY(fixture.group->takeNotes().empty());
        QCOMPARE(fixture.b->notesThread(), fixture.b->readThread());
        fixture.group->stop();
        QCOMPARE(notes, std::vector<SourceNote>{fromB});

        Members one;
        FakeMember& only = one.add(member("c"));
        SourceGroup single(std::move(one.owned), systemSteadyClock());
        only.note(fromB);
        single.start();
        single.read();
        QCOMPARE(single.takeNotes(), std::vector<SourceNote>{fromB});
        QCOMPARE(only.notesThread(), std::this_thread::get_id());
        single.stop();
    }

    // Stop from another thread ends a read that waits for data.
    void stopWhileReadWaits() {
        const auto clock = std::make_shared<StepClock>(); // never reaches a deadline
        TwoMembers fixture(clock);
        std::promise<void> waiting;
        clock->onNextWait([&] { waiting.set_value(); });
        fixture.group->start();
        auto reader = std::async(std::launch::async, [&] { return fixture.group->read(); });
        waiting.get_future().wait();
        fixture.group->stop();
        QVERIFY(reader.get().empty());
        QVERIFY(fixture.group->read().empty());
    }

    // One member fails while both deliver; the reader gets the failure and
    // the group, destroyed while running, stops its threads and members.
    void memberFailsMidRun() {
        TwoMembers fixture(systemSteadyClock());
        fixture.a->deliver(numberedBatches("a1", 50));
        fixture.a->failRead("device lost");
        fixture.b->deliver(numberedBatches("b1", 200));
        fixture.group->start();
        QString failure;
        for (int i = 0; i < 10000 && failure.isEmpty(); ++i) {
            failure = messageOf<std::runtime_error>([&] { fixture.group->read(); });
            if (failure == "<no exception>") {
                failure.clear();
            }
        }
        QCOMPARE(failure, QStringLiteral("device lost"));
        const auto log = fixture.log;
        fixture.group.reset();
        QCOMPARE(log->entries().filter("stop"), (QStringList{"a stop", "b stop"}));
    }
};

QTEST_GUILESS_MAIN(SourceGroupThreadsTest)
#include "test_source_group_threads.moc"
