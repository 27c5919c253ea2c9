// The channel status dock alone: the status table's columns, its header and
// the export button it starts with.
#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/status_table_header.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// The window is declared before the dock so that it exists when the dock is built as its child. It
// also owns the dock and deletes it when the struct goes out of scope.
struct ShownDock {
    QMainWindow window;
    StatusDock* dock = new StatusDock(&window);

    ShownDock() {
        window.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        window.setCentralWidget(new QWidget);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Layout requests still pending after the exposure are handled here, since the tests
        // measure section positions and sizes straight away.
        QCoreApplication::processEvents();
    }
    QHeaderView& header() const { return *dock->valuesTable()->horizontalHeader(); }
};

} // namespace

class StatusDockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after each data row, so the English row cannot leak into tableAndButtonStartAsBuilt,
    // which compares Chinese texts.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // 通道, 设备, 当前值, 单位, 采样率, 状态, with 状态 taking what is left.
    void columnsShowInTheirOrder_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"通道", "设备", "当前值", "单位", "采样率", "状态"};
        QTest::newRow("en") << "en"
                            << QStringList{"Channel", "Device", "Current value", "Unit", "Sample rate", "Status"};
    }
    void columnsShowInTheirOrder() {
        QFETCH(QString, language);
        QFETCH(QStringList, titles);
        installLanguage(QCoreApplication::instance(), language);
        ShownDock shown;
        QHeaderView& header = shown.header();
        QStringList visible;
        QList<int> logical;
        // Walks the header from left to right on screen and maps each position back to its model
        // column. Hidden sections are skipped, so both lists hold just what a user sees, in that
        // order.
        for (int visual = 0; visual < header.count(); ++visual) {
            const int column = header.logicalIndex(visual);
            if (!header.isSectionHidden(column)) {
                logical.append(column);
                visible.append(shown.dock->statusModel()->headerData(column, Qt::Horizontal).toString());
            }
        }
        // Screen order differs from model order: column 9, the current value, stands third, ahead
        // of columns 6 and 7.
        QCOMPARE(logical, (QList<int>{0, 1, 9, 6, 7, 10}));
        QCOMPARE(visible, titles);
        QCOMPARE(header.sectionResizeMode(ChannelModel::StatusColumn), QHeaderView::Stretch);
        const int right = header.sectionViewportPosition(ChannelModel::StatusColumn) +
                          header.sectionSize(ChannelModel::StatusColumn);
        // The stretched section ends exactly at the viewport's edge, which rules out both a gap on
        // the right and a table that has to scroll sideways.
        QCOMPARE(right, header.viewport()->width());
        QCOMPARE(header.height(), 40);

        // The heading over section 0 reads the model's title of column 0.
        QLabel* heading = shown.dock->findChild<QLabel*>(QStringLiteral("statusChannelHeading"));
        QCOMPARE(heading->text(), titles.front());
        QVERIFY(heading->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(heading->isVisible());
        // QRect::right() is the last pixel inside, x + width - 1, so a heading at x = 0 and 128 px
        // wide ends at 127, within a section of 128.
        QVERIFY(heading->x() >= 0 && heading->geometry().right() <= header.sectionSize(0));
        QVERIFY(!shown.dock->findChild<QCheckBox*>(QStringLiteral("selectAllExportChannels"))->isVisible());
    }

    void tableAndButtonStartAsBuilt() {
        ShownDock shown;
        QCOMPARE(shown.dock->objectName(), QStringLiteral("channelStatusDock"));
        QCOMPARE(shown.dock->windowTitle(), QStringLiteral("通道数值与状态"));
        QCOMPARE(shown.dock->allowedAreas(), Qt::AllDockWidgetAreas);
        // The dock gives way to the plots down to its title: lower than the
        // table's own header.
        QVERIFY2(shown.dock->minimumSizeHint().height() < shown.header().height(),
                 qPrintable(QString::number(shown.dock->minimumSizeHint().height())));
        // Each pair is a model column and its width in pixels. The status column is left out
        // because its width follows the window.
        for (const auto& [column, width] : {std::pair{0, 128}, {6, 72}, {7, 150}, {9, 120}}) {
            QCOMPARE(shown.header().sectionSize(column), width);
        }
        QPushButton* exportCsv = shown.dock->exportCsv();
        QCOMPARE(exportCsv->parentWidget(), shown.dock);
        // isHidden() reads the button's own state, so this holds whether or not the dock around it
        // is on screen.
        QVERIFY(exportCsv->isHidden());
        QVERIFY(!exportCsv->isEnabled());
        QCOMPARE(exportCsv->toolTip(), QStringLiteral("导出所选通道 CSV"));
    }
};

QTEST_MAIN(StatusDockTest)
#include "test_status_dock.moc"
