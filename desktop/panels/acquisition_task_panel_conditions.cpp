// The condition editor: which rows of the task form the mode and the
// conditions show, the labels, units and limits that follow them, the logic
// hints, and the extra trigger rows (C2 to C8) and end rows (C1 to C8).

#include "desktop/panels/acquisition_task_panel.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/duration_edit.h"
#include "engine/trigger_expression.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tovrin::desktop {

namespace {

// Keeps the form in step with its own widgets: updateConditionEditor reads the mode, end condition
// and rows from the screen and derives visibility, labels, units and hints from them. It hands the
// work to updateModeRows, updateTriggerLogic and updateEndLogic, the last two sharing
// updateLogicEditors and updateConditionRow. Adding or removing a row changes extraTriggerRows_ or
// endRows_ first and then calls updateConditionEditor, so the numbering and the logic editors see
// the new list. A condition's position in its list gives its C number, which the previews and
// expressions use.
constexpr int kRowChannelWidth = 220;
constexpr int kMaxExtraTriggerRows = kMaxTaskConditions - 1; // C1 is the form's own

// Asked of the field's own state: the form's answer follows what is on the
// screen, and while the panel is on a hidden tab every row would read as
// hidden, so a row to hide would stay shown over its neighbours.
void showRow(QFormLayout& form, QWidget* field, bool visible) {
    // Equality means the two disagree: a field that is hidden (true) and wanted visible (true)
    // needs the call, while one that is shown (false) and wanted visible (true) does not.
    if (field->isHidden() == visible) {
        form.setRowVisible(field, visible);
    }
}

// With nothing selected currentData() is an invalid variant, which toInt() turns into 0, so the
// answer is then that of the condition kind with value 0.
bool isRangeKind(const QComboBox* condition) {
    return isRangeCondition(static_cast<TriggerConditionKind>(condition->currentData().toInt()));
}

// Gives an empty string when nothing is selected; valueUnitOf and firstUnusedChannel both get ids
// in this form.
QString channelIdOf(const QComboBox* combo) {
    return combo->currentData(Qt::UserRole).toString();
}

// Nothing selected gives group 0, which logicPreviewText counts as group 1.
std::uint32_t groupOf(const QComboBox* combo) {
    return static_cast<std::uint32_t>(combo->currentData().toInt());
}

} // namespace

// The names and texts that tell an extra trigger row from an end row.
struct AcquisitionTaskPanel::ConditionRowKind {
    // This and the names below are object names. The divider's is used as it stands;
    // addConditionRow appends the row number to the others, so they end in an underscore.
    const char* divider;
    const char* channel;
    const char* remove;
    const char* condition;
    const char* threshold;
    const char* upperThreshold;
    const char* group;
    QString channelLabel; // with %1, the condition's number
    QString conditionLabel;
    QString thresholdLabel;
    int firstNumber; // the number of the first row
    TriggerConditionKind initialCondition;
    // The layout that takes the finished row. Removal must name the same layout, as
    // removeTriggerRow and removeEndRow do.
    QVBoxLayout* container;
};

// Conditions of one group are joined by "and", the groups by "or", in ascending group order
// because the map is sorted. Groups {1, 2, 1} in symbolic form give "(C1 && C3) || C2". The
// brackets appear only when a group has several members and there is more than one group; an empty
// list gives an empty string.
QString logicPreviewText(const std::vector<std::uint32_t>& groups, bool symbolic) {
    std::map<std::uint32_t, QStringList> names;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The position in the list is the condition's number, so callers must pass the groups in C
        // order. Group 0 is raised to 1.
        names[std::max<std::uint32_t>(groups[i], 1)].append(QStringLiteral("C%1").arg(i + 1));
    }
    const QString andJoiner = symbolic ? QStringLiteral(" && ") : QLatin1Char(' ') + desktop::tr("且") + QLatin1Char(' ');
    const QString orJoiner = symbolic ? QStringLiteral(" || ") : QLatin1Char(' ') + desktop::tr("或") + QLatin1Char(' ');
    QStringList parts;
    for (const auto& [group, members] : names) {
        const QString part = members.join(andJoiner);
        parts.append(members.size() >= 2 && names.size() >= 2 ? QLatin1Char('(') + part + QLatin1Char(')') : part);
    }
    return parts.join(orJoiner);
}

