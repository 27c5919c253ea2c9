// The row editors of the configuration table on the page, with the real
// controller: which editors a channel gets, what they show, what a change
// does (on the simulator) and how a refused change snaps back (on a
// scripted source), the custom-quantity dialog, the wheel, and the sample
// rate travelling as the exact fraction the device offered.
#include "configuration_page_rig.h"
#include "modal_dialog.h"

#include "core/physical_quantities.h"
#include "desktop/controller/settings_keys.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QWheelEvent>

#include <stdexcept>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// The first two ids belong to bridge channels and the rest to the inputs built below. Tests turn
// an id into a table row with rowOf and look it up again after a change, as a rebuild replaces the
// editors.
const std::string kA = "dev/a";
const std::string kB = "dev/b";
const std::string kV = "dev/v";
const std::string kW = "dev/w";
const std::string kT = "dev/t";

// Offers more than one bridge type, excitation and rate, so each of these gets a box. The current
// values are full bridge at index 0, 5 V at index 0 and 4800 SPS at index 3; the tests pick other
// indexes to make a real change.
ChannelDescriptor bridgeWithChoices() {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(kA, "A");
    channel.supportedBridgeTypes = {BridgeType::full, BridgeType::half, BridgeType::quarter};
    channel.supportedExcitationVolts = {5.0, 10.0};
    channel.bridgeExcitationVolts = 5.0;
    channel.supportedRates = {{600, 1}, {1200, 1}, {2400, 1}, {4800, 1}};
    return channel;
}

// One bridge type and one excitation leave nothing to choose, while two rates still bring a rate
// box. That box has no current item, since the channel's own rate is missing from the list.
ChannelDescriptor bridgeWithoutChoices() {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(kB, "B");
    channel.supportedBridgeTypes = {BridgeType::full};
    channel.supportedExcitationVolts = {5.0};
    channel.supportedRates = {{600, 1}, {1200, 1}}; // its 4800 SPS is not among them
    return channel;
}

// Starts from a bridge channel and overrides what makes it a voltage input; the id also serves as
// the name. The limit is fixed at 10 V, so the list passed in has to contain 10.0 for the range
// box to show a current item.
ChannelDescriptor voltageInput(const std::string& id, std::vector<double> limits, bool switchable) {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, id);
    channel.input = InputKind::voltage;
    channel.supportedVoltageLimits = std::move(limits);
    channel.voltageLimit = 10.0;
    channel.sensor.unit = "V";
    // Only a switchable input gets two measurement types. Voltage is the current one and stands
    // first, so index 1 of its box asks for IEPE.
    if (switchable) {
        channel.inputModeSwitchable = true;
        channel.measurementType =
            ChannelMeasurementTypes{MeasurementType::voltage, {MeasurementType::voltage, MeasurementType::iepe}};
    }
    return channel;
}

// With a single measurement type there is nothing to switch. This is the channel whose row has no
// calibration button, so code that walks all rows must allow for a missing one.
ChannelDescriptor ttlInput() {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(kT, "T");
    channel.input = InputKind::engineering;
    channel.measurementType = ChannelMeasurementTypes{MeasurementType::ttl, {MeasurementType::ttl}};
    return channel;
}

RigOptions scripted(std::vector<ChannelDescriptor> channels) {
    RigOptions options;
    options.channels = std::move(channels);
    return options;
}

// The order matters: quantityBoxFollowsTheCategory edits the first two entries by position and
// expects them in rows 0 and 1.
RigOptions mixedChannels() {
    return scripted({bridgeWithChoices(), bridgeWithoutChoices(), voltageInput(kV, {5.0, 10.0}, true),
                     voltageInput(kW, {10.0}, false), ttlInput()});
}

