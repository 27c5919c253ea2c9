#pragma once

// The widgets of the acquisition-task panel that its operations reach after
// construction, named after their object names. All are owned by the widget
// tree; this only points at them.

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace tovrin::desktop {

class ComboOptionsModel;
class DateTimeEdit;
class DurationEdit;
class ElidedLine;
class FlowLayout;

struct AcquisitionTaskPanelWidgets {
    // Task bar.
    QLabel* taskListLabel = nullptr;
    // The label, the task tabs, then the add and remove buttons, wrapping
    // onto further lines where the panel is narrow.
    FlowLayout* taskBar = nullptr;
    QPushButton* addTask = nullptr;
    QPushButton* removeTask = nullptr;

    // Top row: mode, folder and the filler between them.
    QBoxLayout* topRow = nullptr;
    QLabel* modeLabel = nullptr;
    QComboBox* mode = nullptr;
    QWidget* directoryRow = nullptr;
    QLabel* directoryLabel = nullptr;
    QLineEdit* directory = nullptr;
    QPushButton* chooseDirectory = nullptr;
    QWidget* topSpacer = nullptr;
    QLabel* normalHint = nullptr;

    // Body: the conditions beside (or above) the record channels.
    QScrollArea* scrollArea = nullptr;
    QBoxLayout* body = nullptr;
    QWidget* conditionsSection = nullptr;
    QFormLayout* form = nullptr;

    // Start trigger.
    QWidget* startTriggerHeader = nullptr;
    QLabel* triggerChannelLabel = nullptr;
    QComboBox* triggerChannel = nullptr;
    ComboOptionsModel* triggerChannelOptions = nullptr;
    QComboBox* triggerCondition = nullptr;
    QLabel* thresholdLabel = nullptr;
    QDoubleSpinBox* threshold = nullptr;
    QDoubleSpinBox* upperThreshold = nullptr;
    QComboBox* triggerGroup = nullptr;
    QComboBox* triggerLogic = nullptr;
    QSpinBox* triggerMinCount = nullptr;
    QLineEdit* triggerExpression = nullptr;
    QLabel* triggerLogicHint = nullptr;
    QWidget* extraTriggers = nullptr;
    QVBoxLayout* extraTriggersLayout = nullptr;
    QPushButton* addTriggerChannel = nullptr;
    QDoubleSpinBox* holdSeconds = nullptr;

    // End trigger.
    QWidget* endTriggerHeader = nullptr;
    QComboBox* endCondition = nullptr;
    QDoubleSpinBox* endValue = nullptr;
    QComboBox* endLogic = nullptr;
    QSpinBox* endMinCount = nullptr;
    QLineEdit* endExpression = nullptr;
    QLabel* endLogicHint = nullptr;
    QWidget* endTriggers = nullptr;
    QVBoxLayout* endTriggersLayout = nullptr;
    QPushButton* addEndTriggerChannel = nullptr;
    QDoubleSpinBox* endHoldSeconds = nullptr;

    // Recording length.
    QWidget* durationHeader = nullptr;
    QDoubleSpinBox* preSeconds = nullptr;
    QDoubleSpinBox* endPostSeconds = nullptr;
    QCheckBox* unlimitedDuration = nullptr;
    DurationEdit* duration = nullptr;
    DurationEdit* postSeconds = nullptr;
    QLabel* crossingNote = nullptr; // which crossings start no file
    DurationEdit* interval = nullptr;

    // Schedule.
    QWidget* scheduleHeader = nullptr;
    QCheckBox* startImmediately = nullptr;
    DateTimeEdit* startAt = nullptr;
    DurationEdit* delay = nullptr;
    QLabel* repeatLabel = nullptr;
    QWidget* repeatRow = nullptr;
    QSpinBox* repeatCount = nullptr;
    QCheckBox* unlimitedRepeats = nullptr;
    QCheckBox* limitEnd = nullptr;
    DateTimeEdit* endAt = nullptr;

    // Record channels.
    QTableWidget* channels = nullptr;

    // Bottom row.
    QWidget* buttonRow = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* startAll = nullptr;
    QLabel* status = nullptr;
    ElidedLine* statusLine = nullptr; // shows status within its width
    QLabel* fileCount = nullptr;
};

} // namespace tovrin::desktop
