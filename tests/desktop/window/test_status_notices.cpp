// The status bar's notices with the simulator on and no instrument plugged
// in, the way the program starts: the port scan then repeats its waiting
// hint every second, and a notice the user needs (a file that would not
// open, where a recording was saved, a task that finished) must stay in view
// for its time all the same. The hint comes back once nothing else is shown.
// A notice wider than the bar is shortened, whole in the bar's tooltip. The
// menus, whose items have no status tip, leave a notice in view.
#include "geometry_faults.h"
#include "simulator_window.h"
#include "styled_window.h"

#include "core/translation.h"
#include "desktop/controller/instrument_wait_hint.h"
#include "desktop/window/workspace_numbering.h"
#include "tests/desktop/controller/controller_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

enum class Notice { openFailure, recordingSaved, taskCompleted };

// One round of the port monitor, a second of its time: one tick starts the
// listing of ports, the next takes its result.
void portScan(Controller& controller) {
    if (!ControllerProbe::enumerationPending(controller)) {
        ControllerProbe::checkDevicePorts(controller);
    }
    ControllerProbe::waitForEnumeration(controller);
    ControllerProbe::checkDevicePorts(controller);
}

QPushButton* button(const QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
}

// Brings about the notice through the window, as the user does; the text
// the status bar should show. The clock is the simulator's.
QString bringAbout(Notice notice, MainWindow& window, ManualClock& clock, const QString& home) {
    Controller& c = window.controller();
    switch (notice) {
    case Notice::openFailure: {
        const QString path = QDir(home).filePath(QStringLiteral("notes.tov"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a recording") < 0) {
            return {};
        }
        file.close();
        return window.openRecordingFile(path) ? QString() : window.statusBar()->currentMessage();
    }
    case Notice::recordingSaved: {
        const QString path = QDir(home).filePath(QStringLiteral("run.tov"));
        button(window, "primaryAction")->click();
        if (!previewWithSamples(c) || !c.startRecording(path)) {
            return {};
        }
        // Stop ends the preview and the recording with it.
        button(window, "primaryAction")->click();
        if (!refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Finished; })) {
            return {};
        }
        return QStringLiteral("记录已保存：") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    case Notice::taskCompleted: {
        AcquisitionTaskDefinition task;
        task.taskId = "task_1";
        task.taskName = QStringLiteral("Short");
        task.mode = AcquisitionTaskMode::countdown;
        task.channels = {c.visibleChannels().front().id};
        task.outputDirectory = home;
        task.delaySeconds = 0.1;
        task.durationSeconds = 0.2;
        if (!c.startAcquisitionTask(task)) {
            return {};
        }
        if (!refreshUntil(c, [&] {
                clock.advance(std::chrono::milliseconds(20)); // the countdown, before samples pace the clock
                ControllerProbe::tickTasks(c);
                return !c.taskSummary().running;
            })) {
            return {};
        }
        return QStringLiteral("采集任务已完成。");
    }
    }
    return {};
}

// The window with the simulator on the clock, as the program makes it.
std::unique_ptr<MainWindow> windowOnTheSimulator(const std::shared_ptr<ManualClock>& clock) {
    ControllerServices services;
    services.clock = clock;
    services.simulatedDevices = [clock](bool multi) { return makeSimulatedDevices(multi, clock); };
    return makeWindow(std::move(services));
}

enum class Hover { pointer, keys };

// Opens each menu of the menu bar and goes over every item of it, by pointer
// or by the arrow keys, as a user looking for an entry does; each item's
// (empty) status tip goes to the window. check runs with the pointer on each
// item, the menu open; the menu is closed at the end.
template <typename Check>
void goOverTheMenus(MainWindow& window, Hover hover, Check check) {
    for (QAction* entry : window.menuBar()->actions()) {
        QMenu* menu = entry->menu();
        if (menu == nullptr) {
            continue;
        }
        window.menuBar()->setActiveAction(entry);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible()) {
                continue;
            }
            if (hover == Hover::pointer) {
                QTest::mouseMove(menu, menu->actionGeometry(item).center());
            } else {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QCoreApplication::processEvents();
            check(menu->activeAction() != nullptr ? menu->activeAction()->text() : QString());
        }
        QTest::mouseMove(menu, QPoint(-20, -20)); // off the menu: no item hovered
        menu->hide();
        QCoreApplication::processEvents();
        check(QString());
    }
}

} // namespace

Q_DECLARE_METATYPE(Notice)
Q_DECLARE_METATYPE(Hover)

