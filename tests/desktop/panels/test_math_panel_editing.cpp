// The math panel's rows against the controller: add, delete, check and
// apply, the reload on a channel-list change, the notice, and the status
// column of every refresh.
#include "math_panel_rig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::MathChannelDefinition;
using tovrin::desktop::Controller;
using tovrin::desktop::MathPanelProbe;

namespace {

// Keeps the order of the definitions, so a comparison also covers the order in which the
// controller holds them.
QStringList namesOf(const std::vector<MathChannelDefinition>& definitions) {
    QStringList names;
    for (const MathChannelDefinition& definition : definitions) {
        names.append(QString::fromStdString(definition.name));
    }
    return names;
}

// Types the formula of the row into the editor, as the user does.
void typeFormula(const MathPanelRig& r, int row, const QString& formula) {
    // The editor works on the current row, so the row has to be selected first. The text goes in
    // as a whole, which also allows the Chinese channel names that simulated key presses cannot
    // type.
    r.select(row);
    r.editor()->selectAll();
    r.editor()->insert(formula);
}

} // namespace

class MathPanelEditingTest : public QObject {
    Q_OBJECT

private slots:
    void addStopsAtSixteenRows_data() {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("notice");
        // The limit is sixteen rows: the sixteenth is added without a notice, and a seventeenth is
        // refused with one.
        QTest::newRow("15 rows accept one more") << 15 << 16 << "";
        QTest::newRow("16 rows refuse") << 16 << 16 << "最多16个运算通道";
    }
    void addStopsAtSixteenRows() {
        QFETCH(int, existing);
        QFETCH(int, rowsAfter);
        QFETCH(QString, notice);
        MathPanelRig r;
        r.add(existing);
        const QStringList before = r.names();
        r.add();
        QCOMPARE(r.rows(), rowsAfter);
        QCOMPARE(r.notice(), notice);
        // The rows that were there keep their names and places, both when a row is added behind
        // them and when the addition is refused.
        QCOMPARE(r.names().mid(0, existing), before);
    }

    void addWritesTheSelectedChannel_data() {
        QTest::addColumn<std::string>("selected");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("unit");
        QTest::newRow("an offered channel") << std::string("sim-measurements/DI1") << "[DI1]" << "1";
        // A formula channel that is selected is not written into a new row; the first offered
        // channel takes its place. The simulator here has two channels called AI1, so the token
        // carries the device name as well.
        QTest::newRow("a formula channel: the first offered")
            << std::string("math/applied") << "[VMT620（模拟） · AI1]" << "N";
    }
    void addWritesTheSelectedChannel() {
        QFETCH(std::string, selected);
        QFETCH(QString, formula);
        QFETCH(QString, unit);
        MathPanelRig r(MathDevices::multiTypeSimulator);
        // Applied through the controller, so the table already has one row before add() and the
        // new row is at index 1. The name "Applied" does not use up a number, which is why the new
        // row is still called 运算1.
        MathChannelDefinition applied;
        applied.id = "math/applied";
        applied.name = "Applied";
        applied.expression = "[DI2]";
        QVERIFY(r.c.applyMathChannels({applied}));
        r.c.selectChannel(selected);
        // Makes sure the selection took effect; otherwise the fallback to the first offered
        // channel could not be told from a refused selection.
        QCOMPARE(r.c.selectedChannelId(), selected);

        r.add();
        QCOMPARE(r.rows(), 2);
        QCOMPARE(r.table()->currentRow(), 1);
        QCOMPARE(r.name(1), QString("运算1"));
        QCOMPARE(r.formula(1), formula);
        QCOMPARE(r.unit(1), unit);
        QCOMPARE(r.status(1), QString("未采集"));
        QVERIFY(r.id(1).startsWith("math/"));
        // The 5 is the length of "math/", so 36 characters follow the prefix.
        QCOMPARE(r.id(1).size(), 5 + 36);
        // The symbol is the token without its brackets: "[DI1]" has five characters, and mid(1, 3)
        // gives "DI1". Adding a row records this symbol at once, without waiting for an edit.
        QCOMPARE(r.symbols(1).keys(), QStringList{formula.mid(1, formula.size() - 2)});
        QCOMPARE(r.editor()->text(), formula);
        // The cursor stands behind the token, so the user can go on typing the formula.
        QCOMPARE(r.editor()->cursorPosition(), formula.size());
    }

