// The acquisition-task panel's widget tree: the task bar, the mode and folder
// row, the task form with every mode's controls, the record-channel table and
// the button row, and the small factories the rows are made with.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/translation.h"
#include "desktop/displays/elided_line.h"
#include "desktop/displays/item_delegate.h"
#include "desktop/displays/wrapping_label.h"
#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/duration_edit.h"
#include "desktop/panels/elided_path_edit.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/panels/eliding_combo_box.h"
#include "desktop/panels/task_channel_header.h"
#include "desktop/panels/whole_content_scroll_area.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

namespace tovrin::desktop {

namespace {

// One width in pixels for each table column: channel, device, auto-zero and zeroing time. The
// table is made with four columns, so a column added there needs a width here and a heading.
constexpr int kChannelColumnWidths[] = {96, 200, 92, 148};
constexpr int kGivingWayColumn = 1; // the device column

// Where the page is narrow the device column gives way first, down to the
// header's minimum section, so that the auto-zero headings stay whole and in
// view; where it is wide the last column stretches.
class DeviceColumnGivesWay : public QObject {
public:
    // The table is the filter's parent and deletes it. The viewport is watched, not the table,
    // because its width is what the columns really get, without frame and scroll bar.
    explicit DeviceColumnGivesWay(QTableWidget* table) : QObject(table), table_(table) {
        table->viewport()->installEventFilter(this);
    }

    // Returning false passes the event on, so the viewport still handles its own resize.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            fit();
        }
        return false;
    }

private:
    // Gives the device column what the other three leave, between the header's minimum and its own
    // 200. The others take 96 + 92 + 148 = 336: a viewport of 480 leaves 144, one of 400 would
    // leave 64 and gets the minimum of 76, and one of 700 is held at 200. The sum uses the
    // constants, not the current widths, so a column dragged by the user doesn't change it. The
    // header's minimum must not exceed 200, as std::clamp needs ordered bounds.
    void fit() {
        QHeaderView* header = table_->horizontalHeader();
        int others = 0;
        for (int column = 0; column < int(std::size(kChannelColumnWidths)); ++column) {
            others += column == kGivingWayColumn ? 0 : kChannelColumnWidths[column];
        }
        const int width = std::clamp(table_->viewport()->width() - others, header->minimumSectionSize(),
                                     kChannelColumnWidths[kGivingWayColumn]);
        // Resizing only on a real change spares the table a needless new layout.
        if (header->sectionSize(kGivingWayColumn) != width) {
            header->resizeSection(kGivingWayColumn, width);
        }
    }

    QTableWidget* table_;
};

constexpr int kTabButtonHeight = 30;
constexpr int kAddRowButtonHeight = 32;
constexpr double kValueLimit = 1e12;

// Takes the untranslated text and translates it here. The buddy must be the control that takes the
// focus, not a holder around it. The label has no parent until a layout takes it.
QLabel* formLabel(const char* text, QWidget* buddy) {
    auto* label = new QLabel(desktop::tr(text));
    label->setBuddy(buddy);
    return label;
}

// Starts at 2, the default of the entry's minimum match counts. The full range is only the
// starting one: rows added later narrow the maximum, and setMinimumCount() widens it again before
// a stored count is shown.
QSpinBox* minimumCountBox(const char* objectName) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(1, kMaxTaskConditions);
    box->setValue(2);
    fitField(box, kFieldWidth);
    return box;
}

// The placeholder shows the syntax, with conditions named by their number. The text is stored as
// typed, so whoever evaluates it must cope with surrounding spaces.
QLineEdit* expressionEdit(const char* objectName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(desktop::tr("例如：(C1 && C2) || (C3 && !C4)"));
    fitField(edit, kFieldWidth);
    return edit;
}

// Made empty; the text is set later. Word wrap and the maximum width keep a long hint from
// widening the form's field column.
QLabel* logicHint(const char* objectName) {
    auto* hint = new QLabel;
    hint->setObjectName(QString::fromLatin1(objectName));
    hint->setWordWrap(true);
    hint->setMaximumWidth(kFieldWidth);
    return hint;
}

