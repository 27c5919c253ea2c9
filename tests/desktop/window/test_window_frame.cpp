// The window's widget tree as the user first sees it: every binding object
// name once, of its class, shown or hidden and enabled or not as it starts;
// the workspace tabs and the pages they show; the freeze button that keeps
// its width.
#include "simulator_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "desktop/window/freeze_button.h"
#include "desktop/window/nameplate_settings.h"
#include "desktop/window/replay_workspace.h"
#include "core/language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// findChild searches the whole tree below the window and gives null when the name is missing. The
// callers use the result unchecked, so renaming the tab bar's object crashes them instead of
// failing a check.
QTabBar* tabsOf(MainWindow& window) {
    return window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
}

// Indexes of this stack are not tab indexes: the calibration tab is tab 2 but page 1, and the live
// tab is tab 1 but page 2.
QStackedWidget* pagesOf(MainWindow& window) {
    return window.findChild<QStackedWidget*>(QStringLiteral("workspaces"));
}

// One expected row of the widget tree, read by bindingNamesAndInitialStates. Both flags describe
// the window as shown in the light theme and zh_CN, before any input.
struct Binding {
    const char* name;
    // The name the meta object reports, so classes of the program carry their namespace. A base
    // class matches too, since the test asks inherits().
    const char* className;
    // False only for a widget hidden in its own right, not for one that is off screen because its
    // page or parent is.
    bool shown;
    // Compared with isEnabled(), which is also false when an ancestor is disabled.
    bool enabled;
};

