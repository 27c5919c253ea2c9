// Where a drop of the status dock lands: the placement code under a point and
// the record of each placement, on a window with its three docks.
#include "desktop/window/status_docking.h"
#include "docked_window.h"

#include <QAction>
#include <QStandardPaths>
#include <QStyle>

#include <array>

using namespace testsupport;
using namespace tovrin::desktop;

// Checks two answers of StatusDocking: the placement code for a point on the screen, and the
// record placementFor() builds for a code. Each test builds its own Docking, which shows a window
// with its docks and captures their geometry. A test that then resizes the window or moves a dock
// lets the layout settle and captures again before it asks. Expected rectangles are worked out
// from the live window, so they hold whatever sizes the style gives. The code goes through QTest's
// data tables, which is why it is registered as a metatype.
Q_DECLARE_METATYPE(StatusDockPlacementCode)

namespace {

using Code = StatusDockPlacementCode;

// The order of the members matters: docked is built first, so the window and docks exist when
// docking takes their pointers, and it is destroyed last, so they outlive it.
struct Docking {
    DockedWindow docked;
    StatusDocking docking;

    // The window is shown before the capture, so that the docks have been laid out when they are
    // measured. The order of the array shows in the results: the devices dock is dockAreas[0], the
    // properties dock dockAreas[1].
    explicit Docking(bool withStatusBar = true)
        : docked(withStatusBar),
          docking(nullptr, &docked.window, docked.status, {},
                  std::array<QDockWidget*, 2>{docked.devices, docked.properties}) {
        docked.show();
        docking.captureDockGeometry();
    }
    // placementAt() takes screen coordinates, so a point given in the window's own is mapped
    // first.
    Code at(QPoint inWindow) const { return docking.placementAt(docked.global(inWindow)); }
    // The gap between docks depends on the style, so it is asked of the style and not written as a
    // number.
    int separator() const {
        return docked.window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &docked.window);
    }
};

// The reference points of the window the rows name.
enum class X { Middle, OverLeftDock, MiddleLeftEdge, LeftOfMiddle, BesideLeft, FarLeft, BesideRight, FarRight };

} // namespace

