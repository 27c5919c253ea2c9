// The task definition the panel hands to the controller, read from the
// editors and from the stored entry, and the per-channel choices and channel
// options of the record-channel table, on the real controller.
#include "desktop/panels/date_time_edit.h"
#include "task_panel_rig.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <functional>

using namespace testsupport;
using tovrin::desktop::AcquisitionTaskDefinition;
using tovrin::desktop::AcquisitionTaskEntry;
using tovrin::desktop::AcquisitionTaskPanelProbe;

namespace {

// Runs the task panel on a rig and checks that a definition read from the editors equals the one
// built from the stored entry. The data-driven test edits the second task, stores it, optionally
// changes the channel list or entry afterwards, then reads both definitions and compares them as
// lists of text lines. The later tests drive the record-channel table and the trigger channel
// boxes directly and look at widget state as well as definitions. The tests build their own rig,
// so no state passes between them, but within a test the entry reflects editor changes only once
// it has been stored.
QString text(const std::optional<double>& value) {
    return value ? QString::number(*value) : QStringLiteral("none");
}

// Writes each condition as channel/condition/threshold/upper threshold/group and joins them with
// semicolons, so dev/a with condition 1, limits 0 and 1 and group 1 becomes "dev/a/1/0/1/1".
// Channel ids contain slashes themselves, which does no harm because the text is compared and not
// split again. An empty list gives an empty string, which is what rows expecting no conditions
// rely on.
QString describe(const std::vector<tovrin::TriggerCondition>& conditions) {
    QStringList parts;
    for (const auto& c : conditions) {
        parts.append(QStringLiteral("%1/%2/%3/%4/%5")
                         .arg(QString::fromStdString(c.channel))
                         .arg(static_cast<int>(c.condition))
                         .arg(c.threshold)
                         .arg(c.upperThreshold)
                         .arg(c.group));
    }
    return parts.join(QLatin1Char(';'));
}

// Every field, one line each, so that a difference names its field.
QStringList fieldsOf(const AcquisitionTaskDefinition& d) {
    // The channels keep their order from the definition, so two definitions that record the same
    // channels in a different order count as different.
    QStringList channels;
    for (const std::string& id : d.channels) {
        channels.append(QString::fromStdString(id));
    }
    // Pairs each auto-zeroed channel with its own seconds, as in "dev/a=2.5", so a duration
    // attached to the wrong channel shows up as a difference.
    QStringList zeroed;
    for (const auto& z : d.autoZeroChannels) {
        zeroed.append(QString::fromStdString(z.channelId) + QLatin1Char('=') + QString::number(z.seconds));
    }
    // A line is the field name, one space and the value. field() depends on that first space, so a
    // new line must keep the form even when its value is empty. An unset date prints as nothing
    // after the space, a flag as 0 or 1, and an optional duration without a value as "none", which
    // keeps it apart from a duration of 0. A field left out here would escape the comparison of
    // editors and entry.
    return {QStringLiteral("taskId ") + QString::fromStdString(d.taskId),
            QStringLiteral("taskName ") + d.taskName,
            QStringLiteral("mode %1").arg(static_cast<int>(d.mode)),
            QStringLiteral("multipleTasks %1").arg(d.multipleTasks),
            QStringLiteral("channels ") + channels.join(QLatin1Char(',')),
            QStringLiteral("outputDirectory ") + d.outputDirectory,
            QStringLiteral("startsAt ") + d.startsAt.toString(Qt::ISODateWithMs),
            QStringLiteral("durationSeconds ") + text(d.durationSeconds),
            QStringLiteral("intervalSeconds %1").arg(d.intervalSeconds),
            QStringLiteral("delaySeconds %1").arg(d.delaySeconds),
            QStringLiteral("repeatCount %1").arg(d.repeatCount),
            QStringLiteral("endsAt ") + d.endsAt.toString(Qt::ISODateWithMs),
            QStringLiteral("triggerChannel ") + QString::fromStdString(d.triggerChannel),
            QStringLiteral("condition %1").arg(static_cast<int>(d.condition)),
            QStringLiteral("threshold %1").arg(d.threshold),
            QStringLiteral("upperThreshold %1").arg(d.upperThreshold),
            QStringLiteral("triggerConditions ") + describe(d.triggerConditions),
            QStringLiteral("triggerLogic %1").arg(static_cast<int>(d.triggerLogic)),
            QStringLiteral("triggerMinMatchCount %1").arg(d.triggerMinMatchCount),
            QStringLiteral("triggerExpression ") + QString::fromStdString(d.triggerExpression),
            QStringLiteral("endCondition %1").arg(d.endCondition),
            QStringLiteral("endThreshold %1").arg(d.endThreshold),
            QStringLiteral("endConditions ") + describe(d.endConditions),
            QStringLiteral("endLogic %1").arg(static_cast<int>(d.endLogic)),
            QStringLiteral("endMinMatchCount %1").arg(d.endMinMatchCount),
            QStringLiteral("endExpression ") + QString::fromStdString(d.endExpression),
            QStringLiteral("holdSeconds %1").arg(d.holdSeconds),
            QStringLiteral("preSeconds %1").arg(d.preSeconds),
            QStringLiteral("postSeconds ") + text(d.postSeconds),
            QStringLiteral("endHoldSeconds %1").arg(d.endHoldSeconds),
            QStringLiteral("endPostSeconds %1").arg(d.endPostSeconds),
            QStringLiteral("autoZeroAll %1").arg(d.autoZeroAll),
            QStringLiteral("autoZeroSeconds %1").arg(d.autoZeroSeconds),
            QStringLiteral("autoZeroChannels ") + zeroed.join(QLatin1Char(','))};
}

// Looks the value up in the lines from fieldsOf(). The space added to the name makes the match
// exact: without it, asking for "endConditions" would be fine, but a name that is the start of
// another could pick the wrong line.
QString field(const AcquisitionTaskDefinition& d, const QString& name) {
    for (const QString& line : fieldsOf(d)) {
        if (line.startsWith(name + QLatin1Char(' '))) {
            return line.mid(name.size() + 1);
        }
    }
    // A misspelt name in an expected set yields this text and not an empty string, so it fails
    // even where the expected value is empty.
    return QStringLiteral("no field ") + name;
}

// Sets the state from code, which emits toggled() when the state changes but never clicked().
// Setting the state a box already has emits nothing.
void setChecked(PanelRig& rig, const char* name, bool checked) {
    rig.find<QCheckBox>(QString::fromLatin1(name))->setChecked(checked);
}

// A calculated channel over dev/a and dev/b. The tests use it to check that such a channel is
// recorded like the others but is neither auto-zeroed nor offered as a trigger.
tovrin::MathChannelDefinition sumChannel() {
    tovrin::MathChannelDefinition sum;
    sum.id = sum.name = "math/sum";
    sum.inputX = kBridgeA;
    sum.inputY = kBridgeB;
    sum.expression = "x + y";
    return sum;
}

// Works on its own copy of the list and clears the valid flag of the scale for the one matching
// id. The channel stays in the list, so the tests see a lost scale and not a lost channel. An id
// that is not present leaves the list as it was.
std::vector<tovrin::ChannelDescriptor> withoutScale(std::vector<tovrin::ChannelDescriptor> channels,
                                                   const std::string& id) {
    for (auto& channel : channels) {
        if (channel.id == id) {
            channel.scale.valid = false;
        }
    }
    return channels;
}

using Step = std::function<void(PanelRig&)>;
// Expected values of named fields of the definition.
using Fields = QMap<QString, QString>;

} // namespace

