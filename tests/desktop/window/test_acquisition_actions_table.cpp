// The acquisition actions of the toolbar for every acquisition state, fed
// hand-built refresh ticks: what each button says and whether it may be
// pressed.
#include "tests/core/math_block_fixtures.h"

#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Feeds hand-filled WindowTick values to a real WindowToolbar and checks what its buttons become.
// Toolbar::refreshed passes one tick through the three refresh calls and reads the buttons back as
// an ActionState; the main table compares that whole, the reading test only two of its flags. The
// preheat, freeze and device tests look at the widgets themselves. A fresh Toolbar is built for
// each run of a test, so no state passes between rows, but inside the freeze and device tests the
// order of refreshes matters, as later checks build on earlier ones.
struct ActionState {
    QString primary;
    bool primaryEnabled = false;
    QString record;
    bool recordEnabled = false;
    bool freezeEnabled = false;
    bool preheatEnabled = false;
    bool tareEnabled = false;
    bool grossEnabled = false;

    // QCOMPARE needs this. It covers both captions and all six flags, so one wrong button fails
    // the whole row.
    bool operator==(const ActionState&) const = default;
};

// Qt Test finds this overload by argument-dependent lookup and prints both states when a
// comparison fails. The first row reads "开始预览 1 | ● 开始记录 0 | freeze 0 preheat 1 tare 0 gross 1".
// The caller owns the returned string, and Qt Test frees it with delete[], which is why it comes
// from qstrdup.
char* toString(const ActionState& s) {
    return qstrdup(QStringLiteral("%1 %2 | %3 %4 | freeze %5 preheat %6 tare %7 gross %8")
                       .arg(s.primary)
                       .arg(s.primaryEnabled)
                       .arg(s.record)
                       .arg(s.recordEnabled)
                       .arg(s.freezeEnabled)
                       .arg(s.preheatEnabled)
                       .arg(s.tareEnabled)
                       .arg(s.grossEnabled)
                       .toUtf8()
                       .constData());
}

// The captions are compared character for character, including the mark in front of the record
// ones, so a changed wording in the toolbar has to be repeated here.
const QString kStart = QStringLiteral("开始预览");
const QString kStop = QStringLiteral("停止采集");
const QString kStopTasks = QStringLiteral("停止采集任务");
const QString kRecord = QStringLiteral("● 开始记录");
const QString kStopRecord = QStringLiteral("■ 停止记录");

struct Toolbar {
    QMainWindow window;
    // Members are initialised in declaration order, so window has to stay above this line for its
    // address to point to a built object.
    WindowToolbar* toolbar = new WindowToolbar(&window);

    ActionState refreshed(const WindowTick& tick) {
        toolbar->refreshDeviceControls(tick);
        toolbar->refreshAcquisitionActions(tick);
        toolbar->refreshReadingActions(tick);
        // The values fill ActionState by position. The last six are all bool, so two swapped
        // entries would still compile and would only show as puzzling failures; keep this order
        // equal to the order of the fields.
        return {toolbar->primaryAction()->text(), toolbar->primaryAction()->isEnabled(),
                toolbar->recordAction()->text(),  toolbar->recordAction()->isEnabled(),
                toolbar->freezeDisplay()->isEnabled(), toolbar->excitationPreheat()->isEnabled(),
                toolbar->tareReading()->isEnabled(), toolbar->grossReading()->isEnabled()};
    }
};

} // namespace

// Lets addColumn and QFETCH carry an ActionState. The macro specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace, and ahead of the first use.
Q_DECLARE_METATYPE(ActionState)

class AcquisitionActionsTableTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and turns QStandardPaths to its test locations, so that
    // nothing looked up through it lands in the user's own directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A selected bridge channel with a valid scale, tared; the source keeps
    // the excitation on when asked. canZero is the controller's own verdict,
    // which is false while a recording holds the channel.
    void actionsFollowTheAcquisition_data() {
        QTest::addColumn<bool>("taskActive");
        QTest::addColumn<bool>("running");
        // Goes unchanged into tick.recordingState. As the row names use it: 0 no recording, 1
        // recording, 2 finishing the file, 3 finished, 4 failed.
        QTest::addColumn<int>("recording");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("canZero");
        QTest::addColumn<ActionState>("expected");
        // Tare is off because nothing runs, while gross stays on: the channel is tared and undoing
        // that needs no running acquisition.
        QTest::newRow("stopped") << false << false << 0 << false << true
                                 << ActionState{kStart, true, kRecord, false, false, true, false, true};
        // Compared with the row above, waiting settings take away the start and the preheat and
        // nothing else.
        QTest::newRow("stopped, settings pending: no start")
            << false << false << 0 << true << true << ActionState{kStart, false, kRecord, false, false, false, false, true};
        QTest::newRow("previewing") << false << true << 0 << false << true
                                    << ActionState{kStop, true, kRecord, true, true, true, true, true};
        // A preview started elsewhere while drafts wait must stay stoppable.
        QTest::newRow("previewing, settings pending: stop stays")
            << false << true << 0 << true << true << ActionState{kStop, true, kRecord, true, true, false, true, true};
        // With canZero false both tare and gross go, though the channel itself is still tared and
        // running.
        QTest::newRow("recording") << false << true << 1 << false << false
                                   << ActionState{kStop, true, kStopRecord, true, true, true, false, false};
        QTest::newRow("recording, settings pending")
            << false << true << 1 << true << false << ActionState{kStop, true, kStopRecord, true, true, false, false, false};
        // State 2 locks the stop, the record button and the preheat, and the record caption is
        // already back to its start text. Freeze stays on because it follows running, not the
        // recording.
        QTest::newRow("finishing the file") << false << true << 2 << false << false
                                            << ActionState{kStop, false, kRecord, false, true, false, false, false};
        // The same state once the preview has ended: the caption turns to start but stays locked
        // until the file is done, and freeze goes with running.
        QTest::newRow("finishing the file after the stop")
            << false << false << 2 << false << false << ActionState{kStart, false, kRecord, false, false, false, false, false};
        // States 3 and 4 expect exactly what the previewing row does, so a finished or failed file
        // leaves nothing locked and the next recording can begin.
        QTest::newRow("file finished") << false << true << 3 << false << true
                                       << ActionState{kStop, true, kRecord, true, true, true, true, true};
        QTest::newRow("recording failed") << false << true << 4 << false << true
                                          << ActionState{kStop, true, kRecord, true, true, true, true, true};
        // An active task renames the primary button and locks recording even though data is
        // running; the other four buttons are as in a preview.
        QTest::newRow("task acquiring") << true << true << 0 << false << true
                                        << ActionState{kStopTasks, true, kRecord, false, true, true, true, true};
        // Pending settings lock a start but not a stop. The primary button stops the tasks here,
        // so it stays enabled although running is false.
        QTest::newRow("task waiting, settings pending")
            << true << false << 0 << true << true << ActionState{kStopTasks, true, kRecord, false, false, false, false, true};
    }
    void actionsFollowTheAcquisition() {
        QFETCH(bool, taskActive);
        QFETCH(bool, running);
        QFETCH(int, recording);
        QFETCH(bool, pending);
        QFETCH(bool, canZero);
        QFETCH(ActionState, expected);
        ChannelDescriptor bridge = testing::bridgeChannel("dev/a", "A");
        bridge.scale.offset = -0.25;
        // Guards the premise: with an invalid scale tare and gross would be off in every row,
        // whatever the tick said.
        QVERIFY(bridge.scale.valid);
        WindowTick tick;
        // The tick holds a pointer to the local channel, which therefore has to live until the
        // refresh below is over.
        tick.selected = &bridge;
        tick.taskActive = taskActive;
        tick.running = running;
        tick.recordingState = recording;
        tick.pendingSettings = pending;
        tick.canZero = canZero;
        // Support is held on for all rows, so a disabled preheat can only come from the pending
        // settings or the recording state.
        tick.preheatSupported = true;
        Toolbar shown;
        QCOMPARE(shown.refreshed(tick), expected);
    }

    // Taring needs a selected physical channel with a valid scale; restoring
    // needs one that is tared, away from the offset it starts with.
    void readingActionsNeedAMeasuredChannel_data() {
        // A keyword that the test turns into a channel: "unscaled" clears scale.valid,
        // "calculated" sets calculated, "none" leaves the tick without a channel, and "bridge"
        // changes nothing.
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("tare");
        QTest::addColumn<bool>("gross");
        QTest::newRow("tared bridge, running") << "bridge" << true << -0.25 << true << true;
        QTest::newRow("tared bridge, stopped") << "bridge" << false << -0.25 << false << true;
        // An offset of 0.0 is the starting one, so there is no tare to undo, but a new one can be
        // taken.
        QTest::newRow("bridge as it starts, running") << "bridge" << true << 0.0 << true << false;
        QTest::newRow("bridge as it starts, stopped") << "bridge" << false << 0.0 << false << false;
        QTest::newRow("invalid scale") << "unscaled" << true << -0.25 << false << false;
        QTest::newRow("calculated channel") << "calculated" << true << -0.25 << false << false;
        QTest::newRow("no selection") << "none" << true << -0.25 << false << false;
    }
    void readingActionsNeedAMeasuredChannel() {
        QFETCH(QString, selection);
        QFETCH(bool, running);
        QFETCH(double, offset);
        QFETCH(bool, tare);
        QFETCH(bool, gross);
        ChannelDescriptor channel = testing::bridgeChannel("dev/a", "A");
        channel.scale.offset = offset;
        channel.scale.valid = selection != QStringLiteral("unscaled");
        channel.calculated = selection == QStringLiteral("calculated");
        WindowTick tick;
        tick.selected = selection == QStringLiteral("none") ? nullptr : &channel;
        tick.running = running;
        // The controller's verdict is fixed at true, so each disabled button here is due to the
        // channel or to running.
        tick.canZero = true;
        Toolbar shown;
        const ActionState state = shown.refreshed(tick);
        QCOMPARE(state.tareEnabled, tare);
        QCOMPARE(state.grossEnabled, gross);
    }

    // The preheat button shows only where the source can keep the
    // excitation on, and shows what the source does.
    void preheatShowsWhatTheSourceDoes_data() {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unsupported") << false << false;
        QTest::newRow("supported, off") << true << false;
        QTest::newRow("supported, on") << true << true;
    }
    void preheatShowsWhatTheSourceDoes() {
        QFETCH(bool, supported);
        QFETCH(bool, enabled);
        WindowTick tick;
        tick.preheatSupported = supported;
        tick.preheatEnabled = enabled;
        Toolbar shown;
        QPushButton* preheat = shown.toolbar->excitationPreheat();
        // Checked beforehand so that the refresh has to clear it. Otherwise the two rows expecting
        // an unchecked button would pass even if the refresh left the check state alone.
        preheat->setChecked(true);
        shown.refreshed(tick);
        // The window is never shown, so isVisible() would be false in every row; isHidden() tells
        // whether the button itself was hidden.
        QCOMPARE(preheat->isHidden(), !supported);
        QCOMPARE(preheat->isChecked(), supported && enabled);
        QCOMPARE(preheat->isEnabled(), supported);
        QCOMPARE(preheat->text(), QStringLiteral("激励预热"));
    }

    // The freeze button's look follows the frozen state, repainted only
    // when the state or the theme changes.
    void freezeButtonFollowsTheFrozenState() {
        Toolbar shown;
        QPushButton* freeze = shown.toolbar->freezeDisplay();
        WindowTick tick;
        tick.running = true;
        shown.refreshed(tick);
        QCOMPARE(freeze->text(), QStringLiteral("冻结显示"));
        QVERIFY(!freeze->isChecked());
        tick.displayFrozen = true;
        shown.refreshed(tick);
        QCOMPARE(freeze->text(), QStringLiteral("恢复显示"));
        QVERIFY(freeze->isChecked());
        QVERIFY(freeze->isEnabled());
        // The cache key changes when a new icon is set, so equal keys after a refresh with the
        // same tick show that the icon was not painted again.
        const qint64 iconKey = freeze->icon().cacheKey();
        shown.refreshed(tick);
        QCOMPARE(freeze->icon().cacheKey(), iconKey);
        // Only the theme differs from the last tick, so a new key here comes from the theme alone.
        tick.darkTheme = true;
        shown.refreshed(tick);
        QVERIFY(freeze->icon().cacheKey() != iconKey);
    }

    // The scenario box and its button change devices only when idle and no
    // settings wait.
    void deviceControlsNeedAnIdleController_data() {
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("pending");
        QTest::newRow("idle") << true << false;
        QTest::newRow("busy") << false << false;
        QTest::newRow("settings pending") << true << true;
    }
    void deviceControlsNeedAnIdleController() {
        QFETCH(bool, idle);
        QFETCH(bool, pending);
        WindowTick tick;
        tick.idle = idle;
        tick.pendingSettings = pending;
        Toolbar shown;
        shown.refreshed(tick);
        QCOMPARE(shown.toolbar->scenarioSelect()->isEnabled(), idle && !pending);
        QCOMPARE(shown.toolbar->connectVmt620()->isEnabled(), idle && !pending);

        // An attempt holds both disabled through refreshes and gives them
        // back as the refresh wants them.
        shown.toolbar->beginConnectionAttempt();
        // This tick asks for both controls to be enabled, so finding them disabled below can only
        // be the work of the attempt.
        tick.idle = true;
        tick.pendingSettings = false;
        shown.refreshed(tick);
        QVERIFY(!shown.toolbar->scenarioSelect()->isEnabled());
        QVERIFY(!shown.toolbar->connectVmt620()->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // No refresh follows, so the controls have to return to what the last tick wanted. In the
        // busy and pending rows that differs from their state before the attempt.
        shown.toolbar->endConnectionAttempt();
        QVERIFY(shown.toolbar->scenarioSelect()->isEnabled());
        QVERIFY(shown.toolbar->connectVmt620()->isEnabled());
        // Override cursors are stacked for the whole application, so one left behind would reach
        // the following rows as well.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it, at the
// end.
QTEST_MAIN(AcquisitionActionsTableTest)
#include "test_acquisition_actions_table.moc"
