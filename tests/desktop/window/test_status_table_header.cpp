// The status table's header: the replay export select-all box over the
// channel heading, the device column's automatic width (also when a page
// change resets a scrolled table in the window) and the dividers between the
// sections.
#include "replay_rig.h"
#include "shown_window.h"

#include "desktop/displays/theme.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/status_table_header.h"
#include "tests/support/hang_watchdog.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

ChannelDescriptor channel(const std::string& id, const std::string& device) {
    ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.name = id;
    descriptor.deviceId = "dev";
    descriptor.deviceName = device;
    descriptor.simulated = true;
    descriptor.rate = {1000, 1};
    return descriptor;
}

std::vector<ChannelDescriptor> channels(const std::string& device) {
    return {channel("AI1", device), channel("AI2", device), channel("AI3", device)};
}

struct ShownHeader {
    QMainWindow window;
    StatusDock* dock = new StatusDock(&window);
    ChannelModel& model = *dock->statusModel();
    StatusTableHeader& header = *dock->statusHeader();
    QCheckBox& box = *header.selectAllBox();

    ShownHeader() {
        window.setCentralWidget(new QWidget);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    void tick(int row) { model.setData(model.index(row, 0), Qt::Checked, Qt::CheckStateRole); }
};

} // namespace

class StatusTableHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { setTheme(Theme::Light, false); }

    // Only replay rows with something to export offer the box.
    void theBoxShowsForExportableReplayRows_data() {
        QTest::addColumn<bool>("replayRows");
        QTest::addColumn<int>("exportable");
        QTest::addColumn<bool>("shown");
        QTest::newRow("live rows") << false << 0 << false;
        QTest::newRow("live rows, exportable set") << false << 2 << false;
        QTest::newRow("replay, nothing exportable") << true << 0 << false;
        QTest::newRow("replay, two exportable") << true << 2 << true;
    }
    void theBoxShowsForExportableReplayRows() {
        QFETCH(bool, replayRows);
        QFETCH(int, exportable);
        QFETCH(bool, shown);
        ShownHeader h;
        h.model.resetChannels(channels("VMT620"), replayRows, false);
        std::set<std::string> ids;
        for (int i = 0; i < exportable; ++i) {
            ids.insert("AI" + std::to_string(i + 1));
        }
        h.model.setExportableChannels(ids);
        h.header.syncOverlay();
        QCOMPARE(h.box.isVisible(), shown);
        QLabel* heading = h.header.heading();
        QVERIFY(heading->isVisible());
        QVERIFY(heading->geometry().right() < h.header.sectionSize(0));
        if (shown) {
            // The box sits in section 0, before the heading.
            QVERIFY(h.box.geometry().left() >= 0);
            QVERIFY(h.box.geometry().right() < heading->geometry().left());
            QCOMPARE(h.box.toolTip(), QStringLiteral("全选通道"));
        }
    }

    // A click clears every box when all are ticked, otherwise ticks all; the
    // box and its name follow the model.
    void aClickSelectsAllOrNone_data() {
        QTest::addColumn<int>("tickedBefore");
        QTest::addColumn<int>("tickedAfter");
        QTest::addColumn<QString>("hintAfter");
        QTest::newRow("none ticked") << 0 << 3 << "取消全选通道";
        QTest::newRow("some ticked") << 1 << 3 << "取消全选通道";
        QTest::newRow("all ticked") << 3 << 0 << "全选通道";
    }
    void aClickSelectsAllOrNone() {
        QFETCH(int, tickedBefore);
        QFETCH(int, tickedAfter);
        QFETCH(QString, hintAfter);
        ShownHeader h;
        h.model.resetChannels(channels("VMT620"), true, false);
        h.model.setExportableChannels({"AI1", "AI2", "AI3"});
        for (int row = 0; row < tickedBefore; ++row) {
            h.tick(row);
        }
        QCOMPARE(h.box.checkState(), h.model.exportCheckState());
        QTest::mouseClick(&h.box, Qt::LeftButton, {}, h.box.rect().center());
        QCOMPARE(int(h.model.exportSelection().size()), tickedAfter);
        QCOMPARE(h.box.checkState(), tickedAfter == 3 ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(h.box.toolTip(), hintAfter);
        QCOMPARE(h.box.accessibleName(), hintAfter);
    }

    // The device column follows its contents until the user sizes it.
    void theUsersDeviceColumnWidthSurvivesResets() {
        ShownHeader h;
        h.model.resetChannels(channels("VMT620"), false, false);
        const int automatic = h.header.sectionSize(ChannelModel::DeviceColumn);
        h.model.resetChannels(channels("VMT620 bench instrument with a long name"), false, false);
        const int longer = h.header.sectionSize(ChannelModel::DeviceColumn);
        QVERIFY(longer > automatic);

        h.header.resizeSection(ChannelModel::DeviceColumn, longer + 80);
        h.model.resetChannels(channels("VMT620"), false, false);
        QCOMPARE(h.header.sectionSize(ChannelModel::DeviceColumn), longer + 80);
        h.model.resetChannels(channels("VMT620 an even longer bench instrument name for the test"), false, false);
        QCOMPARE(h.header.sectionSize(ChannelModel::DeviceColumn), longer + 80);
    }

    // Every page change resets the status table to the page's channels. A
    // table scrolled one row short of its end, so that the viewport's bottom
    // edge cuts a row, reset to fewer rows or to none, must come back: it
    // once measured the old rows and never returned (scrolled right to the
    // end it did return). A hang ends the run as a failure.
    void aScrolledTableSurvivesEveryPageChange_data() {
        QTest::addColumn<int>("recordedChannels"); // 0: no recording open
        QTest::newRow("replay page without a recording") << 0;
        QTest::newRow("replay of one channel") << 1;
        QTest::newRow("replay of more channels than the live list") << 14;
    }
    void aScrolledTableSurvivesEveryPageChange() {
        QFETCH(int, recordedChannels);
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(window.controller().useSimulatedDevices(true));
        QTemporaryDir folder;
        if (recordedChannels > 0) {
            const QString path = folder.filePath(QStringLiteral("run.tov"));
            const std::vector<ChannelDescriptor> recorded = linearChannels(recordedChannels);
            writeRecording(path, recorded, risingBlocks(recorded, 50));
            QVERIFY(window.openRecordingFile(path));
        }
        window.resize(window.minimumSize());
        QVERIFY(shown.show());
        window.resizeDocks({shown.status()}, {150}, Qt::Vertical);
        ShownWindow::settle();

        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* table = shown.status()->findChild<QTableView*>(QStringLiteral("valuesTable"));
        QScrollBar* rows = table->verticalScrollBar();
        // Configuration, live, calibration, replay and back: every change of
        // page, each time from a table scrolled one row short of its end.
        const QList<int> tour{0, 1, 2, 3, 0, 3, 1, 3, 2, 0};
        int scrolled = 0;
        for (const int tab : tour) {
            rows->setValue(rows->maximum() - 1);
            if (rows->value() > 0) {
                ++scrolled;
            }
            ShownWindow::settle();
            const tovrin::test::HangWatchdog watchdog("the change to workspace tab " + std::to_string(tab));
            tabs->setCurrentIndex(tab);
            ShownWindow::settle();
            QCOMPARE(table->model()->rowCount(), tab == 3 ? recordedChannels
                                                          : int(window.controller().visibleChannels().size()));
        }
        // The tour must have left scrolled tables, or it proved nothing.
        QVERIFY(scrolled >= 4);
    }

    // A 17 px divider after every visible section but the last, in the
    // theme's colour.
    void dividersBetweenSections_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("divider");
        QTest::newRow("light") << false << QColor(QStringLiteral("#c8d2df"));
        QTest::newRow("dark") << true << QColor(QStringLiteral("#2c313c"));
    }
    void dividersBetweenSections() {
        QFETCH(bool, dark);
        QFETCH(QColor, divider);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        ShownHeader h;
        h.model.resetChannels(channels("VMT620"), false, false);
        QCoreApplication::processEvents();
        const QImage image = h.header.viewport()->grab().toImage();
        const int middle = (h.header.height() - 1) / 2;
        const auto rightEdge = [&h](int logical) {
            return h.header.sectionViewportPosition(logical) + h.header.sectionSize(logical) - 1;
        };
        const int first = rightEdge(ChannelModel::NameColumn);
        QCOMPARE(image.pixelColor(first, middle), divider);
        QCOMPARE(image.pixelColor(first, middle - 8), divider);
        QCOMPARE(image.pixelColor(first, middle + 8), divider);
        QVERIFY(image.pixelColor(first, middle - 10) != divider);
        QVERIFY(image.pixelColor(first, middle + 10) != divider);
        // The last visible section ends the row without one.
        QVERIFY(image.pixelColor(rightEdge(ChannelModel::StatusColumn), middle) != divider);
    }
};

QTEST_MAIN(StatusTableHeaderTest)
#include "test_status_table_header.moc"
