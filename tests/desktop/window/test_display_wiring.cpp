// What the window's displays hand each other: the live cards' statistics
// across a device switch, the plotted channels the engine keeps, the curve
// colours, the export button, the deferred rename and the status table lined
// up with the page above it.
#include "window_rig.h"

#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/deferred_channel_rename.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/frequency_split.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/window_state.h"
#include "tests/desktop/controller/controller_rig.h"
#include "tests/support/async_wait.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

PlotDeck* livePlotDeck(MainWindow& window) {
    return window.findChild<PlotDeck*>(QStringLiteral("plotDeck"));
}

NumericDeck* liveNumericDeck(MainWindow& window) {
    for (NumericDeck* deck : window.findChildren<NumericDeck*>()) {
        if (!deck->isReplay()) {
            return deck;
        }
    }
    return nullptr;
}

StatusDock* statusDock(MainWindow& window) {
    return window.findChild<StatusDock*>(QStringLiteral("channelStatusDock"));
}

int globalLeft(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(0, 0)).x();
}

int globalRight(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(widget->width(), 0)).x();
}

int globalCentre(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(widget->width() / 2, 0)).x();
}

struct ShownWindow {
    PrivateWindowHome home;
    std::unique_ptr<MainWindow> window = makeWindow();

    ShownWindow() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    StatusDock& dock() const { return *statusDock(*window); }
    QMargins contentMargins() const { return dock().channelStatusContent()->layout()->contentsMargins(); }
    // Lets the coalesced alignment run until nothing is left to re-align.
    void settle() const {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            if (!dock().contentAlignment()->isPending()) {
                QCoreApplication::processEvents();
                if (!dock().contentAlignment()->isPending()) {
                    return;
                }
            }
        }
    }
};

} // namespace