// A full-width container whose rows are added at run time.
QWidget* rowContainer(const char* objectName, QVBoxLayout*& layout) {
    // The layout is handed back through the reference so that rows can be added later. A widget
    // added to it becomes a child of the container, which is how clearConditionRows() gets from a
    // row back to its layout.
    auto* container = new QWidget;
    container->setObjectName(QString::fromLatin1(objectName));
    layout = new QVBoxLayout(container);
    // Without margins an empty container adds no border of its own to the form.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return container;
}

QPushButton* addRowButton(const char* text, const char* objectName) {
    // The plus sign stays outside the translated text, so the translation is looked up by the
    // wording alone.
    auto* button = new QPushButton(QStringLiteral("+ ") + desktop::tr(text));
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedHeight(kAddRowButtonHeight);
    return button;
}

// The fixed-width fields hold option texts that some languages make longer
// than the field: those are shortened, with the whole text as tool tip.
QComboBox* optionCombo(const char* objectName) {
    auto* combo = new ElidingComboBox;
    combo->setObjectName(QString::fromLatin1(objectName));
    return combo;
}

} // namespace

// Puts the control in a holder of the same size and returns the holder, which is what goes into
// the form. Code that looks up the form row by its field, for instance with labelForField(), must
// therefore pass the holder; the label's buddy is still the control.
QWidget* AcquisitionTaskPanel::fieldHolder(QWidget* control, int width, int least) {
    fitField(control, width, least);
    auto* holder = new QWidget;
    fitField(holder, width, least);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    return holder;
}

// A title followed by a line that fills the rest of the row. The first header gets a top margin of
// 2, later ones 10, to set them off from the rows above.
QWidget* AcquisitionTaskPanel::sectionHeader(const QString& title, const QString& objectName, bool first) {
    auto* header = new QWidget;
    header->setObjectName(objectName);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, first ? 2 : 10, 0, 2);
    layout->setSpacing(10);
    auto* label = new QLabel(title);
    // Every header's label gets this same name, so a particular section can only be found by the
    // name of the header widget around it.
    label->setObjectName(QStringLiteral("muted"));
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the foreground colour, so the colour property is what tints
    // it.
    line->setStyleSheet(QStringLiteral("color:rgba(148,163,184,0.28);"));
    layout->addWidget(label, 0);
    layout->addWidget(line, 1);
    return header;
}

// The object name may be empty and is then left unset. Values are rounded to six decimals:
// 0.1234567 is shown, and read back by readEditors(), as 0.123457.
QDoubleSpinBox* AcquisitionTaskPanel::valueSpinBox(const QString& objectName) {
    auto* box = new QDoubleSpinBox;
    if (!objectName.isEmpty()) {
        box->setObjectName(objectName);
    }
    box->setDecimals(6);
    // The range has to be set, as a QDoubleSpinBox starts at 0 to 99.99 and would clamp negative
    // or larger thresholds.
    box->setRange(-kValueLimit, kValueLimit);
    fitField(box, kFieldWidth);
    return box;
}

// Seconds to the millisecond, never negative, with the same upper limit as the duration fields.
// The range is set before the value, because the default maximum of 99.99 would cut a larger one.
QDoubleSpinBox* AcquisitionTaskPanel::secondsSpinBox(const QString& objectName, double value) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(objectName);
    box->setDecimals(3);
    box->setRange(0.0, DurationEdit::kMaximumSeconds);
    box->setValue(value);
    fitField(box, kFieldWidth);
    return box;
}

// The offset counts from the moment the panel is built: 60 puts the start a minute ahead, 3600
// puts the end an hour ahead.
DateTimeEdit* AcquisitionTaskPanel::dateTimeField(const QString& objectName, int secondsFromNow) {
    auto* field = new DateTimeEdit(QDateTime::currentDateTime().addSecs(secondsFromNow), nullptr);
    field->setObjectName(objectName);
    fitField(field, kFieldWidth);
    return field;
}

