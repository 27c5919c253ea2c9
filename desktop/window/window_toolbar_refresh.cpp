// The toolbar's share of the window's refresh: the device controls and the
// acquisition actions follow the controller's state.
#include "core/translation.h"
#include "desktop/controller/zeroing_rules.h"
#include "desktop/window/widget_updates.h"
#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The manual recording's writer states the actions look at.
constexpr int kRecording = 1;
constexpr int kFinishingFile = 2;

// Taring and its undo need a physical channel whose scale is valid.
bool selectedChannelTarable(const WindowTick& tick) {
    return tick.canZero && tick.selected != nullptr && tick.selected->scale.valid &&
           !tick.selected->calculated;
}

// Whether restoring would change the selected channel's reading: only a
// channel tared away from the offset it starts with has anything to restore.
// The starting offset may be worked out along another path than the one the
// reset takes, so rounding in the last places does not count as a tare.
bool selectedChannelZeroed(const WindowTick& tick) {
    if (tick.selected == nullptr) {
        return false;
    }
    const double offset = tick.selected->scale.offset;
    const double starting = zeroResetScale(*tick.selected).offset;
    return std::abs(offset - starting) > 1e-12 * std::max({1.0, std::abs(offset), std::abs(starting)});
}

} // namespace

void WindowToolbar::refreshDeviceControls(const WindowTick& tick) {
    deviceControlsUsable_ = tick.idle && !tick.pendingSettings;
    if (connectionAttempts_ > 0) {
        return;
    }
    setEnabledIfChanged(scenarioSelect_, deviceControlsUsable_);
    setEnabledIfChanged(connectVmt620_, deviceControlsUsable_);
}

void WindowToolbar::refreshAcquisitionActions(const WindowTick& tick) {
    const bool finishingFile = tick.recordingState == kFinishingFile;
    if (tick.taskActive) {
        setTextIfChanged(primaryAction_, desktop::tr("停止采集任务"));
        setEnabledIfChanged(primaryAction_, true);
    } else if (tick.running) {
        // Settings waiting to be applied hold back starting only: a preview
        // started elsewhere (the calibration panel, a self-test) must stay
        // stoppable. The file being finished holds back both.
        setTextIfChanged(primaryAction_, desktop::tr("停止采集"));
        setEnabledIfChanged(primaryAction_, !finishingFile);
    } else {
        setTextIfChanged(primaryAction_, desktop::tr("开始预览"));
        setEnabledIfChanged(primaryAction_, !finishingFile && !tick.pendingSettings);
    }

    setTextIfChanged(recordAction_, tick.recordingState == kRecording ? desktop::tr("■ 停止记录")
                                                                      : desktop::tr("● 开始记录"));
    setEnabledIfChanged(recordAction_, tick.running && !tick.taskActive && !finishingFile);
}

void WindowToolbar::refreshReadingActions(const WindowTick& tick) {
    setEnabledIfChanged(freezeDisplay_, tick.running);
    // Painting the snowflakes is the costly part: only when the state or the
    // theme changed.
    const std::pair<bool, bool> look{tick.displayFrozen, tick.darkTheme};
    if (freezeLook_ != look) {
        showFrozen(tick.displayFrozen);
    }

    const bool tarable = selectedChannelTarable(tick);
    setEnabledIfChanged(tareReading_, tick.running && tarable);
    setEnabledIfChanged(grossReading_, tarable && selectedChannelZeroed(tick));

    setVisibleIfChanged(excitationPreheat_, tick.preheatSupported);
    setEnabledIfChanged(excitationPreheat_, tick.preheatSupported && tick.recordingState != kFinishingFile &&
                                                !tick.pendingSettings);
    const bool preheatChecked = tick.preheatSupported && tick.preheatEnabled;
    if (excitationPreheat_->isChecked() != preheatChecked) {
        excitationPreheat_->setChecked(preheatChecked);
    }
    setTextIfChanged(excitationPreheat_, desktop::tr("激励预热"));
}

} // namespace tovrin::desktop
