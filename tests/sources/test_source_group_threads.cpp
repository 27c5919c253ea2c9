// The source group under concurrent use, as the acquisition worker and the
// interface thread use it; meant to run clean under ThreadSanitizer too.
#include "group_test_support.h"

#include "tests/support/exception_text.h"

#include <QtTest>

#include <atomic>
#include <future>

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
