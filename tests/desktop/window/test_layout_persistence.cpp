// The window layout across a restart: what closing the window stores, what
// the next window restores, and that closing while recording stops the
// acquisition first and leaves a complete recording.
#include "window_rig.h"

#include "desktop/controller/settings_keys.h"
#include "desktop/window/status_docking.h"
#include "tests/support/async_wait.h"

#include <QDockWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// The dock is found by its object name, and the tests dereference the result directly, so the
// window must have built a dock under exactly this name.
QDockWidget* statusDock(MainWindow& window) {
    return window.findChild<QDockWidget*>(QStringLiteral("channelStatusDock"));
}

QDockWidget* propertiesDock(MainWindow& window) {
    return window.findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
}

// A QVERIFY that fails in here returns from this helper alone; the calling test is marked as
// failed but runs on.
void showAndSettle(MainWindow& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Handling one round of events can queue more, for instance a timer started in a handler, so
    // the later turns give such work a chance to run before the test measures anything.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
}

} // namespace

// Most tests here run two windows in turn on one private home: the first leaves settings behind,
// the second is built from them. The home is declared first in each test, so it is destroyed last
// and outlives the windows.
class LayoutPersistenceTest : public QObject {
    Q_OBJECT

private slots:
    // Closing stores layout version 1, the geometry, the dock state and
    // whether both bottom corners belong to the bottom area.
    void closingStoresTheLayout_data() {
        QTest::addColumn<int>("bottomLeft");
        QTest::addColumn<int>("bottomRight");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("both corners at the bottom")
            << int(Qt::BottomDockWidgetArea) << int(Qt::BottomDockWidgetArea) << true;
        QTest::newRow("corners to the sides") << int(Qt::LeftDockWidgetArea) << int(Qt::RightDockWidgetArea) << false;
        // The stored flag is the AND of both corners, so a mixed window cannot come back as it
        // was: bottom left and right side store false, and the next window puts the left corner on
        // the left side.
        QTest::newRow("only the left corner at the bottom")
            << int(Qt::BottomDockWidgetArea) << int(Qt::RightDockWidgetArea) << false;
        QTest::newRow("only the right corner at the bottom")
            << int(Qt::LeftDockWidgetArea) << int(Qt::BottomDockWidgetArea) << false;
    }
    void closingStoresTheLayout() {
        QFETCH(int, bottomLeft);
        QFETCH(int, bottomRight);
        QFETCH(bool, fullWidth);
        PrivateWindowHome home;
        {
            auto window = makeWindow();
            showAndSettle(*window);
            // This size differs from the 1440 x 960 a window has without a stored layout, so
            // finding it again in the next window proves a restore.
            window->resize(1234, 876);
            statusDock(*window)->hide();
            window->setCorner(Qt::BottomLeftCorner, static_cast<Qt::DockWidgetArea>(bottomLeft));
            window->setCorner(Qt::BottomRightCorner, static_cast<Qt::DockWidgetArea>(bottomRight));
            // The settings are read while the window object still exists, so it is close() that
            // must have stored them, not the destructor.
            QVERIFY(window->close());
            const QSettings settings = applicationSettings();
            QCOMPARE(settings.value(QStringLiteral("precisionLayout/layoutVersion")).toInt(), 1);
            // Geometry and dock state are Qt's own opaque bytes, so here they need only be
            // present; the next window shows whether they hold the right content.
            QVERIFY(!settings.value(QStringLiteral("precisionLayout/geometry")).toByteArray().isEmpty());
            QVERIFY(!settings.value(QStringLiteral("precisionLayout/dockState")).toByteArray().isEmpty());
            QCOMPARE(settings.value(QStringLiteral("precisionLayout/statusPanelFullWidth")).toBool(), fullWidth);
        }

        // The next window comes up as the last one closed.
        auto next = makeWindow();
        QCOMPARE(next->size(), QSize(1234, 876));
        // The next window has not been shown, and until then none of its children is visible.
        // isHidden() still tells an explicitly hidden dock from one that is waiting for its
        // window.
        QVERIFY(statusDock(*next)->isHidden());
        const Qt::DockWidgetArea corner = fullWidth ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea;
        QCOMPARE(next->corner(Qt::BottomLeftCorner), corner);
        QCOMPARE(next->corner(Qt::BottomRightCorner),
                 fullWidth ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
    }

    // A dock the narrow window folded away is stored shown: the next,
    // wider window has it, and a narrow one folds it again.
    void aFoldedDockIsStoredShown() {
        PrivateWindowHome home;
        {
            auto window = makeWindow();
            showAndSettle(*window);
            // The window's own minimum is 1000 x 650, which would hold the resize to 857 x 557
            // back and leave the window too wide to fold the dock.
            window->setMinimumSize(QSize(800, 500));
            window->resize(857, 557);
            QCoreApplication::processEvents();
            QVERIFY(propertiesDock(*window)->isHidden());
            // The dock is hidden at this moment, so storing its plain visibility would lose it for
            // the next window.
            QVERIFY(window->close());
        }
        auto next = makeWindow();
        next->setMinimumSize(QSize(800, 500));
        // The stored geometry is that of the narrow window, so this one is widened before it is
        // shown.
        next->resize(1280, 720);
        showAndSettle(*next);
        QVERIFY(propertiesDock(*next)->isVisible());
    }

    // Geometry and docks come back only from layout version 1; the
    // full-width flag is applied whatever the version.
    void onlyVersionOneRestoresGeometryAndDocks_data() {
        // A QVariant lets the rows hold a number, a text or nothing; the invalid one stands for a
        // missing key.
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<bool>("restored");
        QTest::newRow("version 1") << QVariant(1) << true;
        QTest::newRow("version 1 as text") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("version 2") << QVariant(2) << false;
        QTest::newRow("version 0") << QVariant(0) << false;
        QTest::newRow("no version") << QVariant() << false;
        // Text that is no number converts to 0 with toInt(), so this row must end like version 0.
        QTest::newRow("not a number") << QVariant(QStringLiteral("one")) << false;
    }
    void onlyVersionOneRestoresGeometryAndDocks() {
        QFETCH(QVariant, version);
        QFETCH(bool, restored);
        PrivateWindowHome home;
        {
            auto window = makeWindow();
            showAndSettle(*window);
            window->resize(1234, 876);
            statusDock(*window)->hide();
            window->close();
        }
        {
            // The closed window left a complete, valid layout. Changing just the version and the
            // flag makes the version the one thing that decides whether size and dock state
            // return.
            QSettings settings = applicationSettings();
            if (version.isValid()) {
                settings.setValue(QStringLiteral("precisionLayout/layoutVersion"), version);
            } else {
                settings.remove(QStringLiteral("precisionLayout/layoutVersion"));
            }
            settings.setValue(QStringLiteral("precisionLayout/statusPanelFullWidth"), true);
        }
        auto next = makeWindow();
        QCOMPARE(next->size(), restored ? QSize(1234, 876) : QSize(1440, 960));
        // A refused layout leaves the status dock shown, although the stored state has it hidden.
        QCOMPARE(statusDock(*next)->isHidden(), restored);
        QCOMPARE(next->corner(Qt::BottomLeftCorner), Qt::BottomDockWidgetArea);
        QCOMPARE(next->corner(Qt::BottomRightCorner), Qt::BottomDockWidgetArea);
    }

    // Unreadable stored bytes leave the default layout, without a word.
    void aCorruptLayoutKeepsTheDefault() {
        PrivateWindowHome home;
        {
            QSettings settings = applicationSettings();
            // Version 1 is needed for the broken bytes to be tried at all; under another version
            // the test would pass without reaching them.
            settings.setValue(QStringLiteral("precisionLayout/layoutVersion"), 1);
            settings.setValue(QStringLiteral("precisionLayout/geometry"), QByteArray("not a geometry"));
            // The length is given because the data starts with a zero byte, where a plain C string
            // would end and leave the array empty. Two escaped bytes and seven letters make 9.
            settings.setValue(QStringLiteral("precisionLayout/dockState"), QByteArray("\x00\x01garbage", 9));
        }
        auto window = makeWindow();
        QCOMPARE(window->size(), QSize(1440, 960));
        QVERIFY(!statusDock(*window)->isHidden());
        QVERIFY(window->statusDocking() != nullptr);
    }

    // Closing while recording ends the acquisition first; the engine waits
    // for its writer, so the recording reopens whole.
    void closingWhileRecordingKeepsACompleteFile() {
        PrivateWindowHome home;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("closing.tov"));
        auto window = makeWindow();
        showAndSettle(*window);
        Controller& controller = window->controller();
        QVERIFY(controller.startPreview());
        // The controller's own refresh timer runs while the test waits.
        TOVRIN_TRY_VERIFY(!controller.snapshot().channels.empty() && controller.snapshot().channels.front().samples > 0);
        QVERIFY(controller.startRecording(path));
        // At least one block is written before the close, so the reopened recording has content to
        // check.
        TOVRIN_TRY_VERIFY(controller.snapshot().recording.blocksWritten > 0);

        QVERIFY(window->close());
        // There is no waiting here: the acquisition must have stopped by the time close() returns.
        QVERIFY(!controller.snapshot().running);
        QCOMPARE(applicationSettings().value(QStringLiteral("precisionLayout/layoutVersion")).toInt(), 1);

        // The first window object is still alive, so the file must be readable without its
        // destructor having run.
        auto reader = makeWindow();
        QVERIFY(reader->controller().openRecording(path));
        QVERIFY(reader->controller().replayComplete());
        QVERIFY(!reader->controller().replayBlocks().empty());
    }
};

QTEST_MAIN(LayoutPersistenceTest)
#include "test_layout_persistence.moc"