// The state lives in a dynamic property that a style sheet can select on. The early return spares
// a repolish on the many updates that change nothing.
void AcquisitionTaskPanel::setTriggerHintState(QWidget* hint, bool error) {
    const QString wanted = error ? QStringLiteral("error") : QStringLiteral("normal");
    if (hint->property("triggerHint").toString() == wanted) {
        return;
    }
    hint->setProperty("triggerHint", wanted);
    // Qt does not evaluate property selectors again when a property changes, so the widget has to
    // be polished afresh for the new state to show.
    hint->style()->unpolish(hint);
    hint->style()->polish(hint);
}

// Looks the channel up among the visible ones on each call, so a changed sensor or scale shows at
// the next update. An id that is not found, including the empty one, gives neither suffix nor
// tooltip.
AcquisitionTaskPanel::ValueUnit AcquisitionTaskPanel::valueUnitOf(const QString& channelId) const {
    const std::string id = channelId.toStdString();
    for (const ChannelDescriptor& channel : controller_->visibleChannels()) {
        if (channel.id != id) {
            continue;
        }
        // The measurement type may be absent, so it is tested before it is read. A TTL channel
        // gets the tooltip in place of a unit, whatever its scale says.
        const bool ttl = channel.measurementType && channel.measurementType->current == MeasurementType::ttl;
        if (ttl) {
            return {QString(), desktop::tr("TTL 低电平为 0，高电平为 1。")};
        }
        // Without a valid scale the sensor's unit would not fit the numbers, so the box counts in
        // raw "count".
        const QString unit = channel.scale.valid ? QString::fromStdString(channel.sensor.unit) : QStringLiteral("count");
        return {QLatin1Char(' ') + unit, QString()};
    }
    return {};
}

namespace {

void applyValueUnit(QDoubleSpinBox* box, const QString& suffix, const QString& toolTip) {
    if (box->suffix() != suffix) {
        box->setSuffix(suffix);
    }
    setToolTipIfChanged(box, toolTip);
}

} // namespace

// The form's own condition comes first, so index 0 is C1 and extra row i is C(i + 2). There is one
// entry per condition, and updateLogicEditors takes the size as their number.
std::vector<std::uint32_t> AcquisitionTaskPanel::triggerGroups() const {
    std::vector<std::uint32_t> groups{groupOf(ui_->triggerGroup)};
    for (const ConditionRow& row : extraTriggerRows_) {
        groups.push_back(groupOf(row.group));
    }
    return groups;
}

// Unlike the trigger list, this has no entry from the main form: the first end row is itself C1.
std::vector<std::uint32_t> AcquisitionTaskPanel::endGroups() const {
    std::vector<std::uint32_t> groups;
    for (const ConditionRow& row : endRows_) {
        groups.push_back(groupOf(row.group));
    }
    return groups;
}

// Also called from refreshTaskControls, because a task can start or end without any edit in the
// form. The size test stands before front(), so an empty list is never read and counts as the full
// view.
void AcquisitionTaskPanel::applyTaskView() {
    AcquisitionTaskPanelWidgets& w = *ui_;
    // A lone normal task is the manual recording of the toolbar, unless it
    // was started here: then it keeps its folder, status and stop button
    // in view until it ends, whichever tasks were removed meanwhile.
    const bool normalView = w.mode->currentData().toInt() == static_cast<int>(AcquisitionTaskMode::normal) &&
                            entries_.size() == 1 && !isTaskRunning(entries_.front().taskId);
    setVisibleIfChanged(w.normalHint, normalView);
    setVisibleIfChanged(w.topSpacer, normalView);
    setVisibleIfChanged(w.directoryRow, !normalView);
    setVisibleIfChanged(w.scrollArea, !normalView);
    setVisibleIfChanged(w.buttonRow, !normalView);
}

