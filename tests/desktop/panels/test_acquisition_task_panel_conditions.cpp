// The task panel's condition editor on the real controller: which rows each
// mode shows, the extra trigger and end rows, the logic editors and hints,
// the value units, and the text of group logics.
#include "core/runtime_text.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "engine/trigger_expression.h"
#include "task_panel_rig.h"
#include "tests/support/contrast_check.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::AcquisitionTaskPanelProbe;
using tovrin::desktop::logicPreviewText;

namespace {

// Every row the mode and the conditions switch, by its field's object name.
const QStringList kSwitchedRows = {
    "acquisitionTaskStartTriggerGroup", "acquisitionTaskTriggerChannel",  "acquisitionTaskTriggerCondition",
    "acquisitionTaskThreshold",         "acquisitionTaskUpperThreshold",  "addAcquisitionTaskTriggerChannel",
    "acquisitionTaskHoldSeconds",       "acquisitionTaskEndTriggerGroup", "acquisitionTaskEndCondition",
    "acquisitionTaskEndValue",          "acquisitionTaskEndHoldSeconds",  "acquisitionTaskEndPostSeconds",
    "acquisitionTaskEndTriggers",       "addAcquisitionTaskEndTriggerChannel", "acquisitionTaskDurationGroup",
    "acquisitionTaskPreSeconds",        "acquisitionTaskUnlimitedDuration", "acquisitionTaskDurationSeconds",
    "acquisitionTaskPostSeconds",       "acquisitionTaskIntervalSeconds", "acquisitionTaskScheduleGroup",
    "acquisitionTaskStartImmediately",  "acquisitionTaskStartAt",         "acquisitionTaskDelaySeconds",
    "acquisitionTaskRepeatCount",       "acquisitionTaskLimitEnd",        "acquisitionTaskEndAt"};

// The rows trigger mode shows in every case below, whatever the end condition and the limits. Rows
// that depend on those, such as the post time, the end value or the end time, are added by the
// single cases.
const QStringList kTriggerRows = {
    "acquisitionTaskStartTriggerGroup", "acquisitionTaskTriggerChannel", "acquisitionTaskTriggerCondition",
    "acquisitionTaskThreshold",         "addAcquisitionTaskTriggerChannel", "acquisitionTaskHoldSeconds",
    "acquisitionTaskEndTriggerGroup",   "acquisitionTaskEndCondition",   "acquisitionTaskDurationGroup",
    "acquisitionTaskPreSeconds",        "acquisitionTaskUnlimitedDuration", "acquisitionTaskScheduleGroup",
    "acquisitionTaskRepeatCount",       "acquisitionTaskLimitEnd"};

// Collects the switched rows that are visible. isVisibleTo asks whether a widget would be seen if
// the panel were, so the panel never has to be shown on a screen. A name without a widget enters
// the list as "missing ...", which makes the comparison fail with that name in its output.
QStringList shownRows(PanelRig& rig) {
    QStringList shown;
    for (const QString& name : kSwitchedRows) {
        auto* widget = rig.find<QWidget>(name);
        if (widget == nullptr) {
            shown.append(QStringLiteral("missing ") + name);
        } else if (widget->isVisibleTo(&rig.panel)) {
            shown.append(name);
        }
    }
    // Sorted like the expected list, so the order of the names above does not matter.
    shown.sort();
    return shown;
}

// Works on its own copy, so an expected list can be put together from parts in any order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

void setChecked(PanelRig& rig, const char* name, bool checked) {
    auto* box = rig.find<QCheckBox>(QString::fromLatin1(name));
    // A failed check leaves this helper only; the failure is recorded and the calling test goes
    // on.
    QVERIFY(box);
    box->setChecked(checked);
}

// Counts the combo boxes of numbered rows by the start of their names, hidden ones included. It
// searches the panel directly and not through the rig's find, so it has to carry out pending
// deletions itself.
int rowsNamed(PanelRig& rig, const QString& prefix) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // removed rows go later
    int count = 0;
    for (const QComboBox* combo : rig.panel.findChildren<QComboBox*>()) {
        if (combo->objectName().startsWith(prefix)) {
            ++count;
        }
    }
    return count;
}

