// The status presentation, the inspector and the device tree in the window
// on the simulator: the status bar's line, the pager over two simulated
// devices, the inspector and a device's summary, what each workspace page
// shows, a recording's channel reaching the status table, the tree and
// the properties text, with clicks on the replay page selecting the replay
// channel only, and an instrument's rate beyond what the times follow said
// under the rate while it lasts.
#include "modal_dialog.h"
#include "simulator_window.h"

#include "core/language.h"

#include "desktop/panels/channel_model.h"
#include "desktop/window/replay_workspace.h"
#include "tests/desktop/controller/calibration_bench.h"
#include "tests/desktop/window/replay_rig.h"
#include "tests/engine/scripted_source.h"
#include "tests/support/async_wait.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <mutex>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Drives the main window on simulated or scripted sources and compares what its widgets show with
// the controller's state. Widgets are reached by object name, and a missing one is named in a
// warning. Where a test changes the controller directly, it calls refresh() before it reads the
// labels. The live selection is held by the controller and the replay selection by the
// ReplayWorkspace, and the tests check that clicks in one leave the other alone. Notes about an
// instrument's rate pass through a queue shared between the test and the source.
template <typename T = QWidget>
T* named(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qWarning("no %s", name);
    }
    return found;
}

// Walks the rows of all levels and compares the id kept in column 0 under Qt::UserRole. Gives null
// when no row has the id.
QTreeWidgetItem* treeItemOf(QTreeWidget& tree, const std::string& id) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == id) {
            return *it;
        }
    }
    return nullptr;
}

// Notes the test hands to the source, for the worker to take after a read.
class NoteQueue {
public:
    // The test pushes while the source's worker may be taking, so both sides hold the mutex.
    void push(SourceNote note) {
        const std::lock_guard lock(mutex_);
        pending_.push_back(std::move(note));
    }
    std::vector<SourceNote> take() {
        const std::lock_guard lock(mutex_);
        // Hands over the notes and leaves the queue empty under one lock, so a note is delivered
        // once and one pushed meanwhile waits for the next call.
        return std::exchange(pending_, {});
    }

private:
    std::mutex mutex_;
    std::vector<SourceNote> pending_;
};

// The scripted source, taking the notes of the queue as an instrument's
// source takes what it found out.
class NotedSource : public DataSource {
public:
    // The scripted source is owned here, but the queue is shared: the test keeps its own pointer
    // and can still push after the source has gone to the window.
    NotedSource(std::unique_ptr<ScriptedSource> scripted, std::shared_ptr<NoteQueue> notes)
        : scripted_(std::move(scripted)), notes_(std::move(notes)) {}

    std::vector<ChannelDescriptor> channels() const override { return scripted_->channels(); }
    void configureInput(const std::string& id, const InputConfiguration& configuration) override {
        scripted_->configureInput(id, configuration);
    }
    void start() override { scripted_->start(); }
    std::vector<SampleBlockPtr> read() override { return scripted_->read(); }
    void stop() override { scripted_->stop(); }
    // Only the queue's notes are passed on; the scripted source is not asked for any. Every other
    // call is forwarded to it.
    std::vector<SourceNote> takeNotes() override { return notes_->take(); }

private:
    std::unique_ptr<ScriptedSource> scripted_;
    std::shared_ptr<NoteQueue> notes_;
};

// The index of a tab is not its page number: kPageOfTab lists the page of each tab, so the page is
// searched for and its position is the index. With a table of {2, 0, 1}, page 0 would be tab 1.
void showWorkspacePage(MainWindow& window, int page) {
    window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"))
        ->setCurrentIndex(static_cast<int>(std::find(kPageOfTab.begin(), kPageOfTab.end(), page) - kPageOfTab.begin()));
}

} // namespace

class StatusPresentationTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the recording written once in initTestCase() is there
    // for every test and is removed at the end.
    QTemporaryDir dir_;
    QString recording_;
    // Holds each kind of character that markup would swallow, so that a label showing it unescaped
    // differs from the expected text.
    static constexpr const char* kHostileName = "<b>x</b> & \"y\"";

