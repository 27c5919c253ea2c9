/*
 * Computes spectra one at a time on a std::async thread and delivers them by polling. With the
 * panel visible, an update blanks it if the view no longer matches the last request, takes a
 * finished result, and then launches the current key if it differs from that request. The job
 * works on copies of what launch passes, and learns of a later change through the shared cancel
 * flag.
 */
#include "desktop/window/replay_fft_job.h"

#include "core/runtime_text.h"
#include "core/thread_name.h"

#include <chrono>
#include <exception>

namespace tovrin::desktop {

namespace {

// The job's thread: the captured values only, never the controller.
ReplaySpectrumResult computeSpectrum(std::shared_ptr<const ReplayArchive> archive, ReplayArchiveLoader loader,
                                     std::shared_ptr<const std::atomic<bool>> cancelled,
                                     const ReplaySpectrumRequest& request) {
    nameCurrentThread("replay-fft");
    ReplaySpectrumResult result;
    if (*cancelled) {
        result.cancelled = true;
        return result;
    }
    // An exception thrown here or below travels in the future and is rethrown by get in
    // takeResult.
    result.archive = archive != nullptr ? std::move(archive) : loader();
    if (*cancelled) {
        result.cancelled = true;
        return result;
    }
    result.spectrum = result.archive->spectrum(request.channelId, static_cast<SpectrumResolution>(request.resolution),
                                               request.time);
    return result;
}

} // namespace

ReplaySpectrumJobs::ReplaySpectrumJobs(LoaderAtLaunch loaderAtLaunch, Show show, Notice notice)
    : loaderAtLaunch_(std::move(loaderAtLaunch)), show_(std::move(show)), notice_(std::move(notice)),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {}

ReplaySpectrumJobs::~ReplaySpectrumJobs() {
    *cancel_ = true;
    if (job_.valid()) {
        job_.wait();
    }
}

bool ReplaySpectrumJobs::jobFinished() const {
    return job_.valid() && job_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A running job holds the old flag, which stays raised; lowering it again for the next job could
// let the old one miss the cancel.
void ReplaySpectrumJobs::recordingReplaced() {
    archive_.reset();
    *cancel_ = true;
    // The jobs of the new recording get a flag of their own.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
}

void ReplaySpectrumJobs::update(const ReplaySpectrumView& view) {
    if (!view.panelVisible) {
        return;
    }
    const ReplaySpectrumRequest& key = view.key;
    // Time is left out: a small cursor step keeps the shown spectrum until
    // the new one arrives.
    const bool same = request_ && request_->generation == key.generation && request_->channelId == key.channelId &&
                      request_->resolution == key.resolution && view.channel != nullptr;
    if (!same) {
        show_(view.channel, nullptr, view.colour, std::nullopt);
    }
    if (job_.valid()) {
        // If the cursor moves from 1.0 to 1.2 and then 1.5 while a job runs, 1.2 is skipped and
        // the next job is for 1.5.
        if (!jobFinished()) {
            return;
        }
        // get leaves job_ invalid, which frees the slot for launch; assigning over a running
        // std::async future would block.
        takeResult(view, same);
    }
    if (view.channel == nullptr || view.timelineEmpty) {
        return;
    }
    // A failed request is not tried again until the key changes.
    if (request_ && *request_ == key) {
        return;
    }
    launch(key);
}

void ReplaySpectrumJobs::takeResult(const ReplaySpectrumView& view, bool same) {
    try {
        const ReplaySpectrumResult result = job_.get();
        if (result.cancelled) {
            return;
        }
        // The archive is kept even when the channel or resolution has changed, but not when it
        // belongs to a replaced recording.
        if (request_ && request_->generation == view.key.generation) {
            archive_ = result.archive;
        }
        if (same) {
            std::optional<SpectrumPanel::ReplayWindow> window;
            if (result.spectrum.valid) {
                window = SpectrumPanel::ReplayWindow{result.spectrum.startTime - view.timeOrigin,
                                                     result.spectrum.endTime - view.timeOrigin};
            }
            show_(view.channel, result.spectrum.spectrum, view.colour, window);
        }
    } catch (const std::exception& error) {
        notice_(translateRuntimeText(QString::fromUtf8(error.what())));
    }
}

// request_ stays set when the job fails, which keeps the same key from being launched at each
// poll. loaderAtLaunch_ runs here, while the function it returns runs in the job.
void ReplaySpectrumJobs::launch(const ReplaySpectrumRequest& key) {
    request_ = key;
    job_ = std::async(std::launch::async, computeSpectrum, archive_, loaderAtLaunch_(), cancel_, key);
}

} // namespace tovrin::desktop