// Every widget the style sheets or the handlers find by name.
const Binding kBindings[] = {
    {"centralRoot", "QWidget", true, true},
    {"brandToolbar", "QToolBar", true, true},
    {"brandHeader", "tovrin::desktop::ToolbarRows", true, true},
    {"brandColumn", "QWidget", true, true},
    {"brandLogoGroup", "QWidget", true, true},
    {"brandSymbol", "QLabel", true, true},
    {"brandDivider", "QFrame", true, true},
    {"workspaceTabs", "QTabBar", true, true},
    {"layoutLock", "QToolButton", true, true},
    {"acquisitionScenario", "QFrame", true, true},
    {"scenarioSelect", "QComboBox", true, true},
    {"connectVmt620", "QPushButton", true, true},
    {"settingsButton", "QPushButton", true, true},
    {"themeToggleButton", "tovrin::desktop::ThemeSwitchButton", true, true},
    {"acquisitionActions", "QWidget", true, true},
    // The constructor's refresh: nothing acquires, so nothing to record,
    // freeze or tare, and nothing tared to restore; the simulator cannot
    // keep the excitation on.
    {"primaryAction", "QPushButton", true, true},
    {"recordAction", "QPushButton", true, false},
    {"freezeDisplay", "QPushButton", true, false},
    {"tareReading", "QPushButton", true, false},
    {"grossReading", "QPushButton", true, false},
    {"excitationPreheat", "QPushButton", false, false},
    {"measurementDisplayActions", "QWidget", true, true},
    {"workspaces", "QStackedWidget", true, true},
    {"sessionStatus", "QLabel", true, true},
    // Configuration page.
    {"configurationTabs", "QTabWidget", true, true},
    {"channelInputSettings", "QWidget", true, true},
    {"channelConfigurationCard", "QFrame", true, true},
    {"renameChannel", "QPushButton", true, true},
    {"configTable", "QTableView", true, true},
    {"nameplateSettings", "QWidget", true, true},
    {"sensorUnitSelect", "QComboBox", true, true},
    {"sensorSensitivityInput", "QDoubleSpinBox", true, true},
    {"sensorSensitivityUnit", "QComboBox", true, true},
    {"sensorRangeInput", "QDoubleSpinBox", true, true},
    {"bridgeSensitivityPerUnit", "QLabel", true, true},
    // The start's simulated bridge has no zero voltage: its form row is hidden.
    {"lvdtNameplateZeroVoltage", "QDoubleSpinBox", false, true},
    // Nothing waits to be saved or applied yet.
    {"saveNameplateSettings", "QPushButton", true, false},
    {"discardNameplateSettings", "QPushButton", true, false},
    {"applySettings", "QPushButton", true, false},
    {"discardSettings", "QPushButton", true, false},
    {"mathPanel", "tovrin::desktop::MathPanel", true, true},
    {"acquisitionTaskPanel", "tovrin::desktop::AcquisitionTaskPanel", true, true},
    {"calibrationScrollArea", "QScrollArea", true, true},
    {"calibrationPage", "tovrin::desktop::CalibrationPanel", true, true},
    // Live page and status dock.
    {"acquisitionBadge", "QLabel", true, true},
    {"liveTaskHint", "QLabel", false, true},
    {"editMeasurementDisplay", "QPushButton", true, true},
    {"editNumericDisplays", "QPushButton", true, true},
    {"toggleLiveSpectrum", "QPushButton", true, true},
    {"numericDeck", "tovrin::desktop::NumericDeck", true, true},
    {"numericScrollArea", "tovrin::desktop::NumericScrollArea", true, true},
    {"liveWaveform", "tovrin::desktop::Waveform", true, true},
    {"plotDeck", "tovrin::desktop::PlotDeck", true, true},
    {"liveSpectrumPanel", "tovrin::desktop::SpectrumPanel", false, true},
    {"liveSpectrumSplit", "tovrin::desktop::MeasurementSplitter", true, true},
    {"channelStatusDock", "QDockWidget", true, true},
    {"channelStatusContent", "QWidget", true, true},
    {"valuesTable", "QTableView", true, true},
    {"statusChannelHeading", "QLabel", true, true},
    {"selectAllExportChannels", "QCheckBox", false, true},
    {"exportCsv", "QPushButton", false, false},
    // In the gap above the status dock, docked at the bottom of the shown window.
    {"liveStatusResizeHandle", "tovrin::desktop::StatusDockResizeHandle", true, true},
    // Replay page.
    {"replayTimestamp", "QLabel", false, true},
    {"replayLoadBar", "QWidget", false, true},
    {"replayLoadLabel", "QLabel", true, true},
    {"replayLoadProgress", "QProgressBar", true, true},
    {"replayLoadCancel", "QPushButton", true, true},
    {"openRecording", "QPushButton", true, true},
    {"editReplayDisplay", "QPushButton", true, true},
    {"editReplayNumericDisplays", "QPushButton", true, false},
    {"toggleReplaySpectrum", "QPushButton", true, false},
    {"replayPlayPause", "QPushButton", true, false},
    {"replayHome", "QPushButton", true, false},
    {"replayTare", "QPushButton", true, false},
    {"replayRestore", "QPushButton", true, false},
    {"replaySpeed", "QComboBox", true, false},
    {"replayFullView", "QPushButton", true, false},
    {"replayClearSelection", "QPushButton", true, false},
    {"replayWaveform", "tovrin::desktop::Waveform", true, true},
    {"replayPlotDeck", "tovrin::desktop::PlotDeck", true, true},
    {"replayNumericDeck", "tovrin::desktop::NumericDeck", true, true},
    {"replayNumericScrollArea", "tovrin::desktop::NumericScrollArea", false, true},
    {"replaySpectrumPanel", "tovrin::desktop::SpectrumPanel", false, true},
    {"replaySpectrumSplit", "tovrin::desktop::MeasurementSplitter", true, true},
};

// Hidden by the program, rather than as a page the stack does not show.
bool hiddenByTheProgram(const QWidget* widget) {
    // isHidden() reads the widget's own flag, not its ancestors'. A QStackedWidget sets that flag
    // on every page but the current one, so a direct child of a stack is never counted as hidden
    // here, whoever hid it. A widget without a parent gives a null cast and counts by its flag
    // alone.
    return widget->isHidden() && qobject_cast<const QStackedWidget*>(widget->parentWidget()) == nullptr;
}

// Builds a window in theme and language and shows it.
std::unique_ptr<MainWindow> shownWindow(Theme theme, const QString& language) {
    // Theme and language belong to the whole process, not to the window, so they are set before
    // the window is built and stay set after it is gone; cleanup() puts them back. Callers create
    // their PrivateWindowHome before calling.
    setTheme(theme, false);
    installLanguage(QCoreApplication::instance(), language);
    auto window = makeWindow();
    window->show();
    // A QVERIFY here would only leave this helper, not the test. So a window that is not exposed
    // in time is destroyed and reported as null, which each caller checks.
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return nullptr;
    }
    // Handles what showing the window has queued, such as layout requests, so that callers read
    // settled sizes and states.
    QCoreApplication::processEvents();
    return window;
}

} // namespace

