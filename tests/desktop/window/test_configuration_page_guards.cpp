// The channel-selection guards: a calibration under way keeps its channel
// selected on the configuration and calibration pages, the calibration
// button opens only measured channels, and the device tree's in-place rename
// waits for a recording to be saved.
#include "configuration_page_rig.h"

#include "desktop/panels/channel_model.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeWidget>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// The exact notice the page must give: save or cancel the calibration under way before switching
// channels. The tests compare it word for word, so a change of wording on the page has to be made
// here too.
const QString kUnfinished = QStringLiteral("请先保存或取消当前标定，再切换通道。");

// Starts from a ready bridge channel and replaces its input kind and measurement types, so that
// TTL is the one type it can measure. Calibration must not open on such a channel.
ChannelDescriptor ttlInput(const std::string& id) {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, id);
    channel.input = InputKind::engineering;
    channel.measurementType = ChannelMeasurementTypes{MeasurementType::ttl, {MeasurementType::ttl}};
    return channel;
}

// Keeps the rig's usual channels and adds "dev/t" behind them, so the usual rows stay where they
// were.
RigOptions withTtl() {
    RigOptions options;
    options.channels = rigChannels();
    options.channels.push_back(ttlInput("dev/t"));
    return options;
}

// The row the configuration table shows selected.
int selectedRow(const PageRig& page) {
    // Gives -1 both for no selection and for several selected rows, so a comparison with a real
    // row fails instead of quietly taking the first one.
    const QModelIndexList rows = page.page->configTable()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

} // namespace