class StatusNoticesTest : public QObject {
    Q_OBJECT

private slots:
    void aNoticeOutlastsTheWaitingHint_data() {
        QTest::addColumn<Notice>("notice");
        QTest::addColumn<int>("workspace");
        QTest::newRow("a file that is not a recording") << Notice::openFailure << int(Workspace::Live);
        QTest::newRow("a recording saved") << Notice::recordingSaved << int(Workspace::Live);
        QTest::newRow("a task completed, on the live page") << Notice::taskCompleted << int(Workspace::Live);
        QTest::newRow("a task completed, on the configuration page")
            << Notice::taskCompleted << int(Workspace::Configuration);
    }
    void aNoticeOutlastsTheWaitingHint() {
        QFETCH(Notice, notice);
        QFETCH(int, workspace);
        PrivateWindowHome home;
        const std::shared_ptr<ManualClock> clock = makeManualClock(true);
        auto window = windowOnTheSimulator(clock);
        Controller& c = window->controller();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setWorkspace(workspace);
        c.setAutoConnect(true); // as the program does at its start
        QVERIFY(ControllerProbe::portMonitorTimer(c).isActive());
        portScan(c);
        QCOMPARE(window->statusBar()->currentMessage(), instrumentWaitHint());
        QSignalSpy messages(&c, &Controller::message);

        const QString expected = bringAbout(notice, *window, *clock, home.path());
        QVERIFY(!expected.isEmpty());
        window->setWorkspace(workspace);
        QStatusBar* bar = window->statusBar();
        QCOMPARE(bar->currentMessage(), expected);

        // Five seconds of port scans, each repeating the hint.
        const auto hints = [&] {
            return std::count_if(messages.begin(), messages.end(),
                                 [](const QList<QVariant>& m) { return m.first().toString() == instrumentWaitHint(); });
        };
        const auto hintsBefore = hints();
        for (int second = 0; second < 5; ++second) {
            portScan(c);
            QCOMPARE(bar->currentMessage(), expected);
        }
        QCOMPARE(hints(), hintsBefore + 5);
        QVERIFY(bar->isVisible());

        // Its time over, the hint shows at the next scan, and stays while
        // the scans repeat it.
        bar->clearMessage();
        portScan(c);
        QCOMPARE(bar->currentMessage(), instrumentWaitHint());
        portScan(c);
        QCOMPARE(bar->currentMessage(), instrumentWaitHint());

        // Any newer notice replaces it.
        window->showStatusMessage(QStringLiteral("x"));
        QCOMPARE(bar->currentMessage(), QStringLiteral("x"));
    }

    // A notice the user opens a menu after: going over the menu's items
    // leaves it in view, and the port scan's hint, repeated meanwhile, does
    // not take its place.
    void aNoticeStaysWhileTheMenusAreGoneOver_data() {
        QTest::addColumn<Hover>("hover");
        QTest::newRow("by pointer") << Hover::pointer;
        QTest::newRow("by keys") << Hover::keys;
    }
    void aNoticeStaysWhileTheMenusAreGoneOver() {
        QFETCH(Hover, hover);
        PrivateWindowHome home;
        const std::shared_ptr<ManualClock> clock = makeManualClock(true);
        auto window = windowOnTheSimulator(clock);
        Controller& c = window->controller();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        c.setAutoConnect(true);
        portScan(c);
        const QString expected = bringAbout(Notice::openFailure, *window, *clock, home.path());
        QVERIFY(!expected.isEmpty());
        QStatusBar* bar = window->statusBar();
        QCOMPARE(bar->currentMessage(), expected);

        int items = 0;
        goOverTheMenus(*window, hover, [&](const QString& item) {
            ++items;
            portScan(c);
            QVERIFY2(bar->currentMessage() == expected,
                     qPrintable(QStringLiteral("over \"%1\": \"%2\"").arg(item, bar->currentMessage())));
        });
        QVERIFY(items > 10);
        // Its time over, the menus keep it no longer, and the hint comes
        // back as before.
        clock->advance(std::chrono::seconds(9));
        goOverTheMenus(*window, hover, [](const QString&) {});
        portScan(c);
        QCOMPARE(bar->currentMessage(), instrumentWaitHint());
    }

    // A notice wider than the status bar, as when several instruments
    // connect, in English, at the least width: the bar shortens it, and its
    // tooltip holds the whole notice. A notice that fits has no tooltip.
    void aLongNoticeIsWholeInTheBarsTooltip_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << false;
        QTest::newRow("en") << QStringLiteral("en") << true;
        QTest::newRow("zh_TW") << QStringLiteral("zh_TW") << false;
    }
    void aLongNoticeIsWholeInTheBarsTooltip() {
        QFETCH(QString, language);
        QFETCH(bool, shortened);
        StyledWindow shown(language, false, QSize(1000, 650));
        QVERIFY(shown.shown());
        const QString notice = tovrin::desktop::tr("已连接 ") + QStringLiteral("VMT620 (SN 2024-0001), VMT620 (SN 2024-0002)") +
                               tovrin::desktop::tr("。独立时钟，未硬件同步；开始预览时开启各设备激励，停止时全部关闭。");
        emit shown.window->controller().message(notice);
        ShownWindow::settle();
        QStatusBar* bar = shown.window->statusBar();
        QCOMPARE(bar->currentMessage(), notice);
        QCOMPARE(bar->fontMetrics().horizontalAdvance(notice) > bar->width(), shortened);
        QCOMPARE(bar->toolTip(), shortened ? notice : QString());
        const QString cut = geometry::noticeCut(*bar);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The notice gone, so is the tooltip that named it.
        bar->clearMessage();
        QVERIFY(bar->toolTip().isEmpty());
    }
};

QTEST_MAIN(StatusNoticesTest)
#include "test_status_notices.moc"
