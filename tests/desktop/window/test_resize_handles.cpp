// The painted drag handles: the one above the bottom status dock, the ones
// beside the side docks and the waveform/spectrum splitter's; where they
// show, what dragging them does, where their grips sit and their colours.
#include "desktop/displays/theme.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/measurement_splitter.h"
#include "desktop/window/resize_grip.h"
#include "desktop/window/side_dock_resize_handle.h"
#include "desktop/window/status_dock_resize_handle.h"
#include "docked_window.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardPaths>

#include <memory>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// One measurement page: the plot area on the left two thirds, the spectrum
// on the right third, so that their centres differ.
struct Page {
    // All three widgets start without a parent. The layout hands plots and spectrum to page, and
    // page passes to the stack it is added to, so Page needs no destructor.
    QWidget* page = new QWidget;
    QWidget* plots = new QWidget;
    QWidget* spectrum = new QWidget;
    Page() {
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch factors split what is left after spacing 2 to 1: 900 px gives 600 to plots
        // and 300 to spectrum. With the spectrum hidden the layout gives plots the full width.
        layout->addWidget(plots, 2);
        layout->addWidget(spectrum, 1);
    }
};

// A window whose central widget stacks a live and a replay page over the
// status dock at the bottom, with the status handle.
struct StatusHandleWindow {
    // Declared first because the dock's initialiser takes its address. It ends up owning the
    // stack, the pages, the dock and the content, so the raw pointers below are never deleted
    // here.
    QMainWindow window;
    QStackedWidget* stack = new QStackedWidget;
    Page live;
    Page replay;
    QDockWidget* dock = new QDockWidget(QStringLiteral("通道数值与状态"), &window);
    // Created in the constructor body, once the pages and the dock are in the window.
    StatusDockResizeHandle* handle = nullptr;

    StatusHandleWindow() {
        stack->addWidget(live.page);
        stack->addWidget(replay.page);
        window.setCentralWidget(stack);
        dock->setObjectName(QStringLiteral("channelStatusDock"));
        auto* content = new QWidget;
        // Keeps the dock's smallest height well above zero, which gives the far-down drag a real
        // limit to stop at.
        content->setMinimumHeight(30);
        dock->setWidget(content);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        handle = new StatusDockResizeHandle(&window, dock, stack, live.plots, live.spectrum, replay.plots,
                                            replay.spectrum);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Done after the window is exposed, when there is a real layout to resize. A height of
        // about 200 leaves room both to shrink by 30 px and to grow by 60 px within the 700 px
        // window.
        window.resizeDocks({dock}, {200}, Qt::Vertical);
        DockedWindow::settle();
    }
};

// The two side handles on a DockedWindow. The order of the members matters: docked must exist
// before the handles, whose initialisers read its window and docks. Both handles exist before
// show(), so they have to find their places when the window is first laid out.
struct SideHandles {
    DockedWindow docked;
    SideDockResizeHandle* left = new SideDockResizeHandle(&docked.window, docked.devices, nullptr,
                                                          QStringLiteral("deviceDockResizeHandle"),
                                                          QStringLiteral("拖动调整设备与通道的宽度"));
    SideDockResizeHandle* right = new SideDockResizeHandle(&docked.window, docked.properties, nullptr,
                                                           QStringLiteral("propertiesDockResizeHandle"),
                                                           QStringLiteral("拖动调整通道属性的宽度"));
    SideHandles() { docked.show(); }
};

