// The dock layouts of the 视图 menu and the 面板布局 menu on the shown
// window: 恢复默认布局, the three presets, the two status-panel placements
// with their check marks, and focus mode.
#include "shown_window.h"

#include "desktop/window/side_dock_resize_handle.h"
#include "desktop/window/window_menus.h"

#include <QMenu>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

// The preset rows carry dock areas through QTest::addColumn and QFETCH, which look the type up in
// Qt's metatype system. The macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Qt::DockWidgetArea)

namespace {

// In a QMainWindow each corner belongs to one of the two areas that meet there. With both bottom
// corners in the bottom area, a dock at the bottom runs under the side docks; otherwise it is
// squeezed between them.
bool bothCornersAtBottom(const MainWindow& window) {
    return window.corner(Qt::BottomLeftCorner) == Qt::BottomDockWidgetArea &&
           window.corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea;
}

// Opens the panel-layout menu's check marks the way the user sees them.
void syncPlacementMarks(const ShownWindow& shown) {
    // Emitting the signal runs the handlers a real opening would run, without putting a popup on
    // the screen.
    emit shown.window->menus()->panelLayoutMenu()->aboutToShow();
}

} // namespace

// Each test body builds its own ShownWindow and shows it before reading any dock, so no test
// starts from another's arrangement. The arrangement is then changed through menu actions, resizes
// or direct dock calls, and judged by what QMainWindow reports: areas, corners, geometry and
// visibility. A slot ending in _data supplies the rows for the slot of the same name.
class PanelLayoutsTest : public QObject {
    Q_OBJECT

private slots:
    // Preset 1 moves the properties dock and hands the corners to the sides; floating and hiding
    // are added on top. One reset then has to undo four kinds of change: area, corner, floating
    // and hidden.
    void restoreDefaultLayoutRedocksAFloatingStatusDock() {
        ShownWindow shown;
        QVERIFY(shown.show());
        // Away from the default in every respect the reset puts right.
        shown.trigger(shown.action("panelLayout_1"));
        // Floated after the preset, since applying a preset docks the panel again.
        shown.status()->setFloating(true);
        shown.devices()->hide();
        ShownWindow::settle();

        shown.trigger(shown.action("restoreDefaultLayout"));
        MainWindow& window = *shown.window;
        QCOMPARE(window.dockWidgetArea(shown.devices()), Qt::LeftDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(shown.properties()), Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(shown.status()), Qt::BottomDockWidgetArea);
        for (QDockWidget* dock : {shown.devices(), shown.properties(), shown.status()}) {
            // The object name in the message tells which of the three docks failed.
            QVERIFY2(!dock->isFloating(), qPrintable(dock->objectName()));
            QVERIFY2(dock->isVisible(), qPrintable(dock->objectName()));
        }
        QCOMPARE(shown.devices()->width(), 236);
        // The reset gives the properties dock 250 px, not the 270 px it has in a newly shown
        // window; sideDocksStartAtTheirBuiltWidths holds the other number. The two are separate
        // expectations.
        QCOMPARE(shown.properties()->width(), 250);
        QCOMPARE(shown.status()->height(), 200);
        QVERIFY(bothCornersAtBottom(window));
        // The status dock runs under both side docks.
        QVERIFY(shown.status()->geometry().left() <= shown.devices()->geometry().left());
        QVERIFY(shown.status()->geometry().right() >= shown.properties()->geometry().right());
    }

    // The devices dock starts exactly at its minimum of 236 px, while the properties dock starts
    // 30 px above its minimum of 240.
    void sideDocksStartAtTheirBuiltWidths() {
        ShownWindow shown;
        QVERIFY(shown.show());
        QCOMPARE(shown.devices()->minimumWidth(), 236);
        QCOMPARE(shown.properties()->minimumWidth(), 240);
        QCOMPARE(shown.devices()->width(), 236);
        QCOMPARE(shown.properties()->width(), 270);
    }

