// The devices dock alone: the tree's rows, colours and flags from a channel
// list, what a click reports and what a rebuild does not, the context menu
// refused on the replay page, and the page slide's pictures from a rendered
// image in both directions.
#include "desktop/window/device_status_slide.h"
#include "desktop/window/devices_dock.h"

#include "status_fixtures.h"
#include "tests/support/async_wait.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::simulatedChannel;

namespace {

QColor dotColour(const QTreeWidgetItem& item) {
    return item.icon(0).pixmap(12, 12).toImage().pixelColor(6, 6);
}

QPixmap solid(const QColor& colour) {
    QPixmap pixmap(100, 20);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class DevicesDockTest : public QObject {
    Q_OBJECT

private slots:
    // Devices in the order of their first channel, one row per device id
    // even under one label; the ninth channel takes the first colour again.
    void treeRows() {
        DevicesDock dock(nullptr);
        std::vector<ChannelDescriptor> channels;
        for (int i = 0; i < 9; ++i) {
            const std::string device = i % 3 == 1 ? "b" : (i % 3 == 2 ? "c" : "a");
            channels.push_back(simulatedChannel(device + std::to_string(i), device, device == "b" ? "采集器 B" : "采集器 A"));
        }
        dock.rebuildDeviceTree(channels, false, "b4");
        QTreeWidget& tree = *dock.deviceTree();
        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("采集器 A"));
        QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("采集器 B"));
        QCOMPARE(tree.topLevelItem(2)->text(0), QStringLiteral("采集器 A"));
        QCOMPARE(tree.topLevelItem(2)->data(0, Qt::UserRole + 1).toString(), QStringLiteral("c"));
        QVERIFY(tree.topLevelItem(0)->isExpanded());
        QCOMPARE(tree.topLevelItem(0)->childCount(), 3);
        QTreeWidgetItem* first = tree.topLevelItem(0)->child(0);
        QTreeWidgetItem* ninth = tree.topLevelItem(2)->child(2);
        QCOMPARE(ninth->data(0, Qt::UserRole).toString(), QStringLiteral("c8"));
        QCOMPARE(dotColour(*first), QColor(QStringLiteral("#3876ce")));
        QCOMPARE(dotColour(*ninth), QColor(QStringLiteral("#3876ce")));
        QCOMPARE(dotColour(*tree.topLevelItem(1)->child(0)), QColor(QStringLiteral("#33846d")));
        QVERIFY(first->flags().testFlag(Qt::ItemIsEditable));
        QCOMPARE(tree.currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("b4"));
    }

    // Rebuilds and selection syncs report nothing; a click on a channel
    // reports the channel, on a device the device alone.
    void clicksAndRebuilds() {
        DevicesDock dock(nullptr);
        QSignalSpy channels(&dock, &DevicesDock::channelItemChosen);
        QSignalSpy devices(&dock, &DevicesDock::deviceItemChosen);
        const std::vector<ChannelDescriptor> list{simulatedChannel("a1", "a", "A<1>"), simulatedChannel("a2", "a")};
        dock.rebuildDeviceTree(list, false, "a1");
        dock.syncDeviceTreeSelection("a2");
        dock.rebuildDeviceTree(list, false, "");
        QCOMPARE(dock.deviceTree()->currentItem(), dock.deviceTree()->topLevelItem(0));
        dock.syncDeviceTreeSelection("gone");
        QVERIFY(dock.deviceTree()->currentItem() == nullptr);
        QCOMPARE(channels.count() + devices.count(), 0);

        dock.deviceTree()->setCurrentItem(dock.deviceTree()->topLevelItem(0)->child(1));
        QCOMPARE(channels.count(), 1);
        QCOMPARE(channels.front().front().toString(), QStringLiteral("a2"));
        dock.deviceTree()->setCurrentItem(dock.deviceTree()->topLevelItem(0));
        QCOMPARE(devices.count(), 1);
        QCOMPARE(devices.front().front().toString(), QStringLiteral("A<1>"));
        QCOMPARE(channels.count(), 1);
    }

    void replayTreeIsReadOnly_data() {
        QTest::addColumn<bool>("replay");
        QTest::newRow("live") << false;
        QTest::newRow("replay") << true;
    }
    void replayTreeIsReadOnly() {
        QFETCH(bool, replay);
        DevicesDock dock(nullptr);
        dock.resize(300, 400);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        dock.rebuildDeviceTree({simulatedChannel("a1", "a")}, replay, "");
        QTreeWidget& tree = *dock.deviceTree();
        QTreeWidgetItem* channel = tree.topLevelItem(0)->child(0);
        QCOMPARE(channel->flags().testFlag(Qt::ItemIsEditable), !replay);
        QSignalSpy chosen(&dock, &DevicesDock::channelItemChosen);
        dock.showDeviceTreeMenu(tree.visualItemRect(channel).center());
        auto* menu = tree.findChild<QMenu*>();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->isVisible(), !replay);
        QCOMPARE(chosen.count(), replay ? 0 : 1);
        menu->close();
    }

    // The slide from a rendered image: forward the old card leaves to the
    // left, backward to the right; at the end the slide hides.
    void slidePositions_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("time"); // ms of a linear 180 ms run
        QTest::addColumn<QString>("left");  // what x = 25 shows
        QTest::addColumn<QString>("right"); // what x = 75 shows

        QTest::newRow("forward, t = 0") << 1 << 0 << "from" << "from";
        QTest::newRow("forward, t = 0.5") << 1 << 90 << "from" << "to";
        QTest::newRow("forward, t = 1") << 1 << 180 << "to" << "to";
        QTest::newRow("backward, t = 0") << -1 << 0 << "from" << "from";
        QTest::newRow("backward, t = 0.5") << -1 << 90 << "to" << "from";
        QTest::newRow("backward, t = 1") << -1 << 180 << "to" << "to";
    }
    void slidePositions() {
        QFETCH(int, direction);
        QFETCH(int, time);
        QFETCH(QString, left);
        QFETCH(QString, right);

        QWidget host;
        DeviceStatusSlide slide(&host);
        slide.setGeometry(0, 0, 100, 20);
        slide.fromImage = solid(Qt::red);
        slide.toImage = solid(Qt::blue);
        slide.direction = direction;
        slide.animation.setEasingCurve(QEasingCurve::Linear);
        slide.animation.setCurrentTime(time);
        const QImage shown = slide.grab().toImage();
        const auto colourOf = [](const QString& which) { return which == QLatin1String("from") ? QColor(Qt::red) : QColor(Qt::blue); };
        QCOMPARE(shown.pixelColor(25, 10), colourOf(left));
        QCOMPARE(shown.pixelColor(75, 10), colourOf(right));
    }

    void slideHidesAtTheEnd() {
        QWidget host;
        host.resize(100, 20);
        auto* slide = new DeviceStatusSlide(&host);
        host.show();
        QVERIFY(slide->isHidden());
        QVERIFY(slide->testAttribute(Qt::WA_TransparentForMouseEvents));
        slide->show();
        slide->animation.start();
        TOVRIN_TRY_VERIFY(slide->animation.state() == QAbstractAnimation::Stopped);
        QVERIFY(slide->isHidden());
    }
};

QTEST_MAIN(DevicesDockTest)
#include "test_devices_dock.moc"