// Can be run after any change, since it works from what the widgets hold now and not from what was
// changed. It ends in refreshTaskControls because the reasons against starting depend on the same
// editors and rows.
void AcquisitionTaskPanel::updateConditionEditor() {
    AcquisitionTaskPanelWidgets& w = *ui_;
    const int mode = w.mode->currentData().toInt();
    const auto endCondition = static_cast<TaskEndCondition>(w.endCondition->currentData().toInt());
    const bool triggerMode = mode == static_cast<int>(AcquisitionTaskMode::trigger);

    // The multi-channel end needs a row to edit. addEndConditionRow stores the new row and calls
    // this method again, and that inner call does the whole update, so this one returns. The
    // recursion stops there because endRows_ is no longer empty. While loading_ is set no row is
    // added here.
    if (triggerMode && endCondition == TaskEndCondition::conditions && endRows_.empty() && !loading_) {
        addEndConditionRow();
        return;
    }

    applyTaskView();
    setVisibleIfChanged(w.conditionsSection, mode != static_cast<int>(AcquisitionTaskMode::normal));

    // The mode goes into the stored entry at once. The revision rises only on a real change, since
    // each step makes otherTaskProblems work out its kept reasons again.
    if (!entries_.empty() && !loading_) {
        AcquisitionTaskEntry& entry = entries_[static_cast<std::size_t>(current_)];
        const auto storedMode = static_cast<AcquisitionTaskMode>(mode);
        if (entry.mode != storedMode) {
            entry.mode = storedMode;
            ++entriesRevision_;
        }
    }

    // The end value shares the unit of the trigger channel, as the single-value end has no channel
    // box of its own.
    const ValueUnit unit = valueUnitOf(channelIdOf(w.triggerChannel));
    for (QDoubleSpinBox* box : {w.threshold, w.upperThreshold, w.endValue}) {
        applyValueUnit(box, unit.suffix, unit.toolTip);
    }
    const bool rangeKind = isRangeKind(w.triggerCondition);
    // The same box serves as the single value or as the lower limit of a range, so its label has
    // to follow the condition kind.
    setTextIfChanged(w.thresholdLabel, rangeKind ? desktop::tr("区间下限") : desktop::tr("触发值"));
    setToolTipIfChanged(w.triggerChannel, w.triggerChannel->currentText());

    updateModeRows(mode, rangeKind);
    updateTriggerLogic(triggerMode);
    updateEndLogic(triggerMode && endCondition == TaskEndCondition::conditions);

    setTextIfChanged(w.repeatLabel, triggerMode ? desktop::tr("触发次数") : desktop::tr("采集次数"));
    setEnabledIfChanged(w.repeatCount, !w.unlimitedRepeats->isChecked());
    refreshTaskControls();
}

// Decides each row afresh from the mode and the check boxes, so no row depends on what was shown
// before. A row that one mode hides keeps its value for when it is shown again.
void AcquisitionTaskPanel::updateModeRows(int mode, bool rangeKind) {
    AcquisitionTaskPanelWidgets& w = *ui_;
    QFormLayout& form = *w.form;
    using Mode = AcquisitionTaskMode;
    const auto is = [mode](Mode m) { return mode == static_cast<int>(m); };
    const bool trigger = is(Mode::trigger);
    const bool periodic = is(Mode::periodic);
    const bool timedOrCountdown = is(Mode::timed) || is(Mode::countdown);
    const bool unlimited = w.unlimitedDuration->isChecked();
    const bool repeating = periodic || trigger;
    const auto endCondition = static_cast<TaskEndCondition>(w.endCondition->currentData().toInt());
    // Two exclusive ways to end: one value to pass, or a list of conditions. Both use the hold and
    // post times further down, and any other end condition shows neither.
    const bool endValue = endCondition == TaskEndCondition::below || endCondition == TaskEndCondition::above;
    const bool endList = endCondition == TaskEndCondition::conditions;

    // Combo boxes are named through their parent because the form's row holds the surrounding
    // holder widget, not the box itself.
    for (QWidget* field : {w.startTriggerHeader, w.endTriggerHeader, w.triggerChannel->parentWidget(),
                           w.triggerCondition->parentWidget(), static_cast<QWidget*>(w.threshold),
                           static_cast<QWidget*>(w.addTriggerChannel), static_cast<QWidget*>(w.holdSeconds),
                           static_cast<QWidget*>(w.preSeconds), w.endCondition->parentWidget()}) {
        showRow(form, field, trigger);
    }
    showRow(form, w.upperThreshold, trigger && rangeKind);
    // This range test relies on the order of the enumerators: a mode added between periodic and
    // trigger gets both headers, one added outside that range gets none.
    showRow(form, w.durationHeader, mode >= static_cast<int>(Mode::periodic) && mode <= static_cast<int>(Mode::trigger));
    showRow(form, w.scheduleHeader, mode >= static_cast<int>(Mode::periodic) && mode <= static_cast<int>(Mode::trigger));
    showRow(form, w.unlimitedDuration, timedOrCountdown || trigger);
    // A periodic task shows its duration even if the unlimited box is still checked from another
    // mode. A trigger task never shows it and has the post time in its place.
    showRow(form, w.duration, periodic || (timedOrCountdown && !unlimited));
    showRow(form, w.postSeconds, trigger && !unlimited);
    showRow(form, w.interval, periodic);
    showRow(form, w.startImmediately, periodic);
    // A timed task always needs its start time; a periodic one needs it only when it does not
    // start at once.
    showRow(form, w.startAt, (periodic && !w.startImmediately->isChecked()) || is(Mode::timed));
    showRow(form, w.delay, is(Mode::countdown));
    showRow(form, w.repeatRow, repeating);
    showRow(form, w.limitEnd, repeating);
    showRow(form, w.endAt, repeating && w.limitEnd->isChecked());
    showRow(form, w.endValue, trigger && endValue);
    showRow(form, w.endHoldSeconds, trigger && (endValue || endList));
    showRow(form, w.endPostSeconds, trigger && (endValue || endList));
    showRow(form, w.endTriggers, trigger && endList);
    showRow(form, w.addEndTriggerChannel, trigger && endList);
}

