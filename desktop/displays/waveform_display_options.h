#pragma once

// The waveform settings every plot curve shares: buffered scrolling, the
// display type and the statistics window of the statistics types.

namespace tovrin::desktop {

struct WaveformDisplayOptions {
    // The waveforms scroll about one sample interval late, so received
    // points scroll on continuously.
    bool bufferedScrolling = true;
    // 0 raw envelope ("实时值"), 1 mean, 2 RMS, 3 maximum, 4 minimum: the
    // index of the editor's display-type choice.
    int displayMode = 0;
    // The statistics window in seconds, used when displayMode is not 0.
    double statisticsSeconds = 0.1;
};

} // namespace tovrin::desktop
