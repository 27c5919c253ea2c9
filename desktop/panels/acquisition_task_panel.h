#pragma once

// The acquisition-task panel: several tasks side by side, one per tab button,
// each with its mode, output folder, trigger and end conditions, schedule and
// record channels. One set of editors shows the current task; the others wait
// as stored entries. The panel turns a task into the controller's task
// definition and starts and stops it through the controller.
//
// The class is spread over files by concern:
//   acquisition_task_panel.cpp             construction and connections
//   acquisition_task_panel_layout.cpp      the widget tree and its factories
//   acquisition_task_panel_tabs.cpp        the tab strip, adding and removing tasks
//   acquisition_task_panel_entries.cpp     storing and showing entries
//   acquisition_task_panel_definition.cpp  the task definition of the editors or an entry
//   acquisition_task_panel_conditions.cpp  the condition editor and its rows
//   acquisition_task_panel_channels.cpp    the record-channel table and its maps
//   acquisition_task_panel_controls.cpp    enable states, tooltips and status texts
//   acquisition_task_panel_problems.cpp    why a task cannot start
//   acquisition_task_panel_start.cpp       starting and stopping tasks
//   acquisition_task_panel_folder.cpp      the folder chooser, pending settings, the width rule
//   acquisition_task_panel_options.cpp     option lists and fixed texts (free functions)

#include "desktop/controller/acquisition_task_definition.h"
#include "desktop/panels/acquisition_task_panel_entry.h"
#include "desktop/panels/acquisition_task_panel_options.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QWidget>

class QTimer;

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QSpinBox;
class QTableWidgetItem;
class QVBoxLayout;

namespace tovrin::desktop {

class Controller;
class DateTimeEdit;
struct ComboOption;
struct AcquisitionTaskPanelWidgets;
struct TaskStartFacts;

// The logic of conditions in groups, as text: each group's conditions joined
// by AND (in parentheses when there are several groups), the groups joined by
// OR, in ascending group number; a group number below 2 is group 1. Symbolic
// "(C1 && C2) || C3", else with the translated words "(C1 且 C2) 或 C3".
QString logicPreviewText(const std::vector<std::uint32_t>& groups, bool symbolic);

class AcquisitionTaskPanel : public QWidget {
    Q_OBJECT

public:
    AcquisitionTaskPanel(Controller* controller, QWidget* parent = nullptr);
    ~AcquisitionTaskPanel() override;

    // Whether the window's channel configuration has edits that were neither
    // applied nor discarded; no task starts meanwhile.
    void setSettingsPending(bool pending);

    const std::vector<AcquisitionTaskEntry>& taskEntries() const { return entries_; }
    int currentTaskIndex() const { return current_; }

    // The current task as its editors show it.
    AcquisitionTaskDefinition taskDefinitionFromUi() const;
    // A stored task, over the controller's channel list as it is now.
    AcquisitionTaskDefinition taskDefinitionFromEntry(const AcquisitionTaskEntry& entry) const;

signals:
    // A start left every task of the panel running.
    void taskStarted();

protected:
    // Below 760 px the top row and the body are stacked.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend struct AcquisitionTaskPanelProbe; // tests

    // An extra trigger row (C2 onwards) or an end row, made by addConditionRow.
    struct ConditionRow {
        QWidget* widget = nullptr;
        QFormLayout* form = nullptr;
        QLabel* channelLabel = nullptr;
        QComboBox* channel = nullptr;
        QComboBox* condition = nullptr;
        QComboBox* group = nullptr;
        QLabel* thresholdLabel = nullptr;
        QDoubleSpinBox* threshold = nullptr;
        QDoubleSpinBox* upperThreshold = nullptr;
        QPushButton* remove = nullptr;
    };
    struct ConditionRowKind;
    // The other tasks' reasons not to start, kept while what they depend on
    // stays as it was.
    struct OtherTaskProblems {
        bool valid = false;
        std::uint64_t entriesRevision = 0;
        std::uint64_t channelsRevision = 0;
        int currentIndex = 0;
        bool settingsPending = false;
        bool canStart = false;
        std::vector<bool> running;
        std::vector<QString> problems; // per entry; empty for the current one
    };
    // What the value boxes of a condition show for its channel.
    struct ValueUnit {
        QString suffix;
        QString toolTip;
    };

    // acquisition_task_panel_layout.cpp
    void buildTaskBar();
    void buildTopRow();
    void buildBody();
    void buildTaskForm();
    void buildChannelSection();
    void buildButtonRow();
    void applySharedLabelWidth();
    // A field of the form at most width wide, which gives way where the panel
    // is narrow rather than run past it.
    static QWidget* fieldHolder(QWidget* control, int width, int least = kFieldLeastWidth);
    static QWidget* sectionHeader(const QString& title, const QString& objectName, bool first);
    static QDoubleSpinBox* valueSpinBox(const QString& objectName);
    static QDoubleSpinBox* secondsSpinBox(const QString& objectName, double value);
    static DateTimeEdit* dateTimeField(const QString& objectName, int secondsFromNow);
    static void fillTriggerConditionOptions(QComboBox* combo);
    static void fillGroupOptions(QComboBox* combo);
    static void fillLogicOptions(QComboBox* combo);

