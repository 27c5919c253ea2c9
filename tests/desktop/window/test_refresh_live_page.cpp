// The live page's share of the refresh, fed hand-built ticks: the
// acquisition badge, the task hint with the plots' waiting message, and the
// live views of the selected channel.
#include "tests/desktop/controller/controller_rig.h"
#include "tests/desktop/controller/task_rig.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/live_page.h"
#include "desktop/window/window_parts.h"
#include "desktop/window/window_state.h"
#include "desktop/window/window_tick_reading.h"
#include "tests/support/contrast_check.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

#include <optional>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;
using namespace std::chrono_literals;

namespace {

// The actions' container needs a layout before the page adds its buttons.
Controller& withLayout(QWidget& actions, Controller& controller) {
    // Constructing the layout with the widget as parent installs it there and gives the widget
    // ownership, so nothing here deletes it.
    new QHBoxLayout(&actions);
    // Passing the controller through lets the call sit in the page's initializer, where arguments
    // are evaluated before the LivePage constructor runs.
    return controller;
}

// The member order matters. The page is built last, from the controller and the actions widget,
// and destroyed first, while both still exist; the private home is there before the controller and
// outlasts it.
struct PageRig {
    PrivateHome home;
    ControllerRig rig;
    QWidget actions;
    LivePage page{withLayout(actions, *rig.controller), &actions};
};

// The tables hold modes as plain integers, with a negative number for no mode. The cast relies on
// the enum's numeric order, so reordering AcquisitionTaskMode would make the rows test other modes
// than their names say.
std::optional<AcquisitionTaskMode> modeOf(int mode) {
    return mode < 0 ? std::nullopt : std::optional<AcquisitionTaskMode>(static_cast<AcquisitionTaskMode>(mode));
}

} // namespace