// The code is stored as the item's user data, where selectData() searches for it and
// rowCondition() casts it back to TriggerConditionKind. The option codes must therefore equal the
// enum's values.
void AcquisitionTaskPanel::fillTriggerConditionOptions(QComboBox* combo) {
    for (const CodeOption& option : triggerConditionOptions()) {
        combo->addItem(option.text, option.code);
    }
}

// Groups count from 1, and the number is both the text and the stored code. The first item is thus
// the entry's default group 1.
void AcquisitionTaskPanel::fillGroupOptions(QComboBox* combo) {
    for (int group = 1; group <= kTaskGroups; ++group) {
        combo->addItem(desktop::tr("组 %1").arg(group), group);
    }
}

// Serves both the start and the end logic; readEditors() casts either code back to TriggerLogic.
void AcquisitionTaskPanel::fillLogicOptions(QComboBox* combo) {
    for (const CodeOption& option : triggerLogicOptions()) {
        combo->addItem(option.text, option.code);
    }
}

// Like the other build methods, this appends to the panel's own layout, so the order of their
// calls is the order on screen. The task list label made here must exist before buildBody()
// measures the labels.
void AcquisitionTaskPanel::buildTaskBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("acquisitionTaskBar"));
    // The tabs grow with the tasks and their modes' names: where the panel
    // is narrow they wrap onto further lines rather than being cut.
    ui_->taskBar = new FlowLayout(bar, 8, 8);
    ui_->taskBar->setContentsMargins(0, 0, 0, 4);
    ui_->taskListLabel = new QLabel(desktop::tr("任务列表"));
    ui_->addTask = new QPushButton(QStringLiteral("+ ") + desktop::tr("新建任务"));
    ui_->addTask->setObjectName(QStringLiteral("addAcquisitionTask"));
    ui_->addTask->setFixedHeight(kTabButtonHeight);
    ui_->removeTask = new QPushButton(desktop::tr("删除任务"));
    ui_->removeTask->setObjectName(QStringLiteral("removeAcquisitionTask"));
    ui_->removeTask->setFixedHeight(kTabButtonHeight);
    ui_->taskBar->addWidget(ui_->taskListLabel);
    ui_->taskBar->addWidget(ui_->addTask);
    ui_->taskBar->addWidget(ui_->removeTask);
    // The cast isn't checked: the panel's layout must already be set and must be a box layout.
    static_cast<QBoxLayout*>(this->layout())->addWidget(bar);
}

// Makes the mode and folder labels that applySharedLabelWidth() reads, so it has to run before
// buildBody(). The direction and spacing given here are those of a wide panel; resizeEvent()
// switches both.
void AcquisitionTaskPanel::buildTopRow() {
    auto* modeRow = new QWidget;
    // Beside the shared label width the mode's box gives way where the
    // panel is narrow, down to a width that still names the mode (the box
    // shortens a longer name and shows it whole in its tooltip), rather
    // than running past the panel.
    modeRow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(12);
    ui_->mode = optionCombo("acquisitionTaskMode");
    for (const CodeOption& option : taskModeOptions()) {
        ui_->mode->addItem(option.text, option.code);
    }
    ui_->modeLabel = formLabel("采集模式", ui_->mode);
    modeLayout->addWidget(ui_->modeLabel);
    ui_->mode->setFixedHeight(kFieldHeight);
    ui_->mode->setMinimumWidth(kFieldWidth / 2);
    ui_->mode->setMaximumWidth(kFieldWidth);
    ui_->mode->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    modeLayout->addWidget(ui_->mode, 1);

    ui_->directoryRow = new QWidget;
    auto* directoryLayout = new QHBoxLayout(ui_->directoryRow);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    directoryLayout->setSpacing(10);
    // A new panel starts with the remembered folder. It arrives through the constructor, before
    // any handler could see a change, so the tooltip is set by hand below.
    ui_->directory = new ElidedPathEdit(rememberedOutputFolder());
    ui_->directory->setObjectName(QStringLiteral("acquisitionTaskDirectory"));
    ui_->directory->setFixedHeight(kFieldHeight);
    ui_->directory->setToolTip(ui_->directory->text());
    ui_->directoryLabel = formLabel("保存目录", ui_->directory);
    ui_->chooseDirectory = new QPushButton(desktop::tr("选择目录"));
    ui_->chooseDirectory->setObjectName(QStringLiteral("chooseAcquisitionTaskDirectory"));
    ui_->chooseDirectory->setFixedHeight(kFieldHeight);
    directoryLayout->addWidget(ui_->directoryLabel);
    directoryLayout->addWidget(ui_->directory, 1);
    directoryLayout->addWidget(ui_->chooseDirectory);

    // An empty widget with the same stretch as the folder row. If the folder row is hidden, this
    // takes the spare width and the mode box stays at the left.
    ui_->topSpacer = new QWidget;
    ui_->topSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui_->topSpacer->setFixedHeight(1);

    ui_->topRow = new QBoxLayout(QBoxLayout::LeftToRight);
    ui_->topRow->setSpacing(24);
    ui_->topRow->addWidget(modeRow, 0);
    ui_->topRow->addWidget(ui_->directoryRow, 1);
    ui_->topRow->addWidget(ui_->topSpacer, 1);
    auto* outer = static_cast<QBoxLayout*>(layout());
    outer->addLayout(ui_->topRow);

    ui_->normalHint = new QLabel(desktop::tr("使用顶部的“开始预览”和“开始记录”手动采集。"));
    ui_->normalHint->setWordWrap(true);
    ui_->normalHint->setObjectName(QStringLiteral("acquisitionTaskNormalHint"));
    outer->addWidget(ui_->normalHint);
}

