// Moving the replay cursor and playing the recording back: the position
// follows the playback clock (a late or skipped tick does not slow playback),
// and the frames scroll so that the position stays in view.
#include "desktop/window/replay_workspace.h"

#include "core/translation.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace tovrin::desktop {

namespace {

// A frame longer than this that shows the whole recording zooms in when
// playback starts.
constexpr double kPlaybackWindowSeconds = 10.0;
// While playing, the position is held this far into a frame's window.
constexpr double kHoldShare = 0.9;

} // namespace

bool ReplayWorkspace::playing() const {
    return replayPlaybackTimer_->isActive();
}

// The tick computes the position as replayPlaybackBase_ plus the time since playbackStart_.
// Whoever sets a new base has to restart the clock with it, or the time already played is added
// again.
void ReplayWorkspace::restartPlaybackClock() {
    playbackStart_ = playbackClock_->now();
}

double ReplayWorkspace::playbackSeconds() const {
    return std::chrono::duration<double>(playbackClock_->now() - playbackStart_).count();
}

// Runs a change that may move several frame windows and redraws the plots at most once.
// replayWindowChanged is connected to updateReplayPlots, which merely marks plotsPending_ while
// the batch is open. Calls may nest: an inner one leaves the redraw to the outermost.
void ReplayWorkspace::changeFrameWindows(const std::function<void()>& change) {
    const bool outer = !batchingWindows_;
    batchingWindows_ = true;
    change();
    if (!outer) {
        return;
    }
    // Cleared before the redraw, since updateReplayPlots would otherwise just mark itself pending
    // again.
    batchingWindows_ = false;
    if (std::exchange(plotsPending_, false)) {
        updateReplayPlots();
    }
}

// Moves the cursor and makes the new position the playback base, so a running playback goes on
// from there. A time that is not finite, or an empty timeline, changes nothing. The source is the
// waveform the request came from, or null.
void ReplayWorkspace::seekReplay(double seconds, Waveform* source) {
    const std::span<const SeriesPoint> points = timeline();
    if (!std::isfinite(seconds) || points.empty()) {
        return;
    }
    replayCursorActive_ = true;
    // Held within the selected channel's points: on a timeline from 2 s to 12 s, a request for 15
    // s lands on 12 s.
    replayPosition_ = std::clamp(seconds, points.front().time, points.back().time);
    replayPlaybackBase_ = replayPosition_;
    restartPlaybackClock();
    changeFrameWindows([&] {
        for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
            Waveform* waveform = binding.waveform;
            // A frame with a selection of its own keeps its window, unless the request came from
            // that frame. With a null source no frame is exempt.
            if (source != nullptr && waveform != source && waveform->hasReplaySelection()) {
                continue;
            }
            const auto [from, to] = waveform->visibleTimeRange();
            if (replayPosition_ < from || replayPosition_ > to) {
                // The window is centred on the position and keeps its span: a frame showing 0 to
                // 10 s, asked for 14 s, then shows 9 to 19 s.
                const double half = (to - from) / 2.0;
                waveform->setTimeWindow(false, replayPosition_ - half, replayPosition_ + half);
            }
        }
    });
    updateReplayReadouts(true);
}

void ReplayWorkspace::toggleReplayPlayback() {
    if (playing()) {
        pauseReplay();
        return;
    }
    if (timeline().size() < 2) {
        return;
    }
    // Playing from the end starts over at the first point; otherwise the first tick would stop at
    // once.
    if (replayPosition_ >= timeline().back().time) {
        seekReplay(timeline().front().time, nullptr);
    }
    const double first = timeline().front().time;
    const double whole = timeline().back().time - first;
    changeFrameWindows([&] {
        for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
            const auto [from, to] = binding.waveform->visibleTimeRange();
            const double span = to - from;
            // Equal up to rounding: the tolerance is a billionth of the recording's length, but at
            // least 1e-9 s. For a 60 s recording that is 6e-8 s. A frame the user has already
            // zoomed fails this test and keeps its window.
            const bool showsAll = std::abs(span - whole) < std::max(whole, 1.0) * 1e-9;
            if (span > kPlaybackWindowSeconds && showsAll) {
                binding.waveform->setTimeWindow(true, replayPosition_, replayPosition_ + kPlaybackWindowSeconds);
            }
        }
    });
    replayCursorActive_ = true;
    updateReplayReadouts(true);
    // Base and clock are set after the windows and read-outs are updated, so the time that work
    // takes does not count as playback.
    replayPlaybackBase_ = replayPosition_;
    restartPlaybackClock();
    replayPlaybackTimer_->start();
    replayPlayPause_->setText(tr("暂停"));
    emit playbackStateChanged();
}

// May be called when nothing is playing: the read-outs are then left alone, but
// playbackStateChanged is still emitted.
void ReplayWorkspace::pauseReplay() {
    const bool wasPlaying = playing();
    replayPlaybackTimer_->stop();
    replayPlayPause_->setText(tr("播放"));
    // While playing, the cards follow at their own intervals; once the
    // cursor stops they read where it stopped at once.
    if (wasPlaying && replayCursorActive_) {
        updateReplayReadouts(true);
    }
    emit playbackStateChanged();
}

void ReplayWorkspace::replayPlaybackTick() {
    const std::span<const SeriesPoint> points = timeline();
    if (points.empty()) {
        pauseReplay();
        return;
    }
    const double last = points.back().time;
    // Computed from the base rather than from the previous tick, so tick delays do not add up.
    // With a base of 3 s, 2 s elapsed and a speed of 2, the position is 7 s, or the last point if
    // that comes earlier.
    const double position = std::min(replayPlaybackBase_ + playbackSeconds() * playbackSpeed(), last);
    changeFrameWindows([&] {
        for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
            const auto [from, to] = binding.waveform->visibleTimeRange();
            const double span = to - from;
            // A frame showing 0 to 10 s starts to scroll past 9 s: at 9.5 s its window becomes 0.5
            // to 10.5 s. Once a window reaches the last point it stays put and the cursor runs on
            // to the end.
            if (position > to - (1.0 - kHoldShare) * span && to < last) {
                binding.waveform->setTimeWindow(false, position - kHoldShare * span,
                                                position + (1.0 - kHoldShare) * span);
            }
        }
    });
    replayPosition_ = position;
    updateReplayReadouts(false);
    // The new position is stored before this, so the forced read-out in pauseReplay shows the end
    // of the recording.
    if (position >= last) {
        pauseReplay();
    }
}

void ReplayWorkspace::clearReplayCursor() {
    pauseReplay();
    if (replayCursorActive_) {
        replayCursorActive_ = false;
        updateReplayReadouts(true);
    }
}

} // namespace tovrin::desktop