// Four of the tests fill only the tick fields they are about and call a single refresh method. The
// tick holds pointers to local snapshots, summaries and channels, so those must outlive the call.
// The ended-task test reads its ticks from a working controller instead.
class RefreshLivePageTest : public QObject {
    Q_OBJECT

private slots:
    // A failure shows even while the running flag is still set; every
    // state reads in both themes.
    void badgeShowsTheAcquisitionState_data() {
        // The colours column is only the start of the expected style sheet: text colour, then
        // background.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colours");
        // A non-empty failure text decides before the running flag does, so this row must not read
        // as a running acquisition.
        QTest::newRow("failed while running, light")
            << "Frame checksum mismatch" << true << true << false << "● 采集异常" << "color:#bf2026;background:#fcecef;";
        QTest::newRow("failed after the stop, dark")
            << "Frame checksum mismatch" << false << false << true << "● 采集异常" << "color:#f87171;background:#3a181e;";
        QTest::newRow("real instruments, light")
            << "" << true << true << false << "● 真实设备采集中" << "color:#1f7d5e;background:#e5f6f0;";
        QTest::newRow("real instruments, dark")
            << "" << true << true << true << "● 真实设备采集中" << "color:#4ade80;background:#133122;";
        QTest::newRow("simulator, light") << "" << true << false << false << "● 模拟采集中"
                                          << "color:#1f7d5e;background:#e5f6f0;";
        // Once stopped, the kind of device no longer matters: this row has real devices and the
        // next has not, yet both show 采集停止.
        QTest::newRow("stopped, light") << "" << false << true << false << "● 采集停止"
                                        << "color:#5f6c81;background:#e8edf3;";
        QTest::newRow("stopped, dark") << "" << false << false << true << "● 采集停止"
                                       << "color:#a1a9b8;background:#232730;";
    }
    void badgeShowsTheAcquisitionState() {
        QFETCH(QString, failure);
        QFETCH(bool, running);
        QFETCH(bool, real);
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, colours);
        PageRig shown;
        AcquisitionSnapshot snapshot;
        // The running state is held both in the snapshot and in the tick; both get the same value
        // so that the badge never sees a contradiction.
        snapshot.running = running;
        snapshot.failureText = failure.toStdString();
        WindowTick tick;
        tick.snapshot = &snapshot;
        tick.running = running;
        tick.realDevices = real;
        tick.darkTheme = dark;
        shown.page.refreshBadge(tick);
        QLabel* badge = shown.page.acquisitionBadge();
        QCOMPARE(badge->text(), text);
        QVERIFY2(badge->styleSheet().startsWith(colours), qPrintable(badge->styleSheet()));
        QVERIFY(badge->styleSheet().endsWith(QStringLiteral("border-radius:12px;padding:5px 12px;font-size:12px;")));
        // No window lays the badge out, so it is sized to its text first. The contrast check below
        // takes its rectangle from that size.
        badge->adjustSize();
        // The helper returns the texts that are too faint; an empty list passes, and otherwise the
        // list becomes the failure message.
        const QStringList unreadable = lowContrastTexts(*badge, {{QStringLiteral("badge"), badge->rect()}});
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    // mode -1: none (several tasks); recorder state 2 and 3 are green.
    void taskHintNamesTheTasks_data() {
        // The hint joins mode name, status and saved count with " · " and leaves out the parts
        // that are empty. The waiting column is the message that the plot deck shows in place of
        // curves.
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("recorder");
        QTest::addColumn<QString>("hint"); // empty: hidden
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("no task") << false << -1 << 0 << "" << 0 << 0 << "" << "" << "";
        // Normal acquisition has a hint but no waiting message, as there is no start time or
        // condition to wait for.
        QTest::newRow("normal, recording") << true << 0 << 1 << "记录中" << 0 << 2 << "常规采集 · 记录中"
                                           << "color:#15803d;" << "";
        QTest::newRow("periodic, waiting")
            << true << 1 << 1 << "下一轮 10:00:00" << 0 << 1 << "周期采集 · 下一轮 10:00:00" << "color:#b45309;"
            << "周期采集等待中\n下一轮 10:00:00\n到达本轮开始时间后将自动开始采集并显示实时曲线";
        // With no status yet, the hint is the mode name alone and the waiting message shrinks from
        // three lines to two, without a blank one between.
        QTest::newRow("timed, no status yet") << true << 2 << 1 << "" << 0 << 0 << "定时采集" << "color:#b45309;"
                                              << "定时采集等待中\n到达开始时间后将自动开始采集并显示实时曲线";
        // The saved count goes into the hint only, and the waiting message keeps to heading,
        // status and closing sentence. Recorder state 3 is green like state 2.
        QTest::newRow("countdown, finishing with files saved")
            << true << 3 << 1 << "倒计时 5 s" << 2 << 3 << "倒计时采集 · 倒计时 5 s · 已保存 2 份记录"
            << "color:#15803d;" << "倒计时采集等待中\n倒计时 5 s\n倒计时结束后将自动开始采集并显示实时曲线";
        QTest::newRow("triggered, waiting for the trigger")
            << true << 4 << 1 << "等待触发" << 1 << 1 << "触发采集 · 等待触发 · 已保存 1 份记录" << "color:#b45309;"
            << "触发采集等待中\n等待触发\n等待采集数据与触发条件，满足条件后自动记录";
        // Several tasks have no common mode, so the count selects the 多任务采集 heading. The waiting
        // message then has no closing sentence, since each mode's sentence describes its own start
        // condition.
        QTest::newRow("two tasks") << true << -1 << 2 << "2 个任务运行中" << 0 << 2
                                   << "多任务采集 · 2 个任务运行中" << "color:#15803d;"
                                   << "多任务采集\n2 个任务运行中";
        // An active task is not enough for a hint: without a mode, and with only one task, it
        // stays hidden and its status text is not shown.
        QTest::newRow("one task without a mode yet") << true << -1 << 1 << "启动中" << 0 << 0 << "" << "" << "";
    }
    void taskHintNamesTheTasks() {
        QFETCH(bool, active);
        QFETCH(int, mode);
        QFETCH(int, tasks);
        QFETCH(QString, status);
        QFETCH(int, saved);
        QFETCH(int, recorder);
        QFETCH(QString, hint);
        QFETCH(QString, colour);
        QFETCH(QString, waiting);
        PageRig shown;
        TaskRuntimeStatus summary;
        summary.running = active;
        summary.mode = modeOf(mode);
        summary.taskCount = static_cast<std::uint64_t>(tasks);
        summary.statusText = status;
        summary.finishedFiles = static_cast<std::uint64_t>(saved);
        WindowTick tick;
        tick.taskSummary = &summary;
        tick.taskActive = active;
        tick.taskRecorderState = recorder;
        // A hint left from an earlier tick goes when the tasks end.
        shown.page.liveTaskHint()->setText(QStringLiteral("周期采集"));
        shown.page.liveTaskHint()->show();
        // The deck starts with an old message too, so the rows expecting an empty one prove that
        // the refresh clears it.
        shown.page.livePlotDeck()->setWaitingMessage(QStringLiteral("周期采集等待中"));
        shown.page.refreshTaskHint(tick);
        QLabel* label = shown.page.liveTaskHint();
        // The page itself is never shown, so isVisible() would be false in every row. isHidden()
        // reports the label's own state, which show() above has set to not hidden.
        QCOMPARE(label->isHidden(), hint.isEmpty());
        // A hidden hint's text and colour are left open, so a row without a hint checks only that
        // it is hidden.
        if (!hint.isEmpty()) {
            QCOMPARE(label->text(), hint);
            QVERIFY2(label->styleSheet().startsWith(colour), qPrintable(label->styleSheet()));
        }
        QCOMPARE(shown.page.livePlotDeck()->waitingMessage(), waiting);
    }

