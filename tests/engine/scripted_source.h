// A data source for engine tests: it reports a fixed channel list and hands
// out the batches and failures a test scripts, one per read, and lets the test
// wait until the worker reaches a known point. While nothing is scripted a
// read waits for the next step, until the test releases the source; from then
// on an empty script reads as empty batches.
#pragma once

#include "core/data_source.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace testsupport {

class SourceScript {
public:
    void pushBatch(std::vector<tovrin::SampleBlockPtr> batch);
    void pushEmptyBatch() { pushBatch({}); }
    void pushFailure(std::exception_ptr failure);
    // Reads no longer wait: an empty script gives empty batches.
    void release();
    // Reads wait for batches again, as before a release: the next run of a
    // source whose last run was released goes at the pace of its batches.
    void hold();
    void failStartWith(std::exception_ptr failure);
    void failStopWith(std::exception_ptr failure);

    // Blocks until the worker has entered read() at least count times
    // (counting since the source was made), so every batch before has been
    // processed completely.
    void waitForReads(int count);
    // Blocks until the worker has entered read() count times or stopped the
    // source stops times, whichever comes first.
    void waitForReadsOrStops(int reads, int stops);
    // Blocks until stop() has been called count times.
    void waitForStops(int count);
    int starts() const;
    int stops() const;
    // How often the worker has entered read() since the source was made.
    int reads() const;

private:
    friend class ScriptedSource;
    using Step = std::variant<std::vector<tovrin::SampleBlockPtr>, std::exception_ptr>;

    void waitFor(const std::function<bool()>& done);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Step> steps_;
    bool released_ = false;
    int reads_ = 0;
    int starts_ = 0;
    int stops_ = 0;
    std::exception_ptr startFailure_;
    std::exception_ptr stopFailure_;
};

class ScriptedSource : public tovrin::DataSource {
public:
    ScriptedSource(std::vector<tovrin::ChannelDescriptor> channels, std::shared_ptr<SourceScript> script)
        : channels_(std::move(channels)), script_(std::move(script)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override;
    std::vector<tovrin::SampleBlockPtr> read() override;
    void stop() override;

private:
    std::vector<tovrin::ChannelDescriptor> channels_;
    std::shared_ptr<SourceScript> script_;
};

} // namespace testsupport
