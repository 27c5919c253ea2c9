// The main window as an object: its identity, the workspace numbers, the
// status-bar notices, opening a recording, the layout lock and the layout
// restored at start.
#include "window_rig.h"

#include "desktop/controller/settings_keys.h"
#include "tests/desktop/controller/replay_recordings.h"

#include <QIcon>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// Tab order and page order are two different numberings: calibration is tab 2 but page 1, and live
// is tab 1 but page 2. The tests therefore check both widgets.
QTabBar* tabsOf(MainWindow& window) {
    return window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
}

QStackedWidget* pagesOf(MainWindow& window) {
    return window.findChild<QStackedWidget*>(QStringLiteral("workspaces"));
}

} // namespace

// The tests work on a window they do not show themselves, so the checks read state that exists
// right after construction or directly after a call. Each one starts from a private home, which
// keeps stored settings from leaking between rows.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowCarriesItsIdentity() {
        PrivateWindowHome home;
        auto window = makeWindow();
        QCOMPARE(window->objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("TOVRIN 测量软件 1.6.2"));
        // This is the size without a stored layout; the restore tests use it as the sign that a
        // layout was refused.
        QCOMPARE(window->size(), QSize(1440, 960));
        QCOMPARE(window->minimumSize(), QSize(1000, 650));
        // The icon is built from the compiled-in symbol: a missing symbol
        // would leave blank tiles.
        const QIcon icon = window->windowIcon();
        QCOMPARE(icon.availableSizes().size(), 10);
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(1024, 1024)));
        const QImage tile = icon.pixmap(QSize(64, 64)).toImage();
        // The centre of the tile must be fully opaque, which a blank transparent tile would fail.
        QCOMPARE(tile.pixelColor(32, 32).alpha(), 255);
        QVERIFY(tile.pixelColor(32, 32) != QColor(Qt::white)); // the symbol's stroke at the centre
        // The application icon has to offer the same sizes as the window's own.
        QCOMPARE(QApplication::windowIcon().availableSizes(), icon.availableSizes());
        // The controller starts on one simulated device and is wired in.
        QVERIFY(!window->controller().realDevices());
        QVERIFY(!window->controller().visibleChannels().empty());
    }

    // The columns hold the workspace number passed in, then the tab and the page it must lead to.
    // Workspace 3, for example, selects tab 2 and page 1.
    void setWorkspace_data() {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");
        QTest::newRow("configuration") << 0 << 0 << 0;
        QTest::newRow("live") << 1 << 1 << 2;
        QTest::newRow("replay") << 2 << 3 << 3;
        QTest::newRow("calibration") << 3 << 2 << 1;
        // Numbers outside 0 to 3 must change nothing, so these rows expect the state the window
        // starts in.
        QTest::newRow("past the last: stays on live") << 4 << 1 << 2;
        QTest::newRow("negative: stays on live") << -1 << 1 << 2;
    }
    void setWorkspace() {
        QFETCH(int, workspace);
        QFETCH(int, tab);
        QFETCH(int, page);
        PrivateWindowHome home;
        auto window = makeWindow();
        // Confirms the starting point first: if the window did not begin on live, the out-of-range
        // rows would prove nothing.
        QCOMPARE(tabsOf(*window)->currentIndex(), 1);
        QCOMPARE(window->windowState().page, 2);
        window->setWorkspace(workspace);
        QCOMPARE(tabsOf(*window)->currentIndex(), tab);
        QCOMPARE(pagesOf(*window)->currentIndex(), page);
        // The window state reports the page index, not the workspace number that was passed in.
        QCOMPARE(window->windowState().page, page);
    }

    void controllerNoticesReachTheStatusBar_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QString() << QStringLiteral("记录已保存：a.tov") << QStringLiteral("记录已保存：a.tov");
        // The spaces around the text are kept; whitespace matters only when there is nothing else
        // in the notice.
        QTest::newRow("untrimmed") << QString() << QStringLiteral(" 采集已停止 ") << QStringLiteral(" 采集已停止 ");
        // The clearing rows need an earlier message, because an empty status bar would look the
        // same whether or not the notice did anything.
        QTest::newRow("blank clears") << QStringLiteral("旧通知") << QStringLiteral(" \n\t") << QString();
        QTest::newRow("empty clears") << QStringLiteral("旧通知") << QString() << QString();
    }
    void controllerNoticesReachTheStatusBar() {
        QFETCH(QString, earlier);
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        PrivateWindowHome home;
        auto window = makeWindow();
        window->statusBar()->showMessage(earlier);
        // Emitting the controller's signal from outside exercises the connection alone, without
        // having to provoke a real notice. The next line reads the result at once, so delivery
        // must be immediate.
        emit window->controller().message(notice);
        QCOMPARE(window->statusBar()->currentMessage(), shown);
    }

    void openingARecordingShowsTheReplayTab_data() {
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("opens");
        QTest::newRow("finished recording") << true << true;
        QTest::newRow("missing file") << false << false;
    }
    void openingARecordingShowsTheReplayTab() {
        QFETCH(bool, written);
        QFETCH(bool, opens);
        PrivateWindowHome home;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("run.tov"));
        // In the other row the path stays a name in an empty folder, so opening it has to fail.
        if (written) {
            writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
        }
        auto window = makeWindow();
        QCOMPARE(window->openRecordingFile(path), opens);
        // A refused file leaves the window on live, tab 1 and page 2, and the replay path empty.
        QCOMPARE(tabsOf(*window)->currentIndex(), opens ? 3 : 1);
        QCOMPARE(pagesOf(*window)->currentIndex(), opens ? 3 : 2);
        QCOMPARE(window->controller().replayPath(), opens ? path : QString());
        // A refusal is reported in the status bar by the controller's notice.
        QCOMPARE(window->statusBar()->currentMessage().isEmpty(), false);
    }

    // An invalid QVariant means the key is not written at all, which must act like a stored false.
    void layoutLockIsStored_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("lockedAtStart");
        QTest::newRow("never stored") << QVariant() << false;
        QTest::newRow("stored locked") << QVariant(true) << true;
        QTest::newRow("stored unlocked") << QVariant(false) << false;
    }
    void layoutLockIsStored() {
        QFETCH(QVariant, stored);
        QFETCH(bool, lockedAtStart);
        PrivateWindowHome home;
        if (stored.isValid()) {
            applicationSettings().setValue(QStringLiteral("measurementLayoutLocked"), stored);
        }
        auto window = makeWindow();
        QCOMPARE(window->windowState().layoutLocked, lockedAtStart);
        // A missing key also reads as false here, so this line holds for the row where nothing was
        // stored.
        QCOMPARE(applicationSettings().value(QStringLiteral("measurementLayoutLocked")).toBool(), lockedAtStart);
        // Switches away from the starting value and then back, so both calls are real changes.
        // Starting unlocked, the sequence is true, then false, and the stored value ends where it
        // began.
        for (const bool locked : {!lockedAtStart, lockedAtStart}) {
            window->setLayoutLocked(locked);
            QCOMPARE(window->windowState().layoutLocked, locked);
            QCOMPARE(applicationSettings().value(QStringLiteral("measurementLayoutLocked")).toBool(), locked);
        }
        // The first window is destroyed without being closed, so the lock the next one reads was
        // stored by setLayoutLocked() itself.
        window.reset();
        QCOMPARE(makeWindow()->windowState().layoutLocked, lockedAtStart);
    }

    // The full-width flag varies independently of the version, so the rows can show that a refused
    // version blocks the geometry but not the flag.
    void storedLayoutIsRestoredOnlyForItsVersion_data() {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<bool>("fullWidth");
        QTest::addColumn<bool>("restored");
        QTest::newRow("version 1") << QVariant(1) << false << true;
        QTest::newRow("version 1 as text") << QVariant(QStringLiteral("1")) << true << true;
        QTest::newRow("version 2") << QVariant(2) << true << false;
        QTest::newRow("no version") << QVariant() << false << false;
        QTest::newRow("unreadable version") << QVariant(QStringLiteral("one")) << true << false;
    }
    void storedLayoutIsRestoredOnlyForItsVersion() {
        QFETCH(QVariant, version);
        QFETCH(bool, fullWidth);
        QFETCH(bool, restored);
        PrivateWindowHome home;
        QByteArray geometry;
        {
            // This window serves just to produce real geometry bytes for 1200 x 800. It is
            // destroyed without close(), and the test writes the keys itself.
            auto earlier = makeWindow();
            earlier->resize(1200, 800);
            geometry = earlier->saveGeometry();
        }
        QSettings settings = applicationSettings();
        if (version.isValid()) {
            settings.setValue(QStringLiteral("precisionLayout/layoutVersion"), version);
        }
        // No dock state is stored, so the geometry has to be restored without one.
        settings.setValue(QStringLiteral("precisionLayout/geometry"), geometry);
        settings.setValue(QStringLiteral("precisionLayout/statusPanelFullWidth"), fullWidth);
        // Writes the values out before the window is built, as this settings object stays open
        // during the rest of the test.
        settings.sync();

        auto window = makeWindow();
        QCOMPARE(window->size(), restored ? QSize(1200, 800) : QSize(1440, 960));
        // The corners follow the flag in every row: version 2 with the flag set gives the default
        // size, yet both corners still belong to the bottom area.
        QCOMPARE(window->corner(Qt::BottomLeftCorner), fullWidth ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea);
        QCOMPARE(window->corner(Qt::BottomRightCorner),
                 fullWidth ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
