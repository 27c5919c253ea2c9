#pragma once

// The option lists and fixed texts of the acquisition-task panel, each written
// once: the combo boxes' options with the codes they carry as user data, the
// mode labels of the tab buttons, the auto-zero explanation, the settings key
// of the remembered output folder and the shared form settings.

#include <QList>
#include <QString>
#include <QStringView>

class QFormLayout;
class QWidget;

namespace tovrin::desktop {

// At most C1 to C8 in a trigger or end list; groups 1 to 4.
inline constexpr int kMaxTaskConditions = 8;
inline constexpr int kTaskGroups = 4;
inline constexpr int kMaxRepeatCount = 1000000;

// The size of the panel's option fields: kFieldWidth where the panel has
// the room, narrower down to kFieldLeastWidth where it has not.
inline constexpr int kFieldWidth = 300;
inline constexpr int kFieldLeastWidth = 200;
inline constexpr int kFieldHeight = 36;

// Sizes field as one of the panel's option fields at most width wide.
void fitField(QWidget* field, int width, int least = kFieldLeastWidth);

// The auto-zero averaging time a channel starts with.
inline constexpr double kDefaultAutoZeroSeconds = 1.0;

// The folder of the last task that started.
inline constexpr QStringView kOutputDirectoryKey = u"acquisitionTask/outputDirectory";

struct CodeOption {
    QString text; // translated
    int code;
};

// In the order the combo boxes show them.
QList<CodeOption> taskModeOptions();
QList<CodeOption> triggerConditionOptions();
QList<CodeOption> triggerLogicOptions();
QList<CodeOption> endConditionOptions();

// The label of a mode code; "常规采集" for any code that is not a mode.
QString taskModeLabel(int code);

// When and how the controller zeroes the channels before recording.
QString autoZeroExplanation();

// The settings of the task form and of every condition row's form.
void configureTaskForm(QFormLayout& form);

// The remembered output folder, else the folder manual recordings start in.
QString rememberedOutputFolder();

} // namespace tovrin::desktop
