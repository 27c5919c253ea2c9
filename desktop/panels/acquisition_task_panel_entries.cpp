// Storing the editors into the current task entry and showing an entry in
// the editors. While an entry is shown the editors' signals are blocked and
// the loading flag keeps half-shown values from being written back.

#include "desktop/panels/acquisition_task_panel.h"

#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/duration_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

namespace tovrin::desktop {

namespace {

// Selects the item carrying the data; a combo box without it keeps its item.
void selectData(QComboBox* combo, const QVariant& data) {
    // findData() gives -1 when no item carries the data. Passing that on would leave the box
    // without a current item, and its data would then read back as 0 or an empty string.
    const int index = combo->findData(data, Qt::UserRole);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

// A box without a current item yields an empty id, which is also how an entry says that no channel
// was chosen.
std::string comboChannel(const QComboBox* combo) {
    return combo->currentData(Qt::UserRole).toString().toStdString();
}

// Stored counts go back whole: the box's maximum may still be that of the
// previous task's conditions.
void setMinimumCount(QSpinBox* box, int value) {
    // setValue() clamps to the maximum, so the maximum is raised first: a stored 3 under a
    // left-over maximum of 2 would come back as 2. Either call can emit valueChanged, hence the
    // blocker.
    const QSignalBlocker blocker(box);
    box->setMaximum(kMaxTaskConditions);
    box->setValue(value);
}

} // namespace

// The reverse of showRowCondition(). The upper threshold is read whatever the condition kind, so
// it survives a change of kind. The integer codes are cast unchecked: the items' data must be
// valid enum values.
TriggerCondition AcquisitionTaskPanel::rowCondition(const ConditionRow& row) {
    TriggerCondition condition;
    condition.channel = comboChannel(row.channel);
    condition.condition = static_cast<TriggerConditionKind>(row.condition->currentData().toInt());
    condition.threshold = row.threshold->value();
    condition.upperThreshold = row.upperThreshold->value();
    condition.group = static_cast<std::uint32_t>(row.group->currentData().toInt());
    return condition;
}

// Reads every editor whatever the mode, so values the current mode doesn't use are kept too. The
// task's id and name, startEdited and lastStartMessage are left as they were. A new entry field
// with an editor needs a line here and one in showTaskEntry(), or it is lost when the user changes
// tabs.
void AcquisitionTaskPanel::readEditors(AcquisitionTaskEntry& entry) const {
    const AcquisitionTaskPanelWidgets& w = *ui_;
    entry.mode = static_cast<AcquisitionTaskMode>(w.mode->currentData(Qt::UserRole).toInt());
    entry.outputDirectory = w.directory->text();
    // The per-channel choices come from the panel's own maps, not from the table's cells.
    entry.includedChannels = includedChannels_;
    entry.autoZeroEnabled = autoZeroEnabled_;
    entry.autoZeroSecondsByChannel = autoZeroSecondsByChannel_;
    entry.startImmediately = w.startImmediately->isChecked();
    entry.startsAt = w.startAt->dateTime();
    entry.unlimitedDuration = w.unlimitedDuration->isChecked();
    entry.durationSeconds = w.duration->seconds();
    entry.intervalSeconds = w.interval->seconds();
    entry.delaySeconds = w.delay->seconds();
    entry.repeatCount = w.repeatCount->value();
    entry.unlimitedRepeats = w.unlimitedRepeats->isChecked();
    entry.limitEnd = w.limitEnd->isChecked();
    entry.endsAt = w.endAt->dateTime();
    entry.triggerChannel = comboChannel(w.triggerChannel);
    entry.condition = static_cast<TriggerConditionKind>(w.triggerCondition->currentData().toInt());
    entry.threshold = w.threshold->value();
    entry.upperThreshold = w.upperThreshold->value();
    entry.group = static_cast<std::uint32_t>(w.triggerGroup->currentData().toInt());
    entry.triggerLogic = static_cast<TriggerLogic>(w.triggerLogic->currentData().toInt());
    entry.triggerMinMatchCount = w.triggerMinCount->value();
    entry.triggerExpression = w.triggerExpression->text();
    // The rows are appended, so the old conditions go first. Row order is kept, as it gives the
    // conditions their numbers: the first extra row is C2.
    entry.extraTriggerConditions.clear();
    for (const ConditionRow& row : extraTriggerRows_) {
        entry.extraTriggerConditions.push_back(rowCondition(row));
    }
    entry.holdSeconds = w.holdSeconds->value();
    entry.endCondition = static_cast<TaskEndCondition>(w.endCondition->currentData().toInt());
    entry.endThreshold = w.endValue->value();
    entry.endLogic = static_cast<TriggerLogic>(w.endLogic->currentData().toInt());
    entry.endMinMatchCount = w.endMinCount->value();
    entry.endExpression = w.endExpression->text();
    entry.endConditions.clear();
    for (const ConditionRow& row : endRows_) {
        entry.endConditions.push_back(rowCondition(row));
    }
    entry.endHoldSeconds = w.endHoldSeconds->value();
    entry.endPostSeconds = w.endPostSeconds->value();
    entry.preSeconds = w.preSeconds->value();
    entry.postSeconds = w.postSeconds->seconds();
}

// Writes the editors into the entry at current_, which must be a valid index whenever entries_
// isn't empty. While loading_ is set the editors may still hold another task's values, so nothing
// is stored. The revision goes up on each store, even if no value changed.
void AcquisitionTaskPanel::storeTaskEntry() {
    if (entries_.empty() || loading_) {
        return;
    }
    AcquisitionTaskEntry& entry = entries_[static_cast<std::size_t>(current_)];
    readEditors(entry);
    entry.lastStartMessage = startMessage_;
    ++entriesRevision_;
}

// Removes the rows of both lists. The widgets are deleted at once, not later, so this must not be
// called from a signal one of them is still emitting. The lists hold raw pointers and are emptied
// right after their widgets are gone.
void AcquisitionTaskPanel::clearConditionRows() {
    for (std::vector<ConditionRow>* rows : {&extraTriggerRows_, &endRows_}) {
        for (const ConditionRow& row : *rows) {
            row.widget->parentWidget()->layout()->removeWidget(row.widget);
            delete row.widget;
        }
        rows->clear();
    }
}

// Only the combo boxes are blocked here. The threshold boxes still emit valueChanged, and during
// showTaskEntry() a store that follows from it is stopped by loading_.
void AcquisitionTaskPanel::showRowCondition(const ConditionRow& row, const TriggerCondition& condition) {
    const QSignalBlocker channel(row.channel);
    const QSignalBlocker kind(row.condition);
    const QSignalBlocker group(row.group);
    selectData(row.channel, QString::fromStdString(condition.channel));
    selectData(row.condition, static_cast<int>(condition.condition));
    selectData(row.group, static_cast<int>(condition.group));
    row.threshold->setValue(condition.threshold);
    row.upperThreshold->setValue(condition.upperThreshold);
}

// The counterpart of readEditors(): fixed editors first, then the condition rows, the minimum
// counts and the per-channel maps, and only then the refreshes. The entry is held by reference, so
// nothing called before the last read of it may add or remove entries.
void AcquisitionTaskPanel::showTaskEntry() {
    if (entries_.empty()) {
        return;
    }
    const AcquisitionTaskEntry& entry = entries_[static_cast<std::size_t>(current_)];
    AcquisitionTaskPanelWidgets& w = *ui_;
    loading_ = true;
    {
        // The blockers live until the end of this block. The row changes below run with the
        // editors' signals on again and rely on loading_ alone.
        std::vector<QSignalBlocker> blockers;
        for (QObject* editor : std::initializer_list<QObject*>{
                 w.mode, w.directory, w.startImmediately, w.startAt, w.unlimitedDuration, w.duration, w.interval,
                 w.delay, w.repeatCount, w.unlimitedRepeats, w.limitEnd, w.endAt, w.triggerChannel,
                 w.triggerCondition, w.threshold, w.upperThreshold, w.triggerGroup, w.triggerLogic,
                 w.triggerMinCount, w.triggerExpression, w.holdSeconds, w.endCondition, w.endValue, w.endLogic,
                 w.endMinCount, w.endExpression, w.endHoldSeconds, w.endPostSeconds, w.preSeconds,
                 w.postSeconds}) {
            blockers.emplace_back(editor);
        }
        selectData(w.mode, static_cast<int>(entry.mode));
        w.directory->setText(entry.outputDirectory);
        // The text's change signal normally updates the tooltip, but it is blocked here.
        w.directory->setToolTip(entry.outputDirectory);
        w.startImmediately->setChecked(entry.startImmediately);
        w.unlimitedDuration->setChecked(entry.unlimitedDuration);
        w.unlimitedRepeats->setChecked(entry.unlimitedRepeats);
        w.limitEnd->setChecked(entry.limitEnd);
        // A default QDateTime is invalid; the editor then keeps the time it shows.
        if (entry.startsAt.isValid()) {
            w.startAt->setDateTime(entry.startsAt);
        }
        if (entry.endsAt.isValid()) {
            w.endAt->setDateTime(entry.endsAt);
        }
        w.duration->setSeconds(entry.durationSeconds);
        w.interval->setSeconds(entry.intervalSeconds);
        w.delay->setSeconds(entry.delaySeconds);
        w.postSeconds->setSeconds(entry.postSeconds);
        w.repeatCount->setValue(entry.repeatCount);
        if (!entry.triggerChannel.empty()) {
            selectData(w.triggerChannel, QString::fromStdString(entry.triggerChannel));
        }
        selectData(w.triggerCondition, static_cast<int>(entry.condition));
        w.threshold->setValue(entry.threshold);
        w.upperThreshold->setValue(entry.upperThreshold);
        selectData(w.triggerGroup, static_cast<int>(entry.group));
        selectData(w.triggerLogic, static_cast<int>(entry.triggerLogic));
        w.triggerExpression->setText(entry.triggerExpression);
        w.holdSeconds->setValue(entry.holdSeconds);
        selectData(w.endCondition, static_cast<int>(entry.endCondition));
        w.endValue->setValue(entry.endThreshold);
        selectData(w.endLogic, static_cast<int>(entry.endLogic));
        w.endExpression->setText(entry.endExpression);
        w.endHoldSeconds->setValue(entry.endHoldSeconds);
        w.endPostSeconds->setValue(entry.endPostSeconds);
        w.preSeconds->setValue(entry.preSeconds);
    }

    clearConditionRows();
    // The new row is expected at the back of the list, where the stored condition is written over
    // its defaults.
    for (const TriggerCondition& condition : entry.extraTriggerConditions) {
        addTriggerConditionRow();
        if (!extraTriggerRows_.empty()) {
            showRowCondition(extraTriggerRows_.back(), condition);
        }
    }
    for (const TriggerCondition& condition : entry.endConditions) {
        addEndConditionRow();
        if (!endRows_.empty()) {
            showRowCondition(endRows_.back(), condition);
        }
    }
    // The counts come after the rows: each added row limits them to the
    // conditions that exist so far.
    setMinimumCount(w.triggerMinCount, entry.triggerMinMatchCount);
    setMinimumCount(w.endMinCount, entry.endMinMatchCount);

    // readEditors() takes the channel choices from these members, so they must be this entry's
    // before loading_ is cleared. Otherwise the next store would write the previous task's choices
    // into this one.
    includedChannels_ = entry.includedChannels;
    autoZeroEnabled_ = entry.autoZeroEnabled;
    autoZeroSecondsByChannel_ = entry.autoZeroSecondsByChannel;
    startMessage_ = entry.lastStartMessage;
    // Cleared only when editors, rows and members all belong to the same task. A store during the
    // refreshes below then reads this task's values, not a mixture of two.
    loading_ = false;
    refreshDefaultStart();

    rebuildChannelTable();
    updateSelectAllState();
    refreshTaskTabs();
}

} // namespace tovrin::desktop
