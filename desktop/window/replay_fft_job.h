#pragma once

// The replay spectrum, computed in the background. A spectrum may need the
// recording opened again and an FFT of up to 4096 samples, so it runs on a
// thread of its own; the replay page polls for the result every 80 ms and
// never waits for it. At most one job runs. A result for a channel,
// resolution or recording that is no longer current is taken and dropped;
// the archive a job opened is kept for the next jobs of the same recording.
//
// Closing never waits for an open: a shared cancel flag, raised by every new
// recording and by destruction, is checked before the recording is opened
// again and before the spectrum is computed.

#include "core/channel_descriptor.h"
#include "core/fft_amplitude.h"
#include "desktop/displays/frequency_panel.h"
#include "recording/replay_archive.h"

#include <QColor>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace tovrin::desktop {

// What a job computes: the recording (generation), channel, time and
// resolution it was launched for.
struct ReplaySpectrumRequest {
    std::int64_t generation = 0;
    std::string channelId;
    double time = 0.0;
    int resolution = 0;

    bool operator==(const ReplaySpectrumRequest&) const = default;
};

struct ReplaySpectrumResult {
    std::shared_ptr<const ReplayArchive> archive; // the archive the job used
    ReplaySpectrum spectrum;
    bool cancelled = false; // stopped by a new recording or by closing
};

// Hands out the open recording's archive; may open the file, so it runs on
// the job's thread. Made on the interface thread at launch, it holds what it
// needs and reads nothing of the controller later.
using ReplayArchiveLoader = std::function<std::shared_ptr<const ReplayArchive>()>;

// What one poll sees of the replay page.
struct ReplaySpectrumView {
    bool panelVisible = false;
    const ChannelDescriptor* channel = nullptr; // the selected listed channel; null when none
    QColor colour;                              // its curve colour; invalid without a channel
    ReplaySpectrumRequest key;                  // generation, selected channel, position, resolution
    bool timelineEmpty = true;
    double timeOrigin = 0.0; // the recording's start on its time base: shown times count from it
};

class ReplaySpectrumJobs {
public:
    using Show = std::function<void(const ChannelDescriptor* channel, AmplitudeSpectrumPtr spectrum,
                                    const QColor& colour, std::optional<SpectrumPanel::ReplayWindow> window)>;
    using Notice = std::function<void(const QString& text)>;
    using LoaderAtLaunch = std::function<ReplayArchiveLoader()>;

    // loaderAtLaunch is asked on the interface thread each time a job
    // starts; show draws on the spectrum panel; notice reaches the status bar.
    ReplaySpectrumJobs(LoaderAtLaunch loaderAtLaunch, Show show, Notice notice);
    // Cancels a running job and waits for it, which the cancel bounds.
    ~ReplaySpectrumJobs();
    ReplaySpectrumJobs(const ReplaySpectrumJobs&) = delete;
    ReplaySpectrumJobs& operator=(const ReplaySpectrumJobs&) = delete;

    // One poll: takes a finished job's result and shows it when still
    // current, then starts the job the page now needs.
    void update(const ReplaySpectrumView& view);

    // Another recording replaces the shown one: the kept archive goes and a
    // running job stops at its next check; its result will be dropped.
    void recordingReplaced();

    bool jobRunning() const { return job_.valid(); }
    // Whether the running job has its result, to be taken by the next poll.
    bool jobFinished() const;
    // The flag the running job and the next one check.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return cancel_; }

private:
    void takeResult(const ReplaySpectrumView& view, bool same);
    void launch(const ReplaySpectrumRequest& key);

    LoaderAtLaunch loaderAtLaunch_;
    Show show_;
    Notice notice_;
    std::optional<ReplaySpectrumRequest> request_;
    std::shared_ptr<const ReplayArchive> archive_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::future<ReplaySpectrumResult> job_;
};

} // namespace tovrin::desktop
