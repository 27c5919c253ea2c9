// The toolbar's share of the window's refresh: the device controls and the
// acquisition actions follow the controller's state.
#include "desktop/window/window_toolbar.h"

#include "core/translation.h"

#include <QComboBox>
#include <QPushButton>

namespace tovrin::desktop {

namespace {

// The manual recording's writer states the actions look at.
constexpr int kRecording = 1;
constexpr int kFinishingFile = 2;

// Taring and its undo need a physical channel whose scale is valid.
bool selectedChannelTarable(const WindowTick& tick) {
    return tick.canZero && tick.selected != nullptr && tick.selected->scale.valid && !tick.selected->calculated;
}

} // namespace

void WindowToolbar::refreshDeviceControls(const WindowTick& tick) {
    deviceControlsUsable_ = tick.idle && !tick.pendingSettings;
    if (connectionAttempts_ > 0) {
        return;
    }
    scenarioSelect_->setEnabled(deviceControlsUsable_);
    connectVmt620_->setEnabled(deviceControlsUsable_);
}

void WindowToolbar::refreshAcquisitionActions(const WindowTick& tick) {
    const bool finishingFile = tick.recordingState == kFinishingFile;
    if (tick.taskActive) {
        primaryAction_->setText(desktop::tr("停止采集任务"));
        primaryAction_->setEnabled(true);
    } else if (tick.running) {
        // Settings waiting to be applied hold back starting only: a preview
        // started elsewhere (the calibration panel, a self-test) must stay
        // stoppable. The file being finished holds back both.
        primaryAction_->setText(desktop::tr("停止采集"));
        primaryAction_->setEnabled(!finishingFile);
    } else {
        primaryAction_->setText(desktop::tr("开始预览"));
        primaryAction_->setEnabled(!finishingFile && !tick.pendingSettings);
    }

    recordAction_->setText(tick.recordingState == kRecording ? desktop::tr("■ 停止记录") : desktop::tr("● 开始记录"));
    recordAction_->setEnabled(tick.running && !tick.taskActive && !finishingFile);
}

void WindowToolbar::refreshReadingActions(const WindowTick& tick) {
    freezeDisplay_->setEnabled(tick.running);
    // Painting the snowflakes is the costly part: only when the state or the
    // theme changed.
    const std::pair<bool, bool> look{tick.displayFrozen, tick.darkTheme};
    if (freezeLook_ != look) {
        showFrozen(tick.displayFrozen);
        freezeLook_ = look;
    }

    const bool tarable = selectedChannelTarable(tick);
    tareReading_->setEnabled(tick.running && tarable);
    grossReading_->setEnabled(tarable);

    excitationPreheat_->setVisible(tick.preheatSupported);
    excitationPreheat_->setEnabled(tick.preheatSupported && tick.recordingState != kFinishingFile &&
                                   !tick.pendingSettings);
    excitationPreheat_->setChecked(tick.preheatSupported && tick.preheatEnabled);
    excitationPreheat_->setText(desktop::tr("激励预热"));
}

} // namespace tovrin::desktop