private slots:
    // Runs after every test and every data row, failed ones too. The rate test installs other
    // languages, while the other tests compare Chinese texts.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    void initTestCase() {
        recording_ = dir_.filePath(QStringLiteral("snapshot.tov"));
        std::vector<ChannelDescriptor> channels = linearChannels(3);
        // The second channel carries the name with markup; recordSnapshot() picks it as listed[1].
        channels[1].name = kHostileName;
        writeRecording(recording_, channels, risingBlocks(channels, 50));
    }

    void sessionLine() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        window->refresh();
        // The number of channels is taken from the controller, so the line is checked without
        // fixing how many the simulator has.
        const auto channels = window->controller().visibleChannels().size();
        QCOMPARE(named<QLabel>(*window, "sessionStatus")->text(),
                 QStringLiteral("模拟设备 · VMT620 未连接  ·  采集停止  ·  未记录  ·  %1 个通道  ·  设备本地时钟")
                     .arg(channels));
    }

    // Two simulated devices: the pager shows, steps wrap both ways, the
    // stepped page survives refreshes and gives way to the selection's
    // device once it is gone.
    void pager() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        window->refresh();
        // The window is never shown in this test, so isVisible() would be false for every widget;
        // isHidden() tells whether this one was hidden itself.
        QVERIFY(named(*window, "deviceStatusPager")->isHidden());
        QVERIFY(c.useSimulatedDevices(true));
        window->refresh();
        QWidget* pager = named(*window, "deviceStatusPager");
        QLabel* number = named<QLabel>(*window, "statusPageNumber");
        QLabel* card = named<QLabel>(*window, "sidebarDeviceInfo");
        QVERIFY(!pager->isHidden());
        QCOMPARE(number->text(), QStringLiteral("1 / 2"));
        // Kept to show that a step changes the card as well as the number.
        const QString firstCard = card->text();

        auto* next = named<QToolButton>(*window, "nextDeviceStatus");
        auto* previous = named<QToolButton>(*window, "previousDeviceStatus");
        next->click();
        QCOMPARE(number->text(), QStringLiteral("2 / 2"));
        QVERIFY(card->text() != firstCard);
        // A refresh must not bring the pager back to the selected device while the stepped page
        // still exists.
        window->refresh();
        QCOMPARE(number->text(), QStringLiteral("2 / 2"));
        // From the last page next wraps to 1, and from there previous wraps to 2. That leaves the
        // pager on the second device, the one removed below.
        next->click();
        QCOMPARE(number->text(), QStringLiteral("1 / 2"));
        previous->click();
        QCOMPARE(number->text(), QStringLiteral("2 / 2"));

        // The second device gone, the selection's device shows.
        QVERIFY(c.useSimulatedDevices(false));
        window->refresh();
        QVERIFY(pager->isHidden());
        QVERIFY(named(*window, "deviceStatusSlide")->isHidden());
    }

    // The inspector follows the selection; a device row shows the device's
    // summary and leaves the selection alone.
    void inspectorAndDeviceRow() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        QVERIFY(c.useSimulatedDevices(true));
        const std::vector<ChannelDescriptor> channels = c.visibleChannels();
        QVERIFY(channels.size() >= 2);
        // The second channel is selected, so that a fall back to the first would be noticed.
        c.selectChannel(channels[1].id);
        window->refresh();
        QCOMPARE(named<QLabel>(*window, "inspectorValue_5")->text(), QStringLiteral("模拟数据专用"));
        QVERIFY(named<QLabel>(*window, "inspectorValue_2")->text().endsWith(QStringLiteral(" SPS")));
        QVERIFY(named<QPushButton>(*window, "editInspectorChannel")->isEnabled());
        QVERIFY(named<QLabel>(*window, "channelProperties")->text().contains(QStringLiteral("数据来源：模拟器")));

        // Attached after the selection above, so it counts only what the click on the device row
        // sets off.
        QSignalSpy selections(&c, &Controller::selectionChanged);
        auto* tree = named<QTreeWidget>(*window, "deviceTree");
        tree->setCurrentItem(tree->topLevelItem(0));
        // The expected summary takes the name from the row itself, escaped because the label holds
        // HTML.
        QCOMPARE(named<QLabel>(*window, "channelProperties")->text(),
                 QStringLiteral("<h3>%1</h3><p>模拟设备</p><p>独立设备时钟</p>").arg(tree->topLevelItem(0)->text(0).toHtmlEscaped()));
        QCOMPARE(selections.count(), 0);
        QCOMPARE(c.selectedChannelId(), channels[1].id);

        // A channel's row, unlike the device's, does move the selection.
        tree->setCurrentItem(treeItemOf(*tree, channels[0].id));
        QCOMPARE(c.selectedChannelId(), channels[0].id);

        // The details dialog shows the properties text as it stands, wide
        // enough to read and with room between the text and its edges.
        const QString details = named<QLabel>(*window, "channelProperties")->text();
        // Shared with the handler, whose copies keep the lists alive whenever it runs.
        auto seen = std::make_shared<QStringList>();
        auto cramped = std::make_shared<QStringList>();
        // Set up before the click, since the click does not return until the dialog has closed.
        whenModal([seen, cramped](QDialog& dialog) {
            seen->append(dialog.windowTitle());
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                seen->append(label->text());
                const QRect text = label->geometry();
                // right() is the text's last column, hence the 1: in a dialog 420 px wide, text
                // ending at column 403 leaves 420 - 403 - 1 = 16 px, which is just enough.
                if (text.left() < 16 || dialog.width() - text.right() - 1 < 16 || text.top() < 16) {
                    cramped->append(QStringLiteral("text at %1,%2 %3x%4 in %5 px")
                                        .arg(text.x())
                                        .arg(text.y())
                                        .arg(text.width())
                                        .arg(text.height())
                                        .arg(dialog.width()));
                }
            }
            if (dialog.width() < 420) {
                cramped->append(QStringLiteral("dialog %1 px wide").arg(dialog.width()));
            }
            // Closes the dialog, which lets the click below return.
            dialog.reject();
        });
        named<QPushButton>(*window, "showInspectorDetails")->click();
        // Comparing the whole list also checks that the dialog opened once and has a single label.
        QCOMPARE(*seen, (QStringList{QStringLiteral("设备与标定详情"), details}));
        QVERIFY2(cramped->isEmpty(), qPrintable(cramped->join(QLatin1Char('\n'))));

        named<QPushButton>(*window, "editInspectorChannel")->click();
        QCOMPARE(window->windowState().page, kConfigurationPage);
    }

    void pageChange_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("configuration") << kConfigurationPage;
        QTest::newRow("calibration") << kCalibrationPage;
        QTest::newRow("live") << kLivePage;
        QTest::newRow("replay") << kReplayPage;
    }
    void pageChange() {
        QFETCH(int, page);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Starts from a different page, because choosing the tab that is already current changes
        // nothing and would test nothing.
        showWorkspacePage(*window, page == kLivePage ? kConfigurationPage : kLivePage);
        showWorkspacePage(*window, page);
        const bool replay = page == kReplayPage;
        // The window is shown here, so isVisible() is meaningful: it also takes in whether the
        // widget's parents are shown.
        QCOMPARE(named(*window, "exportCsv")->isVisible(), replay);
        QCOMPARE(named(*window, "tareReading")->isVisible(), !replay);
        QCOMPARE(named(*window, "grossReading")->isVisible(), !replay);
        auto* table = named<QTableView>(*window, "valuesTable");
        auto* model = qobject_cast<ChannelModel*>(table->model());
        QCOMPARE(model->hasReplayRows(), replay);
        // No recording is open, so the replay page lists no rows at all, not the simulator's
        // channels; the tree is empty there for the same reason.
        QCOMPARE(model->rowCount(), replay ? 0 : int(window->controller().visibleChannels().size()));
        auto* tree = named<QTreeWidget>(*window, "deviceTree");
        QCOMPARE(tree->topLevelItemCount() == 0, replay);
    }

    // A device-calculated channel is listed on the replay page only: away
    // from it the selection moves to a measured channel of its instrument.
    void deviceCalculatedSelectionMoves() {
        PrivateWindowHome home;
        const std::shared_ptr<ManualClock> clock = makeManualClock(false);
        const auto script = std::make_shared<SourceScript>();
        ControllerServices services;
        services.clock = clock;
        // The flag for several devices is ignored: the window gets one scripted instrument with a
        // measured channel and its calculated companion.
        services.simulatedDevices = [clock, script](bool) {
            std::vector<ChannelDescriptor> channels{benchBridge(false), benchCompanion()};
            return SimulatedDevices{std::make_unique<ScriptedSource>(std::move(channels), script), nullptr, clock};
        };
        auto window = makeWindow(std::move(services));
        Controller& c = window->controller();
        showWorkspacePage(*window, kReplayPage);
        c.selectChannel(kBenchCompanion);
        // Confirms that the replay page accepts the calculated channel; otherwise the move checked
        // below could pass without having happened.
        QCOMPARE(c.selectedChannelId(), kBenchCompanion);
        showWorkspacePage(*window, kConfigurationPage);
        QCOMPARE(c.selectedChannelId(), kBench);
        QCOMPARE(named<QLabel>(*window, "inspectorValue_0")->text(), QStringLiteral("SN 77"));
        script->release();
    }

    // An instrument whose samples come 5.1 % fast, beyond what the times
    // follow: the channel's rate row says so in the interface's language
    // until the note that it ended, and again until the run ends.
    void aRateBeyondTheLimitIsSaidUnderTheRate_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN")
                               << QStringLiteral("实测 5044.8 SPS（+5.10 %），超出 ±5 %：时间仍按 4800 SPS，逐渐偏离电脑时钟");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Measured 5044.8 SPS (+5.10 %), beyond ±5 %: times keep to 4800 SPS and "
                                              "drift from the computer clock");
        QTest::newRow("zh_TW") << QStringLiteral("zh_TW")
                               << QStringLiteral("實測 5044.8 SPS（+5.10 %），超出 ±5 %：時間仍按 4800 SPS，逐漸偏離電腦時鐘");
    }
    void aRateBeyondTheLimitIsSaidUnderTheRate() {
        QFETCH(QString, language);
        QFETCH(QString, said);
        PrivateWindowHome home;
        // Installed before the window is made, so that texts set while it is built are in the
        // language too.
        installLanguage(QCoreApplication::instance(), language);
        const std::shared_ptr<ManualClock> clock = makeManualClock(false);
        const auto script = std::make_shared<SourceScript>();
        const auto notes = std::make_shared<NoteQueue>();
        ControllerServices services;
        services.clock = clock;
        // Each call makes a new source on the same script and queue, so the test's pointers reach
        // whichever source is running.
        services.simulatedDevices = [clock, script, notes](bool) {
            auto scripted = std::make_unique<ScriptedSource>(std::vector<ChannelDescriptor>{benchBridge(false)}, script);
            return SimulatedDevices{std::make_unique<NotedSource>(std::move(scripted), notes), nullptr, clock};
        };
        auto window = makeWindow(std::move(services));
        Controller& c = window->controller();
        c.selectChannel(kBench);
        script->release();
        const std::string device = benchBridge(false).deviceId;
        // The numbers agree with each other: 4800 * 1.051 = 5044.8, and 51000 ppm is the 5.10 % of
        // the expected text.
        const SourceNote beyond{kRateBeyondLimitNote,
                                device,
                                {{"configuredRateHz", 4800.0}, {"measuredRateHz", 5044.8}, {"departurePpm", 51000.0}}};
        QLabel* rate = named<QLabel>(*window, "inspectorValue_2");
        const QString nominal = QStringLiteral("4800 SPS");
        // A note reaches the controller only after the worker's next read, so the label is polled,
        // with a refresh of the window each time. The whole text is compared, so a leftover second
        // line does not pass for the nominal rate.
        const auto shows = [&](const QString& text) {
            return refreshUntil(c, [&] {
                window->refresh();
                return rate->text() == text;
            });
        };

        QVERIFY(c.startPreview());
        window->refresh();
        // The plain rate before any note, so that the second line can only come from the note
        // pushed next.
        QCOMPARE(rate->text(), nominal);
        notes->push(beyond);
        QVERIFY2(shows(nominal + QLatin1Char('\n') + said), qPrintable(rate->text()));
        // The first way for the warning to end: a note that the rate is within the limit again.
        notes->push({kRateWithinLimitNote, device, {{"configuredRateHz", 4800.0}}});
        QVERIFY2(shows(nominal), qPrintable(rate->text()));

        notes->push(beyond);
        QVERIFY2(shows(nominal + QLatin1Char('\n') + said), qPrintable(rate->text()));
        // The second way: the run ends with no such note. One refresh must be enough here, as
        // nothing more is awaited from the source.
        c.stopAcquisition();
        window->refresh();
        QCOMPARE(rate->text(), nominal);
    }

    // A recording's channel: the status table's row is selected without a
    // selection signal, the tree follows, the properties text is the record
    // snapshot with the name escaped; clicks select the replay channel only.
    void recordSnapshot() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Taken before the recording opens, to compare with after each click on the replay page.
        const std::string liveSelection = c.selectedChannelId();
        QVERIFY(window->openRecordingFile(recording_));
        QCOMPARE(window->windowState().page, kReplayPage);
        auto* replay = window->findChild<ReplayWorkspace*>();
        // The recording's channels arrive some time after the file is opened, so the test waits
        // for the first replay selection before it touches the rows.
        TOVRIN_TRY_VERIFY(!replay->selectedReplayChannel().empty());

        auto* table = named<QTableView>(*window, "valuesTable");
        auto* tree = named<QTreeWidget>(*window, "deviceTree");
        QSignalSpy rows(table->selectionModel(), &QItemSelectionModel::currentRowChanged);
        const std::vector<ChannelDescriptor>& listed = c.replayDisplayChannels();
        QCOMPARE(listed.size(), std::size_t{3});

        // Stands for a click in the tree: the replay selection changes, and the table's current
        // row follows to 1.
        tree->setCurrentItem(treeItemOf(*tree, listed[1].id));
        QCOMPARE(replay->selectedReplayChannel(), listed[1].id);
        QCOMPARE(c.selectedChannelId(), liveSelection);
        // The row has moved, yet no signal came: a row set by the window itself is not reported as
        // if the user had chosen it.
        QCOMPARE(rows.count(), 0);
        QCOMPARE(table->selectionModel()->currentIndex().row(), 1);
        QLabel* properties = named<QLabel>(*window, "channelProperties");
        // Shows the name as typed: "<b>" must arrive as "&lt;b&gt;", or the label would render it
        // as bold.
        QVERIFY(properties->text().startsWith(QStringLiteral("<h3>记录快照</h3><p>&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;<br>")));
        QVERIFY(properties->text().contains(QStringLiteral("<br>标定：test-linear</p>")));
        QCOMPARE(named<QLabel>(*window, "inspectorValue_4")->text(), QStringLiteral("使用记录配置快照"));
        // A record's configuration is a snapshot, so neither the edit button nor renaming in the
        // tree is offered.
        QVERIFY(!named<QPushButton>(*window, "editInspectorChannel")->isEnabled());
        QVERIFY(!treeItemOf(*tree, listed[1].id)->flags().testFlag(Qt::ItemIsEditable));

        // The other direction, from table to tree. This goes through the selection model as a
        // click does, and row 2 stands for listed[2].
        table->selectionModel()->setCurrentIndex(table->model()->index(2, 1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(replay->selectedReplayChannel(), listed[2].id);
        QCOMPARE(tree->currentItem(), treeItemOf(*tree, listed[2].id));
        QCOMPARE(c.selectedChannelId(), liveSelection);
        QVERIFY(named<QLabel>(*window, "sidebarDeviceInfo")->text().startsWith(QStringLiteral("回放 · ")));
    }
};

QTEST_MAIN(StatusPresentationTest)
#include "test_status_presentation.moc"