// QtTest keeps column values as QVariant, so the function type has to be declared as a meta type
// before addColumn() and QFETCH can use it. The macro must stand at global scope, hence its place
// after the unnamed namespace. Fields needs no such line because Qt declares a QMap of known types
// by itself.
Q_DECLARE_METATYPE(Step)

class TaskPanelDefinitionTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before the test of the same name and runs that test once per row. "edit"
    // acts before the entry is stored, "afterStoring" between storing and reading the two
    // definitions. A row lists only the fields it is about, since the test compares all lines of
    // both definitions anyway.
    void editorsAndEntryGiveOneDefinition_data() {
        QTest::addColumn<Step>("edit");
        QTest::addColumn<Step>("afterStoring");
        QTest::addColumn<Fields>("expected");
        const Step nothing = [](PanelRig&) {};
        // The returned step runs long after this call has ended, so it captures the code and the
        // flag by value. References would dangle.
        const auto mode = [](int code, bool unlimited) {
            return Step([code, unlimited](PanelRig& rig) {
                rig.choose("acquisitionTaskMode", code);
                setChecked(rig, "acquisitionTaskUnlimitedDuration", unlimited);
            });
        };
        // The task starts out as a trigger task, so the empty triggerConditions shows that
        // switching to mode 0 drops the trigger that was there.
        QTest::newRow("normal") << mode(0, false) << nothing
                                << Fields{{"mode", "0"}, {"durationSeconds", "60"}, {"startsAt", ""},
                                          {"triggerConditions", ""}, {"multipleTasks", "1"}};
        // The unlimited tick counts only in some modes. Here and in the periodic mode the duration
        // stays 60, while the timed and countdown modes turn it into "none".
        QTest::newRow("normal, unlimited ticked") << mode(0, true) << nothing
                                                  << Fields{{"durationSeconds", "60"}, {"postSeconds", "5"}};
        QTest::newRow("periodic") << mode(1, false) << nothing
                                  << Fields{{"durationSeconds", "60"}, {"startsAt", ""}, {"repeatCount", "1"}};
        QTest::newRow("periodic, unlimited ticked") << mode(1, true) << nothing << Fields{{"durationSeconds", "60"}};
        QTest::newRow("timed") << mode(2, false) << nothing
                               << Fields{{"durationSeconds", "60"}, {"triggerConditions", ""}};
        QTest::newRow("timed, unlimited") << mode(2, true) << nothing << Fields{{"durationSeconds", "none"}};
        QTest::newRow("countdown") << mode(3, false) << nothing << Fields{{"durationSeconds", "60"}, {"startsAt", ""}};
        QTest::newRow("countdown, unlimited") << mode(3, true) << nothing << Fields{{"durationSeconds", "none"}};
        // One condition on the first channel: condition code 1, threshold 0, upper threshold 1,
        // group 1. With a single condition the logic is 0.
        QTest::newRow("trigger") << mode(4, false) << nothing
                                 << Fields{{"durationSeconds", "60"}, {"postSeconds", "5"},
                                           {"triggerConditions", "dev/a/1/0/1/1"}, {"triggerLogic", "0"}};
        // In trigger mode the unlimited tick acts on postSeconds. The duration remains 60, unlike
        // in the timed and countdown modes.
        QTest::newRow("trigger, unlimited") << mode(4, true) << nothing
                                            << Fields{{"durationSeconds", "60"}, {"postSeconds", "none"}};

        // Unlimited rounds are written as repeatCount 0, where the plain periodic row gives 1. The
        // start time reaches the definition because starting immediately is switched off; with the
        // default it stays empty.
        QTest::newRow("periodic from a start time, unlimited rounds until an end time")
            << Step([](PanelRig& rig) {
                   rig.choose("acquisitionTaskMode", 1);
                   setChecked(rig, "acquisitionTaskStartImmediately", false);
                   setChecked(rig, "acquisitionTaskUnlimited", true);
                   setChecked(rig, "acquisitionTaskLimitEnd", true);
                   rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt")
                       ->setDateTime(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
               })
            << nothing << Fields{{"repeatCount", "0"}, {"startsAt", "2031-01-02T03:04:05.000"}};
        // Milliseconds are cut off and not rounded: 03:04:05.678 becomes 03:04:05.000, and
        // 04:04:05.999 stays in second 5 where rounding would give 6. The expected text shows this
        // because the dates are printed with milliseconds.
        QTest::newRow("a start time with milliseconds starts at the second shown")
            << Step([](PanelRig& rig) {
                   rig.choose("acquisitionTaskMode", 1);
                   setChecked(rig, "acquisitionTaskStartImmediately", false);
                   setChecked(rig, "acquisitionTaskLimitEnd", true);
                   rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt")
                       ->setDateTime(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5, 678)));
                   rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskEndAt")
                       ->setDateTime(QDateTime(QDate(2031, 1, 2), QTime(4, 4, 5, 999)));
               })
            << nothing
            << Fields{{"startsAt", "2031-01-02T03:04:05.000"}, {"endsAt", "2031-01-02T04:04:05.000"}};
        // The logic is chosen while two trigger rows exist, then the second row is removed. With
        // only C1 left the logic must fall back to 0, although the expression text naming C2 is
        // kept.
        QTest::newRow("a logic with C1 alone is no logic")
            << Step([](PanelRig& rig) {
                   rig.click("addAcquisitionTaskTriggerChannel");
                   rig.choose("acquisitionTaskTriggerLogic", 4);
                   rig.click("removeAcquisitionTaskTriggerChannel_1");
               })
            << nothing << Fields{{"triggerLogic", "0"}, {"triggerExpression", "C1 && C2"}};
        // End condition 3 brings an end list with one row, here condition 2 on dev/a. The chosen
        // logic 2 has nothing to combine, so the definition carries 0.
        QTest::newRow("an end logic with one end row is no logic")
            << Step([](PanelRig& rig) {
                   rig.choose("acquisitionTaskEndCondition", 3);
                   rig.choose("acquisitionTaskEndTriggerLogic", 2);
               })
            << nothing
            << Fields{{"endLogic", "0"}, {"endCondition", "3"}, {"endConditions", "dev/a/2/0/1/1"}};
        // Fills the end list and picks a logic under end condition 3 before switching to 2. The
        // order matters: only then are there rows and a logic that must not leak into the
        // definition, which should carry just the value 4.5.
        QTest::newRow("an end value leaves the end list empty")
            << Step([](PanelRig& rig) {
                   rig.choose("acquisitionTaskEndCondition", 3);
                   rig.click("addAcquisitionTaskEndTriggerChannel");
                   rig.choose("acquisitionTaskEndTriggerLogic", 1);
                   rig.choose("acquisitionTaskEndCondition", 2);
                   rig.find<QDoubleSpinBox>("acquisitionTaskEndValue")->setValue(4.5);
               })
            << nothing
            << Fields{{"endConditions", ""}, {"endLogic", "0"}, {"endThreshold", "4.5"}, {"endCondition", "2"}};
        // The trigger settings are changed while the mode is still trigger, and the mode is
        // switched last. The values typed before, such as the hold time of 2, must not appear in
        // the countdown definition; the fields show defaults such as holdSeconds 0 and postSeconds
        // 5.
        QTest::newRow("other modes keep the trigger defaults")
            << Step([](PanelRig& rig) {
                   rig.click("addAcquisitionTaskTriggerChannel");
                   rig.choose("acquisitionTaskTriggerLogic", 1);
                   rig.find<QDoubleSpinBox>("acquisitionTaskHoldSeconds")->setValue(2.0);
                   rig.choose("acquisitionTaskEndCondition", 1);
                   rig.choose("acquisitionTaskMode", 3);
               })
            << nothing
            << Fields{{"triggerConditions", ""}, {"triggerChannel", ""}, {"postSeconds", "5"}, {"holdSeconds", "0"},
                      {"endCondition", "0"}, {"triggerLogic", "0"}, {"upperThreshold", "0"}};
        // The stored entry has no choice for dev/c because the channel arrives later. A channel
        // without a stored choice counts as ticked, in the editors and in the entry alike.
        QTest::newRow("a channel added after storing is recorded")
            << nothing << Step([](PanelRig& rig) {
                   auto channels = panelRigChannels();
                   channels.push_back(tovrin::testing::bridgeChannel("dev/c", "C"));
                   // A failing QVERIFY here returns from the lambda only. The failure is recorded,
                   // but the test body goes on with its next line.
                   QVERIFY(rig.setChannels(channels));
               })
            << Fields{{"channels", "dev/a,dev/b,dev/raw,dev/c"}};
        // Both channels are stored with auto-zero on, then dev/b loses its scale. Only dev/a=2.5
        // may remain in the list, while autoZeroAll is still 1. The number at the end of a widget
        // name is the table row, so 0 is dev/a and 1 is dev/b.
        QTest::newRow("auto-zero of a channel that lost its scale")
            << Step([](PanelRig& rig) {
                   setChecked(rig, "acquisitionTaskChannelAutoTare_0", true);
                   setChecked(rig, "acquisitionTaskChannelAutoTare_1", true);
                   rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_0")->setValue(2.5);
               })
            << Step([](PanelRig& rig) { QVERIFY(rig.setChannels(withoutScale(panelRigChannels(), kBridgeB))); })
            << Fields{{"autoZeroChannels", "dev/a=2.5"}, {"autoZeroAll", "1"}};
        // The table gives a calculated channel no auto-zero box to tick, so the flag is written
        // straight into the entry. Storing first keeps the current edits, and showing the entry
        // afterwards loads the changed one into the editors; otherwise the next store could work
        // from editors that never saw the flag.
        QTest::newRow("auto-zero stored for a calculated channel")
            << Step([](PanelRig& rig) {
                   QVERIFY(rig.c.applyMathChannels({sumChannel()}));
                   AcquisitionTaskPanelProbe::storeEntry(rig.panel);
                   auto& entry = AcquisitionTaskPanelProbe::entries(rig.panel)[1];
                   entry.autoZeroEnabled["math/sum"] = true;
                   AcquisitionTaskPanelProbe::showEntry(rig.panel);
               })
            << nothing
            << Fields{{"autoZeroChannels", ""}, {"autoZeroAll", "0"}, {"channels", "dev/a,dev/b,dev/raw,math/sum"}};
        // Auto-zero is ticked for dev/b after its record tick is removed. A channel that is not
        // recorded is not zeroed either, so the list stays empty.
        QTest::newRow("unticked channels are not recorded")
            << Step([](PanelRig& rig) {
                   rig.find<QTableWidget>("acquisitionTaskChannels")->item(1, 0)->setCheckState(Qt::Unchecked);
                   setChecked(rig, "acquisitionTaskChannelAutoTare_1", true);
               })
            << nothing << Fields{{"channels", "dev/a,dev/raw"}, {"autoZeroChannels", ""}};
    }
    void editorsAndEntryGiveOneDefinition() {
        QFETCH(Step, edit);
        QFETCH(Step, afterStoring);
        QFETCH(Fields, expected);
        PanelRig rig;
        rig.click("addAcquisitionTask"); // task_2, a trigger task
        // The leading blanks must be trimmed, as the later check expects the bare folder path from
        // both sources.
        rig.find<QLineEdit>("acquisitionTaskDirectory")->setText(QStringLiteral("  ") + rig.folder.path());
        edit(rig);
        // Brings the entry level with the editors. Without it the entry would still hold the
        // values from before the edit and the comparison below would mean nothing.
        AcquisitionTaskPanelProbe::storeEntry(rig.panel);
        afterStoring(rig);
        const AcquisitionTaskDefinition fromEditors = rig.panel.taskDefinitionFromUi();
        // Index 1 is the task added above; index 0 is the one the panel already had.
        const AcquisitionTaskDefinition fromEntry = rig.panel.taskDefinitionFromEntry(rig.panel.taskEntries()[1]);
        // Compares the complete lists first, so a field that differs between the two sources fails
        // even in a row that does not name it.
        QCOMPARE(fieldsOf(fromEntry), fieldsOf(fromEditors));
        QCOMPARE(field(fromEditors, "taskId"), QStringLiteral("task_2"));
        QCOMPARE(field(fromEditors, "outputDirectory"), rig.folder.path());
        // The key is put in front of both sides so that a failure message tells which field was
        // wrong, not just two bare values.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QCOMPARE(it.key() + QLatin1Char(' ') + field(fromEditors, it.key()), it.key() + QLatin1Char(' ') + *it);
        }
    }

    void aStoredTriggerWithoutChannelTakesTheFirstPhysicalOne() {
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        PanelRig rig(channels);
        QVERIFY(rig.c.applyMathChannels({sumChannel()}));
        rig.click("addAcquisitionTask");
        // Shows the first task, so the editors no longer hold the values of the second. The
        // definition below then has to come from the entry passed in.
        rig.click("acquisitionTaskTab_0");
        AcquisitionTaskEntry entry = rig.panel.taskEntries()[1];
        // Changes a copy; the panel's own entry keeps its trigger channel. The empty id has to be
        // replaced in triggerChannel and in the first condition alike, which the two checks below
        // cover.
        entry.triggerChannel.clear();
        const AcquisitionTaskDefinition definition = rig.panel.taskDefinitionFromEntry(entry);
        QCOMPARE(field(definition, "triggerChannel"), QString::fromStdString(kBridgeA));
        QCOMPARE(field(definition, "triggerConditions"), QStringLiteral("dev/a/1/0/1/1"));
        QCOMPARE(field(definition, "channels"), QStringLiteral("dev/a,dev/b,dev/raw,math/sum"));
    }

    void selectAllFollowsTheRows() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
        auto* all = rig.find<QCheckBox>("selectAllAcquisitionTaskChannels");
        QCOMPARE(all->checkState(), Qt::Checked);
        // One unticked row out of three gives the partial state, and the definition loses exactly
        // that channel.
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(all->checkState(), Qt::PartiallyChecked);
        QCOMPARE(field(rig.panel.taskDefinitionFromUi(), "channels"), QStringLiteral("dev/a,dev/raw"));
        // A click on the partial state ticks the missing rows; it does not clear the ticked ones.
        all->click();
        QCOMPARE(all->checkState(), Qt::Checked);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Checked);
        all->click();
        QCOMPARE(all->checkState(), Qt::Unchecked);
        // No ticked row means no channels, not all of them. The entry must give the same answer,
        // so an empty choice may not be taken for a missing one.
        QCOMPARE(field(rig.panel.taskDefinitionFromUi(), "channels"), QString());
        AcquisitionTaskPanelProbe::storeEntry(rig.panel);
        QCOMPARE(field(rig.panel.taskDefinitionFromEntry(rig.panel.taskEntries()[1]), "channels"), QString());
        // From unticked, one click must lead straight to ticked. A QCheckBox switches to three
        // states once it has been set to partially checked, and would by itself go to the partial
        // state first.
        all->click();
        QCOMPARE(all->checkState(), Qt::Checked);

        // Without channels there is nothing to select, so the box is disabled.
        QVERIFY(rig.setChannels({}));
        QVERIFY(!all->isEnabled());
    }

    void aChannelThatReturnsKeepsItsChoices() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        setChecked(rig, "acquisitionTaskChannelAutoTare_1", true);
        rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_1")->setValue(2.5);
        std::vector<tovrin::ChannelDescriptor> without = panelRigChannels();
        // Takes out dev/b, which moves dev/raw up into row 1. Choices remembered by row number
        // would now land on the wrong channel; they have to be kept by id.
        without.erase(without.begin() + 1);
        QVERIFY(rig.setChannels(without));
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(rig.setChannels(panelRigChannels()));
        // Confirms that row 1 is dev/b again, so that the checks below read the widgets of the
        // right channel.
        QCOMPARE(table->item(1, 0)->data(Qt::UserRole).toString(), QString::fromStdString(kBridgeB));
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
        QVERIFY(rig.find<QCheckBox>("acquisitionTaskChannelAutoTare_1")->isChecked());
        QCOMPARE(rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_1")->value(), 2.5);
        // The seconds box is enabled because auto-zero is ticked, even though the channel itself
        // is not recorded.
        QVERIFY(rig.find<QDoubleSpinBox>("acquisitionTaskChannelAutoTareSeconds_1")->isEnabled());
    }

    void aChannelIdOutsideAsciiRoundTrips() {
        // The id goes from std::string to QString and back, and QString::fromStdString() reads it
        // as UTF-8. A Latin-1 or local conversion on the way would change its bytes and fail the
        // comparisons below.
        const std::string id = "采集器 Ä/通道一";
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        channels.push_back(tovrin::testing::bridgeChannel(id, "通道一"));
        PanelRig rig(channels);
        rig.click("addAcquisitionTask");
        rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(id));
        // The added channel is the fourth, hence row 3. Unticking rows 0 to 2 leaves it as the
        // only one recorded.
        setChecked(rig, "acquisitionTaskChannelAutoTare_3", true);
        auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
        for (int row = 0; row < 3; ++row) {
            table->item(row, 0)->setCheckState(Qt::Unchecked);
        }
        AcquisitionTaskPanelProbe::storeEntry(rig.panel);
        for (const AcquisitionTaskDefinition& definition :
             {rig.panel.taskDefinitionFromUi(), rig.panel.taskDefinitionFromEntry(rig.panel.taskEntries()[1])}) {
            QCOMPARE(definition.channels, std::vector<std::string>{id});
            QCOMPARE(definition.triggerChannel, id);
            QCOMPARE(definition.autoZeroChannels.size(), std::size_t{1});
            QCOMPARE(definition.autoZeroChannels.front().channelId, id);
        }
    }

    void channelOptionsNameTheDeviceWithoutItsPort() {
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        for (auto& channel : channels) {
            channel.simulated = false;
            // The device name carries the port after a separator. The options and the table should
            // show the part before it only.
            channel.deviceName = "VMT620 · /dev/ttyACM0";
        }
        PanelRig rig(channels);
        QVERIFY(rig.c.applyMathChannels({sumChannel()}));
        rig.click("addAcquisitionTask");
        auto* trigger = rig.find<QComboBox>("acquisitionTaskTriggerChannel");
        QStringList options;
        for (int i = 0; i < trigger->count(); ++i) {
            options.append(trigger->itemText(i));
        }
        // Three options for four channels: the calculated one is recorded but cannot be a trigger.
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(options, (QStringList{"VMT620 · A", "VMT620 · B", "VMT620 · Raw"}));
        auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("VMT620"));
        QCOMPARE(table->item(3, 0)->data(Qt::UserRole).toString(), QStringLiteral("math/sum"));
        // In these rows the cells of columns 2 and 3 hold a dash in place of a value, and the one
        // in column 2 takes no input at all.
        for (int row : {2, 3}) { // no scale, calculated
            QCOMPARE(table->item(row, 2)->text(), QStringLiteral("—"));
            QCOMPARE(table->item(row, 3)->text(), QStringLiteral("—"));
            QCOMPARE(table->item(row, 2)->flags(), Qt::NoItemFlags);
        }
        rig.click("addAcquisitionTaskTriggerChannel");
        // A trigger row added later offers the same three channels, again without the calculated
        // one.
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskExtraTriggerChannel_1")->count(), 3);
    }

    void rowsKeepTheirChannelsWhileTheyAreListed() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        // Puts the first trigger on dev/raw, the channel that is removed below, so that its row is
        // forced to change.
        rig.choose("acquisitionTaskTriggerChannel", QString::fromStdString(kUnscaled));
        rig.click("addAcquisitionTaskTriggerChannel"); // dev/a
        rig.click("addAcquisitionTaskTriggerChannel"); // dev/b
        // Leaves the extra rows on dev/raw and dev/b, different from the channels they were
        // created with. A rebuild that handed out defaults again would therefore be noticed.
        rig.choose("acquisitionTaskExtraTriggerChannel_2", QString::fromStdString(kUnscaled));
        rig.choose("acquisitionTaskExtraTriggerChannel_1", QString::fromStdString(kBridgeB));
        rig.choose("acquisitionTaskEndCondition", 3); // end C1 on dev/raw
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        // Removes dev/raw, the last channel. The rows on it fall back to dev/a, the first one
        // left, even where another row has it too; the row on dev/b must not move.
        channels.pop_back();
        QVERIFY(rig.setChannels(channels));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskTriggerChannel")->currentData().toString(),
                 QString::fromStdString(kBridgeA));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskExtraTriggerChannel_1")->currentData().toString(),
                 QString::fromStdString(kBridgeB));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskExtraTriggerChannel_2")->currentData().toString(),
                 QString::fromStdString(kBridgeA));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskEndTriggerChannel_1")->currentData().toString(),
                 QString::fromStdString(kBridgeA));
        QCOMPARE(rig.find<QComboBox>("acquisitionTaskExtraTriggerChannel_1")->count(), 2);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The class with Q_OBJECT lives in
// a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TaskPanelDefinitionTest)
#include "test_acquisition_task_panel_definition.moc"
