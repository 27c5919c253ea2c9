// The task tabs: one checkable button per entry, adding and removing tasks,
// switching between them, their names and the texts and marks of the buttons.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/recording_folder.h"
#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/flow_layout.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kTabButtonHeight = 30;
constexpr qint64 kStartDelaySeconds = 60;
constexpr qint64 kEndDelaySeconds = 3600;

// A task tab: the window's sheet sets the checked tab's text in a heavier
// weight, which the button's own measure does not see; it reserves the room
// the heavier text needs so that switching tabs never cuts a name off.
class TaskTabButton : public QPushButton {
public:
    QSize sizeHint() const override { return withHeavierText(QPushButton::sizeHint()); }
    QSize minimumSizeHint() const override { return withHeavierText(QPushButton::minimumSizeHint()); }

private:
    // Adds only the difference between the two text widths, so the padding in the given hint is
    // kept: a text measuring 80 normally and 86 in the heavier font widens the hint by 6. Both
    // hints use this, so a layout that respects the minimum cannot squeeze the reserve away.
    QSize withHeavierText(QSize size) const {
        QFont heavier = font();
        heavier.setWeight(QFont::DemiBold);
        const int extra = QFontMetrics(heavier).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
        size.rwidth() += std::max(extra, 0);
        return size;
    }
};

} // namespace

bool AcquisitionTaskPanel::isTaskRunning(const std::string& taskId) const {
    return controller_->taskStatus(taskId).running;
}

void AcquisitionTaskPanel::addTaskTab() {
    // The edits in the fields belong to the task shown until now and must be stored before
    // current_ moves and showTaskEntry changes the task on show.
    storeTaskEntry();
    AcquisitionTaskEntry entry;
    entry.taskId = "task_";
    // The counter does not go back when a task is removed, so a new task does not take over the id
    // of a removed one. Running state is looked up by this id, whereas the visible names are
    // renumbered.
    entry.taskId += std::to_string(nextTaskNumber_++);
    // back() needs at least one existing entry. The new mode alternates with the last one: after
    // trigger comes periodic, after any other mode comes trigger.
    entry.mode = entries_.back().mode == AcquisitionTaskMode::trigger ? AcquisitionTaskMode::periodic
                                                                      : AcquisitionTaskMode::trigger;
    entry.outputDirectory = ui_->directory->text().trimmed();
    if (entry.outputDirectory.isEmpty()) {
        entry.outputDirectory = defaultRecordingFolder();
    }
    const QDateTime now = QDateTime::currentDateTime();
    // This start is provisional: refreshDefaultStart replaces it as long as startEdited is not
    // set. The end lies 3540 seconds after it.
    entry.startsAt = now.addSecs(kStartDelaySeconds);
    entry.endsAt = now.addSecs(kEndDelaySeconds);
    for (const ChannelDescriptor& channel : controller_->visibleChannels()) {
        entry.includedChannels[channel.id] = true;
    }
    entries_.push_back(std::move(entry));
    ++entriesRevision_;
    renumberTaskNames();
    current_ = static_cast<int>(entries_.size()) - 1;
    rebuildTaskTabs();
    showTaskEntry();
}

void AcquisitionTaskPanel::removeTaskTab() {
    // At least one task has to remain, and a running one is kept because stopCurrentTask needs its
    // entry to find the id.
    if (entries_.size() < 2 || isTaskRunning(entries_[static_cast<std::size_t>(current_)].taskId)) {
        return;
    }
    entries_.erase(entries_.begin() + current_);
    ++entriesRevision_;
    renumberTaskNames();
    // Removing the last of three tasks takes current_ from 2 to 1; removing an earlier one leaves
    // the index, which now means the task that followed. The fields still belong to the erased
    // entry, so calling storeTaskEntry here would write its values into that neighbour.
    current_ = std::min(current_, static_cast<int>(entries_.size()) - 1);
    rebuildTaskTabs();
    showTaskEntry();
}

void AcquisitionTaskPanel::rebuildTaskTabs() {
    for (QPushButton* button : tabButtons_) {
        ui_->taskBar->removeWidget(button);
        delete button;
    }
    tabButtons_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto* button = new TaskTabButton;
        button->setObjectName(QStringLiteral("acquisitionTaskTab_%1").arg(i));
        button->setCheckable(true);
        button->setProperty("taskTab", true);
        button->setFixedHeight(kTabButtonHeight);
        const int position = static_cast<int>(i);
        // The position is captured by value and goes stale once entries shift, which is why the
        // buttons are rebuilt after each addition or removal.
        connect(button, &QPushButton::clicked, this, [this, position] { selectTaskEntry(position); });
        // After the label and the tabs before it, before the add button.
        ui_->taskBar->insertWidget(1 + position, button);
        tabButtons_.push_back(button);
    }
    refreshTaskTabs();
}

void AcquisitionTaskPanel::refreshTaskTabs() {
    const std::size_t count = std::min(tabButtons_.size(), entries_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const AcquisitionTaskEntry& entry = entries_[i];
        QPushButton* button = tabButtons_[i];
        const bool current = static_cast<int>(i) == current_;
        // The current task's mode is read from the combo box, because its entry may lag behind the
        // fields until storeTaskEntry runs.
        const int mode = current ? ui_->mode->currentData().toInt() : static_cast<int>(entry.mode);
        const bool running = isTaskRunning(entry.taskId);
        const QString text = (running ? QStringLiteral("● ") : QString()) + entry.taskName + QStringLiteral(" · ") +
                             taskModeLabel(mode);
        if (button->text() != text) {
            button->setText(text);
        }
        if (button->isChecked() != current) {
            // setChecked does not emit clicked, so this cannot lead back into selectTaskEntry.
            button->setChecked(current);
        }
        // A new button has no such property, and toBool then gives false, the same as not running.
        // The isValid test makes sure the property is set once even for an idle task. Unpolish and
        // polish make the style sheet evaluate its property selectors again.
        if (button->property("taskRunning").toBool() != running ||
            !button->property("taskRunning").isValid()) {
            button->setProperty("taskRunning", running);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
    // Mirrors the guard in removeTaskTab; the size test comes first so that current_ is not used
    // on an empty list.
    const bool removable =
        entries_.size() >= 2 && !isTaskRunning(entries_[static_cast<std::size_t>(current_)].taskId);
    setEnabledIfChanged(ui_->removeTask, removable);
}

void AcquisitionTaskPanel::selectTaskEntry(int position) {
    if (position < 0 || position >= static_cast<int>(entries_.size()) || position == current_) {
        // The button of the current task stays checked.
        refreshTaskTabs();
        return;
    }
    // Store, move, show: if current_ changed first, the old task's field values would land in the
    // newly selected entry.
    storeTaskEntry();
    current_ = position;
    showTaskEntry();
}

// Names follow position: when the first of three tasks is removed, the former second becomes 任务 1.
// Only taskId identifies a task lastingly.
void AcquisitionTaskPanel::renumberTaskNames() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].taskName = desktop::tr("任务 %1").arg(i + 1);
    }
}

} // namespace tovrin::desktop
