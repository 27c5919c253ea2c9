// The task panel's tabs on the real controller: the first task, adding and
// removing tasks with their ids, names and folders, and a task that keeps
// every field when the user switches away and back.
#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/duration_edit.h"
#include "desktop/panels/elided_path_edit.h"
#include "desktop/panels/eliding_combo_box.h"
#include "task_panel_rig.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include <array>

using namespace testsupport;
using tovrin::desktop::AcquisitionTaskEntry;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::AcquisitionTaskPanelProbe;
using tovrin::desktop::Theme;

namespace {

// Walks the tab buttons by number from 0 until find() returns null, which is the loop's one exit.
// The buttons must therefore be numbered without a gap: with tabs 0 and 2 but no 1, the list would
// stop after one text. The texts come from the widgets, so they also check what taskEntries()
// alone would not show.
QStringList tabTexts(PanelRig& rig) {
    QStringList texts;
    for (int i = 0;; ++i) {
        auto* tab = rig.find<QPushButton>(QStringLiteral("acquisitionTaskTab_%1").arg(i));
        if (tab == nullptr) {
            return texts;
        }
        texts.append(tab->text());
    }
}

// Reads the ids from the panel's entries rather than from widgets. A test that compares these ids
// and tabTexts() after the same click checks that the stored tasks and the tab row changed
// together.
QStringList taskIds(PanelRig& rig) {
    QStringList ids;
    for (const AcquisitionTaskEntry& entry : rig.panel.taskEntries()) {
        ids.append(QString::fromStdString(entry.taskId));
    }
    return ids;
}

// Condition 3 on dev/b from -2.5 to 7.25 in group 1 becomes "dev/b/3/-2.5/7.25/1". Channel names
// may hold slashes themselves, so the text is good for comparing and not for splitting again. The
// condition goes in as its number, so a code without a name still prints.
QString describe(const tovrin::TriggerCondition& c) {
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(QString::fromStdString(c.channel))
        .arg(static_cast<int>(c.condition))
        .arg(c.threshold)
        .arg(c.upperThreshold)
        .arg(c.group);
}

// Serves the maps of flags and the map of seconds alike, because QVariant turns a bool into "true"
// or "false" and a double into its digits. Two flags give "dev/a=false,dev/b=true", in the order
// the map yields them, and an empty map gives an empty text. A TriggerCondition still takes the
// overload above, since a plain function wins over an equally good template.
template <typename Map> QString describe(const Map& map) {
    QStringList parts;
    for (const auto& [key, value] : map) {
        parts.append(QString::fromStdString(key) + QLatin1Char('=') + QVariant(value).toString());
    }
    return parts.join(QLatin1Char(','));
}

// Every field of an entry, one line each, so that a difference names its field.
QStringList fieldsOf(const AcquisitionTaskEntry& e) {
    // The condition lists are joined in their stored order, so two rows that change places count
    // as a difference just like a changed value.
    QStringList extra;
    for (const auto& c : e.extraTriggerConditions) {
        extra.append(describe(c));
    }
    QStringList end;
    for (const auto& c : e.endConditions) {
        end.append(describe(c));
    }
    // QCOMPARE on string lists reports the first differing index with both texts, and the name at
    // the start of each text then tells which field was lost. The dates keep their milliseconds so
    // that a rounded time is seen. A field added to AcquisitionTaskEntry needs a line here, or the
    // test of tab switches will not notice when it is dropped.
    return {QStringLiteral("taskId ") + QString::fromStdString(e.taskId),
            QStringLiteral("taskName ") + e.taskName,
            QStringLiteral("mode %1").arg(static_cast<int>(e.mode)),
            QStringLiteral("outputDirectory ") + e.outputDirectory,
            QStringLiteral("includedChannels ") + describe(e.includedChannels),
            QStringLiteral("autoZeroEnabled ") + describe(e.autoZeroEnabled),
            QStringLiteral("autoZeroSecondsByChannel ") + describe(e.autoZeroSecondsByChannel),
            QStringLiteral("startImmediately %1").arg(e.startImmediately),
            QStringLiteral("startsAt ") + e.startsAt.toString(Qt::ISODateWithMs),
            QStringLiteral("unlimitedDuration %1").arg(e.unlimitedDuration),
            QStringLiteral("durationSeconds %1").arg(e.durationSeconds),
            QStringLiteral("intervalSeconds %1").arg(e.intervalSeconds),
            QStringLiteral("delaySeconds %1").arg(e.delaySeconds),
            QStringLiteral("repeatCount %1").arg(e.repeatCount),
            QStringLiteral("unlimitedRepeats %1").arg(e.unlimitedRepeats),
            QStringLiteral("limitEnd %1").arg(e.limitEnd),
            QStringLiteral("endsAt ") + e.endsAt.toString(Qt::ISODateWithMs),
            QStringLiteral("triggerChannel ") + QString::fromStdString(e.triggerChannel),
            QStringLiteral("condition %1").arg(static_cast<int>(e.condition)),
            QStringLiteral("threshold %1").arg(e.threshold),
            QStringLiteral("upperThreshold %1").arg(e.upperThreshold),
            QStringLiteral("group %1").arg(e.group),
            QStringLiteral("triggerLogic %1").arg(static_cast<int>(e.triggerLogic)),
            QStringLiteral("triggerMinMatchCount %1").arg(e.triggerMinMatchCount),
            QStringLiteral("triggerExpression ") + e.triggerExpression,
            QStringLiteral("extraTriggerConditions ") + extra.join(QLatin1Char(';')),
            QStringLiteral("holdSeconds %1").arg(e.holdSeconds),
            QStringLiteral("endCondition %1").arg(static_cast<int>(e.endCondition)),
            QStringLiteral("endThreshold %1").arg(e.endThreshold),
            QStringLiteral("endLogic %1").arg(static_cast<int>(e.endLogic)),
            QStringLiteral("endMinMatchCount %1").arg(e.endMinMatchCount),
            QStringLiteral("endExpression ") + e.endExpression,
            QStringLiteral("endConditions ") + end.join(QLatin1Char(';')),
            QStringLiteral("endHoldSeconds %1").arg(e.endHoldSeconds),
            QStringLiteral("endPostSeconds %1").arg(e.endPostSeconds),
            QStringLiteral("preSeconds %1").arg(e.preSeconds),
            QStringLiteral("postSeconds %1").arg(e.postSeconds),
            QStringLiteral("lastStartMessage ") + e.lastStartMessage};
}

// A missing box is recorded as a failure, but QVERIFY2 returns from this helper alone and the
// calling test goes on. QDoubleSpinBox clamps a value to its range and rounds it to its decimals,
// so pass values that the editor can hold exactly.
void setValue(PanelRig& rig, const QString& name, double value) {
    auto* box = rig.find<QDoubleSpinBox>(name);
    QVERIFY2(box, qPrintable(name));
    box->setValue(value);
}

// A trigger task that uses every editor: 3 extra and 3 end rows, at least 3
// of the 4 trigger and 3 of the 3 end conditions, expressions, both dates,
// every duration and the per-channel choices.
void fillTriggerTask(PanelRig& rig) {
    // 4 is the data code of the triggered mode. An added second task starts in that mode already,
    // and choosing it here keeps the helper independent of that default.
    rig.choose("acquisitionTaskMode", 4);
    rig.find<QLineEdit>("acquisitionTaskDirectory")->setText(rig.folder.path());
    rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(kBridgeB));
    rig.choose("acquisitionTaskTriggerCondition", 3);
    setValue(rig, "acquisitionTaskThreshold", -2.5);
    setValue(rig, "acquisitionTaskUpperThreshold", 7.25);
    // Together with the task's own trigger the three rows make four conditions, which the
    // expression below can name up to C4. The rows must exist before the lines that address their
    // editors by number.
    for (int i = 0; i < 3; ++i) {
        rig.click("addAcquisitionTaskTriggerChannel");
    }
    rig.choose("acquisitionTaskExtraTriggerCondition_2", 6);
    setValue(rig, "acquisitionTaskExtraThreshold_2", 12.5);
    rig.choose("acquisitionTaskExtraTriggerGroup_3", 4);
    rig.choose("acquisitionTaskTriggerLogic", 2);
    // Set after the rows were added, so that 3 is a count the four conditions can reach. The test
    // of tab switches asserts that 3 was stored, which would reveal a clamped count.
    rig.find<QSpinBox>("acquisitionTaskTriggerMinCount")->setValue(3);
    rig.find<QLineEdit>("acquisitionTaskTriggerExpression")->setText(QStringLiteral("C1 && (C2 || !C4)"));
    setValue(rig, "acquisitionTaskHoldSeconds", 0.25);
    rig.choose("acquisitionTaskEndCondition", 3);
    rig.click("addAcquisitionTaskEndTriggerChannel");
    rig.click("addAcquisitionTaskEndTriggerChannel");
    rig.choose("acquisitionTaskEndTriggerChannel_3", QString::fromStdString(kUnscaled));
    setValue(rig, "acquisitionTaskEndUpperThreshold_2", 3.5);
    rig.choose("acquisitionTaskEndTriggerLogic", 2);
    rig.find<QSpinBox>("acquisitionTaskEndTriggerMinCount")->setValue(3);
    rig.find<QLineEdit>("acquisitionTaskEndTriggerExpression")->setText(QStringLiteral("C1 || C3"));
    setValue(rig, "acquisitionTaskEndHoldSeconds", 1.5);
    setValue(rig, "acquisitionTaskEndPostSeconds", 2.5);
    setValue(rig, "acquisitionTaskPreSeconds", 3.0);
    // 3725.5 seconds are 1 hour, 2 minutes and 5.5 seconds, so hours, minutes, whole seconds and
    // the fraction all have to survive the trip through the editor.
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskPostSeconds")->setSeconds(3725.5);
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskDurationSeconds")->setSeconds(90.0);
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskIntervalSeconds")->setSeconds(600.0);
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskDelaySeconds")->setSeconds(12.0);
    rig.find<QSpinBox>("acquisitionTaskRepeatCount")->setValue(7);
    rig.find<QCheckBox>("acquisitionTaskLimitEnd")->setChecked(true);
    rig.find<QCheckBox>("acquisitionTaskStartImmediately")->setChecked(false);
    // The start and the end differ in month, day, hour, minute and second. Swapped editors or a
    // dropped part of the time would therefore change the stored fields.
    rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt")
        ->setDateTime(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskEndAt")
        ->setDateTime(QDateTime(QDate(2031, 6, 7), QTime(8, 9, 10)));
    auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
    // Rows 0 and 1 get opposite states: the first channel is left out, which gives dev/a=false in
    // the stored map, and the second has auto zero on with its own seconds. A row loaded with its
    // neighbour's choices would show.
    table->item(0, 0)->setCheckState(Qt::Unchecked);
    rig.find<QCheckBox>("acquisitionTaskChannelAutoTare_1")->setChecked(true);
    setValue(rig, "acquisitionTaskChannelAutoTareSeconds_1", 2.5);
}

// One row per language of the interface.
void addLanguageRows() {
    // The column name must match the QFETCH(QString, language) of the tests that use these rows.
    // The language doubles as the row's tag, so a failure names it. A further interface language
    // is covered by adding it to this list.
    QTest::addColumn<QString>("language");
    for (const char* language : {"zh_CN", "en", "zh_TW"}) {
        QTest::newRow(language) << QString::fromLatin1(language);
    }
}

// The panel with the window's style sheet, holding this many tasks, shown at
// a roomy size.
bool showStyled(PanelRig& rig, int tasks) {
    // Set before anything is measured, because fonts and padding from the sheet change how much
    // text a field or tab can hold.
    rig.panel.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(Theme::Light));
    // A fresh panel already holds one task, so counting starts at 1: three tasks take two clicks
    // and one task takes none. An added task becomes the current one, so the last tab is current
    // when this returns.
    for (int added = 1; added < tasks; ++added) {
        rig.click("addAcquisitionTask");
    }
    rig.panel.resize(1400, 900);
    // Widths are final once the panel is laid out on screen, which is why the tests that measure
    // wait here. The result is false when the window does not appear in time, and the callers
    // verify it.
    rig.panel.show();
    return QTest::qWaitForWindowExposed(&rig.panel);
}

} // namespace