class StatusDockingPlacementTest : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to test directories, so that a run leaves the user's own settings and
    // data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Rows from the bottom limit b: above the status bar when there is one,
    // else the window's last row.
    void codeUnderAPoint_data() {
        QTest::addColumn<bool>("statusBar");
        // The reference point travels as an int, since X is not registered as a metatype here; the
        // test casts it back.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("aboveBottom"); // b - y; negative: below b
        QTest::addColumn<Code>("expected");
        // The same eight rows run with and without a status bar; the prefix keeps their names
        // apart.
        for (const bool bar : {true, false}) {
            const QByteArray where = bar ? "status bar: " : "no status bar: ";
            // 40 px is the last distance that still gives the full width; at 41 the band of the
            // middle begins, and it ends after 120.
            QTest::newRow(where + "b - 40") << bar << int(X::Middle) << 40 << Code::FullWidth;
            QTest::newRow(where + "b") << bar << int(X::Middle) << 0 << Code::FullWidth;
            QTest::newRow(where + "b - 41 in the middle") << bar << int(X::Middle) << 41 << Code::BetweenSideDocks;
            QTest::newRow(where + "b - 120 in the middle") << bar << int(X::Middle) << 120 << Code::BetweenSideDocks;
            QTest::newRow(where + "b - 121") << bar << int(X::Middle) << 121 << Code::None;
            QTest::newRow(where + "b - 41 over the left dock") << bar << int(X::OverLeftDock) << 41 << Code::None;
            // The left edge of the middle is inclusive. Were the dock's last column 235 and the
            // separator 4 px, column 240 would count and 239 would not.
            QTest::newRow(where + "b - 41 at the middle's left edge")
                << bar << int(X::MiddleLeftEdge) << 41 << Code::BetweenSideDocks;
            QTest::newRow(where + "b - 41 just left of the middle")
                << bar << int(X::LeftOfMiddle) << 41 << Code::None;
        }
        // Sideways, a point may miss the window by 12 px and still count. These rows lie at b
        // itself, so the height cannot be what rules a point out.
        QTest::newRow("12 px left of the window") << true << int(X::BesideLeft) << 0 << Code::FullWidth;
        QTest::newRow("13 px left of the window") << true << int(X::FarLeft) << 0 << Code::None;
        QTest::newRow("12 px right of the window") << true << int(X::BesideRight) << 0 << Code::FullWidth;
        QTest::newRow("13 px right of the window") << true << int(X::FarRight) << 0 << Code::None;
    }
    void codeUnderAPoint() {
        QFETCH(bool, statusBar);
        QFETCH(int, x);
        QFETCH(int, aboveBottom);
        QFETCH(Code, expected);
        Docking d(statusBar);
        const int b = d.docked.bottomLimit();
        // The fixture's limit is checked against the widgets first, since every row is measured
        // from it.
        QCOMPARE(b, statusBar ? d.docked.window.statusBar()->y() - 1 : d.docked.window.height() - 1);
        const int width = d.docked.window.width();
        // QRect::right() is the last column inside the dock, so 1 leads to the first column past
        // it, and the separator follows.
        const int middleLeft = d.docked.inWindow(d.docked.devices).right() + 1 + d.separator();
        int column = 0;
        switch (static_cast<X>(x)) {
        case X::Middle: column = width / 2; break;
        case X::OverLeftDock: column = 20; break;
        case X::MiddleLeftEdge: column = middleLeft; break;
        case X::LeftOfMiddle: column = middleLeft - 1; break;
        case X::BesideLeft: column = -12; break;
        case X::FarLeft: column = -13; break;
        // The last column of the window is width - 1, so in a window 1200 px wide 12 px beyond it
        // is column 1211.
        case X::BesideRight: column = width - 1 + 12; break;
        case X::FarRight: column = width - 1 + 13; break;
        }
        // y grows downwards: with b = 799, a row of 41 asks at y = 758.
        QCOMPARE(d.at(QPoint(column, b - aboveBottom)), expected);
    }

    // Up to 24 px below the window still counts; above it nothing does.
    void reachBelowAndAbove_data() {
        QTest::addColumn<int>("belowWindow");
        QTest::addColumn<Code>("expected");
        QTest::newRow("24 px below") << 24 << Code::FullWidth;
        QTest::newRow("25 px below") << 25 << Code::None;
        // In a window 800 px high this is y = 799 - 800 = -1, the first row above the top.
        QTest::newRow("1 px above the top") << -800 << Code::None;
    }
    void reachBelowAndAbove() {
        QFETCH(int, belowWindow);
        QFETCH(Code, expected);
        // Without a status bar the bottom limit is the window's last row, the row the distances
        // below are counted from.
        Docking d(false);
        const int y = d.docked.window.height() - 1 + belowWindow;
        QCOMPARE(d.at(QPoint(d.docked.window.width() / 2, y)), expected);
    }

    // Half the height above the bottom limit, at most 200 px; full width
    // spans the window, the middle stops at the side docks.
    void targetRectangles_data() {
        QTest::addColumn<bool>("statusBar");
        QTest::addColumn<int>("windowHeight");
        QTest::newRow("tall, status bar") << true << 800;
        QTest::newRow("tall, no status bar") << false << 800;
        // An odd number of rows shows the rounding: at 301 px, b is 300 and the height (300 + 1) /
        // 2 = 150.
        QTest::newRow("short, no status bar") << false << 301;
        QTest::newRow("short, status bar") << true << 330;
    }
    void targetRectangles() {
        QFETCH(bool, statusBar);
        QFETCH(int, windowHeight);
        Docking d(statusBar);
        d.docked.window.resize(1200, windowHeight);
        DockedWindow::settle();
        // The fixture captured the docks at the first size, so they are measured again after the
        // resize has settled.
        d.docking.captureDockGeometry();
        const int b = d.docked.bottomLimit();
        // b + 1 is the number of rows down to and including b. At 800 px without a status bar half
        // of that is 400, and the cap of 200 applies.
        const int height = std::min((b + 1) / 2, 200);

        const StatusDockPlacement full = d.docking.placementFor(Code::FullWidth);
        QVERIFY(full.fullWidth);
        // Both corners belong to a QRect built from two points: with b = 799 and a height of 200
        // the rows run from 600 to 799.
        QCOMPARE(full.targetRect, QRect(QPoint(0, b + 1 - height), QPoint(d.docked.window.width() - 1, b)));

        const StatusDockPlacement middle = d.docking.placementFor(Code::BetweenSideDocks);
        QVERIFY(!middle.fullWidth);
        const QRect left = d.docked.inWindow(d.docked.devices);
        const QRect right = d.docked.inWindow(d.docked.properties);
        // A reserve counts the columns from the window's edge through the side dock, without the
        // separator; the target rectangle below leaves out the separator too.
        QCOMPARE(middle.leftReserve, left.right() + 1);
        QCOMPARE(middle.rightReserve, d.docked.window.width() - right.left());
        QCOMPARE(middle.targetRect, QRect(QPoint(left.right() + 1 + d.separator(), b + 1 - height),
                                          QPoint(right.left() - 1 - d.separator(), b)));
        // Both keep the side docks where they are.
        QCOMPARE(full.dockAreas.size(), std::size_t(2));
        QCOMPARE(full.dockAreas[0].dock, d.docked.devices);
        QCOMPARE(full.dockAreas[0].area, Qt::LeftDockWidgetArea);
        QCOMPARE(full.dockAreas[1].dock, d.docked.properties);
        QCOMPARE(full.dockAreas[1].area, Qt::RightDockWidgetArea);
    }

    // The bottom belongs to the status dock: a side dock found there moves
    // to its side with room to work in; a floating or closed dock is left
    // alone.
    void otherDocksAfterTheMove_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("devicesArea");    // 0: not in the record
        QTest::addColumn<int>("propertiesArea"); // 0: not in the record
        // 0 asks for a reserve of exactly 0, any other number for at least that much.
        QTest::addColumn<int>("leftAtLeast");
        QTest::addColumn<int>("rightAtLeast");
        QTest::newRow("devices dock at the bottom")
            << "devices bottom" << int(Qt::LeftDockWidgetArea) << int(Qt::RightDockWidgetArea) << 236 << 1;
        QTest::newRow("properties dock at the bottom")
            << "properties bottom" << int(Qt::LeftDockWidgetArea) << int(Qt::RightDockWidgetArea) << 1 << 250;
        QTest::newRow("devices dock floating") << "devices floating" << 0 << int(Qt::RightDockWidgetArea) << 0 << 1;
        QTest::newRow("properties dock closed") << "properties closed" << int(Qt::LeftDockWidgetArea) << 0 << 1 << 0;
        // A dock at the top stays in the record with its own area, yet takes no width from the
        // middle.
        QTest::newRow("devices dock at the top") << "devices top" << int(Qt::TopDockWidgetArea)
                                                 << int(Qt::RightDockWidgetArea) << 0 << 1;
    }
    void otherDocksAfterTheMove() {
        QFETCH(QString, change);
        QFETCH(int, devicesArea);
        QFETCH(int, propertiesArea);
        QFETCH(int, leftAtLeast);
        QFETCH(int, rightAtLeast);
        Docking d;
        QMainWindow& window = d.docked.window;
        if (change == QLatin1String("devices bottom")) {
            window.addDockWidget(Qt::BottomDockWidgetArea, d.docked.devices);
            // The dock is asked to be only 120 px wide at the bottom, well under the 236 the
            // record must reserve for it on its side.
            window.resizeDocks({d.docked.devices}, {120}, Qt::Horizontal);
        } else if (change == QLatin1String("properties bottom")) {
            window.addDockWidget(Qt::BottomDockWidgetArea, d.docked.properties);
            window.resizeDocks({d.docked.properties}, {120}, Qt::Horizontal);
        } else if (change == QLatin1String("devices floating")) {
            d.docked.devices->setFloating(true);
        } else if (change == QLatin1String("properties closed")) {
            // Closes the dock through its own action, the way a menu entry would.
            d.docked.properties->toggleViewAction()->trigger();
        } else if (change == QLatin1String("devices top")) {
            window.addDockWidget(Qt::TopDockWidgetArea, d.docked.devices);
        }
        DockedWindow::settle();
        d.docking.captureDockGeometry();

        const StatusDockPlacement placement = d.docking.placementFor(Code::BetweenSideDocks);
        // 0 stands for a dock that is not in the record; no real dock area has that value.
        const auto areaOf = [&placement](const QDockWidget* dock) {
            for (const StatusDockPlacement::DockArea& entry : placement.dockAreas) {
                if (entry.dock == dock) {
                    return int(entry.area);
                }
            }
            return 0;
        };
        QCOMPARE(areaOf(d.docked.devices), devicesArea);
        QCOMPARE(areaOf(d.docked.properties), propertiesArea);
        QCOMPARE(areaOf(d.docked.status), 0); // the status dock is what moves
        // The comparison with 0 is needed beside the lower bound, which alone would accept any
        // reserve in a row that wants none.
        QCOMPARE(placement.leftReserve == 0, leftAtLeast == 0);
        QVERIFY(placement.leftReserve >= leftAtLeast);
        QCOMPARE(placement.rightReserve == 0, rightAtLeast == 0);
        QVERIFY(placement.rightReserve >= rightAtLeast);
        // Without a reserve the middle reaches the window's edge.
        if (leftAtLeast == 0) {
            QCOMPARE(placement.targetRect.left(), 0);
        }
        if (rightAtLeast == 0) {
            QCOMPARE(placement.targetRect.right(), window.width() - 1);
        }
    }

    // A dock behind the status dock's tab is measured where the status dock is.
    void aDockTabbedWithTheStatusDockTakesItsPlace() {
        Docking d;
        d.docked.window.tabifyDockWidget(d.docked.status, d.docked.properties);
        // Raising the status dock puts the properties dock behind it, so it is the hidden tab that
        // gets measured.
        d.docked.status->raise();
        DockedWindow::settle();
        d.docking.captureDockGeometry();
        // The properties dock is the third entry; the check of its pointer below guards that
        // index.
        const StatusDocking::DockTitleEntry& properties = d.docking.entries().at(2);
        QCOMPARE(properties.dock, d.docked.properties);
        QCOMPARE(properties.geometryAtPress, d.docked.inWindow(d.docked.status));
        QCOMPARE(properties.areaAtPress, Qt::BottomDockWidgetArea);
    }
};

QTEST_MAIN(StatusDockingPlacementTest)
#include "test_status_docking_placement.moc"