    // A countdown run to its end by the controller: its outcome and count
    // stay on the page however long the user is away, until the next
    // acquisition starts.
    void anEndedTaskStaysInViewUntilTheNextStart() {
        TaskRig t;
        QWidget actions;
        LivePage page{withLayout(actions, t.c), &actions};
        // Default state and parts are enough here, as what changes from one tick to the next comes
        // from the controller.
        const tovrin::desktop::WindowState state;
        const WindowParts parts;
        QLabel* hint = page.liveTaskHint();
        // Each call reads a new tick, so the hint follows whatever the controller reports at that
        // moment.
        const auto refresh = [&] { page.refreshTaskHint(readWindowTick(t.c, state, parts)); };
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::countdown);
        d.delaySeconds = 1.0;
        QVERIFY(t.c.startAcquisitionTask(d));
        refresh();
        QCOMPARE(hint->text(), QStringLiteral("倒计时采集 · 倒计时 1 秒"));
        // The clock moves by exactly the delay of 1 s, and the tick lets the controller notice
        // that the countdown is over. Waiting for the first start comes before running on, so that
        // the samples belong to the recording.
        t.feed->clock()->advance(1000ms);
        t.tick();
        t.feed->waitForStarts(1);
        t.run(500ms);
        refresh();
        QCOMPARE(hint->text(), QStringLiteral("倒计时采集 · 正在记录…"));
        // Together with the 500 ms above this makes 1.1 s of acquisition. After settling, the
        // summary must no longer report a running task, which is the state the rest of the test
        // depends on.
        t.run(600ms);
        t.settle("task_1");
        QVERIFY(!t.c.taskSummary().running);

        const QString outcome = QStringLiteral("倒计时采集 · 采集任务已完成。 · 已保存 1 份记录");
        // The hint is checked at 0, 1 and 2 minutes after the end, with a controller tick between
        // the checks, so an outcome that timed out within that span would be caught.
        for (int minute = 0; minute < 3; ++minute) {
            refresh();
            QVERIFY2(!hint->isHidden(), qPrintable(QStringLiteral("gone after %1 min").arg(minute)));
            QCOMPARE(hint->text(), outcome);
            t.feed->clock()->advance(1min);
            t.tick();
        }

