// The start time a task offers until the user sets one: a minute ahead of
// the clock the tasks follow, at a whole second, offered anew whenever the
// user comes to set the task, so that a window left open never offers a
// start that has passed. A time the user set stays as it is.

#include "desktop/panels/acquisition_task_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/date_time_edit.h"

#include <QShowEvent>
#include <QSignalBlocker>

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
    AcquisitionTaskEntry& entry = entries_[static_cast<std::size_t>(current_)];
    if (entry.startEdited) {
        return;
    }
    entry.startsAt = defaultStartTime();
    const QSignalBlocker quiet(ui_->startAt);
    ui_->startAt->setDateTime(entry.startsAt);
}

void AcquisitionTaskPanel::showEvent(QShowEvent* event) {
    refreshDefaultStart();
    QWidget::showEvent(event);
}

} // namespace tovrin::desktop