// The tests use one process-wide theme and language, which cleanup() resets between them. Only the
// binding rows share a window; every other test that needs one declares its own PrivateWindowHome
// and then the window, so that the window is destroyed first.
class WindowFrameTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() {
        // The window goes before the home it was built in. Both are null if no binding row ran,
        // and resetting a null pointer does nothing.
        sharedWindow_.reset();
        sharedHome_.reset();
    }
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed, so a dark or English row cannot leak into the next one. The shared window lives
    // through these calls, which set the same theme and language it was built with.
    void cleanup() {
        setTheme(Theme::Light, false);
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
    }

    void bindingNamesAndInitialStates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        for (const Binding& binding : kBindings) {
            // The object name doubles as the row's tag, so a failure names the widget and a single
            // binding can be run alone.
            QTest::newRow(binding.name) << QString::fromLatin1(binding.name) << QString::fromLatin1(binding.className)
                                        << binding.shown << binding.enabled;
        }
    }
    void bindingNamesAndInitialStates() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        // One window serves every row: the rows only read it.
        if (sharedWindow_ == nullptr) {
            // The home has to exist before the window is built. If the window is not exposed,
            // sharedWindow_ stays null and the next row makes both again.
            sharedHome_ = std::make_unique<PrivateWindowHome>();
            sharedWindow_ = shownWindow(Theme::Light, QStringLiteral("zh_CN"));
        }
        QVERIFY(sharedWindow_ != nullptr);
        const QList<QWidget*> found = sharedWindow_->findChildren<QWidget*>(name);
        // Catches a missing name (0) as well as a name used twice (2 or more). A failed QCOMPARE
        // leaves the test, so front() never meets an empty list.
        QCOMPARE(found.size(), 1);
        QWidget* widget = found.front();
        // The message on failure is the class the widget really has.
        QVERIFY2(widget->inherits(className.toLatin1().constData()), widget->metaObject()->className());
        // isVisible() would not do here: everything on a page other than the current one is
        // invisible without being hidden by the program.
        QCOMPARE(!hiddenByTheProgram(widget), shown);
        QCOMPARE(widget->isEnabled(), enabled);
    }

    // The timers are read right after construction, before the window is shown or any event is
    // processed, so this is the state the constructor leaves.
    void replayControlsStartIdle() {
        PrivateWindowHome home;
        auto window = makeWindow();
        const auto* replay = window->findChild<ReplayWorkspace*>();
        QVERIFY(replay != nullptr);
        QVERIFY(!replay->replaySpectrumTimer()->isActive());
        QCOMPARE(replay->replaySpectrumTimer()->interval(), 80);
        QVERIFY(!replay->replayPlaybackTimer()->isActive());
        // In milliseconds: 33 gives about 30 ticks a second, against 12.5 for the spectrum's 80.
        QCOMPARE(replay->replayPlaybackTimer()->interval(), 33);
        auto* speed = window->findChild<QComboBox*>(QStringLiteral("replaySpeed"));
        QCOMPARE(speed->currentText(), QStringLiteral("1×"));
        QStringList texts;
        QList<double> factors;
        for (int i = 0; i < speed->count(); ++i) {
            texts.append(speed->itemText(i));
            // Each entry carries its factor as item data next to its text. Comparing both lists in
            // order ties them together: index 2 must read "1×" and hold 1.0.
            factors.append(speed->itemData(i).toDouble());
        }
        // The extra parentheses keep the preprocessor from splitting the braced list into macro
        // arguments at its commas.
        QCOMPARE(texts, (QStringList{"0.25×", "0.5×", "1×", "2×", "4×"}));
        QCOMPARE(factors, (QList<double>{0.25, 0.5, 1.0, 2.0, 4.0}));
        // The apply row exists, connected, but is never part of the screen.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("applySettings"))->isVisibleTo(window.get()));
    }

    // The window starts on 实时测量 showing the live page; each tab shows
    // its own page, the calibration page sitting at index 1.
    void tabsShowTheirPages_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("content");
        // Plain literals go into the QString column as UTF-8 text.
        QTest::newRow("通道配置") << 0 << 0 << "configurationTabs";
        QTest::newRow("实时测量") << 1 << 2 << "plotDeck";
        QTest::newRow("标定换算") << 2 << 1 << "calibrationScrollArea";
        QTest::newRow("回放分析") << 3 << 3 << "replayPlotDeck";
    }
    void tabsShowTheirPages() {
        QFETCH(int, tab);
        QFETCH(int, page);
        QFETCH(QString, content);
        PrivateWindowHome home;
        auto window = makeWindow();
        QTabBar* tabs = tabsOf(*window);
        QStackedWidget* pages = pagesOf(*window);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(window->windowState().page, 2);

        // The page is compared without processing events, so the tab's change must reach the stack
        // directly. In the 实时测量 row the tab is already current: nothing changes, and the row
        // confirms that page 2 stays.
        tabs->setCurrentIndex(tab);
        QCOMPARE(pages->currentIndex(), page);
        // The window's state keeps the stack's index, not the tab's: choosing tab 2 must give 1
        // here.
        QCOMPARE(window->windowState().page, page);
        QCOMPARE(tabs->tabToolTip(tab), tabs->tabText(tab));
        QWidget* shown = pages->currentWidget();
        // findChild looks only below the page, so the page's own name is tested first.
        QVERIFY(shown->objectName() == content || shown->findChild<QWidget*>(content) != nullptr);
    }

    // The button never changes width when its text changes.
    void freezeButtonKeepsItsWidth_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("language");
        QTest::newRow("light, zh_CN") << Theme::Light << "zh_CN";
        QTest::newRow("dark, zh_CN") << Theme::Dark << "zh_CN";
        QTest::newRow("light, en") << Theme::Light << "en";
        QTest::newRow("dark, en") << Theme::Dark << "en";
    }
    void freezeButtonKeepsItsWidth() {
        QFETCH(Theme, theme);
        QFETCH(QString, language);
        PrivateWindowHome home;
        auto window = shownWindow(theme, language);
        QVERIFY(window != nullptr);
        auto* freeze = window->findChild<QPushButton*>(QStringLiteral("freezeDisplay"));
        QVERIFY(!freeze->isChecked());
        const QString liveText = freeze->text();
        const int liveWidth = freeze->width();
        // At least the size hint, so the text is not cut off.
        QVERIFY(liveWidth >= freeze->sizeHint().width());

        // The state is set directly because the button starts disabled, and click() does nothing
        // on a disabled button.
        setFreezeButtonState(freeze, true);
        // A new text only posts a layout request. Without handling it the width would still be the
        // old one and the comparison below would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(freeze->isChecked());
        // The width check means something only if the text really changed.
        QVERIFY(freeze->text() != liveText);
        QVERIFY(freeze->width() >= freeze->sizeHint().width());
        QCOMPARE(freeze->width(), liveWidth);

        setFreezeButtonState(freeze, false);
        QCoreApplication::processEvents();
        QCOMPARE(freeze->text(), liveText);
        QCOMPARE(freeze->width(), liveWidth);
    }

    // The buttons the widget tree connects to the controller and the theme.
    void actionButtonsReachTheirHandlers() {
        PrivateWindowHome home;
        auto window = makeWindow();
        // Connected before the first click, so the message is recorded even though the handler
        // runs inside click().
        QSignalSpy messages(&window->controller(), &Controller::message);

        // Without a reading the controller refuses to zero, and says why. (The
        // refresh disables both buttons here; the wiring is what is tested.)
        auto* tare = window->findChild<QPushButton*>(QStringLiteral("tareReading"));
        tare->setEnabled(true);
        tare->click();
        QCOMPARE(messages.size(), 1);
        // takeFirst() also empties the spy; front() is the signal's first argument, the text.
        QCOMPARE(messages.takeFirst().front().toString(), QStringLiteral("请先开始预览并取得有效单位读数"));

        // The simulator cannot keep the excitation on: the button shows that.
        auto* preheat = window->findChild<QPushButton*>(QStringLiteral("excitationPreheat"));
        QVERIFY(!window->controller().supportsExcitationPreheat());
        // The button starts both hidden and disabled; click() needs only the second lifted.
        preheat->setEnabled(true);
        preheat->click();
        QVERIFY(!preheat->isChecked());

        // The switch always toggles the theme.
        auto* themeSwitch = window->findChild<QPushButton*>(QStringLiteral("themeToggleButton"));
        // Compared with the theme found at the start instead of a fixed one; the second click
        // brings that theme back.
        const bool dark = isDarkTheme();
        themeSwitch->click();
        QCOMPARE(isDarkTheme(), !dark);
        themeSwitch->click();
        QCOMPARE(isDarkTheme(), dark);
    }

    // The calibration panel shows the nameplate form, with its own button
    // before the saved state in the form's action row.
    void calibrationPageHostsTheNameplateForm() {
        PrivateWindowHome home;
        auto window = makeWindow();
        auto* area = window->findChild<QScrollArea*>(QStringLiteral("calibrationScrollArea"));
        QWidget* panel = area->widget();
        QCOMPARE(panel->objectName(), QStringLiteral("calibrationPage"));
        auto* nameplate = window->findChild<NameplateSettings*>();
        QVERIFY(panel->isAncestorOf(nameplate));
        FlowLayout* row = nameplate->actionRow();
        // The indexes are places in the layout, so a button inserted earlier in the row shifts all
        // the following checks.
        QCOMPARE(row->itemAt(0)->widget(), nameplate->saveNameplateSettings());
        QCOMPARE(row->itemAt(1)->widget(), nameplate->discardNameplateSettings());
        QCOMPARE(row->itemAt(2)->widget()->objectName(), QStringLiteral("applyNameplateScale"));
        QCOMPARE(row->itemAt(3)->widget(), nameplate->nameplateStatus());
    }

    // A started task leaves a display the user froze and shows the live
    // tab: the plots, the window's state and the freeze button all say live.
    void startedTaskShowsTheLivePlots() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        auto* deck = window->findChild<PlotDeck*>(QStringLiteral("plotDeck"));
        auto* freeze = window->findChild<QPushButton*>(QStringLiteral("freezeDisplay"));
        // The preview has to run first: while nothing acquires, the freeze button is disabled and
        // its click would be lost.
        window->findChild<QPushButton*>(QStringLiteral("primaryAction"))->click();
        QVERIFY(previewWithSamples(c));
        freeze->click();
        QVERIFY(window->windowState().displayFrozen);
        QVERIFY(freeze->isChecked());
        // Leaves the live tab, so that the return to tab 1 checked below is a real change.
        tabsOf(*window)->setCurrentIndex(0);

        // The panel's signal is emitted on its behalf; no task is set up, only the window's
        // reaction to the signal is tested.
        emit window->findChild<AcquisitionTaskPanel*>()->taskStarted();
        c.refreshAcquisition();
        QVERIFY(!deck->isFrozen());
        QVERIFY(!window->windowState().displayFrozen);
        QVERIFY(!freeze->isChecked());
        QCOMPARE(freeze->text(), QStringLiteral("冻结显示"));
        QCOMPARE(tabsOf(*window)->currentIndex(), 1);
        QCOMPARE(pagesOf(*window)->currentIndex(), 2);
        c.stopAcquisition();
        // Stopping is not taken as immediate: the test refreshes until the snapshot no longer says
        // running, and only then lets the window go.
        QVERIFY(refreshUntil(c, [&] { return !c.snapshot().running; }));
    }

    void freezeButtonStates_data() {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("frozen") << true << "恢复显示"
                                << "当前画面已冻结（后台采集与记录仍在继续），点击恢复实时刷新";
        QTest::newRow("live") << false << "冻结显示" << "冻结当前波形和数值画面以便查看，不影响后台采集与记录";
    }
    void freezeButtonStates() {
        QFETCH(bool, frozen);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QPushButton button;
        button.setCheckable(true);
        // Starts from the opposite state, so the check below passes only if the call changes it.
        // The button must be checkable first, as setChecked() is ignored otherwise.
        button.setChecked(!frozen);
        setFreezeButtonState(&button, frozen);
        QCOMPARE(button.isChecked(), frozen);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.toolTip(), toolTip);
        QVERIFY(!button.icon().isNull());
        setFreezeButtonState(nullptr, frozen); // ignored
    }

private:
    // Declared before the window, so that it is destroyed after it even without cleanupTestCase().
    std::unique_ptr<PrivateWindowHome> sharedHome_;
    std::unique_ptr<MainWindow> sharedWindow_;
};

// Creates the application object that the widgets and installLanguage() need before any test runs.
// The moc include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WindowFrameTest)
#include "test_window_frame.moc"