// The tests drive the panel through its widgets, found by object name, and then read taskEntries()
// or the widgets back. Editors and entries are separate: the editors hold the current task, and a
// switch to another tab writes them into that task's entry before the next one is loaded. A test
// that reads an entry after typing has to switch away first.
class TaskPanelTabsTest : public QObject {
    Q_OBJECT

private slots:
    // The language is installed on the application and outlasts a test's panel. Several tests
    // compare Chinese tab texts, so a row that ran in English must not leave its language to the
    // next test.
    void cleanup() { tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // An option shortened in its field shows its whole text as tool tip;
    // after a switch to a task with another option, the tip that comes up
    // tells the option now shown.
    void optionTipsFollowATabSwitch_data() { addLanguageRows(); }
    // Three tasks give three different modes to switch between. A tip left over from the previous
    // task would tell an option that the field no longer shows.
    void optionTipsFollowATabSwitch() {
        QFETCH(QString, language);
        // Installed before the panel is built, so that the texts the panel creates are in this
        // row's language from the start.
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        PanelRig rig;
        QVERIFY(showStyled(rig, 3));
        const std::array<const char*, 5> names{"acquisitionTaskMode", "acquisitionTaskTriggerCondition",
                                               "acquisitionTaskTriggerLogic", "acquisitionTaskEndCondition",
                                               "acquisitionTaskEndTriggerLogic"};
        // Narrower fields, as a larger system font makes them, shorten the
        // options in every language.
        for (const char* name : names) {
            auto* box = rig.find<QComboBox>(QString::fromLatin1(name));
            QVERIFY2(box != nullptr, name);
            box->setFixedWidth(72);
        }
        QStringList problems;
        int elided = 0;
        // The third task is current after showStyled(), so the first click goes from 2 to 0. With
        // the steps 0 to 1, 1 to 2, 2 to 1, 1 to 0 and 0 to 2 this covers all six ways to go from
        // one of three tabs to another.
        for (const int tab : {0, 1, 2, 1, 0, 2}) {
            rig.click(QStringLiteral("acquisitionTaskTab_%1").arg(tab));
            // Lets pending layout and paint events run, so that the question for the tip meets a
            // field that has settled on the new task.
            QCoreApplication::processEvents();
            for (const char* name : names) {
                auto* box = rig.find<QComboBox>(QString::fromLatin1(name));
                // The cast also yields null for a missing box, so the check below covers both a
                // wrong name and a plain combo box, which has no isTextElided().
                const auto* eliding = dynamic_cast<tovrin::desktop::ElidingComboBox*>(box);
                QVERIFY2(eliding != nullptr, name);
                // As the pointer resting on the field asks for it.
                QHelpEvent ask(QEvent::ToolTip, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
                // sendEvent() delivers the event before it returns, so the tool tip read below is
                // the one that the pointer would bring up at this moment.
                QCoreApplication::sendEvent(box, &ask);
                // A text that fits must have no tip at all, and an empty QString compares equal to
                // a null one. Differences are collected over the six switches and five fields, so
                // one run lists each wrong tip instead of ending at the first.
                const QString expected = eliding->isTextElided() ? box->currentText() : QString();
                elided += eliding->isTextElided() ? 1 : 0;
                if (box->toolTip() != expected) {
                    problems.append(QStringLiteral("tab %1, %2: \"%3\" instead of \"%4\"")
                                        .arg(tab)
                                        .arg(box->objectName(), box->toolTip(), expected));
                }
            }
        }
        // The questions may have left a tip window open, and it would otherwise outlast the panel
        // that it belongs to.
        QToolTip::hideText();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(elided > 0); // or this proved nothing
    }

    // Fixes the starting point that the other tests build on: one task, its tab checked, its
    // folder the Documents folder of this machine. Removal is disabled from the start because the
    // panel keeps at least one task.
    void aFreshPanelHoldsOneNormalTask() {
        PanelRig rig;
        QCOMPARE(tabTexts(rig), QStringList{"任务 1 · 常规采集"});
        QCOMPARE(taskIds(rig), QStringList{""});
        QCOMPARE(rig.panel.taskEntries().front().mode, AcquisitionTaskMode::normal);
        QVERIFY(rig.find<QPushButton>("acquisitionTaskTab_0")->isChecked());
        QVERIFY(!rig.find<QPushButton>("removeAcquisitionTask")->isEnabled());
        QCOMPARE(rig.find<QLineEdit>("acquisitionTaskDirectory")->text(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }

    // Tracks three things that are easy to mix up: ids, which are not reused, the numbers in the
    // tab texts, which follow the position, and the index of the current tab.
    void addedTasksTakeNewIdsAndAlternateModes() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        rig.click("addAcquisitionTask");
        QCOMPARE(taskIds(rig), (QStringList{"", "task_2", "task_3"}));
        QCOMPARE(tabTexts(rig), (QStringList{"任务 1 · 常规采集", "任务 2 · 触发采集", "任务 3 · 周期采集"}));
        QCOMPARE(rig.panel.currentTaskIndex(), 2);
        QVERIFY(rig.find<QPushButton>("acquisitionTaskTab_2")->isChecked());
        QVERIFY(!rig.find<QPushButton>("acquisitionTaskTab_0")->isChecked());
        // 1 is the data code of the periodic mode, so the editor agrees with the text of the third
        // tab, which is the current one after the second click.
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskMode")->currentData().toInt(), 1);

        rig.click("acquisitionTaskTab_1");
        rig.click("removeAcquisitionTask");
        QCOMPARE(taskIds(rig), (QStringList{"", "task_3"}));
        // Removing index 1 of three moves the third task down to index 1, and that task becomes
        // current.
        QCOMPARE(rig.panel.currentTaskIndex(), 1);
        rig.click("addAcquisitionTask");
        // The number 2 is free again, yet the new task is task_4, so an id that was used before
        // cannot point to a different task. Its tab still reads 3, because it stands in third
        // place.
        QCOMPARE(taskIds(rig), (QStringList{"", "task_3", "task_4"}));
        // This task was added beside one other, as the periodic one was before, yet it is
        // triggered. The mode of an added task therefore does not follow from the number of tasks
        // alone.
        QCOMPARE(tabTexts(rig), (QStringList{"任务 1 · 常规采集", "任务 2 · 周期采集", "任务 3 · 触发采集"}));

        rig.click("removeAcquisitionTask");
        QCOMPARE(rig.panel.currentTaskIndex(), 1); // the last was removed
        rig.click("removeAcquisitionTask");
        QCOMPARE(taskIds(rig), QStringList{""});
        QVERIFY(!rig.find<QPushButton>("removeAcquisitionTask")->isEnabled());
        // With a single task left a further click must change nothing, so the list is compared
        // again after it.
        rig.click("removeAcquisitionTask");
        QCOMPARE(taskIds(rig), QStringList{""});
    }

    // A disabled button is the first guard against removing a running task. The test then gets
    // past it to reach the second one, in the removal itself.
    void aRunningTaskIsNotRemoved() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        rig.choose("acquisitionTaskMode", 1);
        auto definition = rig.panel.taskDefinitionFromUi();
        // The definition from the editors carries the Documents folder, so the recording is sent
        // to the rig's own folder before it starts.
        definition.outputDirectory = rig.folder.path();
        QVERIFY(rig.c.startAcquisitionTask(definition));
        // The task was started on the controller directly, not with the panel's button. The panel
        // has to be refreshed before its remove button can reflect the running task.
        AcquisitionTaskPanelProbe::refresh(rig.panel);
        QVERIFY(!rig.find<QPushButton>("removeAcquisitionTask")->isEnabled());
        // Enabled by force, so that the click reaches the code behind the button. The task must
        // survive that too, for example when it starts between two refreshes.
        rig.find<QPushButton>("removeAcquisitionTask")->setEnabled(true);
        rig.click("removeAcquisitionTask");
        QCOMPARE(taskIds(rig), (QStringList{"", "task_2"}));
        // Stopped by hand so that the recording does not run on while the rig is torn down.
        rig.c.stopAcquisitionTask("task_2");
    }

    // Removing the other task leaves a lone normal task, whose short view
    // has no buttons: while it records, its stop button stays in view and
    // stops it; once it has ended the short view returns.
    void aLoneRunningTaskKeepsItsStopButton() {
        PanelRig rig;
        // Set before the second task is added, since that task takes over this folder, and before
        // the first one starts to record into it.
        rig.find<QLineEdit>("acquisitionTaskDirectory")->setText(rig.folder.path());
        rig.click("addAcquisitionTask");
        rig.click("acquisitionTaskTab_0");
        rig.click("startAcquisitionTask");
        QVERIFY(rig.c.taskStatus("").running);
        // The remove button acts on the current tab, so the idle task must be selected first. With
        // the running one current the removal would be refused.
        rig.click("acquisitionTaskTab_1");
        rig.click("removeAcquisitionTask");
        QCOMPARE(taskIds(rig), QStringList{""});
        QVERIFY(rig.c.taskStatus("").running);

        auto* stop = rig.find<QPushButton>("stopAcquisitionTask");
        // The panel is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() answers whether the button would be seen if the panel were.
        QVERIFY(stop->isVisibleTo(&rig.panel));
        QVERIFY(stop->isEnabled());
        QVERIFY(!rig.find<QLabel>("acquisitionTaskNormalHint")->isVisibleTo(&rig.panel));
        // A periodic update must not fall back to the short view while the task still records, so
        // the button is checked once more after a tick.
        rig.tick();
        QVERIFY(stop->isVisibleTo(&rig.panel));

        stop->click();
        rig.settle("");
        QVERIFY(!rig.c.taskStatus("").running);
        // The same button pointer is checked before and after, so the view changes by hiding and
        // showing this widget and not by replacing it.
        QVERIFY(!stop->isVisibleTo(&rig.panel));
        QVERIFY(rig.find<QLabel>("acquisitionTaskNormalHint")->isVisibleTo(&rig.panel));
    }

    void addedTasksTakeTheTrimmedFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank: the Documents folder") << "   " << QString();
        QTest::newRow("surrounded by blanks") << "  /x  " << "/x";
    }
    void addedTasksTakeTheTrimmedFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        PanelRig rig;
        // The Documents folder differs from machine to machine, so its row leaves the expectation
        // empty and the path is looked up here.
        if (expected.isEmpty()) {
            expected = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        }
        // The typed text stays in the editor alone until the click below stores it in the first
        // entry and derives the new task's folder from it. "  /x  " gives the new task "/x", while
        // the first one keeps its blanks.
        rig.find<QLineEdit>("acquisitionTaskDirectory")->setText(typed);
        rig.click("addAcquisitionTask");
        QCOMPARE(rig.panel.taskEntries().back().outputDirectory, expected);
        QCOMPARE(rig.find<QLineEdit>("acquisitionTaskDirectory")->text(), expected);
        QCOMPARE(rig.find<QLineEdit>("acquisitionTaskDirectory")->toolTip(), expected);
        QCOMPARE(rig.panel.taskEntries().front().outputDirectory, typed); // stored as typed
    }