// As a user picks an item from the popup.
void pick(QComboBox* box, int index) {
    // A failed QVERIFY returns from this helper only, so the calling test goes on to its next
    // statement with the failure already recorded.
    QVERIFY(box != nullptr);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user. The
    // signal is therefore emitted by hand, after the index has moved, in the order a real pick
    // produces.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The editors removed by a reset are gone before the test looks again.
void settle() {
    // Queued work runs first, since it may itself schedule editors for deletion. The second call
    // then delivers the deferred deletes, which processEvents alone does not guarantee. Without
    // it, a lookup by object name could still find an old editor.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A source offering a rate with no exact decimal form, that applies and
// records input configurations the way an instrument does: the whole
// sample group takes them, and a rate it does not offer is refused.
struct RateDevice {
    // The test and the source share one instance, so a test can set refuse beforehand and read the
    // applied list afterwards, though the source itself is owned elsewhere.
    std::vector<ChannelDescriptor> channels;
    std::vector<InputConfiguration> applied;
    bool refuse = false;
};

// Splits the work in two: the channel list and input configuration come from the shared
// RateDevice, while starting, reading and stopping pass through to the wrapped scripted source.
class RateSource final : public DataSource {
public:
    RateSource(std::unique_ptr<ScriptedSource> inner, std::shared_ptr<RateDevice> device)
        : inner_(std::move(inner)), device_(std::move(device)) {}

    std::vector<ChannelDescriptor> channels() const override { return device_->channels; }
    void configureInput(const std::string& channelId, const InputConfiguration& configuration) override {
        // Recorded before any check, so refused requests count too. An empty list therefore proves
        // that no request arrived at all, and a refused one still leaves exactly one entry.
        device_->applied.push_back(configuration);
        const ChannelDescriptor* target = nullptr;
        for (const ChannelDescriptor& channel : device_->channels) {
            // Keeps the matching channel, or null for an unknown id. The pointer goes into the
            // device's own vector, which must not be resized while it is in use.
            target = channel.id == channelId ? &channel : target;
        }
        // Rates are compared as rates through sameSampleRate, against the target's own list. An
        // unknown id counts as not offered, so it ends in the same refusal.
        const bool offered = target != nullptr &&
                             std::any_of(target->supportedRates.begin(), target->supportedRates.end(),
                                         [&](const SampleRate& rate) { return sameSampleRate(rate, configuration.rate); });
        // Throwing before the loop below means a refused request leaves every channel's rate as it
        // was. It also means target cannot be null from here on.
        if (device_->refuse || !offered) {
            throw std::runtime_error("采样率设置失败");
        }
        const std::string group = target->groupId;
        // Only the rate is taken over. The other fields of the configuration, such as the gain,
        // are kept in the applied list but do not alter the channels.
        for (ChannelDescriptor& channel : device_->channels) {
            if (channel.groupId == group) {
                channel.rate = configuration.rate;
            }
        }
    }
    void start() override { inner_->start(); }
    std::vector<SampleBlockPtr> read() override { return inner_->read(); }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<ScriptedSource> inner_;
    std::shared_ptr<RateDevice> device_;
};

// The channel list is copied here, so the device must be filled before this call. The lambda holds
// its own shared pointer, which keeps the device alive for as long as the factory or the source it
// makes exists.
RigOptions onRateDevice(const std::shared_ptr<RateDevice>& device) {
    RigOptions options;
    options.channels = device->channels;
    options.makeSource = [device](std::unique_ptr<ScriptedSource> inner) -> std::unique_ptr<DataSource> {
        return std::make_unique<RateSource>(std::move(inner), device);
    };
    return options;
}

// Both channels run at 4800 SPS, at index 2 for A and index 0 for B. Index 1 is therefore a real
// change on either row: 12800 SPS for A and 2400 SPS for B.
std::shared_ptr<RateDevice> thirdsDevice() {
    auto device = std::make_shared<RateDevice>();
    ChannelDescriptor a = tovrin::testing::bridgeChannel(kA, "A");
    a.supportedRates = {{25600, 3}, {12800, 1}, {4800, 1}};
    ChannelDescriptor b = tovrin::testing::bridgeChannel(kB, "B", 1.0, {4800, 1}, "dev2");
    b.supportedRates = {{4800, 1}, {2400, 1}};
    device->channels = {a, b};
    return device;
}

// The multi-type simulator: switchable inputs AI1..AI6 and two TTL inputs.
std::unique_ptr<ControllerRig> multiSimulator() {
    // The simulated devices are switched on before the rig is handed out, so a page built on it
    // lists their channels from the start. The pointer lets changesReachTheDevice choose between
    // this rig and a scripted one.
    RigOptions options;
    options.simulator = true;
    auto rig = std::make_unique<ControllerRig>(std::move(options));
    rig->controller->useSimulatedDevices(true);
    return rig;
}

// Builds the full channel id from the short name in the test data: "AI1" becomes
// "sim-measurements/AI1".
std::string simulated(const char* name) {
    return std::string("sim-measurements/") + name;
}

} // namespace

// Each test creates its private home first, then the controller rig, then the page on that
// controller. Destruction runs the other way round, so the page is gone before the controller it
// refers to. The editor names in the data rows are templates whose %1 is the row number, which is
// why tests resolve the row before looking for an editor.
class ConfigurationPageEditorsTest : public QObject {
    Q_OBJECT

private slots:
    // Which cells hold an editor: a choice of one is no choice.
    void editorsPerChannel_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("bridge with choices")
            << QString::fromStdString(kA)
            << QStringList{"channelBridgeTypeSelect_%1", "channelBridgeExcitationSelect_%1", "channelQuantity_%1",
                           "channelRateSelect_%1", "channelLowPass_%1", "channelCalibrationSettings_%1"}
            << QStringList{"channelInputSelect_%1", "channelVoltageRangeSelect_%1"};
        // Two rates are enough for a rate box here, while the single bridge type and the single
        // excitation give no editor.
        QTest::newRow("bridge with one of each")
            << QString::fromStdString(kB)
            << QStringList{"channelQuantity_%1", "channelRateSelect_%1", "channelLowPass_%1",
                           "channelCalibrationSettings_%1"}
            << QStringList{"channelBridgeTypeSelect_%1", "channelBridgeExcitationSelect_%1",
                           "channelVoltageRangeSelect_%1"};
        QTest::newRow("switchable voltage input")
            << QString::fromStdString(kV)
            << QStringList{"channelInputSelect_%1", "channelVoltageRangeSelect_%1", "channelQuantity_%1"}
            << QStringList{"channelBridgeTypeSelect_%1", "channelBridgeExcitationSelect_%1"};
        QTest::newRow("voltage input with one range")
            << QString::fromStdString(kW) << QStringList{"channelQuantity_%1", "channelCalibrationSettings_%1"}
            << QStringList{"channelInputSelect_%1", "channelVoltageRangeSelect_%1"};
        QTest::newRow("TTL: no calibration button") << QString::fromStdString(kT)
                                                    << QStringList{"channelQuantity_%1", "channelRateSelect_%1"}
                                                    << QStringList{"channelCalibrationSettings_%1"};
    }
    void editorsPerChannel() {
        QFETCH(QString, channel);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        PageRig page(*rig.controller);
        const int row = page.rowOf(channel.toStdString());
        QVERIFY(row >= 0);
        // This loop has to come before the placement check below: an empty cell has a null index
        // widget, so a missing editor would compare equal to it and pass as placed.
        for (const QString& name : present) {
            QVERIFY2(page.find<QWidget>(name.arg(row)) != nullptr, qPrintable(name.arg(row)));
        }
        for (const QString& name : absent) {
            QVERIFY2(page.find<QWidget>(name.arg(row)) == nullptr, qPrintable(name.arg(row)));
        }
        // Every editor is the index widget of its cell.
        for (const QString& name : present) {
            QWidget* editor = page.find<QWidget>(name.arg(row));
            bool placed = false;
            // Searches all columns, so the test requires that the editor sits in some cell of its
            // own row without fixing which one.
            for (int column = 0; column < ChannelModel::ColumnCount; ++column) {
                placed = placed ||
                         page.page->configTable()->indexWidget(page.page->configModel()->index(row, column)) == editor;
            }
            QVERIFY2(placed, qPrintable(name.arg(row)));
        }
    }

    // What each editor shows of its channel.
    void editorsShowTheChannel() {
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        PageRig page(*rig.controller);
        const int a = page.rowOf(kA);
        const int b = page.rowOf(kB);
        const int v = page.rowOf(kV);

        QComboBox* bridgeType = page.combo("channelBridgeTypeSelect_%1", a);
        // The items follow the order of supportedBridgeTypes: full, half, quarter. Index 2 is thus
        // the quarter bridge, and the current full bridge is index 0.
        QCOMPARE(bridgeType->count(), 3);
        QCOMPARE(bridgeType->itemText(2), QStringLiteral("桥路 · 1/4桥"));
        QCOMPARE(bridgeType->currentIndex(), 0);
        QCOMPARE(bridgeType->accessibleName(), QStringLiteral("桥型"));
        QComboBox* excitation = page.combo("channelBridgeExcitationSelect_%1", a);
        QCOMPARE(excitation->itemText(1), QStringLiteral("10 V"));
        QCOMPARE(excitation->currentText(), QStringLiteral("5 V"));

        QComboBox* rate = page.combo("channelRateSelect_%1", a);
        QCOMPARE(rate->currentText(), QStringLiteral("4800 SPS"));
        QVERIFY(rate->autoFillBackground());
        QCOMPARE(page.combo("channelRateSelect_%1", b)->currentIndex(), -1); // not among its rates

        QComboBox* mode = page.combo("channelInputSelect_%1", v);
        QCOMPARE(mode->count(), 2);
        QCOMPARE(mode->currentText(), QStringLiteral("电压"));
        QCOMPARE(page.combo("channelVoltageRangeSelect_%1", v)->currentText(), QStringLiteral("±10 V"));

        QComboBox* quantity = page.combo("channelQuantity_%1", a);
        QCOMPARE(quantity->currentIndex(), 0);
        // Two fixed items come before the catalogue: automatic, with the quantity it resolves to,
        // and custom. Catalogue entries start at index 2, which gives the count checked below and
        // the offset that other tests rely on when they pick by index.
        QCOMPARE(quantity->itemText(0), QStringLiteral("自动 · 力"));
        QCOMPARE(quantity->itemText(1), QStringLiteral("自定义…"));
        QCOMPARE(quantity->count(), 2 + int(quantityCategories().size()));
        QCOMPARE(quantity->maxVisibleItems(), 18);
        QCOMPARE(quantity->toolTip(), quantity->currentText());

        QPushButton* settings = page.button("channelCalibrationSettings_%1", a);
        QCOMPARE(settings->text(), QStringLiteral("设置"));
        QCOMPARE(settings->toolTip(), QStringLiteral("打开该通道当前使用的标定方式"));
        QCOMPARE(page.button("channelLowPass_%1", a)->text(), QStringLiteral("关闭"));
    }

    // A category the catalogue does not know leaves the box without a
    // current item; a custom one shows its label.
    void quantityBoxFollowsTheCategory() {
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        PageRig page(*rig.controller);
        // A copy, changed here and handed straight to the model. The controller keeps its own
        // channels, so the test can show quantities that no controller operation has set.
        std::vector<ChannelDescriptor> shown = rig.controller->visibleChannels();
        shown[0].physicalQuantity = PhysicalQuantity{"no-such-quantity", "", true};
        shown[1].physicalQuantity = PhysicalQuantity{"custom", "Load", false};
        page.page->configModel()->resetChannels(shown, false, true);
        // Clears out the editors of the first build, so the lookups after the rebuild can only
        // find new boxes.
        settle();
        page.page->rebuildChannelTable();
        QCOMPARE(page.combo("channelQuantity_%1", 0)->currentIndex(), -1);
        QCOMPARE(page.combo("channelQuantity_%1", 1)->currentIndex(), 1);
        QCOMPARE(page.combo("channelQuantity_%1", 1)->currentText(), QStringLiteral("Load"));
    }

    void calculatedRowHasNoEditors() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // Set before the page exists: the low-pass filter adds a calculated channel to the visible
        // list, and the table then has its row from the first build.
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        PageRig page(c);
        const auto& listed = c.visibleChannels();
        const auto filtered = std::find_if(listed.begin(), listed.end(), [](const auto& ch) { return ch.calculated; });
        QVERIFY(filtered != listed.end());
        const int row = page.rowOf(filtered->id);
        for (int column = 0; column < ChannelModel::ColumnCount; ++column) {
            QVERIFY(page.page->configTable()->indexWidget(page.page->configModel()->index(row, column)) == nullptr);
        }
        // The filtered channel's source row keeps its editors, and its button shows the setting
        // made above: cutoff 100 Hz, IIR.
        QCOMPARE(page.button("channelLowPass_%1", page.rowOf(kBridgeA))->text(), QStringLiteral("100 Hz · IIR"));
    }

    void excitationColumnOnlyWithExcitations_data() {
        QTest::addColumn<bool>("withExcitation");
        QTest::newRow("no channel has one") << false;
        QTest::newRow("one channel has one") << true;
    }
    void excitationColumnOnlyWithExcitations() {
        QFETCH(bool, withExcitation);
        PrivateHome home;
        // The bridge channel here supports a single excitation, 5 V, and the column is still
        // expected to be hidden. Adding the channel that offers 5 and 10 V is what brings the
        // column out.
        std::vector<ChannelDescriptor> channels{bridgeWithoutChoices(), voltageInput(kW, {10.0}, false)};
        if (withExcitation) {
            channels.push_back(bridgeWithChoices());
        }
        ControllerRig rig(scripted(channels));
        PageRig page(*rig.controller);
        QCOMPARE(page.page->configTable()->isColumnHidden(ChannelModel::ExcitationColumn), !withExcitation);
    }

    // Columns 7 and 8 fit every rate and low-pass text, unless the user
    // sized them by hand.
    void rateAndLowPassWidths() {
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        PageRig page(*rig.controller);
        QHeaderView* header = page.page->configTable()->horizontalHeader();
        QComboBox* rate = page.combo("channelRateSelect_%1", page.rowOf(kA));
        // Two lower bounds hold together: a fixed 110 pixels, and the text width plus 54. With a
        // wide font the second one decides.
        QVERIFY(header->sectionSize(7) >= 110);
        QVERIFY(header->sectionSize(7) >= rate->fontMetrics().horizontalAdvance(QStringLiteral("4800 SPS")) + 54);
        QVERIFY(header->sectionSize(8) >= page.button("channelLowPass_%1", 0)->sizeHint().width() + 12);
        // The quantity and calibration columns grow to what their editors show.
        for (int row = 0; row < page.page->configModel()->rowCount(); ++row) {
            QComboBox* quantity = page.combo("channelQuantity_%1", row);
            QVERIFY(header->sectionSize(5) >= quantity->fontMetrics().horizontalAdvance(quantity->currentText()) + 54);
            // The TTL row has no calibration button, so the lookup can return null and that row is
            // passed over.
            if (QPushButton* settings = page.button("channelCalibrationSettings_%1", row)) {
                QVERIFY(header->sectionSize(11) >= settings->sizeHint().width() + 12);
            }
        }
        // The page has sized columns itself by now, and that must not count as sizing by the user,
        // or those columns would stop following their contents.
        QVERIFY(page.page->userSizedColumns().empty());

        header->resizeSection(7, 300); // as a drag by the user
        header->resizeSection(8, 90);
        // The hand-set widths must survive both a direct rebuild and whatever selecting another
        // channel sets off in the page.
        page.page->rebuildChannelTable();
        rig.controller->selectChannel(kB);
        QCOMPARE(header->sectionSize(7), 300);
        QCOMPARE(header->sectionSize(8), 90);
    }

    void noSelectionChangesNothing() {
        PrivateHome home;
        RigOptions none;
        // With no channels in the controller there is nothing to select, which is the state under
        // test.
        none.channels = {};
        ControllerRig rig(std::move(none));
        PageRig page(*rig.controller);
        QVERIFY(rig.controller->selectedChannel() == nullptr);
        // The model is given a row that would normally get several boxes. Finding none after the
        // rebuild is then due to the missing selection and not to an empty table.
        page.page->configModel()->resetChannels({bridgeWithChoices()}, false, true);
        // Taken after the reset, so only a refresh requested by the rebuild itself would change
        // the count.
        const int refreshes = page.refreshes;
        page.page->rebuildChannelTable();
        QVERIFY(page.page->configTable()->findChildren<QComboBox*>().isEmpty());
        QCOMPARE(page.refreshes, refreshes);
    }

    // On the simulator every change reaches the device and shows after the
    // rebuild it brings.
    // (The simulator's inputs switch their type, so the bridge-type box of a
    // fixed bridge input is tried on a scripted device.)
    void changesReachTheDevice_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        // True means the change must also leave the channel selected. False skips that check; it
        // does not demand that the selection stays elsewhere.
        QTest::addColumn<bool>("selects");
        QTest::newRow("measurement type") << "AI1" << "channelInputSelect_%1" << 0 << "电压" << true;
        QTest::newRow("input range") << "AI1" << "channelVoltageRangeSelect_%1" << 1 << "±5 V" << true;
        QTest::newRow("bridge type") << "dev/a" << "channelBridgeTypeSelect_%1" << 1 << "桥路 · 1/2桥" << true;
        QTest::newRow("excitation") << "AI5" << "channelBridgeExcitationSelect_%1" << 0 << "10 V" << true;
        // Index 7 lies past the two fixed items, among the catalogue entries, and must store the
        // category "force".
        QTest::newRow("quantity") << "AI5" << "channelQuantity_%1" << 7 << "力" << false;
        QTest::newRow("sample rate") << "AI5" << "channelRateSelect_%1" << 0 << "6400 SPS" << true;
    }
    void changesReachTheDevice() {
        QFETCH(QString, channel);
        QFETCH(QString, editor);
        QFETCH(int, index);
        QFETCH(QString, shown);
        QFETCH(bool, selects);
        PrivateHome home;
        const bool scriptedDevice = channel.startsWith(QLatin1String("dev/"));
        auto rig = scriptedDevice ? std::make_unique<ControllerRig>(mixedChannels()) : multiSimulator();
        Controller& c = *rig->controller;
        PageRig page(c);
        const std::string id = scriptedDevice ? channel.toStdString() : simulated(qPrintable(channel));
        const int row = page.rowOf(id);
        QComboBox* box = page.combo(qPrintable(editor), row);
        QVERIFY(box != nullptr);
        // Guards against a vacuous pass: if the box already showed the expected text, the checks
        // below would hold without any change.
        QVERIFY(box->currentText() != shown);
        pick(box, index);
        settle();
        // The box is looked up again by row and name, because the rebuild may have deleted the one
        // that was picked from.
        QCOMPARE(page.combo(qPrintable(editor), page.rowOf(id))->currentText(), shown);
        if (selects) {
            QCOMPARE(c.selectedChannelId(), id);
        }
        // Looks in the controller's channel list once the change is done. A box that merely kept
        // the picked text would pass the check above but fail here.
        const ChannelDescriptor* now = nullptr;
        for (const ChannelDescriptor& listed : c.channels()) {
            now = listed.id == id ? &listed : now;
        }
        QVERIFY(now != nullptr);
        if (editor.startsWith(QLatin1String("channelInputSelect"))) {
            QCOMPARE(now->input, InputKind::voltage);
        } else if (editor.startsWith(QLatin1String("channelVoltageRange"))) {
            QCOMPARE(*now->voltageLimit, 5.0);
        } else if (editor.startsWith(QLatin1String("channelBridgeType"))) {
            QCOMPARE(now->bridgeType, BridgeType::half);
        } else if (editor.startsWith(QLatin1String("channelBridgeExcitation"))) {
            QCOMPARE(*now->bridgeExcitationVolts, 10.0);
        } else if (editor.startsWith(QLatin1String("channelQuantity"))) {
            QCOMPARE(now->physicalQuantity->category, std::string("force"));
        } else {
            QVERIFY(sameSampleRate(now->rate, SampleRate{6400, 1}));
        }
    }

    // A source that refuses, or a change the calibration bars, leaves the
    // editor showing the channel's real state.
    void refusedChangesSnapBack_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("calibrating");
        // The first three rows ask a source that refuses. The current indexes are 0 for voltage, 1
        // for ±10 V and 0 for 5 V, so each row picks the other item.
        QTest::newRow("measurement type the source refuses") << "channelInputSelect_%1" << "dev/v" << 1 << false;
        QTest::newRow("range the source refuses") << "channelVoltageRangeSelect_%1" << "dev/v" << 0 << false;
        QTest::newRow("excitation the source refuses") << "channelBridgeExcitationSelect_%1" << "dev/a" << 1 << false;
        // The same channel on the same scripted device accepts a new bridge type in
        // changesReachTheDevice, so here it is the calibration that bars the change.
        QTest::newRow("bridge type while calibrating it") << "channelBridgeTypeSelect_%1" << "dev/a" << 2 << true;
        QTest::newRow("quantity while calibrating it") << "channelQuantity_%1" << "dev/a" << 7 << true;
        QTest::newRow("measurement type while calibrating it") << "channelInputSelect_%1" << "dev/v" << 1 << true;
    }
    void refusedChangesSnapBack() {
        QFETCH(QString, editor);
        QFETCH(QString, channel);
        QFETCH(int, index);
        QFETCH(bool, calibrating);
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        Controller& c = *rig.controller;
        const std::string id = channel.toStdString();
        // Selected before the calibration is marked busy, so that the calibration under way
        // concerns the row being edited.
        c.selectChannel(id);
        PageRig page(c);
        page.calibration->busy = calibrating;
        QComboBox* box = page.combo(qPrintable(editor), page.rowOf(id));
        const int before = box->currentIndex();
        // The pick must really differ from the current item, otherwise returning to the old index
        // would prove nothing.
        QVERIFY(before != index);
        pick(box, index);
        settle();
        QCOMPARE(page.combo(qPrintable(editor), page.rowOf(id))->currentIndex(), before);
    }

    void customQuantity_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("item1");
        QTest::addColumn<int>("current");
        QTest::newRow("accepted") << true << "Load" << "Load" << 1;
        QTest::newRow("cancelled") << false << "Load" << "自定义…" << 0;
        // Accepting the dialog with only spaces must act like cancelling: item 1 keeps its general
        // text and automatic stays current.
        QTest::newRow("blank label refused") << true << "   " << "自定义…" << 0;
    }
    void customQuantity() {
        QFETCH(bool, accept);
        QFETCH(QString, label);
        QFETCH(QString, item1);
        QFETCH(int, current);
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        Controller& c = *rig.controller;
        PageRig page(c);
        QString title;
        QString caption;
        QString name;
        int maxLength = 0;
        // Registered before the pick, because the dialog is modal and the callback has to act on
        // it while it is open. It only collects values; they are compared after the dialog has
        // closed.
        whenModal([&](QDialog& dialog) {
            auto& input = static_cast<QInputDialog&>(dialog);
            name = input.objectName();
            title = input.windowTitle();
            caption = input.labelText();
            auto* line = input.findChild<QLineEdit*>();
            maxLength = line->maxLength();
            QTest::keyClicks(line, label);
            if (accept) {
                input.accept();
            } else {
                input.reject();
            }
        });
        pick(page.combo("channelQuantity_%1", page.rowOf(kA)), 1);
        TOVRIN_TRY_VERIFY(!name.isEmpty()); // the dialog opens once the pick is over
        settle();
        QComboBox* box = page.combo("channelQuantity_%1", page.rowOf(kA));
        QCOMPARE(name, QStringLiteral("physicalQuantityEditor"));
        QCOMPARE(title, QStringLiteral("自定义物理量"));
        QCOMPARE(caption, QStringLiteral("物理量名称"));
        QCOMPARE(maxLength, 64);
        QCOMPARE(box->itemText(1), item1);
        QCOMPARE(box->currentIndex(), current);
    }

    // The channel list changes while the dialog is open (here a rename;
    // an instrument plugged in does the same): the combo box the dialog came
    // from is removed and deleted meanwhile, and accepting still works.
    void channelListChangesUnderTheDialog() {
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        Controller& c = *rig.controller;
        PageRig page(c);
        // A QPointer becomes null when its object is deleted. That makes the deletion visible
        // inside the callback, where a plain pointer would dangle.
        QPointer<QComboBox> box = page.combo("channelQuantity_%1", page.rowOf(kA));
        QVERIFY(box->currentIndex() == 0);
        bool opened = false;
        whenModal([&](QDialog& dialog) {
            opened = true;
            QVERIFY(c.renameChannel(kB, QStringLiteral("Renamed")));
            // Delivers the deletion while the dialog is still open, so that accepting below really
            // happens without the box the dialog came from.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(box == nullptr);
            auto& input = static_cast<QInputDialog&>(dialog);
            input.setTextValue(QStringLiteral("Load"));
            input.accept();
        });
        box->setFocus();
        // The Down key moves the box from index 0 to 1 and emits activated by itself, so this path
        // needs neither pick nor the popup.
        QTest::keyClick(box, Qt::Key_Down); // 自动 → 自定义…, as the keyboard chooses
        TOVRIN_TRY_VERIFY(opened);
        settle();
        QCOMPARE(c.selectedChannel() != nullptr, true);
        // The quantity must be stored on channel A itself, although the rename touched channel B
        // and the box was replaced in between.
        const auto& listed = c.channels();
        const auto a = std::find_if(listed.begin(), listed.end(), [](const auto& ch) { return ch.id == kA; });
        QCOMPARE(a->physicalQuantity->label, std::string("Load"));
        QCOMPARE(page.combo("channelQuantity_%1", page.rowOf(kA))->currentText(), QStringLiteral("Load"));
    }

    // Scrolling over the table moves no editor and calls no controller
    // operation.
    void wheelOverAnEditorChangesNothing_data() {
        QTest::addColumn<QString>("editor");
        QTest::newRow("quantity") << "channelQuantity_%1";
        QTest::newRow("sample rate") << "channelRateSelect_%1";
        QTest::newRow("bridge type") << "channelBridgeTypeSelect_%1";
    }
    void wheelOverAnEditorChangesNothing() {
        QFETCH(QString, editor);
        PrivateHome home;
        // The device records every configuration request, so the test can tell an untouched
        // channel from one that was changed and then changed back.
        auto device = std::make_shared<RateDevice>();
        device->channels = {bridgeWithChoices()};
        ControllerRig rig(onRateDevice(device));
        PageRig page(*rig.controller);
        QComboBox* box = page.combo(qPrintable(editor), page.rowOf(kA));
        QVERIFY(box != nullptr);
        const int index = box->currentIndex();
        // One notch down, one up, one down. A box at index 0 that followed the wheel would go 1,
        // 0, 1 and end off its start. The rate box sits on its last item, 3, and would go 3, 2, 3,
        // so there the empty applied list is the check that counts.
        for (const int notch : {-120, 120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, notch),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        }
        settle();
        QCOMPARE(box->currentIndex(), index);
        QVERIFY(device->applied.empty());
        const ChannelDescriptor& now = rig.controller->channels().front();
        QVERIFY(!now.physicalQuantity);
        QCOMPARE(now.bridgeType, BridgeType::full);
        QVERIFY(sameSampleRate(now.rate, SampleRate{4800, 1}));
    }

    // 25600/3 SPS has no exact decimal form: the device receives the
    // fraction it offered, and the box shows it.
    void rateTravelsAsTheOfferedFraction() {
        PrivateHome home;
        auto device = thirdsDevice();
        ControllerRig rig(onRateDevice(device));
        Controller& c = *rig.controller;
        PageRig page(c);
        QComboBox* rate = page.combo("channelRateSelect_%1", page.rowOf(kA));
        // The text is rounded to four decimals. Read back from it, the rate would be
        // 85333333/10000, which is not 25600/3, so the source would refuse it. The box therefore
        // has to hand over the offered fraction and not its text.
        QCOMPARE(rate->itemText(0), QStringLiteral("8533.3333 SPS"));
        pick(rate, 0);
        settle();
        QCOMPARE(device->applied.size(), std::size_t(1));
        QCOMPARE(device->applied.front().rate.numerator, std::uint64_t(25600));
        QCOMPARE(device->applied.front().rate.denominator, std::uint64_t(3));
        // A rate change sends a whole input configuration, so the channel's other settings, here
        // the gain, must arrive along with the new rate.
        QCOMPARE(device->applied.front().gain, std::uint16_t(32));
        QCOMPARE(page.combo("channelRateSelect_%1", page.rowOf(kA))->currentText(), QStringLiteral("8533.3333 SPS"));
        QVERIFY(sameSampleRate(c.selectedChannel()->rate, SampleRate{25600, 3}));
    }

    void refusedRateSnapsBack() {
        PrivateHome home;
        auto device = thirdsDevice();
        // The rate picked below, 12800 SPS, is one that channel A offers, so this flag alone
        // causes the refusal.
        device->refuse = true;
        ControllerRig rig(onRateDevice(device));
        PageRig page(*rig.controller);
        pick(page.combo("channelRateSelect_%1", page.rowOf(kA)), 1);
        settle();
        // One entry shows that the request did reach the device, and that the old rate is shown
        // again because of the refusal.
        QCOMPARE(device->applied.size(), std::size_t(1));
        QCOMPARE(page.combo("channelRateSelect_%1", page.rowOf(kA))->currentText(), QStringLiteral("4800 SPS"));
    }

    // Applying a rate selects its channel: while a calibration is under way
    // nothing is applied, and another row says why.
    void rateWaitsForTheCalibration_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("the calibrating row") << QString::fromStdString(kA) << QStringList{};
        QTest::newRow("another row") << QString::fromStdString(kB)
                                     << QStringList{QStringLiteral("请先保存或取消当前标定，再切换通道。")};
    }
    void rateWaitsForTheCalibration() {
        QFETCH(QString, row);
        QFETCH(QStringList, notices);
        PrivateHome home;
        auto device = thirdsDevice();
        ControllerRig rig(onRateDevice(device));
        Controller& c = *rig.controller;
        // The selected channel is the one being calibrated. Both data rows start from this state
        // and differ only in the row whose rate is picked.
        c.selectChannel(kA);
        PageRig page(c);
        page.calibration->busy = true;
        const std::string id = row.toStdString();
        QComboBox* rate = page.combo("channelRateSelect_%1", page.rowOf(id));
        const QString before = rate->currentText();
        pick(rate, 1);
        settle();
        QVERIFY(device->applied.empty());
        QCOMPARE(c.selectedChannelId(), kA);
        // Compares the whole list, so the calibrating row must raise no notice and the other row
        // exactly one.
        QCOMPARE(page.notices, notices);
        QCOMPARE(page.combo("channelRateSelect_%1", page.rowOf(id))->currentText(), before);
    }

    // Refresh: the enable rules reach every editor, and a steady refresh
    // changes no enabled state.
    void refreshAppliesTheEnableRules() {
        PrivateHome home;
        ControllerRig rig(mixedChannels());
        Controller& c = *rig.controller;
        c.selectChannel(kA);
        PageRig page(c);
        const int a = page.rowOf(kA);
        const int b = page.rowOf(kB);
        page.calibration->busy = true;
        page.refresh();
        QVERIFY(!page.combo("channelBridgeTypeSelect_%1", a)->isEnabled());
        QVERIFY(!page.combo("channelQuantity_%1", a)->isEnabled());
        // The calibrating row's rate cannot change either, and says why.
        QVERIFY(!page.combo("channelRateSelect_%1", a)->isEnabled());
        QCOMPARE(page.combo("channelRateSelect_%1", a)->toolTip(),
                 QStringLiteral("该通道正在标定：保存或取消标定后可修改采样率"));
        // Other rows keep their editors enabled during a calibration. For a rate, the refusal
        // comes at the pick instead, as rateWaitsForTheCalibration shows.
        QVERIFY(page.combo("channelRateSelect_%1", b)->isEnabled());
        QVERIFY(page.combo("channelRateSelect_%1", b)->toolTip().isEmpty());
        QVERIFY(page.combo("channelQuantity_%1", b)->isEnabled());
        QCOMPARE(page.page->configurationHint()->text(),
                 QStringLiteral("当前通道有未完成的标定。点击该通道的「设置」，保存或取消后即可修改输入。"));

        QVERIFY(rig.startPreview());
        // Passes the running acquisition on to the page. From here the acquisition rules apply on
        // top of the calibration, which is still marked busy.
        c.refreshAcquisition();
        QVERIFY(!page.combo("channelRateSelect_%1", a)->isEnabled());
        // The calibration hint must give way: while acquisition runs, finishing the calibration
        // would not be enough to unlock the rate.
        QVERIFY(page.combo("channelRateSelect_%1", a)->toolTip().isEmpty());
        QVERIFY(!page.button("channelLowPass_%1", b)->isEnabled());
        // The calibration settings stay reachable during acquisition, unlike the rate and low-pass
        // editors.
        QVERIFY(page.button("channelCalibrationSettings_%1", b)->isEnabled());
        QCOMPARE(page.page->configurationHint()->text(), QStringLiteral("停止采集并等待记录保存后，可修改通道设置。"));
        rig.stopPreview();
    }
};

QTEST_MAIN(ConfigurationPageEditorsTest)
#include "test_configuration_page_editors.moc"
