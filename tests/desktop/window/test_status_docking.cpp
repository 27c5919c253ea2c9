// Dragging the status dock by its title bar: the drop preview, the placement
// handed over after the release, what ends a drag, the framework's own dock
// rubber band, the locked layout and the title bars in both themes.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/status_dock_preview.h"
#include "desktop/window/status_docking.h"
#include "desktop/window/status_docking_title.h"
#include "docked_window.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QRubberBand>
#include <QStandardPaths>
#include <QToolButton>

#include <array>
#include <memory>
#include <vector>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

using Code = StatusDockPlacementCode;

// Counts the left presses that reach an object past the application's filters.
struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            ++presses;
        }
        // Returning false lets the press go on to the dock, so counting does not change what the
        // test observes.
        return false;
    }
};

// A docked window with a StatusDocking on it, whose callback records each placement in applied
// instead of moving the dock. Members are destroyed in reverse order, so docking goes first, while
// the window it watches and the vector it writes to still exist. The callback captures this, so
// the object must stay where it was built.
struct Dragging {
    DockedWindow docked;
    std::vector<StatusDockPlacement> applied;
    std::unique_ptr<StatusDocking> docking;

    Dragging() {
        // Built before the window is shown, so the title bars are in place for the first layout.
        // Holding it in a unique_ptr lets a test destroy it early while the window lives on.
        docking = std::make_unique<StatusDocking>(
            nullptr, &docked.window, docked.status,
            [this](const StatusDockPlacement& placement) { applied.push_back(placement); },
            std::array<QDockWidget*, 2>{docked.devices, docked.properties});
        docked.show();
    }

    QWidget* titleBar(QDockWidget* dock) const { return dock->titleBarWidget(); }
    QPoint titleCentre(QDockWidget* dock) const {
        QWidget* bar = titleBar(dock);
        // A third of the way along the bar and half way down: a bar 900 px wide and 40 px high
        // gives (300, 20), which is then mapped to global coordinates.
        return bar->mapToGlobal(QPoint(bar->width() / 3, bar->height() / 2));
    }
    // A point of the window in band 1 (full width) or band 2 (middle).
    QPoint bandPoint(Code code) const {
        // Both points lie on the window's vertical centre line and differ in height only. With a
        // bottom limit of 700, band 1 is hit at y = 690 and band 2 at y = 620.
        const int b = docked.bottomLimit();
        return docked.global(QPoint(docked.window.width() / 2, code == Code::FullWidth ? b - 10 : b - 80));
    }
    void press() { pressLeft(titleBar(docked.status), titleCentre(docked.status)); }
    // Moves go to the window, while the press and the release go to the title bar, so the docking
    // has to follow the drag beyond the bar itself.
    void moveTo(QPoint global) { moveWithLeft(&docked.window, global); }
    void release(QPoint global) { releaseLeft(titleBar(docked.status), global); }
    StatusDockPreview* preview() const { return docking->preview(); }
};

// Returns the first fully opaque pixel, searching row by row. Smoothed icon edges are partly
// transparent and are passed over, because their colour can be slightly off. An icon without an
// opaque pixel gives an invalid colour, which matches none of the expected ones.
QColor opaquePixelColour(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 255) {
                return colour;
            }
        }
    }
    return {};
}

} // namespace

// The tests drive a real window with synthetic mouse events and look at the docking between two
// turns of the event loop. What the docking does at once is checked before events are processed,
// and what it queues is checked after. Each test builds its own window, so the theme is the state
// that can carry over, and cleanup resets it.
class StatusDockingTest : public QObject {
    Q_OBJECT

private slots:
    // Test mode sends the standard paths to separate test locations, which keeps the user's own
    // settings and data out of the run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { setTheme(Theme::Light, false); }

