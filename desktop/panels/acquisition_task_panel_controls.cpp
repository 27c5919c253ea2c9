// The panel's controls in step with the tasks: why the current task cannot
// start, the enable states, the start-all button, the status and file-count
// labels and the tab buttons. This runs on every controller refresh, so the
// other tasks' reasons are kept until something they depend on changes, and
// nothing is set that already shows its value.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/task_file_count_text.h"
#include "desktop/displays/elided_line.h"
#include "desktop/panels/acquisition_task_panel_problems.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/item_check_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>

namespace tovrin::desktop {

// Turns the editors and the controller's state into reasons against starting, and those into
// enable states and tooltips. The current task is judged by the facts gathered here from the live
// editors, the others by their stored entries through otherTaskProblems. refreshTaskControls
// drives it: it works out the current reason, sets the editors and buttons, and passes the reason
// on to refreshStartAll, so both start buttons agree. An empty reason means that nothing stands in
// the way.
TaskStartFacts AcquisitionTaskPanel::editorStartFacts() const {
    const AcquisitionTaskPanelWidgets& w = *ui_;
    TaskStartFacts facts;
    const QTableWidget& table = *w.channels;
    for (int row = 0; row < table.rowCount() && !facts.channelsChosen; ++row) {
        facts.channelsChosen = itemCheckState(table.item(row, 0)) == Qt::Checked;
    }
    facts.folderChosen = !w.directory->text().trimmed().isEmpty();
    // The facts below concern trigger tasks only; for the other modes they keep the defaults of
    // TaskStartFacts.
    if (w.mode->currentData().toInt() != static_cast<int>(AcquisitionTaskMode::trigger)) {
        return facts;
    }
    const auto unchosen = [](const ConditionRow& row) { return row.channel->currentIndex() < 0; };
    facts.triggerChannelsChosen = w.triggerChannel->currentIndex() >= 0 &&
                                  std::none_of(extraTriggerRows_.begin(), extraTriggerRows_.end(), unchosen);
    const bool customEnd =
        static_cast<TaskEndCondition>(w.endCondition->currentData().toInt()) == TaskEndCondition::conditions;
    facts.endChannelsChosen =
        !customEnd || (!endRows_.empty() && std::none_of(endRows_.begin(), endRows_.end(), unchosen));
    // Without extra rows the logic is not in use, so an expression left in the hidden field must
    // not block the start. The count includes the form's own C1: two extra rows make three
    // conditions.
    facts.triggerExpressionValid =
        extraTriggerRows_.empty() ||
        customLogicValid(static_cast<TriggerLogic>(w.triggerLogic->currentData().toInt()),
                         w.triggerExpression->text().toStdString(), extraTriggerRows_.size() + 1);
    // No 1 is added here, because the end rows already include C1.
    facts.endExpressionValid =
        !customEnd || customLogicValid(static_cast<TriggerLogic>(w.endLogic->currentData().toInt()),
                                       w.endExpression->text().toStdString(), endRows_.size());
    return facts;
}

// The kept reasons hold only while all the inputs compared here are equal; a new input to
// taskEntryProblem has to join the comparison and the assignments below. The current and the
// running tasks get an empty text. The reference is to the cache itself, so the next call may
// change what it shows.
const std::vector<QString>& AcquisitionTaskPanel::otherTaskProblems(const std::vector<bool>& running,
                                                                    bool canStart) {
    OtherTaskProblems& cache = otherTaskProblems_;
    const bool current = cache.valid && cache.entriesRevision == entriesRevision_ &&
                         cache.channelsRevision == channelsRevision_ && cache.currentIndex == current_ &&
                         cache.settingsPending == settingsPending_ && cache.canStart == canStart &&
                         cache.running == running;
    if (current) {
        return cache.problems;
    }
    cache.problems.assign(entries_.size(), QString());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (static_cast<int>(i) != current_ && !running[i]) {
            cache.problems[i] = taskEntryProblem(entries_[i]);
        }
    }
    cache.valid = true;
    cache.entriesRevision = entriesRevision_;
    cache.channelsRevision = channelsRevision_;
    cache.currentIndex = current_;
    cache.settingsPending = settingsPending_;
    cache.canStart = canStart;
    cache.running = running;
    return cache.problems;
}

// One idle task that cannot start blocks the button for all, and the first such task in list order
// is named in the tooltip. The running flags are collected once, so the cache and the loop below
// judge by the same state.
void AcquisitionTaskPanel::refreshStartAll(const QString& currentProblem, bool canStart) {
    AcquisitionTaskPanelWidgets& w = *ui_;
    const bool several = entries_.size() >= 2;
    setVisibleIfChanged(w.startAll, several);
    if (!several) {
        return;
    }
    std::vector<bool> running(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        running[i] = isTaskRunning(entries_[i].taskId);
    }
    const std::vector<QString>& problems = otherTaskProblems(running, canStart);
    QString firstProblem;
    bool anyIdle = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (running[i]) {
            continue;
        }
        anyIdle = true;
        // The current task's slot in the cache is left empty, so its reason has to come from the
        // caller, who read it from the editors.
        const QString& problem = static_cast<int>(i) == current_ ? currentProblem : problems[i];
        if (!problem.isEmpty()) {
            firstProblem = entries_[i].taskName + desktop::tr("：") + problem;
            break;
        }
    }
    // With every task running there is no problem but nothing to start either, so the button is
    // off and the tooltip says why.
    setEnabledIfChanged(w.startAll, anyIdle && firstProblem.isEmpty());
    setToolTipIfChanged(w.startAll, anyIdle ? firstProblem : desktop::tr("全部任务已在运行中"));
}

void AcquisitionTaskPanel::refreshTaskControls() {
    if (entries_.empty()) {
        return;
    }
    AcquisitionTaskPanelWidgets& w = *ui_;
    const TaskRuntimeStatus status = controller_->taskStatus(entries_[static_cast<std::size_t>(current_)].taskId);
    const bool canStart = controller_->canStartTask();
    // A running task gets no reason, so its start button is disabled by the running state alone
    // and shows no tooltip.
    const QString problem =
        status.running ? QString() : taskStartProblem(settingsPending_, canStart, editorStartFacts());

    // The content of the scroll area is disabled and not the area itself, so the settings of a
    // running task can still be scrolled through.
    for (QWidget* editor : {static_cast<QWidget*>(w.mode), w.directoryRow, w.scrollArea->widget(),
                            static_cast<QWidget*>(w.channels)}) {
        setEnabledIfChanged(editor, !status.running);
    }
    setEnabledIfChanged(w.start, !status.running && problem.isEmpty());
    setToolTipIfChanged(w.start, problem);
    setEnabledIfChanged(w.stop, status.running);
    refreshStartAll(problem, canStart);

    // The first text that applies wins: the message of a start attempt while the task is idle,
    // then the controller's status, then the reason against starting, then the plain idle text. A
    // running task therefore never shows the start message.
    QString statusText;
    if (!status.running && !startMessage_.isEmpty()) {
        statusText = startMessage_;
    } else if (!status.statusText.isEmpty()) {
        statusText = status.statusText;
    } else if (!problem.isEmpty()) {
        statusText = problem;
    } else {
        statusText = desktop::tr("任务未启动");
    }
    w.statusLine->setText(statusText);

    const QString files = taskFileCountText(status, FileCountWording::files);
    if (!files.isEmpty()) {
        setTextIfChanged(w.fileCount, files);
    }
    setVisibleIfChanged(w.fileCount, !files.isEmpty());
    applyTaskView();
    refreshTaskTabs();
}

} // namespace tovrin::desktop
