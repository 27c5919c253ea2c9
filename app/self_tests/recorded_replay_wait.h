#pragma once

// The wait between stopping a self-test recording and judging it. The writer
// finishes its file on its own thread and a large recording loads in the
// background, so the self-tests poll: until the writer has finished or
// failed, then open the file in replay, then until its load has ended. Each
// wait is bounded, so a stuck writer or load ends the run instead of hanging
// it.

#include "core/steady_clock.h"
#include "recording/recording_writer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovrin::desktop {

class Controller;

// What the wait reads of the controller.
class RecordingProgressView {
public:
    virtual ~RecordingProgressView() = default;
    // The manual recording's state in the latest refresh.
    virtual RecordingWriter::State recordingState() const = 0;
    // The open recording still loads in the background.
    virtual bool replayLoading() const = 0;
    // The open recording's end was verified.
    virtual bool replayComplete() const = 0;
};

class ControllerProgressView final : public RecordingProgressView {
public:
    explicit ControllerProgressView(const Controller& controller) : controller_(controller) {}
    RecordingWriter::State recordingState() const override;
    bool replayLoading() const override;
    bool replayComplete() const override;

private:
    const Controller& controller_;
};

// How the recording ended up, as the wait found it.
struct RecordedReplay {
    bool writerFailed = false; // the writer reported a failure
    bool timedOut = false;     // the writer or the load did not end within the limit
    bool opened = false;       // the file opened in replay
    bool complete = false;     // its load ended and its end was verified
};

class RecordedReplayWait {
public:
    static constexpr std::chrono::milliseconds kPollInterval{50};
    static constexpr std::chrono::seconds kLimit{10};

    // open: opens the recording in replay, true when it opened. The writer's
    // wait starts now on clock; a writer that does not end in time leaves its
    // file to be opened as it is.
    RecordedReplayWait(std::shared_ptr<const RecordingProgressView> view, std::function<bool()> open,
                       SteadyClockPtr clock);

    // One look; the outcome once the wait is over.
    std::optional<RecordedReplay> poll();

private:
    enum class Phase { Writer, Loading };

    bool limitReached() const;
    std::optional<RecordedReplay> openRecording();
    std::optional<RecordedReplay> checkLoad();

    std::shared_ptr<const RecordingProgressView> view_;
    std::function<bool()> open_;
    SteadyClockPtr clock_;
    Phase phase_ = Phase::Writer;
    SteadyClock::TimePoint phaseStart_;
    RecordedReplay outcome_;
};

// A self-test recording passes when it was written, opened and is complete.
bool recordedReplayPassed(const RecordedReplay& outcome);
// What kept the recording from passing, for the terminal; empty when it passed.
QString recordedReplayShortfall(const RecordedReplay& outcome);

// Polls the wait at once and then every kPollInterval from the event loop,
// and hands its outcome to done. Nothing more runs once context is gone.
void runRecordedReplayWait(QObject* context, std::shared_ptr<RecordedReplayWait> wait,
                           std::function<void(const RecordedReplay&)> done);

} // namespace tovrin::desktop