// Serves both the trigger and the end logic. With inUse false all of its rows are hidden, whatever
// the logic box says. The size of groups bounds the minimum count and is the number of conditions
// the expression is checked against.
void AcquisitionTaskPanel::updateLogicEditors(bool inUse, QComboBox* logic, QSpinBox* minCount,
                                              QLineEdit* expression, QLabel* hint,
                                              const std::vector<std::uint32_t>& groups) {
    QFormLayout& form = *ui_->form;
    const auto chosen = static_cast<TriggerLogic>(logic->currentData().toInt());
    const int count = static_cast<int>(groups.size());
    showRow(form, logic->parentWidget(), inUse);

    const bool atLeastN = inUse && chosen == TriggerLogic::atLeastN;
    showRow(form, minCount, atLeastN);
    if (atLeastN) {
        // Lowering the maximum clamps the value and would emit valueChanged in the middle of this
        // update. With three conditions left, a 5 becomes 3, and it stays 3 when conditions are
        // added again.
        const QSignalBlocker blocker(minCount);
        minCount->setMaximum(count); // lowers a larger value
    }

    const bool custom = inUse && chosen == TriggerLogic::expression;
    showRow(form, expression, custom);
    // An empty expression starts from the current grouping, so three conditions in group 1 give
    // "C1 && C2 && C3". Text made of spaces counts as empty. The signals are blocked because the
    // change comes from the update itself.
    if (custom && expression->text().trimmed().isEmpty()) {
        const QSignalBlocker blocker(expression);
        expression->setText(logicPreviewText(groups, true));
    }

    if (inUse && chosen == TriggerLogic::groups) {
        setTextIfChanged(hint, desktop::tr("逻辑预览：%1").arg(logicPreviewText(groups, false)));
        setTriggerHintState(hint, false);
    } else if (custom) {
        // Checked again on each update, since adding or removing a condition changes the count
        // even when the text stays the same.
        const TriggerExpressionValidation verdict = validateTriggerExpression(
            expression->text().trimmed().toStdString(), static_cast<std::uint64_t>(count));
        if (verdict.valid) {
            setTextIfChanged(hint, desktop::tr("表达式有效 · 支持 C1~C%1、&&/且、||/或、!/非、括号").arg(count));
        } else {
            setTextIfChanged(hint, translateRuntimeText(QString::fromStdString(verdict.message)));
        }
        setTriggerHintState(hint, !verdict.valid);
    }
    // The other logics have no hint. Its old text remains in the hidden label and is replaced
    // before the row is shown again.
    showRow(form, hint, inUse && (chosen == TriggerLogic::groups || custom));
}

// Does for one added row what updateConditionEditor does for the form's own condition, with the
// unit taken from the row's own channel. The caller passes the number label and decides on the
// group box, as both depend on the whole list.
void AcquisitionTaskPanel::updateConditionRow(const ConditionRow& row, const QString& label,
                                              const QString& valueLabel, bool groupShown) {
    setTextIfChanged(row.channelLabel, label);
    setToolTipIfChanged(row.channel, row.channel->currentText());
    const ValueUnit unit = valueUnitOf(channelIdOf(row.channel));
    applyValueUnit(row.threshold, unit.suffix, unit.toolTip);
    applyValueUnit(row.upperThreshold, unit.suffix, unit.toolTip);
    const bool rangeKind = isRangeKind(row.condition);
    setTextIfChanged(row.thresholdLabel, rangeKind ? desktop::tr("区间下限") : valueLabel);
    // Each added row has its own form layout, so its fields must be looked up there and not in the
    // main form.
    showRow(*row.form, row.upperThreshold, rangeKind);
    showRow(*row.form, row.group->parentWidget(), groupShown);
}