// For a box that does not exist the result is a text with its name, so a failed comparison of
// texts says which box was sought.
QVariant comboData(PanelRig& rig, const QString& name) {
    auto* combo = rig.find<QComboBox>(name);
    return combo ? combo->currentData() : QVariant(QStringLiteral("missing ") + name);
}

// False means hidden or absent alike: a row that was removed and a row that was merely switched
// off both count as not shown.
bool shown(PanelRig& rig, const char* name) {
    auto* widget = rig.find<QWidget>(QString::fromLatin1(name));
    return widget != nullptr && widget->isVisibleTo(&rig.panel);
}

// Finds a row by the wording the user reads. Hidden labels are passed over, because a switched-off
// row may still keep its label.
QLabel* labelWithText(PanelRig& rig, const QString& text) {
    for (QLabel* label : rig.panel.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&rig.panel)) {
            return label;
        }
    }
    return nullptr;
}

// Counts how often the style polishes one widget.
class PolishCounter : public QProxyStyle {
public:
    explicit PolishCounter(QWidget* watched) : QProxyStyle(QStringLiteral("Fusion")), watched_(watched) {}
    // Setting a new look on a widget through a property takes another polish, so the count tells
    // how often the panel did that. Other widgets pass through uncounted, and the call always goes
    // on to the base style, so the look stays the same.
    void polish(QWidget* widget) override {
        if (widget == watched_) {
            ++count;
        }
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    // Open to the test, which sets it back to zero after installing the style, since the
    // installation can polish the widget as well.
    int count = 0;

private:
    // Compared by address only; the style does not own the widget.
    QWidget* watched_;
};

// The section headings are muted by the application's sheet; they are no
// values and need to stand out less than the 4.5 : 1 of everything else. A
// disabled control is dimmed on purpose.
QStringList readableAt(const QStringList& lowContrast, const QWidget& root) {
    // Takes the lines of the contrast check and returns those that count as problems. A line is
    // expected to start with the widget's name and a colon and to end in "contrast " and a number.
    QStringList disabled;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isEnabled() && !widget->objectName().isEmpty()) {
            // The colon makes the whole name match: "box_1:" is not the start of a line for
            // "box_10:". Widgets without a name are left out, as a bare colon would point to no
            // particular widget. A control inside a disabled parent counts as disabled too.
            disabled.append(widget->objectName() + QLatin1Char(':'));
        }
    }
    QStringList problems;
    for (const QString& line : lowContrast) {
        // Takes what follows "contrast ". Text that is no number gives 0, which is below the limit
        // for headings, so such a line is still reported.
        const double contrast = line.section(QStringLiteral("contrast "), 1).toDouble();
        // A muted heading at 3.2 passes, one at 2.9 is a problem. The limit of 3.0 holds for names
        // starting with "muted:" only; other enabled texts stay in the list.
        const bool mutedHeading = line.startsWith(QStringLiteral("muted:")) && contrast >= 3.0;
        const bool dimmed = std::any_of(disabled.begin(), disabled.end(),
                                        [&line](const QString& name) { return line.startsWith(name); });
        if (!mutedHeading && !dimmed) {
            problems.append(line);
        }
    }
    return problems;
}

tovrin::ChannelDescriptor ttlChannel() {
    tovrin::ChannelDescriptor channel = tovrin::testing::bridgeChannel("dev/ttl", "Gate");
    // Turns an ordinary bridge channel into one measured as TTL, with bridge and TTL both listed,
    // so the panel has a channel whose value is a level and not a quantity with a unit.
    channel.measurementType = tovrin::ChannelMeasurementTypes{tovrin::MeasurementType::ttl,
                                                               {tovrin::MeasurementType::bridge,
                                                                tovrin::MeasurementType::ttl}};
    return channel;
}

} // namespace

class TaskPanelConditionsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row, even when a check ended it early. The theme is
    // shared by the whole program, so without this a dark row would colour the tests that follow.
    void cleanup() { tovrin::desktop::setTheme(tovrin::desktop::Theme::Light, false); }

    // The mode numbers are those of the row names: 0 normal, 1 periodic, 2 timed, 3 countdown, 4
    // trigger. The end conditions are 0 none, 1 below, 2 above, 3 end conditions. Several rows
    // also set switches their mode must ignore: "timed" ticks the end limit and still expects no
    // end time row.
    void modeAndConditionsChooseTheRows_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unlimitedDuration");
        QTest::addColumn<bool>("startImmediately");
        QTest::addColumn<bool>("limitEnd");
        QTest::addColumn<int>("endCondition");
        QTest::addColumn<QStringList>("expected");

        // Periodic mode offers no switch for an unlimited duration and keeps the duration row even
        // in the case where that hidden switch is ticked.
        const QStringList periodic = {"acquisitionTaskDurationGroup",   "acquisitionTaskDurationSeconds",
                                      "acquisitionTaskIntervalSeconds", "acquisitionTaskScheduleGroup",
                                      "acquisitionTaskStartImmediately", "acquisitionTaskRepeatCount",
                                      "acquisitionTaskLimitEnd"};
        const QStringList timed = {"acquisitionTaskDurationGroup", "acquisitionTaskUnlimitedDuration",
                                   "acquisitionTaskScheduleGroup", "acquisitionTaskStartAt"};
        const QStringList countdown = {"acquisitionTaskDurationGroup", "acquisitionTaskUnlimitedDuration",
                                       "acquisitionTaskScheduleGroup", "acquisitionTaskDelaySeconds"};
        // Shared by the three end conditions other than none; each of them has a hold time and a
        // post time of its own.
        const QStringList endHold = {"acquisitionTaskEndHoldSeconds", "acquisitionTaskEndPostSeconds"};

        QTest::newRow("normal: no conditions") << 0 << false << true << false << 0 << QStringList();
        QTest::newRow("periodic, first round at once") << 1 << true << true << false << 0 << periodic;
        QTest::newRow("periodic from a start time, until an end time")
            << 1 << false << false << true << 0
            << periodic + QStringList{"acquisitionTaskStartAt", "acquisitionTaskEndAt"};
        QTest::newRow("timed") << 2 << false << true << true << 0 << timed + QStringList{"acquisitionTaskDurationSeconds"};
        QTest::newRow("timed without a limit") << 2 << true << true << false << 0 << timed;
        QTest::newRow("countdown") << 3 << false << false << false << 0
                                   << countdown + QStringList{"acquisitionTaskDurationSeconds"};
        QTest::newRow("countdown without a limit") << 3 << true << true << true << 0 << countdown;
        QTest::newRow("trigger without an end")
            << 4 << false << true << false << 0 << kTriggerRows + QStringList{"acquisitionTaskPostSeconds"};
        // Without a time limit acquisitionTaskPostSeconds is not expected, while the trigger cases
        // with a limit add it.
        QTest::newRow("trigger ending below a value, no time limit")
            << 4 << true << true << false << 1 << kTriggerRows + endHold + QStringList{"acquisitionTaskEndValue"};
        QTest::newRow("trigger ending above a value, until an end time")
            << 4 << false << false << true << 2
            << kTriggerRows + endHold +
                   QStringList{"acquisitionTaskEndValue", "acquisitionTaskPostSeconds", "acquisitionTaskEndAt"};
        QTest::newRow("trigger ending on end conditions")
            << 4 << false << true << false << 3
            << kTriggerRows + endHold +
                   QStringList{"acquisitionTaskEndTriggers", "addAcquisitionTaskEndTriggerChannel",
                               "acquisitionTaskPostSeconds"};
    }
    void modeAndConditionsChooseTheRows() {
        QFETCH(int, mode);
        QFETCH(bool, unlimitedDuration);
        QFETCH(bool, startImmediately);
        QFETCH(bool, limitEnd);
        QFETCH(int, endCondition);
        QFETCH(QStringList, expected);
        PanelRig rig;
        // The mode is chosen first, then the switches. They can be set while hidden, since they
        // are found by name and not by visibility, so each data row applies the same steps in each
        // mode.
        rig.choose("acquisitionTaskMode", mode);
        setChecked(rig, "acquisitionTaskUnlimitedDuration", unlimitedDuration);
        setChecked(rig, "acquisitionTaskStartImmediately", startImmediately);
        setChecked(rig, "acquisitionTaskLimitEnd", limitEnd);
        rig.choose("acquisitionTaskEndCondition", endCondition);
        // Compares the whole list, so a row too many fails just like a row too few.
        QCOMPARE(shownRows(rig), sorted(expected));
        // The count row is worded differently in trigger mode. The second half lets the modes pass
        // that have no such row at all.
        QVERIFY(labelWithText(rig, mode == 4 ? QStringLiteral("触发次数") : QStringLiteral("采集次数")) != nullptr ||
                !expected.contains("acquisitionTaskRepeatCount"));
        // The trigger wording must be gone in the other modes, not merely accompanied by the
        // general one.
        QCOMPARE(labelWithText(rig, QStringLiteral("触发次数")) != nullptr, mode == 4);
    }

    // A single task in normal mode has nothing to set up, so the editor gives way to a hint. The
    // mode box and the task bar stay, or the user could not get out of this state.
    void normalModeWithOneTaskShowsOnlyTheHint() {
        PanelRig rig;
        QVERIFY(shown(rig, "acquisitionTaskNormalHint"));
        QVERIFY(shown(rig, "acquisitionTaskMode"));
        QVERIFY(shown(rig, "acquisitionTaskBar"));
        QVERIFY(!shown(rig, "acquisitionTaskDirectory"));
        QVERIFY(!shown(rig, "acquisitionTaskChannels"));
        QVERIFY(!shown(rig, "startAcquisitionTask"));

        // A second task brings the editor back. The first tab is then selected, so the checks look
        // at the task still in normal mode and show that the number of tasks, not a change of
        // mode, made the rows appear.
        rig.click("addAcquisitionTask");
        rig.click("acquisitionTaskTab_0");
        QCOMPARE(comboData(rig, "acquisitionTaskMode").toInt(), 0);
        QVERIFY(!shown(rig, "acquisitionTaskNormalHint"));
        QVERIFY(shown(rig, "acquisitionTaskDirectory"));
        QVERIFY(shown(rig, "acquisitionTaskChannels"));
        QVERIFY(shown(rig, "startAcquisitionTask"));
        QVERIFY(!shown(rig, "acquisitionTaskTriggerChannel"));
        QVERIFY(!shown(rig, "acquisitionTaskScheduleGroup"));
    }

    // Follows the end rows from the first one, made when the end condition is chosen, over adding
    // and removing, to a stored task that brings its own rows.
    void customEndStartsWithARowOnTheTriggerChannel() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        // Chosen before the end condition, because the first end row takes over the trigger
        // channel at the moment it is made.
        rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(kBridgeB));
        rig.choose("acquisitionTaskEndCondition", 3);
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 1);
        QCOMPARE(comboData(rig, "acquisitionTaskEndTriggerChannel_1").toString(), QString::fromStdString(kBridgeB));
        QCOMPARE(comboData(rig, "acquisitionTaskEndTriggerCondition_1").toInt(), 2);
        QVERIFY(!shown(rig, "acquisitionTaskEndTriggerLogic"));
        // The last end row cannot be removed. The click below lands on the disabled button and has
        // no effect, so the count stays at 1.
        QVERIFY(!rig.find<QPushButton>("removeAcquisitionTaskEndTriggerChannel_1")->isEnabled());
        rig.click("removeAcquisitionTaskEndTriggerChannel_1");
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 1);

        // With two rows there is something to combine, so the logic box appears and the first row
        // may be removed. Back at one row, both are undone.
        rig.click("addAcquisitionTaskEndTriggerChannel");
        QVERIFY(shown(rig, "acquisitionTaskEndTriggerLogic"));
        QVERIFY(rig.find<QPushButton>("removeAcquisitionTaskEndTriggerChannel_1")->isEnabled());
        rig.click("removeAcquisitionTaskEndTriggerChannel_2");
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 1);
        QVERIFY(!shown(rig, "acquisitionTaskEndTriggerLogic"));

        // Showing a stored task rebuilds its rows as stored: the extra trigger
        // row comes first and adds no end row of its own meanwhile.
        rig.click("addAcquisitionTask");
        rig.click("acquisitionTaskTab_0");
        // The second task is changed while the first one is on show; selecting its tab afterwards
        // makes the panel read it. The reference points into the panel's list of tasks, so no task
        // may be added or removed as long as it is used.
        auto& stored = AcquisitionTaskPanelProbe::entries(rig.panel)[1];
        stored.mode = tovrin::desktop::AcquisitionTaskMode::trigger;
        stored.endCondition = tovrin::desktop::TaskEndCondition::conditions;
        stored.extraTriggerConditions = {{kUnscaled, tovrin::TriggerConditionKind::less, 1.0, 2.0, 1}};
        // The last number of a condition is its group: the 3 of the second one comes back below as
        // the data of acquisitionTaskEndTriggerGroup_2.
        stored.endConditions = {{kBridgeA, tovrin::TriggerConditionKind::greater, 3.0, 4.0, 2},
                                {kUnscaled, tovrin::TriggerConditionKind::equal, 5.0, 6.0, 3}};
        rig.click("acquisitionTaskTab_1");
        QCOMPARE(rowsNamed(rig, "acquisitionTaskExtraTriggerChannel_"), 1);
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 2);
        QCOMPARE(comboData(rig, "acquisitionTaskEndTriggerChannel_1").toString(), QString::fromStdString(kBridgeA));
        QCOMPARE(comboData(rig, "acquisitionTaskEndTriggerGroup_2").toInt(), 3);

        // A stored multi-channel end without rows shows its first row.
        rig.click("acquisitionTaskTab_0");
        stored.endConditions.clear();
        rig.click("acquisitionTaskTab_1");
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 1);
    }

    // The limit is eight conditions for the start and eight for the end. C1 of the start is the
    // fixed trigger row, which leaves seven extra rows, while the end counts its numbered rows
    // alone.
    void rowsStopAtEightConditionsAndTakeUnusedChannels() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(kBridgeA));
        QStringList channels;
        // Nine clicks are two more than fit: seven add a row, and the last two meet a disabled
        // button.
        for (int i = 0; i < 9; ++i) {
            rig.click("addAcquisitionTaskTriggerChannel");
        }
        QCOMPARE(rowsNamed(rig, "acquisitionTaskExtraTriggerChannel_"), 7);
        QVERIFY(!rig.find<QPushButton>("addAcquisitionTaskTriggerChannel")->isEnabled());
        for (int i = 1; i <= 3; ++i) {
            channels.append(comboData(rig, QStringLiteral("acquisitionTaskExtraTriggerChannel_%1").arg(i)).toString());
        }
        // C1 has A; the next rows take what is unused, then the first option.
        QCOMPARE(channels, (QStringList{QString::fromStdString(kBridgeB), QString::fromStdString(kUnscaled),
                                        QString::fromStdString(kBridgeA)}));
        QVERIFY(labelWithText(rig, QStringLiteral("触发通道 C8")));
        QVERIFY(labelWithText(rig, QStringLiteral("触发通道 C1")));

        // Choosing the end condition already makes the first end row, so seven of the nine clicks
        // below bring the count to eight.
        rig.choose("acquisitionTaskEndCondition", 3);
        for (int i = 0; i < 9; ++i) {
            rig.click("addAcquisitionTaskEndTriggerChannel");
        }
        QCOMPARE(rowsNamed(rig, "acquisitionTaskEndTriggerChannel_"), 8);
        QVERIFY(!rig.find<QPushButton>("addAcquisitionTaskEndTriggerChannel")->isEnabled());
        // The first end row took A from the trigger, so the second gets B, the first channel not
        // yet used by an end row. What the start rows use does not matter here.
        QCOMPARE(comboData(rig, "acquisitionTaskEndTriggerChannel_2").toString(), QString::fromStdString(kBridgeB));
        QVERIFY(labelWithText(rig, QStringLiteral("结束通道 C8")));
    }

    void addButtonsNeedAChannelToOffer() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        rig.choose("acquisitionTaskEndCondition", 3);
        // Both parts have one condition and are far from the limit of eight, so it is the lack of
        // channels that disables the buttons below.
        QVERIFY(rig.find<QPushButton>("addAcquisitionTaskTriggerChannel")->isEnabled());
        // An empty list is a valid set of channels for the rig, so the change itself succeeds and
        // the panel has to cope with nothing to choose from.
        QVERIFY(rig.setChannels({}));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskTriggerChannel")->count(), 0);
        QVERIFY(!rig.find<QPushButton>("addAcquisitionTaskTriggerChannel")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("addAcquisitionTaskEndTriggerChannel")->isEnabled());
    }

    void atLeastNIsBoundByTheConditions() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        auto* count = rig.find<QSpinBox>("acquisitionTaskTriggerMinCount");
        // More than two conditions could ever meet. Once there are two and the logic is "at least
        // N", the upper limit of the box is 2 and pulls the value down to 2.
        count->setValue(5);
        rig.click("addAcquisitionTaskTriggerChannel");
        rig.choose("acquisitionTaskTriggerLogic", 2);
        QVERIFY(shown(rig, "acquisitionTaskTriggerMinCount"));
        QCOMPARE(count->maximum(), 2);
        QCOMPARE(count->value(), 2);
        // One condition is left, so the logic box, the count and the list of extra rows all go,
        // although the "at least N" logic was the last one chosen.
        rig.click("removeAcquisitionTaskTriggerChannel_1");
        QVERIFY(!shown(rig, "acquisitionTaskTriggerLogic"));
        QVERIFY(!shown(rig, "acquisitionTaskTriggerMinCount"));
        QVERIFY(!shown(rig, "acquisitionTaskExtraTriggers"));
    }

    void customLogicStartsFromTheGroups() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        rig.click("addAcquisitionTaskTriggerChannel");
        // Logic 3 shows a group box for each condition, the fixed one having number 0. Both start
        // in the same group, so the preview joins them with "and".
        rig.choose("acquisitionTaskTriggerLogic", 3);
        QVERIFY(shown(rig, "acquisitionTaskTriggerGroup_0"));
        QVERIFY(shown(rig, "acquisitionTaskExtraTriggerGroup_1"));
        auto* hint = rig.find<QLabel>("acquisitionTaskTriggerLogicHint");
        QCOMPARE(hint->text(), QStringLiteral("逻辑预览：C1 且 C2"));

        // Logic 4 is the free expression. It starts as the symbolic form of the groups, so the
        // user edits a working expression with the same meaning. The hint names C1~C2 because
        // there are two conditions.
        rig.choose("acquisitionTaskTriggerLogic", 4);
        QVERIFY(!shown(rig, "acquisitionTaskTriggerGroup_0"));
        QCOMPARE(rig.find<QLineEdit>("acquisitionTaskTriggerExpression")->text(), QStringLiteral("C1 && C2"));
        QCOMPARE(hint->text(), QStringLiteral("表达式有效 · 支持 C1~C2、&&/且、||/或、!/非、括号"));
        QCOMPARE(hint->property("triggerHint").toString(), QStringLiteral("normal"));
        QVERIFY(shown(rig, "acquisitionTaskTriggerLogicHint"));
    }

    // Checks the message for an invalid expression and that the hint is polished again only when
    // its state changes, not at each keystroke.
    void badExpressionShowsTheTranslatedMessageOnce() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        rig.click("addAcquisitionTaskTriggerChannel");
        rig.choose("acquisitionTaskTriggerLogic", 4);
        auto* hint = rig.find<QLabel>("acquisitionTaskTriggerLogicHint");
        PolishCounter counter(hint);
        hint->setStyle(&counter);
        // Drops what installing the style may have counted, so the numbers below come from the
        // edits alone.
        counter.count = 0;
        auto* expression = rig.find<QLineEdit>("acquisitionTaskTriggerExpression");
        // C3 does not exist with two conditions. The expected text is taken from the validator
        // itself and then translated, so the test does not repeat the wording.
        expression->setText(QStringLiteral("C1 && C3"));
        const tovrin::TriggerExpressionValidation verdict = tovrin::validateTriggerExpression("C1 && C3", 2);
        QVERIFY(!verdict.valid);
        QCOMPARE(hint->text(), tovrin::desktop::translateRuntimeText(QString::fromStdString(verdict.message)));
        QCOMPARE(hint->property("triggerHint").toString(), QStringLiteral("error"));
        // A second invalid text keeps the state at "error", so the count stays at 1. The valid
        // text further down changes the state to "normal" and brings it to 2.
        expression->setText(QStringLiteral("C1 &&"));
        QCOMPARE(hint->property("triggerHint").toString(), QStringLiteral("error"));
        QCOMPARE(counter.count, 1);
        expression->setText(QStringLiteral("C2 || C1"));
        QCOMPARE(hint->property("triggerHint").toString(), QStringLiteral("normal"));
        QCOMPARE(counter.count, 2);
        // setStyle does not take over the style, and counter is destroyed before the rig, so the
        // label must let go of it here.
        hint->setStyle(nullptr);
    }

    // A channel without a valid scale is compared in raw counts. A TTL channel has no unit, so its
    // suffix is empty and a tooltip explains the two levels instead.
    void valueBoxesCarryTheTriggerChannelsUnit_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("calibrated") << QString::fromStdString(kBridgeA) << QStringLiteral(" kN") << QString();
        QTest::newRow("uncalibrated") << QString::fromStdString(kUnscaled) << QStringLiteral(" count") << QString();
        QTest::newRow("TTL") << QStringLiteral("dev/ttl") << QString() << QStringLiteral("TTL 低电平为 0，高电平为 1。");
    }
    void valueBoxesCarryTheTriggerChannelsUnit() {
        QFETCH(QString, channel);
        QFETCH(QString, suffix);
        QFETCH(QString, toolTip);
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        // The TTL channel is added to the usual three, so the same rig serves all the data rows.
        channels.push_back(ttlChannel());
        PanelRig rig(channels);
        rig.choose("acquisitionTaskMode", 4);
        // Starts on another channel, because a combo box reports nothing when the chosen entry is
        // already current. Without this step, the row for A might test only the state the panel
        // was built with.
        rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(kBridgeB));
        rig.click("addAcquisitionTaskTriggerChannel");
        rig.choose("acquisitionTaskTriggerChannel", channel);
        rig.choose("acquisitionTaskExtraTriggerChannel_1", channel);
        // The threshold, the upper threshold and the end value follow the main trigger channel;
        // the two extra boxes follow the channel of their own row. Boxes are checked whether they
        // are shown or not.
        for (const char* name : {"acquisitionTaskThreshold", "acquisitionTaskUpperThreshold",
                                 "acquisitionTaskEndValue", "acquisitionTaskExtraThreshold_1",
                                 "acquisitionTaskExtraUpperThreshold_1"}) {
            auto* box = rig.find<QDoubleSpinBox>(QString::fromLatin1(name));
            QCOMPARE(box->suffix(), suffix);
            QCOMPARE(box->toolTip(), toolTip);
        }
    }

    // Conditions 3 and 4 compare with a range and need a second value; condition 5 does not. With
    // a range, the label of the first value changes to name the lower bound.
    void rangeKindsShowTheUpperBound() {
        PanelRig rig;
        rig.choose("acquisitionTaskMode", 4);
        rig.click("addAcquisitionTaskTriggerChannel");
        rig.choose("acquisitionTaskTriggerCondition", 3);
        QVERIFY(shown(rig, "acquisitionTaskUpperThreshold"));
        QVERIFY(labelWithText(rig, QStringLiteral("区间下限")));
        // The extra row still has its own condition, so a range in the main row must not open its
        // upper bound.
        QVERIFY(!shown(rig, "acquisitionTaskExtraUpperThreshold_1"));
        rig.choose("acquisitionTaskExtraTriggerCondition_1", 4);
        QVERIFY(shown(rig, "acquisitionTaskExtraUpperThreshold_1"));
        rig.choose("acquisitionTaskTriggerCondition", 5);
        QVERIFY(!shown(rig, "acquisitionTaskUpperThreshold"));
    }

    // Position i of the list holds the group of condition C(i+1). Members of a group are joined by
    // "and", the groups by "or". For {3, 1, 3, 2}, group 1 is C2, group 2 is C4 and group 3 is C1
    // with C3, which gives C2 || C4 || (C1 && C3). Brackets appear only around a group of several
    // members that stands beside other groups, so {2, 2} has none.
    void logicPreviewJoinsGroups_data() {
        QTest::addColumn<std::vector<std::uint32_t>>("groups");
        QTest::addColumn<QString>("symbolic");
        QTest::addColumn<QString>("words");
        QTest::newRow("two groups") << std::vector<std::uint32_t>{1, 1, 2} << "(C1 && C2) || C3"
                                    << "(C1 且 C2) 或 C3";
        QTest::newRow("one group above 1") << std::vector<std::uint32_t>{2, 2} << "C1 && C2" << "C1 且 C2";
        QTest::newRow("a group each") << std::vector<std::uint32_t>{1, 2, 3} << "C1 || C2 || C3"
                                      << "C1 或 C2 或 C3";
        QTest::newRow("group 0 is group 1") << std::vector<std::uint32_t>{0, 1, 1} << "C1 && C2 && C3"
                                            << "C1 且 C2 且 C3";
        QTest::newRow("groups in ascending order") << std::vector<std::uint32_t>{3, 1, 3, 2}
                                                   << "C2 || C4 || (C1 && C3)" << "C2 或 C4 或 (C1 且 C3)";
    }
    void logicPreviewJoinsGroups() {
        QFETCH(std::vector<std::uint32_t>, groups);
        QFETCH(QString, symbolic);
        QFETCH(QString, words);
        // The flag picks the operators: true gives the symbols that the expression editor starts
        // from, false the words shown in the preview.
        QCOMPARE(logicPreviewText(groups, true), symbolic);
        QCOMPARE(logicPreviewText(groups, false), words);
    }

    // The unfinished expression puts the hint into its error state, so the error colour is
    // measured in both themes as well as the normal one.
    void editorIsReadableInBothThemes_data() {
        QTest::addColumn<tovrin::desktop::Theme>("theme");
        QTest::addColumn<QString>("expression");
        QTest::newRow("light, valid") << tovrin::desktop::Theme::Light << QStringLiteral("C1 || C2");
        QTest::newRow("light, invalid") << tovrin::desktop::Theme::Light << QStringLiteral("C1 &&");
        QTest::newRow("dark, valid") << tovrin::desktop::Theme::Dark << QStringLiteral("C1 || C2");
        QTest::newRow("dark, invalid") << tovrin::desktop::Theme::Dark << QStringLiteral("C1 &&");
    }
    void editorIsReadableInBothThemes() {
        QFETCH(tovrin::desktop::Theme, theme);
        QFETCH(QString, expression);
        // Set before the panel is built, so the panel and the window's style sheet use the same
        // theme.
        tovrin::desktop::setTheme(theme, false);
        PanelRig rig;
        QMainWindow window;
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(theme));
        // The window becomes the parent of the panel and would delete it at its end, although the
        // panel is a plain member of the rig.
        window.setCentralWidget(&rig.panel);
        // The rig owns the panel: the window gives it back before it goes.
        struct GiveBack {
            QMainWindow& window;
            // Runs before the window and the rig are destroyed, since giveBack is declared after
            // both, and also when a check below ends the test early.
            ~GiveBack() {
                window.takeCentralWidget()->setParent(nullptr);
            }
        } giveBack{window};
        rig.click("addAcquisitionTask"); // two tasks: nothing disabled
        // These steps open as many kinds of rows as possible: an extra trigger row, the expression
        // with its hint, and two end rows with their group boxes. Texts that are not visible would
        // not be judged.
        rig.click("addAcquisitionTaskTriggerChannel");
        rig.choose("acquisitionTaskTriggerLogic", 4);
        rig.find<QLineEdit>("acquisitionTaskTriggerExpression")->setText(expression);
        rig.choose("acquisitionTaskEndCondition", 3);
        rig.click("addAcquisitionTaskEndTriggerChannel");
        rig.choose("acquisitionTaskEndTriggerLogic", 3);
        for (const char* box : {"acquisitionTaskChannelAutoTare_0", "acquisitionTaskChannelAutoTare_1"}) {
            setChecked(rig, box, true); // a disabled time box is dimmed on purpose
        }
        window.resize(1280, 720);
        window.show();
        // Waits until the window is really on screen, so sizes and colours are final before the
        // texts are measured.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The form is taller than any screen: the window is checked without
        // it, and the form's content in full on its own.
        auto* scrollArea = rig.find<QScrollArea>(QString());
        scrollArea->hide();
        QStringList problems = readableAt(lowContrastTexts(window, {}, 4.5), window);
        // Shown again before its content is measured, because the content of a hidden area would
        // count as hidden.
        scrollArea->show();
        // The names of disabled controls are still taken from the whole window, which contains the
        // scroll area, so dimmed controls in the form are recognised here too.
        problems += readableAt(lowContrastTexts(*scrollArea->widget(), {}, 4.5), window);
        // The problems of both passes are printed together, one per line, so a single run names
        // all the texts to look at.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Supplies main with a QApplication, which the widgets need. The class with Q_OBJECT is defined in
// this source file, so its generated moc code has to be included below it.
QTEST_MAIN(TaskPanelConditionsTest)
#include "test_acquisition_task_panel_conditions.moc"