    // A deleted row's name is proposed again, and the panel's own proposal
    // passes the check.
    void addProposesTheLowestFreeName() {
        // After the deletion one row is left, named 运算2. A name built from the row count plus one
        // would be 运算2 again and fail the check as a duplicate; the lowest unused number is 1. The
        // new row still goes to the end of the table.
        MathPanelRig r;
        r.add(2);
        r.select(0);
        r.click("removeMathChannel");
        QCOMPARE(r.names(), QStringList{"运算2"});
        r.add();
        QCOMPARE(r.names(), (QStringList{"运算2", "运算1"}));
        r.click("validateMathChannels");
        QCOMPARE(r.notice(), QString("公式与输入引用有效；点击应用后用于下一次采集"));
    }

    void addWithNothingOfferedDoesNothing() {
        // The empty list leaves the panel without any channel to put into a formula, so adding
        // does nothing and gives no notice either.
        MathPanelRig r(MathDevices::scripted, {});
        r.add();
        QCOMPARE(r.rows(), 0);
        QCOMPARE(r.notice(), QString());
    }

    void deleteAppliesOnlyWhatWasApplied_data() {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("secondUsesFirst");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("controllerAfter");
        // Deleting a row that was never applied concerns the table alone: no notice, and the
        // controller stays empty. Deleting an applied row also saves the remaining rows, provided
        // they pass. If they fail, the controller keeps both old definitions until the user mends
        // the formulas and applies them.
        QTest::newRow("never applied") << false << false << "" << QStringList{};
        QTest::newRow("applied, the rest passes") << true << false << "已删除并保存运算通道" << QStringList{"运算2"};
        QTest::newRow("applied, the rest fails")
            << true << true << "已从列表移除，请修正其余公式后点击“应用并保存”" << QStringList{"运算1", "运算2"};
    }
    void deleteAppliesOnlyWhatWasApplied() {
        QFETCH(bool, applied);
        QFETCH(bool, secondUsesFirst);
        QFETCH(QString, notice);
        QFETCH(QStringList, controllerAfter);
        MathPanelRig r;
        r.add(2);
        // Typed before the apply, where it is valid because 运算1 still exists. Deleting the first
        // row is what breaks it.
        if (secondUsesFirst) {
            typeFormula(r, 1, "[运算1] * 2");
        }
        if (applied) {
            r.click("applyMathChannels");
            QCOMPARE(namesOf(r.c.mathDefinitions()), (QStringList{"运算1", "运算2"}));
        }
        r.select(0);
        r.click("removeMathChannel");
        QCOMPARE(r.names(), QStringList{"运算2"});
        // The remaining row moves up to index 0 and becomes the current one.
        QCOMPARE(r.table()->currentRow(), 0);
        QCOMPARE(r.notice(), notice);
        QCOMPARE(namesOf(r.c.mathDefinitions()), controllerAfter);

        // What the controller holds comes back with the next reload.
        QVERIFY(r.c.useSimulatedDevices(false));
        // The reload replaces the table with the controller's definitions. In the first case the
        // remaining unapplied row vanishes; in the last case the deleted 运算1 returns, because its
        // removal was not saved.
        QCOMPARE(r.names(), controllerAfter);
    }