// With no extra row there is one condition and nothing to combine: the logic rows are hidden and
// the channel label loses its "C1".
void AcquisitionTaskPanel::updateTriggerLogic(bool triggerMode) {
    AcquisitionTaskPanelWidgets& w = *ui_;
    const bool inUse = triggerMode && !extraTriggerRows_.empty();
    setTextIfChanged(w.triggerChannelLabel, extraTriggerRows_.empty() ? desktop::tr("触发通道") : desktop::tr("触发通道 C%1").arg(1));
    updateLogicEditors(inUse, w.triggerLogic, w.triggerMinCount, w.triggerExpression, w.triggerLogicHint,
                       triggerGroups());
    const bool groupsShown =
        inUse && static_cast<TriggerLogic>(w.triggerLogic->currentData().toInt()) == TriggerLogic::groups;
    showRow(*w.form, w.triggerGroup->parentWidget(), groupsShown);
    showRow(*w.form, w.extraTriggers, inUse);
    // A further row needs both room under the limit and at least one channel to choose from.
    setEnabledIfChanged(w.addTriggerChannel, static_cast<int>(extraTriggerRows_.size()) < kMaxExtraTriggerRows &&
                                                 w.triggerChannel->count() > 0);
    for (std::size_t i = 0; i < extraTriggerRows_.size(); ++i) {
        // The offset is 2 because C1 is the form's own row. Labels are written anew from the
        // position, so after C2 is removed the old C3 reads C2.
        updateConditionRow(extraTriggerRows_[i], desktop::tr("触发通道 C%1").arg(i + 2), desktop::tr("触发值"), groupsShown);
    }
}

// Combining needs at least two end rows, since here C1 is one of the rows. customEnd is true only
// for a trigger task that ends on conditions.
void AcquisitionTaskPanel::updateEndLogic(bool customEnd) {
    AcquisitionTaskPanelWidgets& w = *ui_;
    const bool inUse = customEnd && endRows_.size() >= 2;
    updateLogicEditors(inUse, w.endLogic, w.endMinCount, w.endExpression, w.endLogicHint, endGroups());
    const bool groupsShown =
        inUse && static_cast<TriggerLogic>(w.endLogic->currentData().toInt()) == TriggerLogic::groups;
    setEnabledIfChanged(w.addEndTriggerChannel,
                        static_cast<int>(endRows_.size()) < kMaxTaskConditions && w.triggerChannel->count() > 0);
    for (std::size_t i = 0; i < endRows_.size(); ++i) {
        // The remove button of a lone row is greyed, in step with the limit that removeEndRow
        // applies.
        setEnabledIfChanged(endRows_[i].remove, endRows_.size() >= 2);
        updateConditionRow(endRows_[i], desktop::tr("结束通道 C%1").arg(i + 1), desktop::tr("结束值"), groupsShown);
    }
}