class DisplayWiringTest : public QObject {
    Q_OBJECT

private slots:
    // The cards may ask from a paint at any time: a window outside what the
    // engine accepts, or an engine replaced by a device switch, must not end
    // the program.
    void liveCardsAskAcrossADeviceSwitch_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("switchDevices");
        QTest::newRow("0.05 s") << 0.05 << false;
        QTest::newRow("61 s") << 61.0 << false;
        QTest::newRow("not a number") << std::nan("") << false;
        QTest::newRow("after a device switch") << 1.0 << true;
        QTest::newRow("0.05 s after a device switch") << 0.05 << true;
    }
    void liveCardsAskAcrossADeviceSwitch() {
        QFETCH(double, seconds);
        QFETCH(bool, switchDevices);
        PrivateWindowHome home;
        auto window = makeWindow();
        NumericDeck* deck = liveNumericDeck(*window);
        QVERIFY(deck != nullptr);
        QVERIFY(deck->statisticsProvider);
        if (switchDevices) {
            QVERIFY(window->controller().useSimulatedDevices(true));
        }
        const std::string id = window->controller().visibleChannels().front().id;
        const tovrin::WindowStatistics statistics = deck->statisticsProvider(id, seconds);
        QCOMPARE(statistics.count, 0U); // nothing acquired yet
    }

    // The engine keeps series for exactly the plotted channels; the cards
    // and the status table's dots take the curves' colours, except that the
    // replay page's table keeps the recording's.
    void plotChangesReachTheEngineAndTheColours_data() {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<bool>("tableTakesColours");
        QTest::newRow("live page") << static_cast<int>(Workspace::Live) << true;
        QTest::newRow("configuration page") << static_cast<int>(Workspace::Configuration) << true;
        QTest::newRow("replay page") << static_cast<int>(Workspace::Replay) << false;
    }
    void plotChangesReachTheEngineAndTheColours() {
        QFETCH(int, workspace);
        QFETCH(bool, tableTakesColours);
        PrivateWindowHome home;
        auto window = makeWindow();
        window->setWorkspace(workspace);
        QVERIFY(window->controller().useSimulatedDevices(true));
        PlotDeck* deck = livePlotDeck(*window);
        const std::vector<tovrin::ChannelDescriptor>& channels = window->controller().visibleChannels();
        QVERIFY(channels.size() >= 2);
        const std::string plotted = channels[1].id;
        // What the refresh hands the deck after a channel change.
        deck->setPlotChannels(channels, channels[0].id);
        PlotFrameSpec frame;
        frame.title = QStringLiteral("B");
        frame.channels = {plotted};
        PlotAppearance appearance;
        appearance.curveColors = {{plotted, QColor(QStringLiteral("#12a4c8"))}};
        deck->setLayout({frame}, 0, appearance);

        const std::vector<std::string> ids = deck->plotChannelIds();
        QCOMPARE(ControllerProbe::plottedChannels(window->controller()), ids);
        QVERIFY(std::find(ids.begin(), ids.end(), plotted) != ids.end());
        const QVariantMap tableColours =
            statusDock(*window)->valuesTable()->property("curveColors").toMap();
        if (tableTakesColours) {
            QCOMPARE(tableColours.value(QString::fromStdString(plotted)).toString(), QStringLiteral("#12a4c8"));
        } else {
            QVERIFY(!tableColours.contains(QString::fromStdString(plotted)));
        }
    }

    void exportButtonFollowsTheExportSelection() {
        PrivateWindowHome home;
        auto window = makeWindow();
        QVERIFY(window->controller().useSimulatedDevices(true));
        StatusDock* dock = statusDock(*window);
        ChannelModel* model = dock->statusModel();
        const std::vector<tovrin::ChannelDescriptor>& channels = window->controller().visibleChannels();
        model->resetChannels(channels, true, false);
        model->setExportableChannels({channels[0].id, channels[1].id});
        QVERIFY(!dock->exportCsv()->isEnabled());
        model->setAllExportSelected(true);
        QVERIFY(dock->exportCsv()->isEnabled());
        QVERIFY(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(dock->exportCsv()->isEnabled());
        QVERIFY(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model->exportSelection().empty());
        QVERIFY(!dock->exportCsv()->isEnabled());
    }

    // The rename changes the channel list and so rebuilds the tree whose
    // editor is still committing: it runs later, and never on the replay
    // page, whose tree lists the recording's channels.
    void renameFromTheDeviceTreeRunsLater_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("configuration page") << kConfigurationPage << true;
        QTest::newRow("live page") << kLivePage << true;
        QTest::newRow("calibration page") << kCalibrationPage << true;
        QTest::newRow("replay page: dropped") << kReplayPage << false;
    }
    void renameFromTheDeviceTreeRunsLater() {
        QFETCH(int, page);
        QFETCH(bool, renamed);
        PrivateWindowHome home;
        auto window = makeWindow();
        Controller& controller = window->controller();
        WindowState state;
        state.page = page;
        QObject tree;
        const ChannelNameDelegate::Rename rename = deferredChannelRename(controller, state, &tree);
        const tovrin::ChannelDescriptor channel = controller.visibleChannels().front();
        const auto nameNow = [&] {
            for (const tovrin::ChannelDescriptor& c : controller.visibleChannels()) {
                if (c.id == channel.id) {
                    return QString::fromStdString(c.name);
                }
            }
            return QString();
        };
        rename(channel.id, QStringLiteral("Load cell"));
        QCOMPARE(nameNow(), QString::fromStdString(channel.name)); // not inside the commit
        QCoreApplication::processEvents();
        QCOMPARE(nameNow(), renamed ? QStringLiteral("Load cell") : QString::fromStdString(channel.name));
    }

    // Floating or at a side, the table keeps 16 px on both sides and its
    // viewport ends 16 px before the content's right edge.
    void aFreeDockKeepsItsOwnInsets_data() {
        QTest::addColumn<bool>("floating");
        QTest::newRow("floating") << true;
        QTest::newRow("docked at the side") << false;
    }
    void aFreeDockKeepsItsOwnInsets() {
        QFETCH(bool, floating);
        ShownWindow shown;
        StatusDock& dock = shown.dock();
        if (floating) {
            dock.setFloating(true);
        } else {
            shown.window->addDockWidget(Qt::RightDockWidgetArea, &dock);
        }
        dock.show();
        TOVRIN_TRY_VERIFY(shown.contentMargins().left() == 16);
        shown.settle();
        QCOMPARE(shown.contentMargins().left(), 16);
        const QWidget* content = dock.channelStatusContent();
        TOVRIN_TRY_COMPARE(globalRight(content) - globalRight(dock.valuesTable()->viewport()), 16);
    }

    // Under the central widget the table lines up with the page's plots:
    // its scroll bar under theirs when both show one, else its viewport's
    // edges under theirs.
    void theBottomDockLinesUpWithThePlots_data() {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<bool>("scrollBars");
        QTest::newRow("live page") << static_cast<int>(Workspace::Live) << false;
        QTest::newRow("replay page") << static_cast<int>(Workspace::Replay) << false;
        QTest::newRow("replay page, both scroll bars") << static_cast<int>(Workspace::Replay) << true;
    }
    void theBottomDockLinesUpWithThePlots() {
        QFETCH(int, workspace);
        QFETCH(bool, scrollBars);
        ShownWindow shown;
        shown.window->setWorkspace(workspace);
        StatusDock& dock = shown.dock();
        const PlotDeck* deck = workspace == static_cast<int>(Workspace::Live)
                                   ? livePlotDeck(*shown.window)
                                   : shown.window->findChild<PlotDeck*>(QStringLiteral("replayPlotDeck"));
        QScrollArea* plots = plotScrollArea(*deck);
        QTableView* table = dock.valuesTable();
        if (scrollBars) {
            plots->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        const auto linedUp = [&] {
            if (scrollBars) {
                return globalCentre(table->verticalScrollBar()) == globalCentre(plots->verticalScrollBar());
            }
            return globalRight(table->viewport()) == globalRight(plots->viewport());
        };
        TOVRIN_TRY_VERIFY(linedUp());
        shown.settle();
        QVERIFY(linedUp());
        QCOMPARE(shown.contentMargins().left(),
                 std::max(globalLeft(plots->viewport()) - globalLeft(dock.channelStatusContent()), 0));
    }

    // A window resize is a burst of geometry events: the alignment waits for
    // the turn of the event loop and runs once for all of them.
    void aBurstOfResizesAlignsOnce() {
        ShownWindow shown;
        shown.settle();
        LayoutGeometryObserver* alignment = shown.dock().contentAlignment();
        QVERIFY(!alignment->isPending());
        for (int step = 0; step < 50; ++step) {
            shown.window->resize(1200 + 4 * step, 900);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY(alignment->isPending());
        }
        const QWidget* plots = plotScrollArea(*livePlotDeck(*shown.window))->viewport();
        const QTableView* table = shown.dock().valuesTable();
        shown.settle();
        QCOMPARE(globalRight(table->viewport()), globalRight(plots));
    }
};

QTEST_MAIN(DisplayWiringTest)
#include "test_display_wiring.moc"
