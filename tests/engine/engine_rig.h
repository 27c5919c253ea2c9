// An engine on a scripted source and a hand-driven clock, with the steps the
// engine tests repeat: start, feed a batch and wait until it is processed,
// end the run, read the snapshot.
#pragma once

#include "engine/acquisition_engine.h"
#include "engine_probe.h"
#include "gated_clock.h"
#include "scripted_source.h"
#include "tests/support/manual_clock.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport {

class EngineRig {
public:
    using SourceMaker = std::function<std::unique_ptr<tovrin::DataSource>(std::shared_ptr<SourceScript>)>;

    explicit EngineRig(std::vector<tovrin::ChannelDescriptor> channels)
        : EngineRig([channels = std::move(channels)](std::shared_ptr<SourceScript> script) {
              return std::make_unique<ScriptedSource>(channels, std::move(script));
          }) {}
    // An engine on a source of the test's own making, fed by the rig's script.
    explicit EngineRig(const SourceMaker& makeSource)
        : clock(makeManualClock(false)), gate(std::make_shared<GatedClock>(clock)),
          script(std::make_shared<SourceScript>()),
          engine(std::make_unique<tovrin::AcquisitionEngine>(makeSource(script), gate)) {}
    ~EngineRig() {
        gate->open();
        script->release();
        engine.reset();
    }

    // Starts a run and waits until the worker waits in its first read.
    void start() {
        engine->start();
        script->waitForReads(++reads_);
    }
    // Hands the worker one batch and waits until it has processed it, or
    // until the batch has ended the run.
    void feed(std::vector<tovrin::SampleBlockPtr> batch) {
        const int stops = script->stops();
        script->pushBatch(std::move(batch));
        script->waitForReadsOrStops(++reads_, stops + 1);
    }
    // Hands the worker one batch and returns at once; finishFeed waits until
    // the worker has processed it (or it ended the run).
    void push(std::vector<tovrin::SampleBlockPtr> batch) {
        pendingStops_ = script->stops();
        script->pushBatch(std::move(batch));
        ++reads_;
    }
    void finishFeed() { script->waitForReadsOrStops(reads_, pendingStops_ + 1); }
    // Hands the worker a batch that ends the run and waits for that end.
    void feedLast(std::vector<tovrin::SampleBlockPtr> batch) {
        const int stops = script->stops();
        script->pushBatch(std::move(batch));
        waitForEndOfRun(stops + 1);
    }
    // Waits until the worker has stopped the source for the given time and
    // cleared the running flag.
    void waitForEndOfRun(int stops) {
        script->waitForStops(stops);
        while (tovrin::AcquisitionEngineProbe::running(*engine)) {
            std::this_thread::yield();
        }
    }
    // Ends the run from the interface side; the snapshot is then rebuilt.
    void stop() {
        script->release();
        engine->stop();
    }
    // A display poll with the parameters the engine starts with, so that the
    // poll itself never rebuilds the snapshot.
    tovrin::AcquisitionSnapshot poll() {
        return engine->pollDisplay({}, false, tovrin::DisplayMode::Envelope, {}, {}, false,
                                   tovrin::SpectrumResolution::High, 10.0, 0.1);
    }
    tovrin::ChannelLiveStatus status(const std::string& id) {
        for (const auto& status : poll().channels) {
            if (status.id == id) {
                return status;
            }
        }
        return {};
    }
    tovrin::ChannelLiveState liveState(const std::string& id) {
        return tovrin::AcquisitionEngineProbe::liveState(*engine, id);
    }

    std::shared_ptr<ManualClock> clock; // moves the engine's time
    std::shared_ptr<GatedClock> gate;   // the engine's clock, over `clock`
    std::shared_ptr<SourceScript> script;
    std::unique_ptr<tovrin::AcquisitionEngine> engine;

private:
    int reads_ = 0;
    int pendingStops_ = 0;
};

} // namespace testsupport