// Builds the widgets of one row but neither stores the row nor connects its remove button; the
// caller does both and then updates the editor. number counts from 1 within the list. The widgets
// all end up below row.widget, so deleting that one frees the whole row.
AcquisitionTaskPanel::ConditionRow AcquisitionTaskPanel::addConditionRow(const ConditionRowKind& kind, int number,
                                                                         const QString& initialChannel) {
    ConditionRow row;
    row.widget = new QWidget;
    auto* rowLayout = new QVBoxLayout(row.widget);
    rowLayout->setContentsMargins(0, 4, 0, 0);
    rowLayout->setSpacing(6);
    auto* divider = new QFrame;
    divider->setObjectName(QString::fromLatin1(kind.divider));
    divider->setFrameShape(QFrame::HLine);
    rowLayout->addWidget(divider);
    row.form = new QFormLayout;
    configureTaskForm(*row.form);
    rowLayout->addLayout(row.form);

    const QString suffix = QString::number(number);
    row.channel = new QComboBox;
    row.channel->setObjectName(QString::fromLatin1(kind.channel) + suffix);
    auto* options = new ComboOptionsModel(row.channel);
    options->setOptions(channelOptions());
    row.channel->setModel(options);
    row.channel->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row.channel->setMinimumContentsLength(10);
    // An id that is not among the options gives index -1, so the row starts with no channel and
    // editorStartFacts counts it as unchosen.
    row.channel->setCurrentIndex(row.channel->findData(initialChannel, Qt::UserRole));

    auto* channelHolder = new QWidget;
    fitField(channelHolder, kFieldWidth);
    auto* holderLayout = new QHBoxLayout(channelHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(8);
    holderLayout->addWidget(fieldHolder(row.channel, kRowChannelWidth, kFieldLeastWidth - 80));
    row.remove = new QPushButton(desktop::tr("移除"));
    row.remove->setObjectName(QString::fromLatin1(kind.remove) + suffix);
    row.remove->setFixedSize(72, kFieldHeight);
    row.remove->setStyleSheet(QStringLiteral("padding:0 8px;"));
    holderLayout->addWidget(row.remove);
    // The first extra trigger row has number 1 and firstNumber 2, which gives C2; the first end
    // row has 1 and 1, which gives C1.
    row.channelLabel = new QLabel(kind.channelLabel.arg(number + kind.firstNumber - 1));
    row.form->addRow(row.channelLabel, channelHolder);

    row.condition = new QComboBox;
    row.condition->setObjectName(QString::fromLatin1(kind.condition) + suffix);
    fillTriggerConditionOptions(row.condition);
    row.condition->setCurrentIndex(row.condition->findData(static_cast<int>(kind.initialCondition)));
    row.form->addRow(new QLabel(kind.conditionLabel), fieldHolder(row.condition, kFieldWidth));
    row.threshold = valueSpinBox(QString::fromLatin1(kind.threshold) + suffix);
    row.thresholdLabel = new QLabel(kind.thresholdLabel);
    row.form->addRow(row.thresholdLabel, row.threshold);
    row.upperThreshold = valueSpinBox(QString::fromLatin1(kind.upperThreshold) + suffix);
    row.upperThreshold->setValue(1.0);
    row.form->addRow(new QLabel(desktop::tr("区间上限")), row.upperThreshold);
    row.group = new QComboBox;
    row.group->setObjectName(QString::fromLatin1(kind.group) + suffix);
    fillGroupOptions(row.group);
    row.form->addRow(new QLabel(desktop::tr("所属分组")), fieldHolder(row.group, kFieldWidth));
    // Separate form layouts size their label columns separately. The shared minimum width lines
    // the fields of the rows up with each other.
    for (int formRow = 0; formRow < row.form->rowCount(); ++formRow) {
        if (QLayoutItem* item = row.form->itemAt(formRow, QFormLayout::LabelRole)) {
            item->widget()->setMinimumWidth(labelWidth_);
        }
    }

    // Connected only now: the setCurrentIndex calls above would otherwise run
    // updateConditionEditor while the row is not yet in its list.
    for (QComboBox* combo : {row.channel, row.condition, row.group}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &AcquisitionTaskPanel::updateConditionEditor);
    }
    kind.container->addWidget(row.widget);
    row.widget->show();
    return row;
}

// Does nothing once the limit is reached, so the disabled add button is not the only guard.
void AcquisitionTaskPanel::addTriggerConditionRow() {
    if (static_cast<int>(extraTriggerRows_.size()) >= kMaxExtraTriggerRows) {
        return;
    }
    const ConditionRowKind kind{"taskTriggerDivider",
                                "acquisitionTaskExtraTriggerChannel_",
                                "removeAcquisitionTaskTriggerChannel_",
                                "acquisitionTaskExtraTriggerCondition_",
                                "acquisitionTaskExtraThreshold_",
                                "acquisitionTaskExtraUpperThreshold_",
                                "acquisitionTaskExtraTriggerGroup_",
                                desktop::tr("触发通道 C%1"),
                                desktop::tr("触发条件"),
                                desktop::tr("触发值"),
                                2,
                                TriggerConditionKind::greater,
                                ui_->extraTriggersLayout};
    // The form's own channel counts as used too, so the new row proposes a channel that no trigger
    // condition watches yet, if there is one.
    QStringList used{channelIdOf(ui_->triggerChannel)};
    for (const ConditionRow& row : extraTriggerRows_) {
        used.append(channelIdOf(row.channel));
    }
    const ConditionRow row =
        addConditionRow(kind, static_cast<int>(extraTriggerRows_.size()) + 1, firstUnusedChannel(used));
    // Captures the widget and not the index, because indexes shift when an earlier row is removed.
    connect(row.remove, &QPushButton::clicked, this, [this, widget = row.widget] { removeTriggerRow(widget); });
    // Stored before the update, which takes the count, the labels and the groups from this list.
    extraTriggerRows_.push_back(row);
    updateConditionEditor();
}