// Each test declares the home first, then the controller rig, then the page rig. They are
// destroyed in reverse, so the page goes before the controller it refers to, and the home outlives
// both.
class ConfigurationPageGuardsTest : public QObject {
    Q_OBJECT

private slots:
    // The guard needs two things at once: a calibration under way and one of the two pages it
    // protects. The live and replay rows take away the page, the last row takes away the
    // calibration, and in those three the switch must go through without a notice.
    void selectionGuard_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("configuration page, calibrating") << int(kConfigurationPage) << true << true;
        QTest::newRow("calibration page, calibrating") << int(kCalibrationPage) << true << true;
        QTest::newRow("live page, calibrating") << int(kLivePage) << true << false;
        QTest::newRow("replay page, calibrating") << int(kReplayPage) << true << false;
        QTest::newRow("configuration page, idle calibration") << int(kConfigurationPage) << false << false;
    }
    void selectionGuard() {
        QFETCH(int, page);
        QFETCH(bool, busy);
        QFETCH(bool, guarded);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // Selected before the page is built, so the page starts on the first bridge and the busy
        // flag set below belongs to that channel.
        c.selectChannel(kBridgeA);
        PageRig shown(c, page);
        shown.calibration->busy = busy;
        TOVRIN_TRY_COMPARE(selectedRow(shown), shown.rowOf(kBridgeA));

        // The user clicks another row: the table moves first, then asks.
        shown.page->configTable()->selectRow(shown.rowOf(kBridgeB));
        // selectRow has moved only the table's own highlight; this call is where the page decides
        // whether the controller follows or the highlight goes back.
        shown.page->selectChannelGuarded(kBridgeB);
        QCOMPARE(c.selectedChannelId(), guarded ? kBridgeA : kBridgeB);
        QCOMPARE(shown.notices, guarded ? QStringList{kUnfinished} : QStringList{});
        TOVRIN_TRY_COMPARE(selectedRow(shown), shown.rowOf(guarded ? kBridgeA : kBridgeB));
        // Qt keeps the current index apart from the selection, and keyboard navigation starts from
        // the current index. Putting back only the selection would let the next arrow key start
        // from the refused row.
        QCOMPARE(shown.page->configTable()->currentIndex().row(), shown.rowOf(guarded ? kBridgeA : kBridgeB));
    }

    // Reselecting the calibrating channel itself is no switch.
    void sameChannelIsNoSwitch() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        c.selectChannel(kBridgeA);
        PageRig shown(c);
        shown.calibration->busy = true;
        shown.page->selectChannelGuarded(kBridgeA);
        QVERIFY(shown.notices.isEmpty());
    }

    // Whether the page opens and whether it says why are separate columns, because most refusals
    // are silent. Only a switch away from a calibrating channel gives a notice; a TTL input, an
    // unknown id and a calculated channel simply do nothing.
    void openChannelCalibration_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("another measured channel") << QString::fromStdString(kBridgeB) << false << true
                                                  << QStringList{};
        QTest::newRow("the calibrating channel") << QString::fromStdString(kBridgeA) << true << true << QStringList{};
        QTest::newRow("another channel while calibrating") << QString::fromStdString(kBridgeB) << true << false
                                                           << QStringList{kUnfinished};
        QTest::newRow("TTL input") << "dev/t" << false << false << QStringList{};
        QTest::newRow("not listed") << "no/such" << false << false << QStringList{};
        QTest::newRow("calculated channel") << "math/lowpass/dev/a" << false << false << QStringList{};
    }
    void openChannelCalibration() {
        QFETCH(QString, channel);
        QFETCH(bool, busy);
        QFETCH(bool, opens);
        QFETCH(QStringList, notices);
        PrivateHome home;
        ControllerRig rig(withTtl());
        Controller& c = *rig.controller;
        // Set up before the page exists, for the row that asks for the low-pass channel
        // "math/lowpass/dev/a".
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        c.selectChannel(kBridgeA);
        PageRig shown(c);
        shown.calibration->busy = busy;
        const std::string id = channel.toStdString();
        shown.page->openChannelCalibration(id);
        // The counters tell opened from refused where the selection cannot: in the row for the
        // calibrating channel the selected id is the first bridge either way. They also catch a
        // tab opened twice.
        QCOMPARE(shown.calibrationTabShown, opens ? 1 : 0);
        QCOMPARE(shown.calibration->methodTabChoices, opens ? 1 : 0);
        QCOMPARE(c.selectedChannelId(), opens ? id : kBridgeA);
        QCOMPARE(shown.notices, notices);
    }

    // The row's 设置 button goes the same way.
    void calibrationButtonOpensItsChannel() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        PageRig shown(c);
        // The button is found by the row number in its object name, so the row is looked up first
        // and not assumed.
        shown.button("channelCalibrationSettings_%1", shown.rowOf(kBridgeB))->click();
        QCOMPARE(c.selectedChannelId(), kBridgeB);
        QCOMPARE(shown.calibrationTabShown, 1);
    }

    // Idle and Finished allow the rename. Recording and Stopping refuse it with a notice, since
    // the file is not yet complete while it is still stopping. The replay page and a row without a
    // channel id refuse it silently.
    void renameInTheTree_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<RecordingWriter::State>("recording");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("notices");
        const QString channel = QString::fromStdString(kBridgeA);
        QTest::newRow("idle") << int(kLivePage) << RecordingWriter::State::Idle << channel << true << QStringList{};
        QTest::newRow("recording") << int(kLivePage) << RecordingWriter::State::Recording << channel << false
                                   << QStringList{QStringLiteral("请先停止记录并等待保存完成，再修改通道名称")};
        QTest::newRow("finishing the file") << int(kConfigurationPage) << RecordingWriter::State::Stopping << channel
                                            << false
                                            << QStringList{QStringLiteral("请先停止记录并等待保存完成，再修改通道名称")};
        QTest::newRow("recording finished") << int(kLivePage) << RecordingWriter::State::Finished << channel << true
                                            << QStringList{};
        QTest::newRow("replay page") << int(kReplayPage) << RecordingWriter::State::Idle << channel << false
                                     << QStringList{};
        QTest::newRow("a device row") << int(kLivePage) << RecordingWriter::State::Idle << QString() << false
                                      << QStringList{};
    }
    void renameInTheTree() {
        QFETCH(int, page);
        QFETCH(RecordingWriter::State, recording);
        QFETCH(QString, id);
        QFETCH(bool, editing);
        QFETCH(QStringList, notices);
        PrivateHome home;
        ControllerRig rig;
        PageRig shown(*rig.controller, page);
        auto* tree = new QTreeWidget(&shown.window);
        tree->setObjectName(QStringLiteral("deviceTree"));
        auto* item = new QTreeWidgetItem(tree, {QStringLiteral("A")});
        // An empty id is how the data marks a device row, which has no channel name to edit.
        item->setData(0, ChannelModel::ChannelIdRole, id);
        // A QTreeWidgetItem is not editable by default, and Qt opens an in-place editor only on an
        // editable item. With the flag set, a missing editor is the page's decision.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        tree->show();
        // The state is set directly, so that a passing state such as Stopping holds still while
        // the rename is tried.
        ControllerProbe::setRecordingState(*rig.controller, recording);
        shown.page->editChannelNameInTree(item);
        QCOMPARE(tree->viewport()->findChild<QLineEdit*>() != nullptr, editing); // the in-place editor
        QCOMPARE(shown.notices, notices);
        // Nothing is checked afterwards; the call has passed when it returns.
        shown.page->editChannelNameInTree(nullptr); // no item: nothing
    }
};

QTEST_MAIN(ConfigurationPageGuardsTest)
#include "test_configuration_page_guards.moc"