    // Presets 0 and 2 put both docks in the same area and differ only in the tabbed column. Preset
    // 1 is the only row that takes the bottom corners away from the bottom area.
    void presetsArrangeTheDocks_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<Qt::DockWidgetArea>("propertiesArea");
        QTest::addColumn<Qt::DockWidgetArea>("statusArea");
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<bool>("cornersAtBottom");
        QTest::newRow("0 stacked on the right")
            << 0 << Qt::RightDockWidgetArea << Qt::RightDockWidgetArea << false << true;
        QTest::newRow("1 side by side at the bottom")
            << 1 << Qt::BottomDockWidgetArea << Qt::BottomDockWidgetArea << false << false;
        QTest::newRow("2 tabs on the right") << 2 << Qt::RightDockWidgetArea << Qt::RightDockWidgetArea << true << true;
        // This row and the next take a number from either side of the range 0 to 2; both must end
        // as the tabbed preset.
        QTest::newRow("7 acts as 2") << 7 << Qt::RightDockWidgetArea << Qt::RightDockWidgetArea << true << true;
        QTest::newRow("-1 acts as 2") << -1 << Qt::RightDockWidgetArea << Qt::RightDockWidgetArea << true << true;
    }
    void presetsArrangeTheDocks() {
        QFETCH(int, preset);
        QFETCH(Qt::DockWidgetArea, propertiesArea);
        QFETCH(Qt::DockWidgetArea, statusArea);
        QFETCH(bool, tabbed);
        QFETCH(bool, cornersAtBottom);
        ShownWindow shown;
        QVERIFY(shown.show());
        // Each preset starts from the default, whatever came before.
        shown.status()->setFloating(true);
        ShownWindow::settle();

        // Called directly with the row's number, so that 7 and -1 reach the window unchanged. The
        // docks are read only after settle().
        shown.window->applyPanelLayout(preset);
        ShownWindow::settle();
        MainWindow& window = *shown.window;
        QCOMPARE(window.dockWidgetArea(shown.devices()), Qt::LeftDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(shown.properties()), propertiesArea);
        QCOMPARE(window.dockWidgetArea(shown.status()), statusArea);
        QVERIFY(!shown.status()->isFloating());
        // tabifiedDockWidgets lists the docks that share a tab group with the given one. An area
        // check cannot replace this, because stacked docks report the same area as tabbed ones.
        QCOMPARE(window.tabifiedDockWidgets(shown.properties()).contains(shown.status()), tabbed);
        QCOMPARE(bothCornersAtBottom(window), cornersAtBottom);
        if (tabbed) {
            // The status dock's tab is in front.
            QVERIFY(!shown.status()->visibleRegion().isEmpty());
            // An empty visible region means that no part of the dock can be seen, as for a page
            // behind the front tab.
            QVERIFY(shown.properties()->visibleRegion().isEmpty());
        }
    }

    // The right column is taller than 300 + 200 px: the two share it 3 : 2.
    void stackedPresetSplitsThreeToTwo() {
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.trigger(shown.action("panelLayout_0"));
        const QRect properties = shown.properties()->geometry();
        const QRect status = shown.status()->geometry();
        QVERIFY(properties.bottom() < status.top());
        // The ratio is compared by cross-multiplying, which avoids division. Heights 360 and 240
        // give 0; 361 and 239 give 72200 - 71700 = 500, within the allowed 600; 362 and 238 give
        // 1000 and fail. So rounding may cost one pixel, not two.
        QVERIFY2(qAbs(properties.height() * 200 - status.height() * 300) <= 2 * 300,
                 qPrintable(QStringLiteral("%1 / %2").arg(properties.height()).arg(status.height())));
        QCOMPARE(properties.left(), status.left());
    }

    // The width check below is cross-multiplied as in the stacked test. Widths 320 and 600 give 0,
    // and each pixel moved from one dock to the other adds 320 + 600 = 920, so the allowance of
    // 1200 admits one pixel but not two.
    void sideBySidePresetGivesTheCornersToTheSides() {
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.trigger(shown.action("panelLayout_1"));
        MainWindow& window = *shown.window;
        QCOMPARE(window.corner(Qt::BottomLeftCorner), Qt::LeftDockWidgetArea);
        // The right corner goes to the right area even though this preset has moved the properties
        // dock to the bottom.
        QCOMPARE(window.corner(Qt::BottomRightCorner), Qt::RightDockWidgetArea);
        const QRect properties = shown.properties()->geometry();
        const QRect status = shown.status()->geometry();
        QVERIFY(properties.right() < status.left());
        // The middle column is wider than 320 + 600 px: the two share it
        // 320 : 600.
        QVERIFY2(qAbs(properties.width() * 600 - status.width() * 320) <= 2 * 600,
                 qPrintable(QStringLiteral("%1 / %2").arg(properties.width()).arg(status.width())));
        // The bottom row is 220 px high here, against 200 px after a reset.
        QCOMPARE(properties.height(), 220);
        // The bottom area sits between the side docks.
        QVERIFY(properties.left() > shown.devices()->geometry().right());

        // 底部横穿三栏 gives both corners back to the bottom area.
        shown.trigger(shown.action("statusPanelFullWidth"));
        // The action runs on top of preset 1, so it has to take back the corners which that preset
        // gave away.
        QVERIFY(bothCornersAtBottom(window));
        QCOMPARE(window.dockWidgetArea(shown.status()), Qt::BottomDockWidgetArea);
        QVERIFY(shown.status()->geometry().left() <= shown.devices()->geometry().left());
    }

    // An arrangement is a comma-separated list of action names, run in order; "float" is the one
    // step that is not an action. The two marks are not a strict either-or: both are off when the
    // status dock is on the right or floating.
    void placementMarksFollowTheStatusDock_data() {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<bool>("fullWidthChecked");
        QTest::addColumn<bool>("middleOnlyChecked");
        QTest::newRow("reset: along the whole bottom") << "restoreDefaultLayout" << true << false;
        QTest::newRow("middle column") << "statusPanelMiddleOnly" << false << true;
        QTest::newRow("full width after middle") << "statusPanelMiddleOnly,statusPanelFullWidth" << true << false;
        // The mark for the middle column depends on the bottom area and the corners, not on which
        // action led there, so preset 1 sets it too.
        QTest::newRow("preset 1: beside properties, corners to the sides") << "panelLayout_1" << false << true;
        QTest::newRow("preset 0: on the right") << "panelLayout_0" << false << false;
        QTest::newRow("floating") << "float" << false << false;
    }
    void placementMarksFollowTheStatusDock() {
        QFETCH(QString, arrangement);
        QFETCH(bool, fullWidthChecked);
        QFETCH(bool, middleOnlyChecked);
        ShownWindow shown;
        QVERIFY(shown.show());
        for (const QString& step : arrangement.split(u',')) {
            if (step == u"float") {
                shown.status()->setFloating(true);
                ShownWindow::settle();
            } else {
                // The temporary byte array lives until the whole statement ends, so the pointer
                // stays valid during the call.
                shown.trigger(shown.action(step.toLatin1().constData()));
            }
        }
        // The marks are read only after the menu has announced its opening.
        syncPlacementMarks(shown);
        QCOMPARE(shown.action("statusPanelFullWidth")->isChecked(), fullWidthChecked);
        QCOMPARE(shown.action("statusPanelMiddleOnly")->isChecked(), middleOnlyChecked);
    }

    void middleColumnPlacementKeepsTheSideDocks() {
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.trigger(shown.action("statusPanelMiddleOnly"));
        MainWindow& window = *shown.window;
        QCOMPARE(window.corner(Qt::BottomLeftCorner), Qt::LeftDockWidgetArea);
        QCOMPARE(window.corner(Qt::BottomRightCorner), Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(shown.status()), Qt::BottomDockWidgetArea);
        // Strict comparisons here: the status dock must lie wholly between the side docks, whereas
        // the full-width checks let its edges reach or pass theirs.
        QVERIFY(shown.status()->geometry().left() > shown.devices()->geometry().right());
        QVERIFY(shown.status()->geometry().right() < shown.properties()->geometry().left());
        QCOMPARE(window.dockWidgetArea(shown.devices()), Qt::LeftDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(shown.properties()), Qt::RightDockWidgetArea);
    }

    // The dock's object name serves twice: with "Toggle" appended it names the action, and alone
    // it picks the one dock expected to be visible.
    void focusModeThenOneToggleShowsOnlyThatDock_data() {
        QTest::addColumn<QString>("toggled");
        QTest::newRow("devices") << "devicesDock";
        QTest::newRow("properties") << "propertiesDock";
        QTest::newRow("status") << "channelStatusDock";
    }
    void focusModeThenOneToggleShowsOnlyThatDock() {
        QFETCH(QString, toggled);
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.trigger(shown.window->menus()->focusMeasurement());
        for (QDockWidget* dock : {shown.devices(), shown.properties(), shown.status()}) {
            QVERIFY2(dock->isHidden(), qPrintable(dock->objectName()));
        }
        shown.trigger(shown.action(qPrintable(toggled + QStringLiteral("Toggle"))));
        for (QDockWidget* dock : {shown.devices(), shown.properties(), shown.status()}) {
            QCOMPARE(dock->isVisible(), dock->objectName() == toggled);
        }
        // Two docks are still hidden at this point, and the workbench action must bring them back
        // while leaving the toggled one shown.
        shown.trigger(shown.window->menus()->dockedWorkbench());
        for (QDockWidget* dock : {shown.devices(), shown.properties(), shown.status()}) {
            QVERIFY2(dock->isVisible(), qPrintable(dock->objectName()));
        }
    }

    // A window too narrow for both side docks and a page between them
    // (a 1000 px screen that scales its controls by 7/6 leaves 857 px)
    // folds the properties dock and gives it back once wide again; what
    // the user does with the dock meanwhile holds.
    void aNarrowWindowFoldsThePropertiesDock_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("shown");
        QTest::newRow("narrowed") << QStringList{"narrow"} << false;
        QTest::newRow("narrowed, then widened") << QStringList{"narrow", "wide"} << true;
        // Once the user has asked for the dock, the window must not fold it again just because it
        // is still narrow.
        QTest::newRow("shown from the menu while narrow") << QStringList{"narrow", "toggle"} << true;
        QTest::newRow("shown while narrow, then widened") << QStringList{"narrow", "toggle", "wide"} << true;
        QTest::newRow("narrowed again after being given back")
            << QStringList{"narrow", "wide", "narrow"} << false;
        // Here the user hid the dock before the window narrowed. Widening may give back only what
        // the fold itself took.
        QTest::newRow("closed by the user, narrowed and widened")
            << QStringList{"toggle", "narrow", "wide"} << false;
        // Focus mode hides the dock on purpose after the fold, which cancels the pending return:
        // widening leaves it hidden.
        QTest::newRow("focus mode while narrow, then widened") << QStringList{"narrow", "focus", "wide"} << false;
        QTest::newRow("back to the workbench while narrow") << QStringList{"narrow", "focus", "workbench"} << true;
        // A floating dock takes no width from the page, so there is nothing to fold.
        QTest::newRow("floating, then narrowed") << QStringList{"float", "narrow"} << true;
        QTest::newRow("default layout while narrow") << QStringList{"narrow", "default"} << true;
    }
    void aNarrowWindowFoldsThePropertiesDock() {
        QFETCH(QStringList, steps);
        // In this test "shown" is the expected visibility and "window" is the ShownWindow, unlike
        // in the other tests.
        QFETCH(bool, shown);
        ShownWindow window;
        QVERIFY(window.show());
        // resize() cannot go below a widget's minimum size, so the minimum is set under 857 x 557
        // before the narrow step.
        window.window->setMinimumSize(QSize(800, 500));
        QVERIFY(window.properties()->isVisible());
        for (const QString& step : steps) {
            if (step == QLatin1String("narrow")) {
                window.window->resize(857, 557);
            } else if (step == QLatin1String("wide")) {
                window.window->resize(1280, 720);
            } else if (step == QLatin1String("toggle")) {
                window.trigger(window.action("propertiesDockToggle"));
            } else if (step == QLatin1String("focus")) {
                window.trigger(window.window->menus()->focusMeasurement());
            } else if (step == QLatin1String("workbench")) {
                window.trigger(window.window->menus()->dockedWorkbench());
            } else if (step == QLatin1String("float")) {
                window.properties()->setFloating(true);
            } else if (step == QLatin1String("default")) {
                window.trigger(window.action("restoreDefaultLayout"));
            }
            // Every step settles before the next, so that a fold or a return has taken place by
            // the time the following step acts on the dock.
            ShownWindow::settle();
        }
        QCOMPARE(window.properties()->isVisible(), shown);
        // A floating dock has no column in the window, so its area and width are not checked.
        if (shown && !window.properties()->isFloating()) {
            QCOMPARE(window.window->dockWidgetArea(window.properties()), Qt::RightDockWidgetArea);
            QVERIFY(window.properties()->width() >= window.properties()->minimumWidth());
        }
        // The fold takes only the properties dock.
        if (!steps.contains(QLatin1String("focus")) || steps.contains(QLatin1String("workbench"))) {
            // Focus mode hides these two docks as well, so the row that ends in it skips this
            // check; the row that goes on to the workbench does not.
            QVERIFY(window.devices()->isVisible());
            QVERIFY(window.status()->isVisible());
        }
    }

    void widthHandlesWatchTheirDocks() {
        ShownWindow shown;
        QVERIFY(shown.show());
        const struct {
            const char* name;
            QDockWidget* dock;
            QString toolTip;
        } handles[] = {
            {"deviceDockResizeHandle", shown.devices(), QStringLiteral("拖动调整设备与通道的宽度")},
            {"propertiesDockResizeHandle", shown.properties(), QStringLiteral("拖动调整通道属性的宽度")},
        };
        for (const auto& expected : handles) {
            // findChild matches both type and object name and returns null when nothing fits,
            // hence the check before the handle is used.
            auto* handle = shown.window->findChild<SideDockResizeHandle*>(QLatin1String(expected.name));
            QVERIFY2(handle != nullptr, expected.name);
            // Comparing the pointers catches handles attached to each other's docks.
            QCOMPARE(handle->dock(), expected.dock);
            QCOMPARE(handle->toolTip(), expected.toolTip);
            // The handle is a child of the window itself, not of the dock whose width it changes.
            QCOMPARE(handle->parentWidget(), shown.window.get());
        }
    }
};

QTEST_MAIN(PanelLayoutsTest)
#include "test_panel_layouts.moc"