// Builds the scrolling part in a fixed order. The form must exist before buildTaskForm() fills it,
// the labels can only be measured once all rows are in, and the channel table comes last so that
// it sits after or beside the conditions.
void AcquisitionTaskPanel::buildBody() {
    ui_->scrollArea = new QScrollArea;
    ui_->scrollArea->setWidgetResizable(true);
    ui_->scrollArea->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 2, 0);
    contentLayout->setSpacing(10);
    // The direction is provisional: resizeEvent() puts the conditions and the table side by side
    // from a width of 760.
    ui_->body = new QBoxLayout(QBoxLayout::TopToBottom);
    ui_->body->setSpacing(24);
    contentLayout->addLayout(ui_->body, 1);
    ui_->scrollArea->setWidget(content);
    ui_->scrollArea->setObjectName(QStringLiteral("acquisitionTaskBody"));
    askForWholeContent(ui_->scrollArea);
    auto* outer = static_cast<QBoxLayout*>(layout());
    outer->addWidget(ui_->scrollArea, 1);
    // With the scroll area visible, its stretch of 1 takes the spare height. With it hidden, this
    // spacer takes it and keeps the rows above at the top.
    outer->addStretch(0);

    ui_->conditionsSection = new QWidget;
    auto* sectionLayout = new QVBoxLayout(ui_->conditionsSection);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(desktop::tr("任务条件"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    sectionLayout->addWidget(title);
    ui_->form = new QFormLayout;
    configureTaskForm(*ui_->form);
    sectionLayout->addLayout(ui_->form);
    // Below the form, where a wrapping label gets the height of all its lines.
    ui_->crossingNote = new WrappingLabel;
    ui_->crossingNote->setText(desktop::tr(
        "写入文件期间及开始后的触发前时长内，触发不另起文件。触发前时长长于到下一次触发的时间时，相邻的文件会有相同的样本。"));
    ui_->crossingNote->setObjectName(QStringLiteral("acquisitionTaskCrossingNote"));
    sectionLayout->addWidget(ui_->crossingNote);
    // Keeps the form at its natural height at the top when the table beside it is taller.
    sectionLayout->addStretch();
    // No stretch here, against 1 for the channel section: spare room goes to the table.
    ui_->body->addWidget(ui_->conditionsSection, 0);
    buildTaskForm();
    applySharedLabelWidth();
    buildChannelSection();
}

// Creates the rows of every mode in one form, in the order they appear. The starting values repeat
// the defaults of AcquisitionTaskEntry (duration 60 s, interval 300 s, delay 10 s, 1 s before and
// 5 s after a trigger), so a default changed in one place has to be changed in the other.
void AcquisitionTaskPanel::buildTaskForm() {
    QFormLayout& form = *ui_->form;
    AcquisitionTaskPanelWidgets& w = *ui_;
    // The field is what the form lays out, the buddy what the label gives the focus to. They
    // differ where a control sits in a holder. The label is returned for callers that need it
    // later.
    const auto addRow = [&form](const char* label, QWidget* field, QWidget* buddy) {
        QLabel* labelWidget = formLabel(label, buddy);
        form.addRow(labelWidget, field);
        return labelWidget;
    };

    w.startTriggerHeader = sectionHeader(desktop::tr("开始触发条件"), QStringLiteral("acquisitionTaskStartTriggerGroup"), true);
    // A row added with a single widget spans both columns.
    form.addRow(w.startTriggerHeader);
    w.triggerChannel = optionCombo("acquisitionTaskTriggerChannel");
    // setModel() doesn't take ownership, so the combo box is made the model's parent.
    w.triggerChannelOptions = new ComboOptionsModel(w.triggerChannel);
    w.triggerChannel->setModel(w.triggerChannelOptions);
    // The size hint follows the minimum length of 12 characters instead of the longest channel
    // name, which would otherwise widen the form.
    w.triggerChannel->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    w.triggerChannel->setMinimumContentsLength(12);
    w.triggerChannelLabel = addRow("触发通道", fieldHolder(w.triggerChannel, kFieldWidth), w.triggerChannel);
    w.triggerCondition = optionCombo("acquisitionTaskTriggerCondition");
    fillTriggerConditionOptions(w.triggerCondition);
    addRow("触发条件", fieldHolder(w.triggerCondition, kFieldWidth), w.triggerCondition);
    w.threshold = valueSpinBox(QStringLiteral("acquisitionTaskThreshold"));
    w.thresholdLabel = addRow("触发值", w.threshold, w.threshold);
    w.upperThreshold = valueSpinBox(QStringLiteral("acquisitionTaskUpperThreshold"));
    w.upperThreshold->setValue(1.0);
    addRow("区间上限", w.upperThreshold, w.upperThreshold);
    w.triggerGroup = optionCombo("acquisitionTaskTriggerGroup_0");
    fillGroupOptions(w.triggerGroup);
    addRow("所属分组", fieldHolder(w.triggerGroup, kFieldWidth), w.triggerGroup);
    w.triggerLogic = optionCombo("acquisitionTaskTriggerLogic");
    fillLogicOptions(w.triggerLogic);
    addRow("触发逻辑", fieldHolder(w.triggerLogic, kFieldWidth), w.triggerLogic);
    w.triggerMinCount = minimumCountBox("acquisitionTaskTriggerMinCount");
    addRow("至少满足数", w.triggerMinCount, w.triggerMinCount);
    w.triggerExpression = expressionEdit("acquisitionTaskTriggerExpression");
    addRow("逻辑表达式", w.triggerExpression, w.triggerExpression);
    w.triggerLogicHint = logicHint("acquisitionTaskTriggerLogicHint");
    // A null label leaves the label column empty and keeps the hint in line with the fields.
    form.addRow(nullptr, w.triggerLogicHint);
    // Holds the conditions from C2 on. C1 has the fixed editors above and is stored in the entry's
    // own fields.
    w.extraTriggers = rowContainer("acquisitionTaskExtraTriggers", w.extraTriggersLayout);
    form.addRow(w.extraTriggers);
    w.addTriggerChannel = addRowButton("添加触发通道", "addAcquisitionTaskTriggerChannel");
    form.addRow(nullptr, w.addTriggerChannel);
    w.holdSeconds = secondsSpinBox(QStringLiteral("acquisitionTaskHoldSeconds"), 0.0);
    addRow("阈值保持（秒）", w.holdSeconds, w.holdSeconds);

    w.endTriggerHeader = sectionHeader(desktop::tr("结束触发条件"), QStringLiteral("acquisitionTaskEndTriggerGroup"), false);
    form.addRow(w.endTriggerHeader);
    w.endCondition = optionCombo("acquisitionTaskEndCondition");
    // The codes are cast back to TaskEndCondition. Below and above compare the trigger channel
    // with the end value; the conditions choice uses the end rows with the logic, count and
    // expression that follow.
    for (const CodeOption& option : endConditionOptions()) {
        w.endCondition->addItem(option.text, option.code);
    }
    addRow("结束条件", fieldHolder(w.endCondition, kFieldWidth), w.endCondition);
    w.endValue = valueSpinBox(QStringLiteral("acquisitionTaskEndValue"));
    addRow("结束值", w.endValue, w.endValue);
    w.endLogic = optionCombo("acquisitionTaskEndTriggerLogic");
    fillLogicOptions(w.endLogic);
    addRow("结束逻辑", fieldHolder(w.endLogic, kFieldWidth), w.endLogic);
    w.endMinCount = minimumCountBox("acquisitionTaskEndTriggerMinCount");
    addRow("至少满足数", w.endMinCount, w.endMinCount);
    w.endExpression = expressionEdit("acquisitionTaskEndTriggerExpression");
    addRow("逻辑表达式", w.endExpression, w.endExpression);
    w.endLogicHint = logicHint("acquisitionTaskEndTriggerLogicHint");
    form.addRow(nullptr, w.endLogicHint);
    // Unlike the start side, the end has no fixed first condition: every one is a row in this
    // container and goes into endConditions.
    w.endTriggers = rowContainer("acquisitionTaskEndTriggers", w.endTriggersLayout);
    form.addRow(w.endTriggers);
    w.addEndTriggerChannel = addRowButton("添加结束条件", "addAcquisitionTaskEndTriggerChannel");
    form.addRow(nullptr, w.addEndTriggerChannel);
    w.endHoldSeconds = secondsSpinBox(QStringLiteral("acquisitionTaskEndHoldSeconds"), 0.0);
    addRow("结束阈值保持（秒）", w.endHoldSeconds, w.endHoldSeconds);

    w.durationHeader = sectionHeader(desktop::tr("单次记录时长"), QStringLiteral("acquisitionTaskDurationGroup"), false);
    form.addRow(w.durationHeader);
    w.preSeconds = secondsSpinBox(QStringLiteral("acquisitionTaskPreSeconds"), 1.0);
    addRow("触发前保留（秒）", w.preSeconds, w.preSeconds);
    w.endPostSeconds = secondsSpinBox(QStringLiteral("acquisitionTaskEndPostSeconds"), 0.0);
    addRow("结束触发后保留（秒）", w.endPostSeconds, w.endPostSeconds);
    // The check box carries its own text, so its row has no label.
    w.unlimitedDuration = new QCheckBox(desktop::tr("采集不限时"));
    w.unlimitedDuration->setObjectName(QStringLiteral("acquisitionTaskUnlimitedDuration"));
    form.addRow(nullptr, w.unlimitedDuration);
    w.duration = new DurationEdit("acquisitionTaskDurationSeconds", nullptr, 60.0);
    addRow("采集时长", w.duration, w.duration);
    // A duration field like the recording time, read with seconds(), whereas the pre-trigger time
    // above is a plain spin box read with value().
    w.postSeconds = new DurationEdit("acquisitionTaskPostSeconds", nullptr, 5.0);
    addRow("触发后采集时长", w.postSeconds, w.postSeconds);
    w.interval = new DurationEdit("acquisitionTaskIntervalSeconds", nullptr, 300.0);
    addRow("周期", w.interval, w.interval);

    w.scheduleHeader = sectionHeader(desktop::tr("任务计划"), QStringLiteral("acquisitionTaskScheduleGroup"), false);
    form.addRow(w.scheduleHeader);
    w.startImmediately = new QCheckBox(desktop::tr("立即开始第一轮"));
    w.startImmediately->setObjectName(QStringLiteral("acquisitionTaskStartImmediately"));
    w.startImmediately->setChecked(true);
    form.addRow(nullptr, w.startImmediately);
    // One minute ahead of the clock when the panel is built.
    w.startAt = dateTimeField(QStringLiteral("acquisitionTaskStartAt"), 60);
    addRow("开始时间", w.startAt, w.startAt);
    w.delay = new DurationEdit("acquisitionTaskDelaySeconds", nullptr, 10.0);
    addRow("等待时长", w.delay, w.delay);
    w.repeatRow = new QWidget;
    fitField(w.repeatRow, kFieldWidth);
    auto* repeatLayout = new QHBoxLayout(w.repeatRow);
    repeatLayout->setContentsMargins(0, 0, 0, 0);
    repeatLayout->setSpacing(10);
    w.repeatCount = new QSpinBox;
    w.repeatCount->setObjectName(QStringLiteral("acquisitionTaskRepeatCount"));
    // Zero isn't offered as a way to say endless. That is the check box's own flag, stored apart,
    // so the count is kept while the box is ticked.
    w.repeatCount->setRange(1, kMaxRepeatCount);
    w.repeatCount->setValue(1);
    w.repeatCount->setFixedHeight(kFieldHeight);
    w.unlimitedRepeats = new QCheckBox(desktop::tr("不限次数"));
    w.unlimitedRepeats->setObjectName(QStringLiteral("acquisitionTaskUnlimited"));
    repeatLayout->addWidget(w.repeatCount, 1);
    repeatLayout->addWidget(w.unlimitedRepeats);
    // The count is capped at half a field below; what it can't use of the row's width goes to this
    // spacer.
    repeatLayout->addStretch();
    // In a larger font the box beside the count needs more than its share of
    // a field's width: the row grows past the field rather than cut the
    // box's text, and the count keeps to half a field.
    w.repeatRow->setMaximumWidth(QWIDGETSIZE_MAX);
    w.repeatCount->setMaximumWidth(kFieldWidth / 2);
    w.repeatLabel = addRow("采集次数", w.repeatRow, w.repeatCount);
    w.limitEnd = new QCheckBox(desktop::tr("设置结束时间"));
    w.limitEnd->setObjectName(QStringLiteral("acquisitionTaskLimitEnd"));
    form.addRow(nullptr, w.limitEnd);
    // The proposed end is an hour ahead. Whether an end was asked for is stored separately, from
    // the check box above.
    w.endAt = dateTimeField(QStringLiteral("acquisitionTaskEndAt"), 3600);
    addRow("结束时间", w.endAt, w.endAt);
}

// Gives the mode label and the form's labels one width, so that their fields line up. The widest
// text decides: with labels of 64 and 80 pixels and a measured text of 91, all get 91 + 2 = 93.
// Needs the labels of the task bar, the top row and the form to exist.
void AcquisitionTaskPanel::applySharedLabelWidth() {
    int width = 0;
    for (const QLabel* label : {ui_->modeLabel, ui_->directoryLabel, ui_->taskListLabel}) {
        width = std::max(width, label->sizeHint().width());
    }
    const QFontMetrics metrics(font());
    // These texts are measured although no label built here shows them, so the column is already
    // wide enough for them. The numbered ones use the highest condition number, which has the most
    // digits. The extra 2 pixels are slack.
    for (const QString& text : {desktop::tr("区间下限"), desktop::tr("触发次数"), desktop::tr("触发通道 C%1").arg(kMaxTaskConditions),
                                desktop::tr("结束通道 C%1").arg(kMaxTaskConditions), desktop::tr("结束条件类型")}) {
        width = std::max(width, metrics.horizontalAdvance(text) + 2);
    }
    // The labels are collected first and widened in a second loop, since the final width is known
    // only after the last row.
    QList<QLabel*> formLabels;
    for (int row = 0; row < ui_->form->rowCount(); ++row) {
        // Rows spanning the form and rows with a null label have no item in the label column and
        // are skipped.
        if (QLayoutItem* item = ui_->form->itemAt(row, QFormLayout::LabelRole)) {
            if (auto* label = qobject_cast<QLabel*>(item->widget())) {
                formLabels.append(label);
                width = std::max(width, label->sizeHint().width());
            }
        }
    }
    // Kept for resizeEvent(), which gives the folder label this width only in a narrow panel. The
    // task list label is measured but not widened.
    labelWidth_ = width;
    ui_->modeLabel->setMinimumWidth(width);
    for (QLabel* label : formLabels) {
        label->setMinimumWidth(width);
    }
}

// Builds the table with headings and no rows; rebuildChannelTable() is called whenever a task is
// shown.
void AcquisitionTaskPanel::buildChannelSection() {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(desktop::tr("记录通道"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(title);

    auto* table = new QTableWidget(0, 4);
    ui_->channels = table;
    table->setObjectName(QStringLiteral("acquisitionTaskChannels"));
    installTaskChannelHeader(*table);
    table->setItemDelegate(new ItemDelegate(table));
    const QString explanation = autoZeroExplanation();
    const QStringList headings{desktop::tr("通道"), desktop::tr("设备"), desktop::tr("自动调零"), desktop::tr("调零时长（秒）")};
    for (int column = 0; column < headings.size(); ++column) {
        auto* item = new QTableWidgetItem(headings.at(column));
        // Columns 2 and 3 are the two auto-zero columns and share one explanation.
        if (column >= 2) {
            item->setToolTip(explanation);
        }
        table->setHorizontalHeaderItem(column, item);
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(50);
    // Fetched after installTaskChannelHeader(), so that the settings below reach the header the
    // table then has.
    QHeaderView* header = table->horizontalHeader();
    header->setFixedHeight(38);
    // Also the lower bound for the device column in DeviceColumnGivesWay. It is below all four
    // starting widths, so none of them is raised by it.
    header->setMinimumSectionSize(76);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Interactive sections accept widths set by code, which the loop below and the device column's
    // fitting depend on. The user can drag them too.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The last column takes what is left: in a viewport of 700 the first three use 96 + 200 + 92 =
    // 388 and it gets 312.
    header->setStretchLastSection(true);
    for (int column = 0; column < int(std::size(kChannelColumnWidths)); ++column) {
        table->setColumnWidth(column, kChannelColumnWidths[column]);
    }
    // No pointer is kept, as the table owns the filter.
    new DeviceColumnGivesWay(table);
    // Room for the heading of 38 and about two and a half rows of 50.
    table->setMinimumHeight(170);
    layout->addWidget(table);
    ui_->body->addWidget(section, 1);
}

// Appends the row below what the panel's layout already holds, so it has to be called after
// buildBody() to stand at the bottom.
void AcquisitionTaskPanel::buildButtonRow() {
    ui_->buttonRow = new QWidget;
    auto* layout = new QHBoxLayout(ui_->buttonRow);
    layout->setContentsMargins(0, 0, 0, 0);
    ui_->start = new QPushButton(desktop::tr("启动任务"));
    ui_->start->setObjectName(QStringLiteral("startAcquisitionTask"));
    ui_->stop = new QPushButton(desktop::tr("停止任务"));
    ui_->stop->setObjectName(QStringLiteral("stopAcquisitionTask"));
    ui_->startAll = new QPushButton(desktop::tr("全部启动"));
    ui_->startAll->setObjectName(QStringLiteral("startAllAcquisitionTasks"));
    // An explicit hide() outlasts the showing of the parent: the button stays away until it is
    // shown by name.
    ui_->startAll->hide();
    ui_->status = new QLabel;
    ui_->status->setObjectName(QStringLiteral("acquisitionTaskStatus"));
    // A status may name a recording's whole path, which no line breaks:
    // shortened to the row, the whole of it in the tooltip.
    ui_->statusLine = new ElidedLine(ui_->status);
    ui_->fileCount = new QLabel;
    ui_->fileCount->setObjectName(QStringLiteral("acquisitionTaskFileCount"));
    layout->addWidget(ui_->start);
    layout->addWidget(ui_->stop);
    layout->addWidget(ui_->startAll);
    // The status takes the spare width, which pushes the file count to the right edge.
    layout->addWidget(ui_->status, 1);
    layout->addWidget(ui_->fileCount);
    static_cast<QBoxLayout*>(this->layout())->addWidget(ui_->buttonRow);
}

} // namespace tovrin::desktop