    // acquisition_task_panel.cpp
    void connectEditors();
    void takeControllerMessage(const QString& text);

    // acquisition_task_panel_start_time.cpp
    QDateTime defaultStartTime() const;
    // Every start the user has not set moves to the default.
    void refreshDefaultStart();
    // Once a second while in view, at the clock's whole second.
    void followClock();

    // acquisition_task_panel_tabs.cpp
    void addTaskTab();
    void removeTaskTab();
    void rebuildTaskTabs();
    void refreshTaskTabs();
    void selectTaskEntry(int position);
    void renumberTaskNames();
    bool isTaskRunning(const std::string& taskId) const;

    // acquisition_task_panel_entries.cpp
    void storeTaskEntry();
    void showTaskEntry();
    void readEditors(AcquisitionTaskEntry& entry) const;
    static TriggerCondition rowCondition(const ConditionRow& row);
    static void showRowCondition(const ConditionRow& row, const TriggerCondition& condition);
    void clearConditionRows();

    // acquisition_task_panel_definition.cpp
    std::vector<std::string> checkedTableChannels() const;

    // acquisition_task_panel_conditions.cpp
    void updateConditionEditor();
    // The lone normal task's short view, or the whole form with its buttons.
    void applyTaskView();
    void updateModeRows(int mode, bool rangeKind);
    void updateTriggerLogic(bool triggerMode);
    void updateEndLogic(bool customEnd);
    void updateLogicEditors(bool inUse, QComboBox* logic, QSpinBox* minCount, QLineEdit* expression, QLabel* hint,
                            const std::vector<std::uint32_t>& groups);
    void updateConditionRow(const ConditionRow& row, const QString& label, const QString& valueLabel,
                            bool groupShown);
    void addTriggerConditionRow();
    void addEndConditionRow();
    ConditionRow addConditionRow(const ConditionRowKind& kind, int number, const QString& initialChannel);
    QString firstUnusedChannel(const QStringList& used) const;
    bool removeConditionRow(std::vector<ConditionRow>& rows, QVBoxLayout* container, QWidget* rowWidget);
    void removeTriggerRow(QWidget* rowWidget);
    void removeEndRow(QWidget* rowWidget);
    ValueUnit valueUnitOf(const QString& channelId) const;
    static void setTriggerHintState(QWidget* hint, bool error);
    std::vector<std::uint32_t> triggerGroups() const;
    std::vector<std::uint32_t> endGroups() const;

    // acquisition_task_panel_channels.cpp
    void rebuildChannelTable();
    void updateSelectAllState();
    QList<ComboOption> channelOptions() const;
    void addAutoZeroCells(int row, const std::string& channelId);
    void selectAllChannels(bool included);
    void storeChannelCheck(QTableWidgetItem* item);

    // acquisition_task_panel_controls.cpp: status and enable states; runs
    // after every editor change and on the controller's refresh.
    void refreshTaskControls();
    TaskStartFacts editorStartFacts() const;
    const std::vector<QString>& otherTaskProblems(const std::vector<bool>& running, bool canStart);
    void refreshStartAll(const QString& currentProblem, bool canStart);

    // acquisition_task_panel_problems.cpp
    QString taskEntryProblem(const AcquisitionTaskEntry& entry) const;
    bool conditionsUsePhysicalChannels(const std::vector<TriggerCondition>& conditions) const;

    // acquisition_task_panel_start.cpp
    void startCurrentTask();
    void stopCurrentTask();
    void startAllTasks();
    bool startWithCapture(const AcquisitionTaskDefinition& definition);
    bool everyTaskRunning() const;

    // acquisition_task_panel_folder.cpp
    void chooseOutputDirectory();

    Controller* controller_;
    std::unique_ptr<AcquisitionTaskPanelWidgets> ui_;
    QTimer* clockFollower_ = nullptr; // runs while the panel is in view

    std::vector<AcquisitionTaskEntry> entries_;
    int current_ = 0;
    int nextTaskNumber_ = 2; // task ids are never reused
    std::uint64_t entriesRevision_ = 0;  // grows with every change of a stored entry
    std::uint64_t channelsRevision_ = 0; // grows with every rebuild of the channel table

    bool loading_ = false;
    bool settingsPending_ = false;
    bool startInProgress_ = false;
    QString startMessage_;

    // The current task's per-channel choices, edited by the record-channel table.
    std::map<std::string, bool> includedChannels_;
    std::map<std::string, bool> autoZeroEnabled_;
    std::map<std::string, double> autoZeroSecondsByChannel_;

    std::vector<ConditionRow> extraTriggerRows_; // C2 to C8
    std::vector<ConditionRow> endRows_;          // end C1 to C8
    std::vector<QPushButton*> tabButtons_;
    int labelWidth_ = 0;
    OtherTaskProblems otherTaskProblems_;
};

} // namespace tovrin::desktop
