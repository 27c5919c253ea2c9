// The acquisition-task panel's construction: the widget tree, the connections
// of the editors and of the controller, and the first task, taken from the
// editors as they start.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/task_channel_header.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tovrin::desktop {

// The controller must not be null: it is connected to and its channel list read during
// construction. The build steps come before connectEditors, which dereferences the widgets they
// put into ui_.
AcquisitionTaskPanel::AcquisitionTaskPanel(Controller* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), ui_(std::make_unique<AcquisitionTaskPanelWidgets>()) {
    setObjectName(QStringLiteral("acquisitionTaskPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    buildTaskBar();
    buildTopRow();
    buildBody();
    buildButtonRow();
    connectEditors();

    // This task takes number 1, which is why nextTaskNumber_ starts at 2.
    AcquisitionTaskEntry first;
    first.taskName = desktop::tr("任务 %1").arg(1);
    first.outputDirectory = ui_->directory->text();
    first.startsAt = ui_->startAt->dateTime();
    first.endsAt = ui_->endAt->dateTime();
    // Handlers index entries_ with current_, so the entry has to be stored before the refresh and
    // rebuild calls below.
    entries_.push_back(std::move(first));
    current_ = 0;
    refreshDefaultStart();
    rebuildTaskTabs();
    rebuildChannelTable();
    // rebuildChannelTable blocks the table's signals, so the select-all box does not follow by
    // itself and is recounted here.
    updateSelectAllState();
}

// Defaulted here and not in the header, where AcquisitionTaskPanelWidgets is only declared:
// unique_ptr needs the complete type to delete it.
AcquisitionTaskPanel::~AcquisitionTaskPanel() = default;

void AcquisitionTaskPanel::connectEditors() {
    AcquisitionTaskPanelWidgets& w = *ui_;
    // The cast is unchecked, so the table's horizontal header has to be a TaskChannelHeader by the
    // time this runs.
    auto& header = static_cast<TaskChannelHeader&>(*w.channels->horizontalHeader());
    // clicked, unlike toggled, is not emitted when code sets the box, so updateSelectAllState can
    // change it without ticking or clearing every channel.
    connect(header.selectAllBox(), &QCheckBox::clicked, this, &AcquisitionTaskPanel::selectAllChannels);
    connect(w.channels, &QTableWidget::itemChanged, this, &AcquisitionTaskPanel::storeChannelCheck);
    // Before the editors' own updates: whoever comes to set a start time
    // finds its default ahead of the clock.
    connect(w.mode, &QComboBox::currentIndexChanged, this, &AcquisitionTaskPanel::refreshDefaultStart);
    connect(w.startImmediately, &QCheckBox::toggled, this, &AcquisitionTaskPanel::refreshDefaultStart);
    // Any change of the value that gets here marks the current task's start as set by the user, a
    // setDateTime from code included. Code that merely moves the default must therefore keep this
    // signal from arriving. Until the first entry exists there is nothing to mark.
    connect(w.startAt, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!entries_.empty()) {
            entries_[static_cast<std::size_t>(current_)].startEdited = true;
        }
    });
    // Qt calls slots in the order they were connected, so on a change of mode refreshDefaultStart
    // has already run when updateConditionEditor does. The same holds for startImmediately in the
    // list of boxes below.
    for (QComboBox* combo : {w.mode, w.triggerChannel, w.triggerCondition, w.triggerGroup, w.triggerLogic,
                             w.endCondition, w.endLogic}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &AcquisitionTaskPanel::updateConditionEditor);
    }
    for (QLineEdit* expression : {w.triggerExpression, w.endExpression}) {
        connect(expression, &QLineEdit::textChanged, this, &AcquisitionTaskPanel::updateConditionEditor);
    }
    connect(w.addTriggerChannel, &QPushButton::clicked, this, &AcquisitionTaskPanel::addTriggerConditionRow);
    connect(w.addEndTriggerChannel, &QPushButton::clicked, this, &AcquisitionTaskPanel::addEndConditionRow);
    for (QCheckBox* box : {w.startImmediately, w.unlimitedRepeats, w.limitEnd, w.unlimitedDuration}) {
        connect(box, &QCheckBox::toggled, this, &AcquisitionTaskPanel::updateConditionEditor);
    }
    connect(w.directory, &QLineEdit::textChanged, this, [this](const QString& text) {
        ui_->directory->setToolTip(text);
        refreshTaskControls();
    });
    connect(w.chooseDirectory, &QPushButton::clicked, this, &AcquisitionTaskPanel::chooseOutputDirectory);
    connect(w.addTask, &QPushButton::clicked, this, &AcquisitionTaskPanel::addTaskTab);
    connect(w.removeTask, &QPushButton::clicked, this, &AcquisitionTaskPanel::removeTaskTab);
    connect(w.start, &QPushButton::clicked, this, &AcquisitionTaskPanel::startCurrentTask);
    connect(w.stop, &QPushButton::clicked, this, &AcquisitionTaskPanel::stopCurrentTask);
    connect(w.startAll, &QPushButton::clicked, this, &AcquisitionTaskPanel::startAllTasks);

    connect(controller_, &Controller::message, this, &AcquisitionTaskPanel::takeControllerMessage);
    connect(controller_, &Controller::updated, this, &AcquisitionTaskPanel::refreshTaskControls);
    // The rebuild sets the check marks with signals blocked, so the select-all box needs its own
    // recount afterwards.
    connect(controller_, &Controller::channelsChanged, this, [this] {
        rebuildChannelTable();
        updateSelectAllState();
    });
}

// Messages outside a start are ignored. Within one, each message replaces the one before: if two
// arrive, startMessage_ holds the second.
void AcquisitionTaskPanel::takeControllerMessage(const QString& text) {
    if (startInProgress_) {
        startMessage_ = text;
    }
}

} // namespace tovrin::desktop