    void checkReportsTheFirstProblem_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QString>("secondFormula");
        QTest::addColumn<QString>("notice");
        QTest::newRow("valid") << "zh_CN" << "运算2" << "[AI1] * 2" << "公式与输入引用有效；点击应用后用于下一次采集";
        QTest::newRow("valid, in English") << "en" << "运算2" << "[AI1] * 2"
                                           << "Formula and input references valid; click Apply to use them at the "
                                              "next acquisition";
        QTest::newRow("duplicate name") << "zh_CN" << "运算1" << "[AI1]" << "运算通道名称/标识为空、重复或过长";
        QTest::newRow("duplicate name, in English")
            << "en" << "运算1" << "[AI1]" << "Math channel name/ID is empty, duplicated or too long";
        // The row names itself, a loop of length one. It gets the same message as a missing input
        // or one that is not enabled.
        QTest::newRow("a row referring to itself")
            << "zh_CN" << "运算2" << "[运算2] + 1" << "运算输入缺失、引用了未启用通道或存在循环引用";
    }
    void checkReportsTheFirstProblem() {
        QFETCH(QString, language);
        QFETCH(QString, secondName);
        QFETCH(QString, secondFormula);
        QFETCH(QString, notice);
        MathPanelRig r;
        r.add(2);
        // Set after the rows are added, so the second row's edits and the check run in the
        // language of the data row, while the setup is the same for all of them.
        const LanguageScope scope(language);
        r.edit(1, 1, secondName);
        typeFormula(r, 1, secondFormula);
        r.click("validateMathChannels");
        QCOMPARE(r.notice(), notice);
        // Checking stores nothing, not even when the formulas are valid.
        QVERIFY(r.c.mathDefinitions().empty());
    }

    // Applying makes the controller send a message, which a visible panel copies into its notice.
    // After success the panel's own text has to replace that copy; after a refusal the
    // controller's reason has to remain, or the user would not learn what is wrong.
    void applyLeavesItsTextAfterTheControllers_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << "[AI1] * 2" << true;
        QTest::newRow("refused") << "[AI1] +" << false;
    }
    void applyLeavesItsTextAfterTheControllers() {
        QFETCH(QString, formula);
        QFETCH(bool, accepted);
        MathPanelRig r;
        // A hidden panel does not copy messages, so without this the refused case would have no
        // text to compare.
        r.panel->show();
        r.add();
        typeFormula(r, 0, formula);
        // Created after the row has been added and typed, so it counts the message from the apply
        // alone.
        QSignalSpy messages(&r.c, &Controller::message);
        r.click("applyMathChannels");
        QCOMPARE(messages.count(), 1);
        if (accepted) {
            QCOMPARE(messages.front().front().toString(), QString("通道处理设置已保存，将在下一次采集生效"));
            QCOMPARE(r.notice(), QString("已应用并保存；测量页点击“编辑显示”选择运算通道"));
            QCOMPARE(namesOf(r.c.mathDefinitions()), QStringList{"运算1"});
        } else {
            QCOMPARE(r.notice(), messages.front().front().toString());
            QVERIFY(r.c.mathDefinitions().empty());
        }
        // The formula stays as typed even when it is refused, so the user can correct it.
        QCOMPARE(r.formula(0), formula);
    }

    void noticeMirrorsMessagesOnlyWhileShown_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("notice");
        QTest::newRow("shown") << true << "通道名称已保存：力";
        QTest::newRow("another workspace shown") << false << "";
    }
    void noticeMirrorsMessagesOnlyWhileShown() {
        QFETCH(bool, shown);
        QFETCH(QString, notice);
        MathPanelRig r;
        r.panel->setVisible(shown);
        // Renaming a channel is a handy source of a controller message that has nothing to do with
        // the panel.
        QVERIFY(r.c.renameChannel("sim-bridge/ch1", "力"));
        QCOMPARE(r.notice(), notice);
    }

    void reloadDropsUnappliedEdits_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("currentAfter");
        // Three rows exist before the reload and two after it. The current row at index 2 is gone,
        // so the selection falls back to the first row, while index 1 is kept.
        QTest::newRow("the current row still exists") << 1 << 1;
        QTest::newRow("the current row was not applied") << 2 << 0;
    }
    void reloadDropsUnappliedEdits() {
        QFETCH(int, current);
        QFETCH(int, currentAfter);
        MathPanelRig r;
        r.add(2);
        r.click("applyMathChannels");
        // Typed after the apply, so the controller still holds "[AI1]", the formula add() wrote;
        // the reload has to bring that one back.
        typeFormula(r, 0, "[AI1] * 3");
        r.add();
        r.select(current);

        // The spy shows that the device call really announced a channel change, since the
        // announcement is what the reload depends on. Without it the checks below would say
        // nothing about a reload.
        QSignalSpy changed(&r.c, &Controller::channelsChanged);
        QVERIFY(r.c.useSimulatedDevices(false));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(r.names(), (QStringList{"运算1", "运算2"}));
        QCOMPARE(r.formula(0), QString("[AI1]"));
        QCOMPARE(r.table()->currentRow(), currentAfter);
        // The editor has to follow the row selected after the reload; text left over from the
        // removed row would otherwise be written into another one.
        QCOMPARE(r.editor()->text(), r.formula(currentAfter));
    }

    // Preview through the scripted devices: the controller is busy until it stops.
    void previewDisablesEveryControlButTheNotice() {
        MathPanelRig r(MathDevices::scripted);
        r.add();
        const QStringList controls{"mathChannelsTable",    "mathFormulaCard",   "mathTemplates",
                                   "addMathChannel",       "removeMathChannel", "validateMathChannels",
                                   "applyMathChannels",    "mathFormulaEditor", "clearMathFormula",
                                   "mathChannelPalette"};
        QVERIFY(r.rig.startPreview());
        r.rig.feed({tovrin::testing::indexBlock(kFirstAi1, 0, 480)});
        // The refresh is called by hand after both the start and the stop, so the panel has taken
        // up the busy state before its controls are looked at.
        r.c.refreshAcquisition();
        for (const QString& name : controls) {
            // isEnabled() is also false when a parent is disabled, so it does not matter whether
            // the panel disables the control itself or its container.
            QVERIFY2(!r.find<QWidget>(qPrintable(name))->isEnabled(), qPrintable(name));
        }
        // The notice stays enabled, so its text does not turn grey during acquisition.
        QVERIFY(r.find<QLabel>("mathNotice")->isEnabled());

        r.rig.stopPreview();
        r.c.refreshAcquisition();
        for (const QString& name : controls) {
            QVERIFY2(r.find<QWidget>(qPrintable(name))->isEnabled(), qPrintable(name));
        }
    }

    void statusColumn_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("status");
        QTest::newRow("not in the snapshot") << "zh_CN" << false << "" << 0 << 0.0 << "未应用/未启用";
        QTest::newRow("not in the snapshot, in English") << "en" << false << "" << 0 << 0.0 << "Not applied/not enabled";
        // A notice goes before the value: this channel has nine samples and a last value of 1.0,
        // yet the cell shows the translated notice.
        QTest::newRow("a notice, translated") << "en" << true << "输入未同步，已丢弃过期运算缓存并标记缺口" << 9 << 1.0
                                              << "Inputs out of sync; stale math buffers discarded and a gap marked";
        // Eight significant digits turn 1234.56789012 into 1234.5679: four before the point and
        // four after it. The next row shows that very small values change to exponent form with
        // the same number of digits.
        QTest::newRow("eight significant digits") << "zh_CN" << true << "" << 5 << 1234.56789012 << "1234.5679";
        QTest::newRow("small values") << "zh_CN" << true << "" << 5 << -0.000012345678912 << "-1.2345679e-05";
        // Without samples the last value means nothing, so the cell shows the waiting text and not
        // 0.
        QTest::newRow("no samples yet") << "zh_CN" << true << "" << 0 << 0.0 << "等待采集";
    }
    void statusColumn() {
        QFETCH(QString, language);
        QFETCH(bool, listed);
        QFETCH(QString, notice);
        QFETCH(int, samples);
        QFETCH(double, value);
        QFETCH(QString, status);
        MathPanelRig r;
        r.add(2);
        const LanguageScope scope(language);
        tovrin::AcquisitionSnapshot snapshot;
        // The entries are deliberately not in table order: the first belongs to no row, the second
        // to row 1 and the third to row 0. Matching by position and not by id would put the values
        // into the wrong cells. When the row is not listed, the third entry keeps its empty id.
        snapshot.channels.resize(3);
        snapshot.channels[0].id = "sim-bridge/ch1";
        snapshot.channels[1].id = r.id(1).toStdString();
        snapshot.channels[1].samples = 7;
        snapshot.channels[1].lastValue = 2.5;
        if (listed) {
            snapshot.channels[2].id = r.id(0).toStdString();
            snapshot.channels[2].notice = notice.toStdString();
            snapshot.channels[2].samples = static_cast<std::uint64_t>(samples);
            snapshot.channels[2].lastValue = value;
        }
        MathPanelProbe::refreshStatusColumn(*r.panel, snapshot);
        QCOMPARE(r.status(0), status);
        // Row 1 is the same in all cases, which shows that a notice or a missing channel in row 0
        // does not spill over.
        QCOMPARE(r.status(1), QString("2.5"));
    }

    // The first refresh fills the cells, and the spy is created after it. Repeating the same
    // snapshot must not write at all, since each write emits dataChanged and makes the view
    // repaint. Changing one value out of three must then write exactly one cell.
    void aSteadyTickWritesNoCell() {
        MathPanelRig r;
        r.add(3);
        tovrin::AcquisitionSnapshot snapshot;
        for (int row = 0; row < 3; ++row) {
            tovrin::ChannelLiveStatus status;
            status.id = r.id(row).toStdString();
            status.samples = 100;
            status.lastValue = row + 0.5;
            snapshot.channels.push_back(status);
        }
        MathPanelProbe::refreshStatusColumn(*r.panel, snapshot);
        QSignalSpy written(r.table()->model(), &QAbstractItemModel::dataChanged);
        MathPanelProbe::refreshStatusColumn(*r.panel, snapshot);
        QCOMPARE(written.count(), 0);
        snapshot.channels[1].lastValue = 9.0;
        MathPanelProbe::refreshStatusColumn(*r.panel, snapshot);
        QCOMPARE(written.count(), 1);
        QCOMPARE(r.status(1), QString("9"));
    }
};

QTEST_MAIN(MathPanelEditingTest)
#include "test_math_panel_editing.moc"