    void thePreviewWaitsForTheStartDistance() {
        Dragging d;
        d.press();
        QVERIFY(d.docking->isPressed());
        const QPoint start = d.titleCentre(d.docked.status);
        const int distance = QApplication::startDragDistance();
        // One pixel short of the threshold: with a start distance of 10 the cursor moves 9 px. The
        // press stays remembered, but no drag begins.
        d.moveTo(start + QPoint(distance - 1, 0));
        DockedWindow::settle();
        QVERIFY(!d.docking->isDragging());
        QVERIFY(d.preview()->isHidden());

        // A burst of moves into the full-width band: one update, after it.
        const std::uint64_t updates = d.docking->previewUpdateCount();
        // No events are processed between these twenty moves, so an update queued by the first is
        // still waiting when the last arrives. The drag itself starts at once, the update count
        // stays put, and one turn of the event loop then raises it by exactly one.
        for (int step = 0; step < 20; ++step) {
            d.moveTo(d.bandPoint(Code::FullWidth) + QPoint(step, 0));
        }
        QVERIFY(d.docking->isDragging());
        QCOMPARE(d.docking->previewUpdateCount(), updates);
        QCoreApplication::processEvents();
        QCOMPARE(d.docking->previewUpdateCount(), updates + 1);

        // The preview keeps 4 px clear of the placement on every side: a target of 1000 x 300 at
        // (0, 400) becomes 992 x 292 at (4, 404).
        const QRect target = d.docking->placementFor(Code::FullWidth).targetRect.adjusted(4, 4, -4, -4);
        QVERIFY(d.preview()->isVisible());
        QCOMPARE(d.preview()->parentWidget(), &d.docked.window);
        QCOMPARE(d.docking->previewTarget(), target);
        auto* animation = d.docking->findChild<QPropertyAnimation*>();
        QCOMPARE(animation->duration(), 140);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
        // The y axis points down, so the preview starts 16 px below its place and slides up into
        // it.
        QCOMPARE(animation->startValue().toRect(), target.translated(0, 16));
        // The preview lies under the cursor during a drag, so it must let mouse events through to
        // the widgets below.
        QVERIFY(d.preview()->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Into the middle band: the preview moves on from where it is.
        d.moveTo(d.bandPoint(Code::BetweenSideDocks));
        QCoreApplication::processEvents();
        QCOMPARE(d.docking->previewTarget(),
                 d.docking->placementFor(Code::BetweenSideDocks).targetRect.adjusted(4, 4, -4, -4));
        d.release(d.bandPoint(Code::BetweenSideDocks));
        DockedWindow::settle();
    }

    // The placement is handed over once, after the release has been handled.
    void aReleaseHandsOverThePlacement_data() {
        // The drop text selects a branch in the test below, so a new row needs a matching branch
        // there. The fullWidth column is read for rows that expect a call and means nothing in the
        // others.
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("full-width band") << "band 1" << 1 << true;
        QTest::newRow("middle band") << "band 2" << 1 << false;
        QTest::newRow("above both bands") << "top" << 0 << false;
        QTest::newRow("a click without a drag") << "click" << 0 << false;
    }
    void aReleaseHandsOverThePlacement() {
        QFETCH(QString, drop);
        QFETCH(int, calls);
        QFETCH(bool, fullWidth);
        Dragging d;
        d.press();
        // A click keeps this starting point and sends no move, so the button is released exactly
        // where it was pressed.
        QPoint at = d.titleCentre(d.docked.status);
        if (drop == QLatin1String("band 1")) {
            at = d.bandPoint(Code::FullWidth);
        } else if (drop == QLatin1String("band 2")) {
            at = d.bandPoint(Code::BetweenSideDocks);
        } else if (drop == QLatin1String("top")) {
            at = d.docked.global(QPoint(600, 200));
        }
        if (drop != QLatin1String("click")) {
            d.moveTo(at);
            // Lets the queued preview update run, so that the release meets a drag whose preview
            // has caught up with the cursor.
            QCoreApplication::processEvents();
        }
        d.release(at);
        QVERIFY(d.applied.empty()); // never inside the release
        QVERIFY(!d.docking->isPressed());
        QVERIFY(d.preview()->isHidden());
        // Runs the event loop, where a queued placement is delivered. The count is compared
        // afterwards, so a second delivery would show up as well.
        DockedWindow::settle();
        QCOMPARE(int(d.applied.size()), calls);
        if (calls == 1) {
            QCOMPARE(d.applied.front().fullWidth, fullWidth);
            const Code code = fullWidth ? Code::FullWidth : Code::BetweenSideDocks;
            // The recording callback moves nothing, so the layout is unchanged and placementFor
            // still gives the rectangle it gave at the time of the drop.
            QCOMPARE(d.applied.front().targetRect, d.docking->placementFor(code).targetRect);
        }
    }

    // Escape, the application losing the focus and locking end a drag
    // without a placement; so does a lock between the release and its turn.
    void aDragEndsWithoutPlacement_data() {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("application deactivated") << "deactivate";
        QTest::newRow("application inactive") << "inactive";
        QTest::newRow("locked mid-drag") << "lock";
        QTest::newRow("locked after the release") << "lock after release";
    }
    void aDragEndsWithoutPlacement() {
        QFETCH(QString, interruption);
        Dragging d;
        d.press();
        d.moveTo(d.bandPoint(Code::FullWidth));
        QCoreApplication::processEvents();
        // Makes sure a drag is really under way; otherwise the checks for a hidden preview would
        // pass without testing anything.
        QVERIFY(d.preview()->isVisible());
        if (interruption == QLatin1String("escape")) {
            QTest::keyClick(&d.docked.window, Qt::Key_Escape);
        } else if (interruption == QLatin1String("deactivate")) {
            // The event is sent directly to the application object and handled before sendEvent
            // returns. The application does not really lose the focus, so the test does not depend
            // on the window system.
            QEvent deactivate(QEvent::ApplicationDeactivate);
            QCoreApplication::sendEvent(qApp, &deactivate);
        } else if (interruption == QLatin1String("inactive")) {
            QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
            QCoreApplication::sendEvent(qApp, &inactive);
        } else if (interruption == QLatin1String("lock")) {
            d.docking->setLayoutLocked(true);
        }
        // In the row left out here nothing has interrupted the drag yet, so it is still running at
        // this point.
        if (interruption != QLatin1String("lock after release")) {
            QVERIFY(!d.docking->isPressed());
            QVERIFY(!d.docking->isDragging());
            QVERIFY(d.preview()->isHidden());
            // The moves that follow no longer drag.
            d.moveTo(d.bandPoint(Code::FullWidth) + QPoint(5, 0));
            QCoreApplication::processEvents();
            QVERIFY(d.preview()->isHidden());
        }
        // Sent in every row. In the first four the drag is already over and the release must not
        // bring it back; in the last it queues a placement, and the lock below arrives before the
        // event loop can deliver it.
        d.release(d.bandPoint(Code::FullWidth));
        if (interruption == QLatin1String("lock after release")) {
            d.docking->setLayoutLocked(true);
        }
        DockedWindow::settle();
        QVERIFY(d.applied.empty());
    }

    // The framework's own band is made invisible; the preview takes its
    // place while the cursor is within 24 px of it.
    void thePreviewFollowsTheNativeRubberBand_data() {
        QTest::addColumn<QPoint>("cursorFromBandCorner"); // from the band's top-left
        QTest::addColumn<bool>("follows");
        QTest::newRow("inside") << QPoint(100, 50) << true;
        QTest::newRow("24 px left") << QPoint(-24, 50) << true;
        QTest::newRow("25 px left") << QPoint(-25, 50) << false;
        // The band is 100 px high, so its last row is 99 and distances below it count from there:
        // 99 + 24 = 123 is still followed, 124 is not. On the left they count from column 0, so
        // -24 is in and -25 is out.
        QTest::newRow("24 px below") << QPoint(100, 99 + 24) << true;
        QTest::newRow("25 px below") << QPoint(100, 99 + 25) << false;
    }
    void thePreviewFollowsTheNativeRubberBand() {
        QFETCH(QPoint, cursorFromBandCorner);
        QFETCH(bool, follows);
        Dragging d;
        auto* band = new QRubberBand(QRubberBand::Rectangle, &d.docked.window);
        // The object name and the parent window are what mark a band as the framework's, so both
        // are set before it is shown.
        band->setObjectName(QStringLiteral("qt_rubberband"));
        band->setGeometry(300, 300, 200, 100);
        band->show();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(band->graphicsEffect());
        QVERIFY(effect != nullptr);
        // The band is made invisible through opacity, not by hiding it. It still counts as shown,
        // which is how the docking can tell that a native drag is going on.
        QCOMPARE(effect->opacity(), 0.0);
        QVERIFY(d.docking->isNativeDragShown());

        // No title bar has been pressed in this test, so the preview is driven by the band alone.
        // For the row 24 px to the left the cursor is at (276, 350) in the window.
        d.moveTo(d.docked.global(QPoint(300, 300) + cursorFromBandCorner));
        QCoreApplication::processEvents();
        QCOMPARE(d.preview()->isVisible(), follows);
        if (follows) {
            // The band's own rectangle less 4 px on each side: 300 + 4 = 304, 200 - 8 = 192 and
            // 100 - 8 = 92.
            QCOMPARE(d.docking->previewTarget(), QRect(304, 304, 192, 92));
        }

        // The band gone, the preview goes with it.
        band->hide();
        // This point lies inside the area the band covered, so the preview disappears because the
        // band is hidden and not because the cursor is too far away.
        d.moveTo(d.docked.global(QPoint(400, 350)));
        DockedWindow::settle();
        QVERIFY(!d.docking->isNativeDragShown());
        QVERIFY(d.preview()->isHidden());
        delete band;
    }

    // A band of that name elsewhere, or another widget of the window, is not
    // the framework's.
    void onlyTheWindowsRubberBandCounts() {
        Dragging d;
        QWidget elsewhere;
        // This band has the right name but belongs to another widget. The one below belongs to the
        // window but has no name. Each lacks one of the two marks, and neither may be counted or
        // made transparent.
        auto* foreign = new QRubberBand(QRubberBand::Rectangle, &elsewhere);
        foreign->setObjectName(QStringLiteral("qt_rubberband"));
        elsewhere.show();
        foreign->show();
        auto* plain = new QRubberBand(QRubberBand::Rectangle, &d.docked.window);
        plain->show();
        QCoreApplication::processEvents();
        QVERIFY(!d.docking->isNativeDragShown());
        QCOMPARE(foreign->graphicsEffect(), nullptr);
        QCOMPARE(plain->graphicsEffect(), nullptr);
    }

    // A locked layout swallows presses on every title bar; unlocked, they
    // reach the dock, which starts its own drag.
    void theLockSwallowsTitleBarPresses_data() {
        QTest::addColumn<QString>("dockName");
        QTest::addColumn<bool>("locked");
        for (const char* name : {"channelStatusDock", "devicesDock", "propertiesDock"}) {
            QTest::newRow(QByteArray(name) + " locked") << QString::fromLatin1(name) << true;
            QTest::newRow(QByteArray(name) + " unlocked") << QString::fromLatin1(name) << false;
        }
    }
    void theLockSwallowsTitleBarPresses() {
        QFETCH(QString, dockName);
        QFETCH(bool, locked);
        Dragging d;
        d.docking->setLayoutLocked(locked);
        auto* dock = d.docked.window.findChild<QDockWidget*>(dockName);
        PressCounter reached;
        // The filter sits on the dock, not on the title bar that is pressed, so it counts a press
        // only after the bar has passed it up to its parent.
        dock->installEventFilter(&reached);
        pressLeft(d.titleBar(dock), d.titleCentre(dock));
        QCOMPARE(reached.presses, locked ? 0 : 1);
        // Only the status dock is dragged by this class. An unlocked press on either of the other
        // two reaches its dock but leaves the docking unpressed.
        QCOMPARE(d.docking->isPressed(), !locked && dock == d.docked.status);
        releaseLeft(d.titleBar(dock), d.titleCentre(dock));
        dock->removeEventFilter(&reached);

        // The lock applies to the whole layout, so the buttons and cursors of all entries are
        // checked, whichever dock this row has pressed.
        for (const StatusDocking::DockTitleEntry& entry : d.docking->entries()) {
            QCOMPARE(entry.floatButton->isVisible(), !locked);
            QCOMPARE(entry.floatButton->isEnabled(), !locked);
            QCOMPARE(entry.closeButton->isVisible(), !locked);
            QCOMPARE(entry.floatButton->toolTip(),
                     locked ? QStringLiteral("布局已锁定，请先解锁") : QStringLiteral("浮动 / 停靠"));
            QCOMPARE(entry.titleBar->cursor().shape(), locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
        }
    }

    void titleBarsOfTheThreeDocks_data() {
        QTest::addColumn<QString>("dockName");
        QTest::addColumn<int>("height");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<bool>("titleShown");
        QTest::addColumn<QString>("floatName");
        QTest::addColumn<QString>("closeName");
        QTest::newRow("status") << "channelStatusDock" << 40 << QMargins(32, 0, 24, 0) << true << "statusDockFloat"
                                << "statusDockClose";
        // The device bar hides its label, yet the label must still carry the dock's window title,
        // as the test compares the text in every row.
        QTest::newRow("devices") << "devicesDock" << 30 << QMargins(16, 6, 10, 0) << false << "devicesDockFloat"
                                 << "devicesDockClose";
        QTest::newRow("properties") << "propertiesDock" << 40 << QMargins(16, 0, 12, 0) << true
                                    << "propertiesDockFloat" << "propertiesDockClose";
    }
    void titleBarsOfTheThreeDocks() {
        QFETCH(QString, dockName);
        QFETCH(int, height);
        QFETCH(QMargins, margins);
        QFETCH(bool, titleShown);
        QFETCH(QString, floatName);
        QFETCH(QString, closeName);
        Dragging d;
        auto* dock = d.docked.window.findChild<QDockWidget*>(dockName);
        QWidget* bar = dock->titleBarWidget();
        QCOMPARE(bar->objectName(), QStringLiteral("panelTitleBar"));
        QCOMPARE(bar->height(), height);
        // QMargins are given as left, top, right, bottom.
        QCOMPARE(bar->layout()->contentsMargins(), margins);
        auto* label = bar->findChild<QLabel*>();
        QCOMPARE(label->text(), dock->windowTitle());
        QCOMPARE(label->isVisible(), titleShown);
        // A press on the title text has to fall through to the bar, or the dock could not be
        // dragged by its name.
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto* floatButton = bar->findChild<QToolButton*>(floatName);
        auto* closeButton = bar->findChild<QToolButton*>(closeName);
        QVERIFY(floatButton != nullptr && closeButton != nullptr);
        QCOMPARE(floatButton->size(), QSize(24, 24));
        QCOMPARE(floatButton->accessibleName(), QStringLiteral("浮动 / 停靠"));
        QCOMPARE(closeButton->accessibleName(), QStringLiteral("关闭面板"));
        QCOMPARE(closeButton->toolTip(), QStringLiteral("关闭面板"));
        QCOMPARE(closeButton->property("dockClose").toBool(), true);

        // The buttons float and dock again, and close the dock; locked, the
        // float button does nothing even when clicked by code.
        floatButton->click();
        QVERIFY(dock->isFloating());
        floatButton->click();
        QVERIFY(!dock->isFloating());
        d.docking->setLayoutLocked(true);
        // The lock disables the button, and click() has no effect on a disabled button, so the
        // dock stays where the previous click put it.
        floatButton->click();
        QVERIFY(!dock->isFloating());
        // The close button is hidden while the layout is locked, so the lock is lifted before the
        // button is tried.
        d.docking->setLayoutLocked(false);
        closeButton->click();
        QVERIFY(dock->isHidden());
    }

    // The status dock's bar draws the top of the table's card, inset like
    // the page's plots; the card colour follows the theme.
    void theStatusTitleDrawsTheCardTop_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("card");
        QTest::newRow("light") << false << QColor(Qt::white);
        QTest::newRow("dark") << true << QColor(QStringLiteral("#191c22"));
    }
    void theStatusTitleDrawsTheCardTop() {
        QFETCH(bool, dark);
        QFETCH(QColor, card);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        Dragging d;
        // The inset is a dynamic property of the dock, and the title bar uses it when it paints,
        // so setting it before the grab is enough.
        d.docked.status->setProperty("contentLeftInset", 60);
        QWidget* bar = d.docked.status->titleBarWidget();
        const QImage image = bar->grab().toImage();
        const int y = bar->height() - 2;
        // With an inset of 60 the card's left edge lies between the two samples: x = 70 is 10 px
        // inside it and x = 50 is 10 px outside.
        QCOMPARE(image.pixelColor(70, y), card);
        QVERIFY(image.pixelColor(50, y) != card);
        // Without the property the inset is 16 px.
        d.docked.status->setProperty("contentLeftInset", QVariant());
        const QImage plain = bar->grab().toImage();
        QCOMPARE(plain.pixelColor(20, y), card);
        QVERIFY(plain.pixelColor(12, y) != card);
    }

    // Each title bar gets its sheet and icon colour for the theme: the
    // device sidebar's bar is navy in the light theme, with pale icons.
    void themeOfTheTitleBars_data() {
        QTest::addColumn<QString>("dockName");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("iconColour");
        QTest::newRow("status, light") << "channelStatusDock" << false << QColor(QStringLiteral("#52627b"));
        QTest::newRow("status, dark") << "channelStatusDock" << true << QColor(QStringLiteral("#a1a9b8"));
        QTest::newRow("devices, light") << "devicesDock" << false << QColor(QStringLiteral("#c8d9f0"));
        QTest::newRow("devices, dark") << "devicesDock" << true << QColor(QStringLiteral("#a1a9b8"));
        QTest::newRow("properties, light") << "propertiesDock" << false << QColor(QStringLiteral("#52627b"));
        QTest::newRow("properties, dark") << "propertiesDock" << true << QColor(QStringLiteral("#a1a9b8"));
    }
    void themeOfTheTitleBars() {
        QFETCH(QString, dockName);
        QFETCH(bool, dark);
        QFETCH(QColor, iconColour);
        // Built in the other theme, then switched.
        setTheme(dark ? Theme::Light : Theme::Dark, false);
        Dragging d;
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        d.docking->applyTheme();
        auto* dock = d.docked.window.findChild<QDockWidget*>(dockName);
        // The device sidebar has a title bar sheet of its own, and this flag selects it when the
        // expected sheet is built.
        const bool devices = dockName == QLatin1String("devicesDock");
        QWidget* bar = dock->titleBarWidget();
        QCOMPARE(bar->styleSheet(), panelTitleBarStyleSheet(devices, dark ? Theme::Dark : Theme::Light));
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            const QPixmap icon = button->icon().pixmap(QSize(14, 14), 2.0);
            // An icon of 14 x 14 at a pixel ratio of 2 gives a pixmap of 28 x 28 real pixels, so
            // the icon is drawn sharp on a dense screen and not scaled up.
            QCOMPARE(icon.size(), QSize(28, 28));
            QCOMPARE(opaquePixelColour(icon), iconColour);
        }
    }

    void thePreviewPaintsInTheThemeColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("light") << false << QColor(QStringLiteral("#2f61e8"));
        QTest::newRow("dark") << true << QColor(QStringLiteral("#f59e0b"));
    }
    void thePreviewPaintsInTheThemeColour() {
        QFETCH(bool, dark);
        QFETCH(QColor, outline);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        DockedWindow docked;
        // Made directly on the window without a StatusDocking, so only the painting is tested. It
        // stays hidden throughout, since render() can draw a widget that is not shown.
        StatusDockPreview preview(&docked.window);
        QCOMPARE(preview.objectName(), QStringLiteral("statusDockPreview"));
        QVERIFY(preview.isHidden());
        QVERIFY(!preview.isWindow());
        preview.resize(200, 100);
        QImage image(preview.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The flags leave out the window background, so the image stays transparent wherever the
        // preview itself paints nothing, and the alpha read below is the preview's own.
        preview.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(100, 1), outline);
        const QColor fill = image.pixelColor(100, 50);
        // Only the alpha of the fill is compared. The image stores premultiplied colours, and at
        // an alpha as low as 24 of 255 rounding would shift the red, green and blue read back.
        QCOMPARE(fill.alpha(), dark ? 28 : 24);
    }

    // Gone with a preview update or a placement queued: neither runs.
    void aDestroyedDockingRunsNothingQueued() {
        // Two kinds of work are left waiting when the docking is destroyed. No events are
        // processed between the steps, so the placement and the preview update are both still
        // queued at the reset.
        Dragging d;
        d.press();
        d.moveTo(d.bandPoint(Code::FullWidth));
        d.release(d.bandPoint(Code::FullWidth)); // placement queued
        d.press();
        d.moveTo(d.bandPoint(Code::FullWidth) + QPoint(3, 0)); // update queued
        // The preview is a child of the window, which outlives the docking here. The pointer
        // turning null therefore shows that the docking takes its preview with it.
        QPointer<StatusDockPreview> preview = d.preview();
        d.docking.reset();
        QVERIFY(preview.isNull());
        // Anything still queued for the destroyed docking would run in this turn of the event
        // loop, so applied is checked only afterwards.
        DockedWindow::settle();
        QVERIFY(d.applied.empty());
        // Completes the second press, which had no release so far, so that the left button does
        // not stay down for the next test.
        releaseLeft(d.docked.status, d.bandPoint(Code::FullWidth));
    }
};

// Creates the application object and runs the private slots, pairing each test with the function
// of the same name ending in _data. The moc file is included below because the class with Q_OBJECT
// is defined in this source file.
QTEST_MAIN(StatusDockingTest)
#include "test_status_docking.moc"