// Paints a widget into an image of its own size, so pixel and widget coordinates agree.
// DrawChildren without DrawWindowBackground leaves out the background Qt would fill in, so a pixel
// that the widget's own painting does not touch stays transparent.
QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns of row y whose colour is not background: first and last.
std::pair<int, int> gripColumns(const QImage& image, int y, const QColor& background) {
    // Both ends stay -1 when the whole row is background, which callers rule out with first >= 0.
    // The ends are inclusive: a grip on columns 3 to 5 gives {3, 5}, a width of 5 - 3 + 1 = 3 and
    // a centre of (3 + 5 + 1) / 2 = 4.5.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != background) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

// The centre of widget in target's coordinates.
double centreIn(const QWidget& target, const QWidget& widget) {
    // Going through global coordinates works for widgets in different branches of the window, such
    // as a handle and a spectrum inside a page. QPointF keeps the half pixel of an odd width. Only
    // x is used, so the y of 0 does not matter.
    return target.mapFromGlobal(widget.mapToGlobal(QPointF(widget.width() * 0.5, 0))).x();
}

} // namespace

// Slots build their windows as locals, so each data row starts with a fresh layout. The theme is
// application-wide and outlives a row, which is why cleanup() resets it.
class ResizeHandlesTest : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to test locations, so a run does not touch the user's real settings and
    // data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls this after every data row, failed ones too, so a dark row cannot colour the
    // next one.
    void cleanup() { setTheme(Theme::Light, false); }

    // The status handle fills the gap between the workspace and a
    // bottom-docked dock, and is gone when the dock is anywhere else.
    void theStatusHandleSitsAboveABottomDock_data() {
        // The change column is a keyword that the test body turns into an action; "none" matches
        // no branch and leaves the dock at the bottom.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("docked at the bottom") << "none" << true;
        QTest::newRow("docked on the right") << "right" << false;
        QTest::newRow("floating") << "float" << false;
        QTest::newRow("closed") << "close" << false;
        QTest::newRow("floating, then back at the bottom") << "float and back" << true;
    }
    void theStatusHandleSitsAboveABottomDock() {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        StatusHandleWindow w;
        if (change == QLatin1String("right")) {
            // Adding a dock the window already holds moves it to the new area.
            w.window.addDockWidget(Qt::RightDockWidgetArea, w.dock);
        } else if (change.startsWith(QLatin1String("float"))) {
            // The prefix matches both "float" and "float and back"; the second goes on to dock
            // again further down.
            w.dock->setFloating(true);
        } else if (change == QLatin1String("close")) {
            w.dock->close();
        }
        DockedWindow::settle();
        if (change == QLatin1String("float and back")) {
            // Seeing the handle hidden first proves that it came back, not that it never left.
            // isHidden() looks at the handle's own state, whether or not the window is showing.
            QVERIFY(w.handle->isHidden());
            w.dock->setFloating(false);
            DockedWindow::settle();
        }
        QCOMPARE(w.handle->isVisible(), shown);
        if (shown) {
            const QRect dock = w.dock->geometry();
            // QRect::bottom() is the last row inside the rectangle, so the gap starts one row
            // below. With the stack's bottom at 489 and the dock's top at 496, the handle must
            // cover rows 490 to 495, 6 px in all.
            const int top = w.stack->geometry().bottom() + 1;
            QVERIFY(top < dock.top());
            QCOMPARE(w.handle->geometry(), QRect(QPoint(dock.left(), top), QPoint(dock.right(), dock.top() - 1)));
            QCOMPARE(w.handle->objectName(), QStringLiteral("liveStatusResizeHandle"));
            QCOMPARE(w.handle->cursor().shape(), Qt::SizeVerCursor);
        }
    }

    // Dragging up makes the dock taller by as much; dragging far down stops
    // at the dock's smallest height, and the handle follows the dock.
    void draggingTheStatusHandle_data() {
        QTest::addColumn<int>("dy");
        // Up is negative in widget coordinates, so the expected height is before - dy: from 200,
        // -60 gives 260 and 30 gives 170. The value 2000 is more than the window's height and
        // selects the branch for the smallest height.
        QTest::newRow("60 px up") << -60;
        QTest::newRow("30 px down") << 30;
        QTest::newRow("far down") << 2000;
    }
    void draggingTheStatusHandle() {
        QFETCH(int, dy);
        StatusHandleWindow w;
        const int before = w.dock->height();
        const QPoint grip = w.handle->rect().center();
        QTest::mousePress(w.handle, Qt::LeftButton, {}, grip);
        // The press alone starts the drag; no movement is needed first.
        QVERIFY(w.handle->isDragging());
        // The offset is turned into a screen position while the handle is still in its old place,
        // so dy is also the distance dragged on screen.
        QTest::mouseMove(w.handle, grip + QPoint(0, dy));
        DockedWindow::settle();
        if (dy < 2000) {
            QCOMPARE(w.dock->height(), before - dy);
        } else {
            // Shows that the dock stopped at a real height and did not collapse, which the
            // comparison with the hint would not show by itself.
            QVERIFY(w.dock->height() >= 1);
            QCOMPARE(w.dock->height(), w.dock->minimumSizeHint().height());
        }
        // The centre is taken again because the handle has moved along with the dock.
        QTest::mouseRelease(w.handle, Qt::LeftButton, {}, w.handle->rect().center());
        QVERIFY(!w.handle->isDragging());
        DockedWindow::settle();
        QVERIFY(w.handle->isVisible());
        QCOMPARE(w.handle->geometry().bottom(), w.dock->geometry().top() - 1);
    }

    // The grip sits under the spectrum when it is shown, else under the
    // plots, of the page shown.
    void theStatusGripFollowsThePageShown_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("spectrumShown");
        QTest::newRow("live with spectrum") << 0 << true;
        QTest::newRow("live without spectrum") << 0 << false;
        QTest::newRow("replay with spectrum") << 1 << true;
        QTest::newRow("replay without spectrum") << 1 << false;
    }
    void theStatusGripFollowsThePageShown() {
        QFETCH(int, page);
        QFETCH(bool, spectrumShown);
        StatusHandleWindow w;
        // Both pages get the same setting, so only the current index decides which page's widget
        // is the right answer.
        w.live.spectrum->setVisible(spectrumShown);
        w.replay.spectrum->setVisible(spectrumShown);
        w.stack->setCurrentIndex(page);
        DockedWindow::settle();
        const Page& shown = page == 0 ? w.live : w.replay;
        QWidget* reference = spectrumShown ? shown.spectrum : shown.plots;
        QCOMPARE(w.handle->gripReference(), reference);

        const QImage image = rendered(*w.handle);
        // The status handle paints its own ground, so the grip is whatever differs from that
        // colour in the middle row.
        const auto [first, last] = gripColumns(image, w.handle->height() / 2, resizeHandleBackground());
        QVERIFY(first >= 0);
        // The 1 is added because both columns are inclusive: columns 734 to 765 have their centre
        // at 750. One pixel of slack covers rounding when the reference's centre falls between
        // pixels.
        QVERIFY(qAbs((first + last + 1) / 2.0 - centreIn(*w.handle, *reference)) <= 1.0);
        // The bar is 32 px long; up to 34 columns allows for one partly covered column at each
        // end.
        QVERIFY(last - first + 1 >= 32 && last - first + 1 <= 34);
    }

    // Idle and active (dragged) grips and the handle's ground in both themes.
    void statusHandleColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QColor>("grip");
        QTest::addColumn<QColor>("ground");
        // In each theme the press changes the grip only; the ground is the same in the idle and
        // active rows.
        QTest::newRow("light idle") << false << false << QColor("#aebed2") << QColor("#f2f5fa");
        QTest::newRow("light active") << false << true << QColor("#8ca3c4") << QColor("#f2f5fa");
        QTest::newRow("dark idle") << true << false << QColor("#4b5563") << QColor("#111317");
        QTest::newRow("dark active") << true << true << QColor("#f59e0b") << QColor("#111317");
    }
    void statusHandleColours() {
        QFETCH(bool, dark);
        QFETCH(bool, active);
        QFETCH(QColor, grip);
        QFETCH(QColor, ground);
        // Set before the window is built, so the handle exists only under the theme being checked.
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        StatusHandleWindow w;
        if (active) {
            // The button stays down while the image is taken, since the active colour belongs to a
            // drag in progress. The release comes after the checks.
            QTest::mousePress(w.handle, Qt::LeftButton, {}, w.handle->rect().center());
        }
        const QImage image = rendered(*w.handle);
        // The corner lies well away from the grip, so it shows the bare ground.
        QCOMPARE(image.pixelColor(0, 0), ground);
        const int x = qRound(centreIn(*w.handle, *w.handle->gripReference()));
        // The 2 px bar fully covers the rows at the middle.
        bool found = false;
        // Searching the whole column keeps the test independent of the exact rows the bar lands on
        // for a given handle height.
        for (int y = 0; y < image.height(); ++y) {
            found = found || image.pixelColor(x, y) == grip;
        }
        // On failure the message names the colour found in the middle row, which tells a wrong
        // colour from a misplaced grip.
        QVERIFY2(found, qPrintable(image.pixelColor(x, image.height() / 2).name()));
        if (active) {
            QTest::mouseRelease(w.handle, Qt::LeftButton, {}, w.handle->rect().center());
        }
    }

    // A side handle fills a gap of 1 to 16 px between its dock and the
    // central widget; a dock further away or not at its side has none.
    void aSideHandleSitsInTheGapBesideItsDock_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("leftShown");
        QTest::addColumn<bool>("rightShown");
        QTest::newRow("both beside the centre") << "none" << true << true;
        QTest::newRow("left dock floating") << "float" << false << true;
        QTest::newRow("right dock at the bottom") << "bottom" << true << false;
        // The extra dock puts its own width between the left dock and the centre, so the gap is
        // far over 16 px and the left handle must hide.
        QTest::newRow("another dock between") << "nested" << false << true;
        QTest::newRow("left dock closed") << "close" << false << true;
    }
    void aSideHandleSitsInTheGapBesideItsDock() {
        QFETCH(QString, change);
        QFETCH(bool, leftShown);
        QFETCH(bool, rightShown);
        SideHandles h;
        QMainWindow& window = h.docked.window;
        if (change == QLatin1String("float")) {
            h.docked.devices->setFloating(true);
        } else if (change == QLatin1String("bottom")) {
            window.addDockWidget(Qt::BottomDockWidgetArea, h.docked.properties);
        } else if (change == QLatin1String("nested")) {
            auto* between = new QDockWidget(QStringLiteral("between"), &window);
            between->setWidget(new QWidget);
            // A horizontal split puts the new dock to the right of the devices dock, on the side
            // facing the central widget.
            window.splitDockWidget(h.docked.devices, between, Qt::Horizontal);
        } else if (change == QLatin1String("close")) {
            h.docked.devices->close();
        }
        DockedWindow::settle();
        QCOMPARE(h.left->isVisible(), leftShown);
        QCOMPARE(h.right->isVisible(), rightShown);
        const QRect central = h.docked.central->geometry();
        if (leftShown) {
            const QRect dock = h.docked.devices->geometry();
            // The width comes from the gap, the height from the dock. A dock ending at column 199
            // and a centre starting at 206 give columns 200 to 205, 6 px wide.
            QCOMPARE(h.left->geometry(),
                     QRect(QPoint(dock.right() + 1, dock.top()), QPoint(central.left() - 1, dock.bottom())));
            QVERIFY(h.left->width() >= 1 && h.left->width() <= 16);
        }
        if (rightShown) {
            const QRect dock = h.docked.properties->geometry();
            // The mirror image: the gap runs from just after the central widget to just before the
            // dock.
            QCOMPARE(h.right->geometry(),
                     QRect(QPoint(central.right() + 1, dock.top()), QPoint(dock.left() - 1, dock.bottom())));
            QCOMPARE(h.right->objectName(), QStringLiteral("propertiesDockResizeHandle"));
            QCOMPARE(h.right->toolTip(), QStringLiteral("拖动调整通道属性的宽度"));
            QCOMPARE(h.right->cursor().shape(), Qt::SizeHorCursor);
        }
    }

    // A left dock widens as the handle moves right, a right dock as it moves
    // left.
    void draggingASideHandle_data() {
        QTest::addColumn<bool>("leftDock");
        QTest::addColumn<int>("dx");
        // The signed change in the dock's width. It has the sign of dx for the left dock and the
        // opposite sign for the right one, where moving by -40 adds 40 px.
        QTest::addColumn<int>("widthChange");
        QTest::newRow("left dock, 40 px right") << true << 40 << 40;
        QTest::newRow("left dock, 30 px left") << true << -30 << -30;
        QTest::newRow("right dock, 40 px left") << false << -40 << 40;
        QTest::newRow("right dock, 30 px right") << false << 30 << -30;
    }
    void draggingASideHandle() {
        QFETCH(bool, leftDock);
        QFETCH(int, dx);
        QFETCH(int, widthChange);
        SideHandles h;
        SideDockResizeHandle* handle = leftDock ? h.left : h.right;
        QDockWidget* dock = handle->dock();
        // The result is compared with this measured width, so the test does not depend on the
        // width the layout first gives the dock.
        const int before = dock->width();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(dx, 0));
        DockedWindow::settle();
        QCOMPARE(dock->width(), before + widthChange);
        QVERIFY(handle->isVisible());
        QVERIFY(!handle->isDragging());
    }

    void sideHandleColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QColor>("grip");
        QTest::addColumn<QColor>("ground");
        QTest::newRow("light idle") << false << false << QColor("#aebed2") << QColor("#f2f5fa");
        QTest::newRow("light active") << false << true << QColor("#8ca3c4") << QColor("#f2f5fa");
        QTest::newRow("dark idle") << true << false << QColor("#4b5563") << QColor("#111317");
        QTest::newRow("dark active") << true << true << QColor("#f59e0b") << QColor("#111317");
    }
    void sideHandleColours() {
        QFETCH(bool, dark);
        QFETCH(bool, active);
        QFETCH(QColor, grip);
        QFETCH(QColor, ground);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        SideHandles h;
        if (active) {
            // As with the status handle, the press is held while the image is taken.
            QTest::mousePress(h.left, Qt::LeftButton, {}, h.left->rect().center());
        }
        const QImage image = rendered(*h.left);
        QCOMPARE(image.pixelColor(0, 0), ground);
        // A 2 x 32 px bar in the middle.
        const int middle = image.height() / 2;
        // The bar is upright here, so the search runs along a row where the status handle's runs
        // down a column.
        bool found = false;
        for (int x = 0; x < image.width(); ++x) {
            found = found || image.pixelColor(x, middle) == grip;
        }
        QVERIFY(found);
        // The bar reaches 16 px either way from the middle, so 20 px is past both ends. With the
        // middle at row 200 it covers about 184 to 215, and rows 180 and 220 must be ground.
        QCOMPARE(image.pixelColor(image.width() / 2, middle - 20), ground);
        QCOMPARE(image.pixelColor(image.width() / 2, middle + 20), ground);
        if (active) {
            QTest::mouseRelease(h.left, Qt::LeftButton, {}, h.left->rect().center());
        }
    }

    // The splitter's grip sits under its spectrum panel, wherever the panel
    // is, also when the panel is named after the handles exist.
    void theSplitterGripCentresUnderTheSpectrum_data() {
        // QSplitter makes a handle for each widget added. True names the reference before any
        // handle exists, so new handles must pick it up; false names it afterwards, so existing
        // handles must be told.
        QTest::addColumn<bool>("referenceFirst");
        QTest::newRow("reference before the widgets") << true;
        QTest::newRow("reference after the widgets") << false;
    }
    void theSplitterGripCentresUnderTheSpectrum() {
        QFETCH(bool, referenceFirst);
        MeasurementSplitter splitter(Qt::Vertical, nullptr);
        splitter.setHandleWidth(6);
        auto* plots = new QWidget;
        auto* holder = new QWidget;
        auto* holderLayout = new QHBoxLayout(holder);
        // The uneven margins move the spectrum off centre: in 800 px it spans 300 to 700, with its
        // centre at 500, while the splitter's own centre is 400.
        holderLayout->setContentsMargins(300, 0, 100, 0);
        auto* spectrum = new QWidget;
        holderLayout->addWidget(spectrum);
        if (referenceFirst) {
            splitter.setReferenceWidget(spectrum);
        }
        splitter.addWidget(plots);
        splitter.addWidget(holder);
        if (!referenceFirst) {
            splitter.setReferenceWidget(spectrum);
        }
        splitter.resize(800, 600);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        DockedWindow::settle();

        // Handle 1 is the one between the two widgets; QSplitter keeps handle 0, before the first
        // widget, hidden.
        auto* handle = qobject_cast<MeasurementSplitterHandle*>(splitter.handle(1));
        QVERIFY(handle != nullptr);
        QCOMPARE(handle->referenceWidget(), spectrum);
        QCOMPARE(handle->toolTip(), QStringLiteral("拖动调整波形与频谱的高度"));
        // With this attribute Qt repaints the handle when the pointer enters or leaves it.
        QVERIFY(handle->testAttribute(Qt::WA_Hover));
        const QImage image = rendered(*handle);
        // Transparent is the background here because this handle must paint nothing but its grip.
        // A painted ground would give columns 0 to 799 and a centre of 400, and the check against
        // 500 would fail.
        const auto [first, last] = gripColumns(image, handle->height() / 2, QColor(Qt::transparent));
        QVERIFY(first >= 0);
        QVERIFY(qAbs((first + last + 1) / 2.0 - centreIn(*handle, *spectrum)) <= 1.0);
        QVERIFY(qAbs(centreIn(*handle, *spectrum) - 500.0) <= 1.0); // not the splitter's centre
    }

    // A handle or observer gone with its re-placement queued gets no call.
    void aDestroyedHandleRunsNothingQueued_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("status handle") << "status";
        QTest::newRow("side handle") << "side";
        QTest::newRow("splitter handle") << "splitter";
    }
    void aDestroyedHandleRunsNothingQueued() {
        QFETCH(QString, kind);
        StatusHandleWindow w;
        // Becomes null when the widget is destroyed, whoever destroys it, so the last check works
        // for all three kinds.
        QPointer<QWidget> handle;
        LayoutGeometryObserver* observer = nullptr;
        // Held by pointer so that the splitter can be destroyed in the middle of the test, before
        // the queued work runs.
        auto splitter = std::make_unique<MeasurementSplitter>(Qt::Vertical, nullptr);
        if (kind == QLatin1String("status")) {
            handle = w.handle;
            observer = w.handle->observer();
        } else if (kind == QLatin1String("side")) {
            // Only its lifetime matters here, so it may be given the bottom dock.
            auto* side = new SideDockResizeHandle(&w.window, w.dock, w.stack, QStringLiteral("side"), QString());
            handle = side;
            observer = side->observer();
        } else {
            auto* reference = new QWidget;
            splitter->setReferenceWidget(reference);
            splitter->addWidget(new QWidget);
            splitter->addWidget(reference);
            handle = splitter->handle(1);
            // The splitter handle's observer is found as its child object, so it is destroyed with
            // the handle.
            observer = handle->findChild<LayoutGeometryObserver*>();
        }
        QVERIFY(observer != nullptr);
        observer->schedule();
        // Without something really queued at this point, the deletion below would prove nothing.
        QVERIFY(observer->isPending());
        if (kind == QLatin1String("splitter")) {
            splitter.reset(); // its handles go with it
        } else {
            // Deleting a child widget also takes it off its parent's list, so the window does not
            // delete it again at the end of the test.
            delete handle.data();
        }
        DockedWindow::settle(); // ASan reports a call into the deleted handle
        QVERIFY(handle.isNull());
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ResizeHandlesTest)
#include "test_resize_handles.moc"