        QVERIFY(t.c.startPreview());
        // The countdown's acquisition was the first start, so the preview is the second.
        t.feed->waitForStarts(2);
        t.run(100ms);
        // A running acquisition is what removes the old outcome. Checking it before the refresh
        // separates a preview that failed to start from a hint that failed to go.
        QVERIFY(t.c.snapshot().running);
        refresh();
        QVERIFY(hint->isHidden());
    }

    void taskHintTakesTheDarkColours_data() {
        QTest::addColumn<int>("recorder");
        QTest::addColumn<QString>("style");
        QTest::newRow("waiting") << 1
                                 << "color:#fbbf24;background:#2b2414;border:1px solid #59411a;border-radius:12px;"
                                    "padding:4px 12px;font-size:12px;";
        QTest::newRow("recording") << 2
                                   << "color:#4ade80;background:#133122;border:1px solid #1f513b;border-radius:12px;"
                                      "padding:4px 12px;font-size:12px;";
    }
    // The whole style sheet is compared here, border and padding included, whereas the light rows
    // check only the leading colour.
    void taskHintTakesTheDarkColours() {
        QFETCH(int, recorder);
        QFETCH(QString, style);
        PageRig shown;
        TaskRuntimeStatus summary;
        summary.running = true;
        summary.mode = AcquisitionTaskMode::trigger;
        // One task with a mode is the least that shows a hint; the status text stays unset because
        // only the style is tested.
        summary.taskCount = 1;
        WindowTick tick;
        tick.taskSummary = &summary;
        tick.taskActive = true;
        tick.taskRecorderState = recorder;
        tick.darkTheme = true;
        shown.page.refreshTaskHint(tick);
        QCOMPARE(shown.page.liveTaskHint()->styleSheet(), style);
    }

    // The caption names the selected channel and how it is acquired; a
    // device-calculated channel leaves the views as they were.
    void captionFollowsTheSelection_data() {
        // Running is decided before the kind of device: the stopped row is a simulated channel,
        // yet its caption must not call it a preview.
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<bool>("deviceCalculated");
        QTest::addColumn<QString>("suffix"); // empty: the caption is untouched
        QTest::newRow("simulated preview") << true << true << false << " · 模拟预览";
        QTest::newRow("instrument preview") << true << false << false << " · 真实设备预览";
        QTest::newRow("stopped") << false << true << false << " · 未采集或最后值";
        QTest::newRow("device-calculated") << true << false << true << "";
    }
    void captionFollowsTheSelection() {
        QFETCH(bool, running);
        QFETCH(bool, simulated);
        QFETCH(bool, deviceCalculated);
        QFETCH(QString, suffix);
        PageRig shown;
        Controller& c = *shown.rig.controller;
        shown.page.livePlotDeck()->setPlotChannels(c.channels(), c.selectedChannelId());
        // The flags are changed on a copy, so the controller's own list, to which the tick also
        // points, keeps its original channel.
        ChannelDescriptor channel = c.channels().front();
        channel.simulated = simulated;
        channel.deviceCalculated = deviceCalculated;
        AcquisitionSnapshot snapshot;
        snapshot.running = running;
        WindowTick tick;
        tick.snapshot = &snapshot;
        tick.allChannels = &c.channels();
        tick.listedChannels = &c.visibleChannels();
        tick.selected = &channel;
        tick.running = running;
        // A marker text tells a caption that was left alone from one that was cleared or written
        // again, which the device-calculated row depends on.
        shown.page.liveCaption()->setText(QStringLiteral("earlier"));
        shown.page.refreshLiveViews(tick);
        const QString caption = shown.page.liveCaption()->text();
        if (suffix.isEmpty()) {
            QCOMPARE(caption, QStringLiteral("earlier"));
        } else {
            // Only the two ends of the caption are fixed, the channel name with its separator and
            // the acquisition state; what stands between them is left open.
            QVERIFY2(caption.startsWith(QString::fromStdString(channel.name) + QStringLiteral(" / ")), qPrintable(caption));
            QVERIFY2(caption.endsWith(suffix), qPrintable(caption));
        }
    }
};

// The page and its labels are widgets and need the application object this macro creates before
// any test runs.
QTEST_MAIN(RefreshLivePageTest)
#include "test_refresh_live_page.moc"
