/*
 * Passes the channel editors' questions and requests on to the calibration panel. The panel is
 * held through a QPointer, which turns null when the panel is destroyed, so each member tests it
 * before the call and otherwise falls back to false, an empty optional or doing nothing.
 */
#include "desktop/panels/calibration_access.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

CalibrationPanelAccess::CalibrationPanelAccess(CalibrationPanel* panel) : panel_(panel) {}

bool CalibrationPanelAccess::isBusy() const {
    return panel_ != nullptr && panel_->isBusy();
}

bool CalibrationPanelAccess::hasSerialDraft() const {
    return panel_ != nullptr && panel_->hasSerialDraft();
}

std::optional<std::uint32_t> CalibrationPanelAccess::serialDraftValue() const {
    return panel_ != nullptr ? panel_->serialDraftValue() : std::nullopt;
}

void CalibrationPanelAccess::discardSerialDraft() {
    if (panel_ != nullptr) {
        panel_->discardSerialDraft();
    }
}

void CalibrationPanelAccess::setNameplateDraftPending(bool pending) {
    if (panel_ != nullptr) {
        panel_->setNameplateDraftPending(pending);
    }
}

void CalibrationPanelAccess::selectMethodTabForChannel() {
    if (panel_ != nullptr) {
        panel_->selectMethodTabForChannel();
    }
}

// With channel "a" selected and under calibration, an edit of "b" gets false and need not wait.
bool isCalibrationBusyFor(const Controller& controller, const CalibrationAccess& calibration,
                          const std::string& channelId) {
    return channelId == controller.selectedChannelId() && calibration.isBusy();
}

} // namespace tovrin::desktop