    // A folder too long for its field shows its root and its own name with
    // the middle elided, the whole path in the tooltip; while the user edits
    // it the whole text is there.
    void aLongFolderShowsItsStartAndItsName_data() { addLanguageRows(); }
    // The panel is made narrower here than in the other tests with a style sheet, so that the path
    // cannot fit into its field.
    void aLongFolderShowsItsStartAndItsName() {
        QFETCH(QString, language);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        PanelRig rig;
        rig.panel.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(Theme::Light));
        rig.panel.resize(700, 900);
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        const QString folder = QStringLiteral("/home/operator/.local/share/tovrin/projects/bridge-tests/2026/"
                                              "december/line-3/v1/home/Documents/load-cell-runs");
        rig.choose("acquisitionTaskMode", 4); // a triggered task, which shows its folder
        auto* field = rig.find<QLineEdit>("acquisitionTaskDirectory");
        field->setText(folder);
        QCoreApplication::processEvents();
        QVERIFY(field->isVisible());
        auto* path = dynamic_cast<tovrin::desktop::ElidedPathEdit*>(field);
        QVERIFY2(path != nullptr, "the folder field shows the path as typed, scrolled to its end");
        // Without this the path might fit and the elision below would not be put to the test.
        QVERIFY(field->fontMetrics().horizontalAdvance(folder) > field->width());
        const QString shown = path->shownText();
        // 0x2026 is the ellipsis character. Root, ellipsis and last folder must all appear, for
        // example "/home/" at the start and "/load-cell-runs" at the end.
        QVERIFY2(shown.startsWith(QStringLiteral("/home/")) && shown.endsWith(QStringLiteral("/load-cell-runs")) &&
                     shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        QVERIFY2(field->fontMetrics().horizontalAdvance(shown) < field->width(), qPrintable(shown));
        QCOMPARE(field->toolTip(), folder);
        // The shortening concerns what is painted. text() must stay whole, since a shortened path
        // read from the editor would be stored as the task's folder.
        QCOMPARE(field->text(), folder);
        // A widget gets keyboard focus only in an active window. Both steps depend on the window
        // system, so the test waits for the activation and then retries until the focus has
        // arrived.
        rig.panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.panel));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(path->shownText(), folder);
    }

    void aTaskKeepsEveryFieldAcrossSwitches() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        fillTriggerTask(rig);
        // Leaving the tab is what stores the editors in entry 1. Read before this click, the entry
        // would still hold its values from before the editing.
        rig.click("acquisitionTaskTab_0");
        const QStringList stored = fieldsOf(rig.panel.taskEntries()[1]);
        // The rounds below compare the entry with itself, so a value that was lost on the first
        // store would pass unnoticed. These three checks tie the stored fields to what was typed,
        // for values that depend on rows or on the channel table.
        QVERIFY(stored.contains("triggerMinMatchCount 3"));
        QVERIFY(stored.contains("endMinMatchCount 3"));
        QVERIFY(stored.contains("includedChannels dev/a=false,dev/b=true,dev/raw=true"));
        // A round loads the entry into the editors and stores it back. The second round catches a
        // value that changes a little on each pass.
        for (int round = 0; round < 2; ++round) {
            rig.click("acquisitionTaskTab_1");
            rig.click("acquisitionTaskTab_0");
            QCOMPARE(fieldsOf(rig.panel.taskEntries()[1]), stored);
        }
        rig.click("acquisitionTaskTab_1");
        // Here the editors are checked and not the entry: the counts must be back in their boxes,
        // and the seconds of a channel are open to editing just where its auto zero is on.
        QCOMPARE(rig.find<QSpinBox>("acquisitionTaskTriggerMinCount")->value(), 3);
        QCOMPARE(rig.find<QSpinBox>("acquisitionTaskEndTriggerMinCount")->value(), 3);
        QVERIFY(rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_1")->isEnabled());
        QVERIFY(!rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_0")->isEnabled());
    }

    // A code or time that the editors cannot show must leave them as they are, without an empty
    // choice or a substitute date. The second task supplies known values: mode 4, condition 4 and
    // its start time.
    void unknownCodesAndInvalidTimesLeaveTheEditors() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        rig.choose("acquisitionTaskTriggerCondition", 4);
        auto* startAt = rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt");
        const QDateTime shownStart = startAt->dateTime();
        rig.click("addAcquisitionTask");
        // Going back puts those values into the editors and makes entry 2 a task that is not
        // current. The switch to tab 2 then stores into entry 1, so the odd values set below are
        // still there when entry 2 is loaded.
        rig.click("acquisitionTaskTab_1");
        AcquisitionTaskEntry& entry = AcquisitionTaskPanelProbe::entries(rig.panel)[2];
        entry.mode = static_cast<AcquisitionTaskMode>(9);
        entry.condition = static_cast<tovrin::TriggerConditionKind>(99);
        entry.startsAt = QDateTime();
        rig.click("acquisitionTaskTab_2");
        // Mode 9, condition 99 and the invalid time match nothing the editors offer, so what tab 1
        // showed remains.
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskMode")->currentData().toInt(), 4);
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskTriggerCondition")->currentData().toInt(), 4);
        QCOMPARE(startAt->dateTime(), shownStart);
    }

    // A click on the current tab is no switch: it neither stores the editors nor reloads them.
    // With the box 4 above the stored threshold, a store would change the entry and a reload would
    // reset the box, so both mistakes are visible.
    void clickingTheCurrentTabStoresNothing() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        const double stored = rig.panel.taskEntries()[1].threshold;
        setValue(rig, "acquisitionTaskThreshold", stored + 4.0);
        rig.click("acquisitionTaskTab_1");
        QCOMPARE(rig.panel.taskEntries()[1].threshold, stored);
        // Clicking a checked button could uncheck it, which would leave the row without a current
        // tab.
        QVERIFY(rig.find<QPushButton>("acquisitionTaskTab_1")->isChecked());
        QCOMPARE(rig.find<QDoubleSpinBox>("acquisitionTaskThreshold")->value(), stored + 4.0);
    }

    // The window's sheet sets the current tab's text heavier than the
    // others: whichever tab is current, its button holds that text whole.
    void currentTabHoldsItsHeavierText_data() { addLanguageRows(); }
    void currentTabHoldsItsHeavierText() {
        QFETCH(QString, language);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        PanelRig rig;
        QVERIFY(showStyled(rig, 3));
        for (int current = 0; current < 3; ++current) {
            rig.click(QStringLiteral("acquisitionTaskTab_%1").arg(current));
            auto* tab = rig.find<QPushButton>(QStringLiteral("acquisitionTaskTab_%1").arg(current));
            QVERIFY(tab->isChecked());
            QCoreApplication::processEvents();
            // The weight is set on a copy of the font, so the measurement does not depend on the
            // weight that font() reports for a styled tab and the tab itself stays as it is.
            QFont heavier = tab->font();
            heavier.setWeight(QFont::DemiBold);
            // The room the style leaves for the text: the width less what
            // the plain button adds around its text.
            const int around = tab->QPushButton::sizeHint().width() - tab->fontMetrics().horizontalAdvance(tab->text());
            // If the plain hint is 120 wide and the text 90, then 30 go around it, and a tab of
            // 130 has room for 100 of heavier text. The hint is taken from QPushButton by its
            // qualified name, which passes over an override in the tab's own class that might
            // already allow for the heavier text.
            QVERIFY2(QFontMetrics(heavier).horizontalAdvance(tab->text()) <= tab->width() - around,
                     qPrintable(tab->text()));
        }
    }

    // The option fields have a fixed width: each option's text fits, or
    // the field shortens it and carries the whole text as its tool tip.
    void optionTextsFitTheirFields_data() { addLanguageRows(); }
    void optionTextsFitTheirFields() {
        QFETCH(QString, language);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        PanelRig rig;
        QVERIFY(showStyled(rig, 1));
        for (const char* name : {"acquisitionTaskMode", "acquisitionTaskTriggerCondition", "acquisitionTaskTriggerLogic",
                                 "acquisitionTaskEndCondition", "acquisitionTaskEndTriggerLogic"}) {
            auto* combo = rig.find<QComboBox>(QString::fromLatin1(name));
            QVERIFY2(combo != nullptr, name);
            QStyleOptionComboBox option;
            // Rebuilds by hand the style option that a combo box passes to its style, so that the
            // style can tell where the text goes. The edit field is narrower than the widget, as
            // the frame and the arrow take their share.
            option.initFrom(combo);
            option.subControls = QStyle::SC_All;
            option.frame = combo->hasFrame();
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            for (int index = 0; index < combo->count(); ++index) {
                // The tool tip belongs to the current option, so each one is selected before its
                // text is compared.
                combo->setCurrentIndex(index);
                const QString text = combo->itemText(index);
                // Two pixels are kept free: in a field of 100 a text of 98 fits, and one of 99
                // must be carried by the tool tip.
                const bool fits = combo->fontMetrics().horizontalAdvance(text) <= field.width() - 2;
                QVERIFY2(fits || combo->toolTip() == text, qPrintable(QString::fromLatin1(name) + ": " + text));
            }
        }
    }
};

QTEST_MAIN(TaskPanelTabsTest)
#include "test_acquisition_task_panel_tabs.moc"