// May also be called by updateConditionEditor itself, when the end on conditions is chosen and the
// list is empty.
void AcquisitionTaskPanel::addEndConditionRow() {
    if (static_cast<int>(endRows_.size()) >= kMaxTaskConditions) {
        return;
    }
    const ConditionRowKind kind{"taskEndTriggerDivider",
                                "acquisitionTaskEndTriggerChannel_",
                                "removeAcquisitionTaskEndTriggerChannel_",
                                "acquisitionTaskEndTriggerCondition_",
                                "acquisitionTaskEndThreshold_",
                                "acquisitionTaskEndUpperThreshold_",
                                "acquisitionTaskEndTriggerGroup_",
                                desktop::tr("结束通道 C%1"),
                                desktop::tr("结束条件类型"),
                                desktop::tr("结束值"),
                                1,
                                TriggerConditionKind::less,
                                ui_->endTriggersLayout};
    // The first end row takes the trigger channel. With the initial kinds, "less" here and
    // "greater" in an extra trigger row, the usual pair is to start above a value and end below
    // one. Later rows take a channel no end row uses yet.
    QString initial;
    if (endRows_.empty()) {
        const QString triggerChannel = channelIdOf(ui_->triggerChannel);
        initial = ui_->triggerChannel->findData(triggerChannel, Qt::UserRole) >= 0 ? triggerChannel
                                                                                   : firstUnusedChannel({});
    } else {
        QStringList used;
        for (const ConditionRow& row : endRows_) {
            used.append(channelIdOf(row.channel));
        }
        initial = firstUnusedChannel(used);
    }
    const ConditionRow row = addConditionRow(kind, static_cast<int>(endRows_.size()) + 1, initial);
    connect(row.remove, &QPushButton::clicked, this, [this, widget = row.widget] { removeEndRow(widget); });
    endRows_.push_back(row);
    updateConditionEditor();
}

// When every channel is used it falls back to the first one, so two rows may watch the same
// channel. Without any options the result is empty and the new row stays unchosen.
QString AcquisitionTaskPanel::firstUnusedChannel(const QStringList& used) const {
    const QList<ComboOption>& options = ui_->triggerChannelOptions->options();
    for (const ComboOption& option : options) {
        if (!used.contains(option.data.toString())) {
            return option.data.toString();
        }
    }
    return options.isEmpty() ? QString() : options.front().data.toString();
}

// Finds the row by its widget and returns false, changing nothing, if it is not in the list.
bool AcquisitionTaskPanel::removeConditionRow(std::vector<ConditionRow>& rows, QVBoxLayout* container,
                                              QWidget* rowWidget) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [rowWidget](const ConditionRow& row) { return row.widget == rowWidget; });
    if (found == rows.end()) {
        return false;
    }
    container->removeWidget(rowWidget);
    // Erased before updateConditionEditor runs, so that the update no longer touches the row and
    // renumbers the ones behind it.
    rows.erase(found);
    rowWidget->hide();
    // The call comes from the clicked signal of a button inside this widget. Deleting it at once
    // would destroy the sender while its signal is still being handled.
    rowWidget->deleteLater();
    updateConditionEditor();
    return true;
}

void AcquisitionTaskPanel::removeTriggerRow(QWidget* rowWidget) {
    removeConditionRow(extraTriggerRows_, ui_->extraTriggersLayout, rowWidget);
}

// An emptied list would not stay empty anyway: with the end on conditions still chosen,
// updateConditionEditor would add a fresh default row.
void AcquisitionTaskPanel::removeEndRow(QWidget* rowWidget) {
    // The multi-channel end keeps at least one row.
    if (endRows_.size() >= 2) {
        removeConditionRow(endRows_, ui_->endTriggersLayout, rowWidget);
    }
}

} // namespace tovrin::desktop
