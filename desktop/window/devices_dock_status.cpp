// The device status card: its text, tool tip and pager follow each status
// refresh (set only on change); stepping slides the new page over the old.
#include "desktop/window/devices_dock.h"

#include "desktop/window/device_status_slide.h"

#include <QLabel>

namespace tovrin::desktop {

namespace {

void setTextIfChanged(QLabel& label, const QString& text) {
    if (label.text() != text) {
        label.setText(text);
    }
}

} // namespace

void DevicesDock::showDeviceStatus(const DeviceStatusView& view) {
    deviceStatusKeys_ = view.keys;
    deviceStatusIndex_ = view.index;
    const bool paged = deviceStatusKeys_.size() > 1;
    // Visibility is asked relative to the dock, so the answer stays right while the dock itself is
    // closed or behind another tab.
    if (deviceStatusPager_->isVisibleTo(this) != paged) {
        deviceStatusPager_->setVisible(paged);
    }
    // With no second page left a running slide would cover the card with old pictures. Stopping it
    // does not hide it, hence both calls.
    if (!paged) {
        deviceStatusSlide_->animation.stop();
        deviceStatusSlide_->hide();
    } else {
        // The index counts from 0 and the text from 1: index 0 of three pages reads "1 / 3".
        setTextIfChanged(*statusPageNumber_,
                         QStringLiteral("%1 / %2").arg(deviceStatusIndex_ + 1).arg(deviceStatusKeys_.size()));
    }
    setTextIfChanged(*sidebarDeviceInfo_, view.html);
    if (sidebarDeviceInfo_->toolTip() != view.toolTip) {
        sidebarDeviceInfo_->setToolTip(view.toolTip);
    }
}

void DevicesDock::stepDeviceStatusPage(int delta) {
    const std::size_t count = deviceStatusKeys_.size();
    if (count < 2 || !deviceStatusPager_->isVisibleTo(this)) {
        return;
    }
    // A slide still under way must be gone before the grab, which also renders visible children of
    // the label.
    deviceStatusSlide_->animation.stop();
    deviceStatusSlide_->hide();
    const QPixmap outgoing = sidebarDeviceInfo_->grab();
    const auto signedCount = static_cast<long long>(count);
    // Signed arithmetic lets delta be negative. Three pages, index 0, delta -1 give 2, the last
    // page; delta -5 gives a remainder of -2, which the added count turns into 1.
    const long long next =
        ((signedCount + delta + static_cast<long long>(deviceStatusIndex_)) % signedCount + signedCount) % signedCount;
    currentDeviceStatusKey_ = deviceStatusKeys_[static_cast<std::size_t>(next)];
    // The refresh has to update the label before it returns, or both pictures show the same page.
    if (statusRefresh_) {
        statusRefresh_();
    }
    deviceStatusSlide_->fromImage = outgoing;
    deviceStatusSlide_->toImage = sidebarDeviceInfo_->grab();
    deviceStatusSlide_->direction = delta < 0 ? -1 : 1;
    deviceStatusSlide_->setGeometry(sidebarDeviceInfo_->rect());
    deviceStatusSlide_->show();
    deviceStatusSlide_->raise();
    deviceStatusSlide_->animation.start();
}

} // namespace tovrin::desktop
