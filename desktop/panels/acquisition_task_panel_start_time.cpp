// The start time a task offers until the user sets one: a minute ahead of
// the clock the tasks follow, at a whole second. It follows the clock while
// the panel is in view and is taken anew at Start, so that a window left
// open never offers a start that has passed. A time the user set stays as it
// is.

#include "desktop/panels/acquisition_task_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/date_time_edit.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace tovrin::desktop {

namespace {

constexpr qint64 kStartDelaySeconds = 60;

} // namespace

QDateTime AcquisitionTaskPanel::defaultStartTime() const {
    const qint64 now = controller_->taskUtcNow().toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(now + kStartDelaySeconds).toLocalTime();
}

void AcquisitionTaskPanel::refreshDefaultStart() {
    if (entries_.empty()) {
        return;
    }
    const QDateTime offered = defaultStartTime();
    for (AcquisitionTaskEntry& entry : entries_) {
        if (!entry.startEdited) {
            entry.startsAt = offered;
        }
    }
    if (entries_[static_cast<std::size_t>(current_)].startEdited) {
        return;
    }
    const QSignalBlocker quiet(ui_->startAt);
    ui_->startAt->setDateTime(offered);
}

// A field the user is in is left alone: they are about to set it.
void AcquisitionTaskPanel::followClock() {
    if (!ui_->startAt->hasFocus()) {
        refreshDefaultStart();
    }
    const int intoSecond = controller_->taskUtcNow().time().msec();
    clockFollower_->start(1000 - intoSecond);
}

void AcquisitionTaskPanel::showEvent(QShowEvent* event) {
    if (clockFollower_ == nullptr) {
        clockFollower_ = new QTimer(this);
        clockFollower_->setObjectName(QStringLiteral("acquisitionTaskStartFollower"));
        clockFollower_->setSingleShot(true);
        connect(clockFollower_, &QTimer::timeout, this, &AcquisitionTaskPanel::followClock);
    }
    followClock();
    QWidget::showEvent(event);
}

void AcquisitionTaskPanel::hideEvent(QHideEvent* event) {
    if (clockFollower_ != nullptr) {
        clockFollower_->stop();
    }
    QWidget::hideEvent(event);
}

} // namespace tovrin::desktop
