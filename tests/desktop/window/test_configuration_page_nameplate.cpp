// The sensor nameplate form on the page, with the real controller: what it
// shows for the selected channel, the sensitivity in the user's unit, the
// drafts per channel, saving and discarding, and the form's enable rules on
// every refresh.
#include "configuration_page_rig.h"

#include "core/units.h"
#include "desktop/panels/nameplate_editor.h"
#include "tests/desktop/controller/bench_source.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QListView>
#include <QWheelEvent>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

// Lets InputKind be a test data column and be read back by QFETCH. Qt requires the macro outside
// any namespace, hence its place above the unnamed one.
Q_DECLARE_METATYPE(tovrin::InputKind)

namespace {

const std::string kA = "dev/a";
const std::string kB = "dev/b";
const std::string kI = "dev/i";

// An empty settings argument makes a bridge with no stored nameplate. In the settings used below,
// {kUnitNewton, 2.0, 100.0, true} begins with the unit, then the sensitivity of 2 mV/V, then the
// range of 100. The unit text is a separate field and does not follow the settings, so a caller
// with another unit must pass both.
ChannelDescriptor bridgeWith(const std::string& id, std::optional<BridgeSettings> settings,
                             const std::string& unit = "N") {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, id);
    channel.sensor.unit = unit;
    channel.sensor.bridgeSettings = settings;
    return channel;
}

// Built from a bridge channel whose input kind is then changed. The nameplate's first value is the
// sensitivity; an empty nameplate stands for a sensor nobody has described yet.
ChannelDescriptor iepeWith(const std::string& id, std::optional<VoltageNameplate> nameplate) {
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, id);
    channel.input = InputKind::iepe;
    channel.voltageLimit = 10.0;
    channel.sensor.unit = "g(acc)";
    channel.sensor.voltageNameplate = nameplate;
    return channel;
}

// A device that keeps what a bridge sensor's settings write gives it.
struct BenchDevice {
    // Shared, because the sources made for the rig hold the same state as the test. The lambda
    // below captures the pointer by value, so the state stays alive as long as a source factory
    // needs it.
    std::shared_ptr<BenchState> state = std::make_shared<BenchState>();
    // The channel list is copied at the time of the call, so a test has to fill state->channels
    // before it asks for the options.
    RigOptions options() const {
        RigOptions options;
        options.channels = state->channels;
        // Wraps the rig's scripted source instead of replacing it, handing the inner source over
        // to the wrapper, which shares the bench state.
        options.makeSource = [state = state](std::unique_ptr<ScriptedSource> inner) -> std::unique_ptr<DataSource> {
            return std::make_unique<BenchSource>(std::move(inner), state);
        };
        return options;
    }
};

// A rig on the plain scripted source, without the bench wrapper. A bridge nameplate write is
// refused there, which the saving test uses as its failing device.
RigOptions scripted(std::vector<ChannelDescriptor> channels) {
    RigOptions options;
    options.channels = std::move(channels);
    return options;
}

// Throws for an unknown id, so a channel that went missing stops the test instead of giving a null
// to follow. The result refers to the controller's own entry, so the tests look the channel up
// again after a change.
const ChannelDescriptor& listed(const Controller& c, const std::string& id) {
    for (const ChannelDescriptor& channel : c.channels()) {
        if (channel.id == id) {
            return channel;
        }
    }
    throw std::out_of_range(id);
}

// Counts the enabled-state changes of the widgets under a root.
class EnabledChanges : public QObject {
public:
    // Watches the widgets that exist at this moment, at any depth. The root itself and widgets
    // created later are not counted, so build this once the page is complete.
    explicit EnabledChanges(QWidget* root) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            widget->installEventFilter(this);
        }
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only counts. Returning false below lets the event go on to its widget, so watching does
        // not alter what is being watched.
        count += event->type() == QEvent::EnabledChange ? 1 : 0;
        return false;
    }
};

} // namespace

// Drafts are made here by setting the editors' values, which sends the same change signals as
// typing. The status label then tells the state: 已保存 means nothing is unsaved, 待保存 means a draft
// is waiting to be saved.
class ConfigurationPageNameplateTest : public QObject {
    Q_OBJECT

private slots:
    // 2 mV/V in the sensitivity units a bridge offers; the choice is kept
    // for the channel and shown again by a new page.
    void sensitivityUnits_data() {
        // One stored value in three scales: 2 mV/V is 2000 µV/V or 0.002 V/V. The limit of 100
        // mV/V scales along to 100000 µV/V and 0.1 V/V. V/V needs nine decimals, because one step
        // of 0.000001 mV/V is 0.000000001 V/V; with six decimals small sensitivities would be lost
        // on display.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("unitText");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("limit");
        QTest::newRow("mV/V") << 0 << "mV/V" << 2.0 << 6 << 100.0;
        QTest::newRow("µV/V") << 1 << "µV/V" << 2000.0 << 6 << 100000.0;
        QTest::newRow("V/V") << 2 << "V/V" << 0.002 << 9 << 0.1;
    }
    void sensitivityUnits() {
        QFETCH(int, choice);
        QFETCH(QString, unitText);
        QFETCH(double, shown);
        QFETCH(int, decimals);
        QFETCH(double, limit);
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})}));
        {
            // The inner scope destroys this page before the second one is built, so the second can
            // only learn the chosen unit from what was kept outside the page.
            PageRig page(*rig.controller);
            const NameplateSettings& form = page.form();
            QCOMPARE(form.sensorSensitivityUnit()->count(), 3);
            form.sensorSensitivityUnit()->setCurrentIndex(choice);
            QCOMPARE(form.sensorSensitivityInput()->value(), shown);
            QCOMPARE(form.sensorSensitivityInput()->decimals(), decimals);
            QCOMPARE(form.sensorSensitivityInput()->maximum(), limit);
            // A bridge's sensitivity may be negative, so the lower limit mirrors the upper one.
            QCOMPARE(form.sensorSensitivityInput()->minimum(), -limit);
            QCOMPARE(form.sensorRangeInput()->suffix(), QStringLiteral(" N"));
            // The sensitivity per unit is the shown sensitivity divided by the range. With 100 N,
            // 2 mV/V gives "0.02 (mV/V)/N", 2000 µV/V gives "20 (µV/V)/N", and 0.002 V/V gives
            // "2e-05 (V/V)/N", since the 'g' format turns to an exponent for numbers that small.
            QCOMPARE(form.bridgeSensitivityPerUnit()->text(),
                     QStringLiteral("%1 (%2)/N").arg(QString::number(shown / 100.0, 'g', 8), unitText));
            QVERIFY(page.page->nameplateEditor().drafts().empty()); // only the display changed
            QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("已保存"));
        }
        PageRig again(*rig.controller);
        QCOMPARE(again.form().sensorSensitivityUnit()->currentText(), unitText);
        QCOMPARE(again.form().sensorSensitivityInput()->value(), shown);
    }

    void iepeSensitivityNeverBelowZero() {
        PrivateHome home;
        ControllerRig rig(scripted({iepeWith(kI, VoltageNameplate{100.0, 0.0, kUnitGravityAcceleration, 50.0})}));
        PageRig page(*rig.controller);
        // Unlike the bridge form, whose minimum is the negative limit, an IEPE sensor starts at
        // zero.
        QCOMPARE(page.form().sensorSensitivityInput()->minimum(), 0.0);
        QCOMPARE(page.form().sensorSensitivityInput()->value(), 100.0);
        QCOMPARE(page.form().sensorSensitivityUnit()->currentText(), QStringLiteral("mV/g"));
        // isVisibleTo asks whether the label would show if the window did, so the answer does not
        // depend on the window being on screen.
        QVERIFY(!page.form().bridgeSensitivityPerUnit()->isVisibleTo(&page.window));
    }

    // The units only this program knows (codes 51 and above) cannot be
    // stored in a real instrument.
    void hostUnitsHiddenOnARealBridge_data() {
        // Hiding takes both conditions, a bridge input and a real device. Each of the other two
        // rows drops one of them and must keep the whole list.
        QTest::addColumn<InputKind>("kind");
        QTest::addColumn<bool>("simulatedChannel");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("real bridge") << InputKind::bridge << false << true;
        QTest::newRow("simulated bridge") << InputKind::bridge << true << false;
        QTest::newRow("real IEPE") << InputKind::iepe << false << false;
    }
    void hostUnitsHiddenOnARealBridge() {
        QFETCH(InputKind, kind);
        QFETCH(bool, simulatedChannel);
        QFETCH(bool, hidden);
        PrivateHome home;
        ChannelDescriptor channel = kind == InputKind::bridge ? bridgeWith(kA, std::nullopt) : iepeWith(kA, std::nullopt);
        channel.simulated = simulatedChannel;
        ControllerRig rig(scripted({channel}));
        PageRig page(*rig.controller);
        QComboBox* units = page.form().sensorUnitSelect();
        // The rows are hidden in the combo box's popup view, not removed from its model. That is
        // why findData still finds codes 51 and 58 here, and why the popup's view has to be asked.
        auto* list = qobject_cast<QListView*>(units->view());
        QCOMPARE(list->isRowHidden(units->findData(51)), hidden);
        QCOMPARE(list->isRowHidden(units->findData(58)), hidden);
        // Code 50 is the last one a device can store, so it checks that hiding does not begin one
        // unit too early.
        QVERIFY(!list->isRowHidden(units->findData(50)));
    }

    // Each channel keeps its own draft and shows it when selected again.
    void twoChannelsKeepTheirOwnDrafts() {
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true}),
                                    bridgeWith(kB, BridgeSettings{kUnitNewton, 1.0, 50.0, true})}));
        Controller& c = *rig.controller;
        PageRig page(c);
        const NameplateSettings& form = page.form();
        // From here: A goes from 2.0 to 2.5, B shows its own stored 1.0 with nothing unsaved, B's
        // range goes from 50 to 60, and back on A both the drafted 2.5 and the untouched range of
        // 100 are shown.
        form.sensorSensitivityInput()->setValue(2.5);
        c.selectChannel(kB);
        QCOMPARE(form.sensorSensitivityInput()->value(), 1.0);
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("已保存"));
        form.sensorRangeInput()->setValue(60.0);
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("待保存"));
        c.selectChannel(kA);
        QCOMPARE(form.sensorSensitivityInput()->value(), 2.5);
        QCOMPARE(form.sensorRangeInput()->value(), 100.0);
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("待保存"));
        // The page reports unsaved settings for its channels as a whole, and passes the same fact
        // to the calibration side through draftPending.
        QVERIFY(page.page->hasPendingSettings());
        QVERIFY(page.calibration->draftPending);
        const NameplateDrafts& drafts = page.page->nameplateEditor().drafts();
        QCOMPARE(drafts.bridgeDraft(kA)->sensitivityMvPerV, 2.5);
        QCOMPARE(drafts.bridgeDraft(kB)->range, 60.0);

        // A TEDS read replaces the sensor's data: its draft goes.
        page.page->dropBridgeDraft(kA);
        // The draft is dropped behind the form's back, so the form is checked after this rebuild,
        // when it must show the stored 2.0 again.
        page.page->rebuildChannelTable();
        QCOMPARE(form.sensorSensitivityInput()->value(), 2.0);
    }

    // Typing a value back, or a bridge with no unit and nothing filled in,
    // leaves no draft. (A real instrument cannot store the unit of energy,
    // so a bridge measuring energy offers no unit.)
    void nothingChangedLeavesNoDraft_data() {
        // The unit index is checked first, to make sure that the second row really starts without
        // a unit: -1 is what a combo box gives when no entry is chosen.
        QTest::addColumn<std::optional<BridgeSettings>>("stored");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("unitIndex");
        QTest::newRow("typed back") << std::optional(BridgeSettings{kUnitNewton, 2.0, 100.0, true}) << "" << 4;
        QTest::newRow("no unit, zeros") << std::optional<BridgeSettings>() << "energy" << -1;
    }
    void nothingChangedLeavesNoDraft() {
        QFETCH(std::optional<BridgeSettings>, stored);
        QFETCH(QString, quantity);
        QFETCH(int, unitIndex);
        PrivateHome home;
        ChannelDescriptor channel = bridgeWith(kA, stored);
        // Needed for the energy row: only a real instrument lacks that unit, and a simulated
        // channel could offer one.
        channel.simulated = false;
        ControllerRig rig(scripted({channel}));
        if (!quantity.isEmpty()) {
            // Set before the page is built, so the form starts on the quantity and no draft is
            // involved in the change.
            QVERIFY(rig.controller->setChannelQuantity(kA, quantity, QString(), true));
        }
        PageRig page(*rig.controller);
        const NameplateSettings& form = page.form();
        QCOMPARE(form.sensorUnitSelect()->currentIndex(), unitIndex);
        // The starting values are read from the form rather than written out, so the same steps
        // serve the stored nameplate and the empty one.
        const double sensitivity = form.sensorSensitivityInput()->value();
        const double range = form.sensorRangeInput()->value();
        form.sensorSensitivityInput()->setValue(sensitivity + 0.5);
        form.sensorRangeInput()->setValue(range + 5.0);
        QVERIFY(page.page->hasPendingSettings());
        form.sensorSensitivityInput()->setValue(sensitivity);
        form.sensorRangeInput()->setValue(range);
        // The draft must be gone, not merely equal to the stored settings; otherwise the page
        // would go on reporting unsaved changes the user has already undone.
        QVERIFY(page.page->nameplateEditor().drafts().empty());
        QVERIFY(!page.page->hasPendingSettings());
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("已保存"));
    }

    // The editor shows a sensitivity to its decimals; while it still shows
    // the stored value, the stored value is what counts.
    void shownSensitivityStandsForTheStoredValue() {
        PrivateHome home;
        ControllerRig rig(scripted({iepeWith(kI, VoltageNameplate{3.3333e-5, 0.0, kUnitGravityAcceleration, 10.0}),
                                    bridgeWith(kA, BridgeSettings{kUnitNewton, 0.7, 100.0, true})}));
        Controller& c = *rig.controller;
        c.selectChannel(kI);
        PageRig page(c);
        const NameplateSettings& form = page.form();
        // Six decimals turn the stored 0.000033333 into 0.000033, about one percent less. If the
        // form took its draft from the editors alone, changing only the range would also store
        // that rounded sensitivity.
        QCOMPARE(form.sensorSensitivityInput()->value(), 0.000033);
        form.sensorRangeInput()->setValue(20.0); // only the range
        // Voltage drafts are looked up by a key made from the whole channel description, bridge
        // drafts by the channel id alone.
        const VoltageNameplate* draft =
            page.page->nameplateEditor().drafts().voltageDraft(nameplateDraftKey(listed(c, kI)));
        QVERIFY(draft != nullptr);
        // QCOMPARE allows doubles only a tiny relative difference, so the rounded 0.000033 would
        // not pass for the stored value.
        QCOMPARE(draft->sensitivity, 3.3333e-5);
        QCOMPARE(draft->range, 20.0);

        c.selectChannel(kA);
        form.sensorSensitivityUnit()->setCurrentIndex(1); // µV/V
        // 0.7 mV/V shown as 700 µV/V. Going to 701 makes a draft and going back to 700 must remove
        // it, so the form has to recognise the stored value in whichever unit is shown.
        QCOMPARE(form.sensorSensitivityInput()->value(), 700.0);
        form.sensorSensitivityInput()->setValue(701.0);
        QVERIFY(page.page->nameplateEditor().drafts().bridgeDraft(kA) != nullptr);
        form.sensorSensitivityInput()->setValue(700.0); // typed back
        QVERIFY(page.page->nameplateEditor().drafts().bridgeDraft(kA) == nullptr);
        form.sensorSensitivityUnit()->setCurrentIndex(0); // back to mV/V: still exactly 0.7
        QCOMPARE(form.sensorSensitivityInput()->value(), 0.7);
        // The same rule for a bridge: a new range makes a draft, and its sensitivity must be the
        // stored 0.7, unharmed by the trip through µV/V and back.
        form.sensorRangeInput()->setValue(120.0);
        QCOMPARE(page.page->nameplateEditor().drafts().bridgeDraft(kA)->sensitivityMvPerV, 0.7);
    }

    void saveBridgeNameplate_data() {
        QTest::addColumn<bool>("deviceKeepsIt");
        QTest::newRow("written and read back") << true;
        QTest::newRow("refused") << false;
    }
    // Runs the same save against a device that keeps the write and one that refuses it. A refused
    // save must lose nothing: the draft stays, the serial draft stays, and the channel keeps its
    // old 2.0.
    void saveBridgeNameplate() {
        QFETCH(bool, deviceKeepsIt);
        PrivateHome home;
        BenchDevice device;
        device.state->channels = {bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})};
        // Comes after the bench channels are filled in, as both kinds of options copy the list.
        ControllerRig rig(deviceKeepsIt ? device.options() : scripted(device.state->channels));
        Controller& c = *rig.controller;
        PageRig page(c);
        const NameplateSettings& form = page.form();
        // An edited serial number lives with the calibration, not in the nameplate drafts, but the
        // same save button writes it.
        page.calibration->serialDraft = true;
        page.calibration->serialValue = 1234;
        form.sensorSensitivityInput()->setValue(2.25);
        QVERIFY(form.saveNameplateSettings()->isEnabled());
        form.saveNameplateSettings()->click();
        QCOMPARE(page.page->nameplateEditor().drafts().bridgeDraft(kA) == nullptr, deviceKeepsIt);
        // The calibration is told to drop its serial draft only after the device has kept it, and
        // only once.
        QCOMPARE(page.calibration->serialDiscards, deviceKeepsIt ? 1 : 0);
        // Shows 2.25 either way, so this line alone cannot tell a save from a refusal; the status
        // and the listed channel below do.
        QCOMPARE(form.sensorSensitivityInput()->value(), 2.25); // the new value, or the kept draft
        QCOMPARE(form.nameplateStatus()->text(), deviceKeepsIt ? QStringLiteral("已保存") : QStringLiteral("待保存"));
        QCOMPARE(listed(c, kA).sensor.bridgeSettings->sensitivityMvPerV, deviceKeepsIt ? 2.25 : 2.0);
        if (deviceKeepsIt) {
            // The number 1234 of the draft arrives as text in the sensor's data.
            QCOMPARE(listed(c, kA).sensor.serial, std::string("1234"));
        }
    }

    // An IEPE sensor's nameplate goes to the archive; complete only.
    void saveLocalNameplate() {
        PrivateHome home;
        ControllerRig rig(scripted({iepeWith(kI, std::nullopt)}));
        Controller& c = *rig.controller;
        PageRig page(c);
        const NameplateSettings& form = page.form();
        // A sensitivity without a range already counts as unsaved, but cannot be saved: the status
        // and the button answer different questions.
        form.sensorSensitivityInput()->setValue(98.5);
        QVERIFY(!form.saveNameplateSettings()->isEnabled()); // no range yet
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("待保存"));
        form.sensorRangeInput()->setValue(50.0);
        page.calibration->busy = true;
        // The busy flag is a plain field and tells nobody when it changes, so the page has to be
        // refreshed for the form to follow it.
        page.refresh();
        // The nameplate is complete by now, so only the calibration holds the button back. This
        // holds for an IEPE sensor; a bridge form stays usable while calibrating, as
        // formStateOnRefresh checks.
        QVERIFY(!form.saveNameplateSettings()->isEnabled());
        QVERIFY(!form.sensorSensitivityInput()->isEnabled());
        page.calibration->busy = false;
        page.refresh();
        QVERIFY(form.saveNameplateSettings()->isEnabled());
        form.saveNameplateSettings()->click();
        QVERIFY(page.page->nameplateEditor().drafts().empty());
        const std::optional<VoltageNameplate>& saved = listed(c, kI).sensor.voltageNameplate;
        // Checked before use, because the channel began without a nameplate and reading an empty
        // optional would be undefined.
        QVERIFY(saved.has_value());
        QCOMPARE(saved->sensitivity, 98.5);
        QCOMPARE(saved->range, 50.0);
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("已保存"));
    }

    void discardDropsTheDraftAndTheSerialDraft() {
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})}));
        PageRig page(*rig.controller);
        const NameplateSettings& form = page.form();
        form.sensorSensitivityInput()->setValue(3.0);
        page.calibration->serialDraft = true;
        page.calibration->serialValue = 99;
        // Setting the calibration's fields by hand does not reach the page; the refresh makes it
        // take the serial draft into account.
        page.refresh();
        QVERIFY(form.discardNameplateSettings()->isEnabled());
        form.discardNameplateSettings()->click();
        // One button clears both kinds of draft: the page drops the nameplate draft itself and
        // asks the calibration to drop the serial number.
        QCOMPARE(page.calibration->serialDiscards, 1);
        QCOMPARE(form.sensorSensitivityInput()->value(), 2.0);
        QCOMPARE(form.nameplateStatus()->text(), QStringLiteral("已保存"));
        QVERIFY(!form.discardNameplateSettings()->isEnabled());
    }

    // Another quantity makes a channel's drafts meaningless; a new custom
    // label does not.
    void quantityChangeAndDrafts_data() {
        // An empty first quantity leaves the channel on automatic. Going from there to force drops
        // the draft even though its unit is already the newton: the change of category decides,
        // not whether the unit would still fit. In the second row the category stays custom and
        // only its label changes.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondLabel");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another category") << "" << "" << "force" << "" << false;
        QTest::newRow("new custom label") << "custom" << "Load" << "custom" << "Weight" << true;
    }
    void quantityChangeAndDrafts() {
        QFETCH(QString, first);
        QFETCH(QString, firstLabel);
        QFETCH(QString, second);
        QFETCH(QString, secondLabel);
        QFETCH(bool, kept);
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true}),
                                    bridgeWith(kB, BridgeSettings{kUnitNewton, 1.0, 50.0, true})}));
        Controller& c = *rig.controller;
        if (!first.isEmpty()) {
            // Done before the page exists, so the page sees a single change of quantity, the one
            // under test.
            QVERIFY(c.setChannelQuantity(kA, first, firstLabel, true));
        }
        PageRig page(c);
        page.form().sensorSensitivityInput()->setValue(2.5);
        // The quantity of A is changed while B is selected, so the page must deal with the draft
        // of a channel it is not showing and must leave B's draft alone.
        c.selectChannel(kB);
        page.form().sensorSensitivityInput()->setValue(1.5);
        QVERIFY(c.setChannelQuantity(kA, second, secondLabel, true));
        const NameplateDrafts& drafts = page.page->nameplateEditor().drafts();
        QCOMPARE(drafts.bridgeDraft(kA) != nullptr, kept);
        QVERIFY(drafts.bridgeDraft(kB) != nullptr);
    }

    // Choosing the quantity the row already shows changes nothing: not the
    // quantity, not the unit it uses, not the draft made for that unit.
    void choosingTheShownQuantityKeepsTheDraft_data() {
        // An empty category is the 自动 entry. The flag is the last argument of setChannelQuantity
        // and comes back as useDefaultUnit; the row with false would show a reselection that
        // quietly switched the channel to the default unit.
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("defaultUnit");
        QTest::newRow("自动") << "" << true;
        QTest::newRow("a quantity on its default unit") << "force" << true;
        QTest::newRow("a quantity on the nameplate's own unit") << "force" << false;
    }
    void choosingTheShownQuantityKeepsTheDraft() {
        QFETCH(QString, category);
        QFETCH(bool, defaultUnit);
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})}));
        Controller& c = *rig.controller;
        if (!category.isEmpty()) {
            QVERIFY(c.setChannelQuantity(kA, category, QString(), defaultUnit));
        }
        PageRig page(c);
        page.form().sensorSensitivityInput()->setValue(2.5);
        QComboBox* quantity = page.combo("channelQuantity_%1", page.rowOf(kA));
        QCOMPARE(quantity->currentData().toString(), category);
        // Qt sends activated even when the user picks the entry already shown, whereas setting the
        // same index again from code sends nothing. So the signal is sent by hand.
        emit quantity->activated(quantity->currentIndex());
        // Gives work that was queued by the signal a chance to run, so that the checks below see
        // its effect too.
        QCoreApplication::processEvents();

        QCOMPARE(page.form().sensorSensitivityInput()->value(), 2.5);
        QCOMPARE(page.form().nameplateStatus()->text(), QStringLiteral("待保存"));
        const ChannelDescriptor& after = listed(c, kA);
        // On automatic the channel must still have no quantity at all; storing an empty one would
        // count as a change.
        QCOMPARE(after.physicalQuantity.has_value(), !category.isEmpty());
        if (after.physicalQuantity) {
            QCOMPARE(after.physicalQuantity->useDefaultUnit, defaultUnit);
        }
    }

    // Scrolling the page past the form turns none of its editors and leaves
    // no draft; the editor the user works in takes the wheel.
    void scrollingPastTheFormChangesNothing_data() {
        // The editor's object name serves as row label and as the key to find the widget.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("focused");
        for (const char* name : {"sensorUnitSelect", "sensorSensitivityInput", "sensorSensitivityUnit",
                                 "sensorRangeInput"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        }
        QTest::newRow("sensorRangeInput, focused") << "sensorRangeInput" << true;
    }
    void scrollingPastTheFormChangesNothing() {
        QFETCH(QString, editor);
        QFETCH(bool, focused);
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})}));
        PageRig page(*rig.controller);
        auto* widget = page.find<QWidget>(editor);
        QVERIFY(widget != nullptr);
        // Reads what the user sees, from a combo box or a spin box. The cast to a spin box is not
        // checked, so a further editor in the data must be one of these two kinds.
        const auto shown = [widget] {
            auto* box = qobject_cast<QComboBox*>(widget);
            return box != nullptr ? box->currentText() : qobject_cast<QAbstractSpinBox*>(widget)->text();
        };
        if (focused) {
            // A widget can only have the keyboard focus in an active window, so the window is
            // activated and waited for first.
            page.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&page.window));
            widget->setFocus();
            QVERIFY(widget->hasFocus());
        }
        const QString before = shown();
        // 120 is one notch of a usual wheel. Both turns go the same way, because a turn down and
        // one up would cancel out and hide an editor that does react.
        for (const int notch : {-120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, notch),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
        }
        // Without focus the text and the drafts stay as they were. With focus the range moves away
        // from 100 and, like any edit, leaves a draft.
        QCOMPARE(shown() != before, focused);
        QCOMPARE(page.page->nameplateEditor().drafts().empty(), !focused);
    }

    // The arrow keys in the unit box pass over the units the list hides.
    void arrowKeysReachOnlyListedUnits_data() {
        QTest::addColumn<bool>("simulatedChannel");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("hostUnitReached");
        QTest::newRow("real bridge, down") << false << int(Qt::Key_Down) << false;
        QTest::newRow("real bridge, end") << false << int(Qt::Key_End) << false;
        QTest::newRow("simulated bridge, down") << true << int(Qt::Key_Down) << true;
    }
    void arrowKeysReachOnlyListedUnits() {
        QFETCH(bool, simulatedChannel);
        QFETCH(int, key);
        QFETCH(bool, hostUnitReached);
        PrivateHome home;
        ChannelDescriptor channel = bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true});
        channel.simulated = simulatedChannel;
        ControllerRig rig(scripted({channel}));
        PageRig page(*rig.controller);
        QComboBox* units = page.form().sensorUnitSelect();
        // The unit box lists the device units first, in table order, so the table's size less one
        // is the index of the last unit a real bridge offers. The hidden units come right behind
        // it.
        const int lastDeviceUnit = static_cast<int>(deviceUnitTable().size()) - 1;
        // Starting on that last unit puts the first host unit a single key press away. On a real
        // bridge both Down and End must then stay put, while on a simulated one Down moves on.
        units->setCurrentIndex(lastDeviceUnit);
        QTest::keyClick(units, static_cast<Qt::Key>(key));
        // Checks the code that was reached as well as the position, so a jump to any host unit is
        // caught, not just to the next one.
        QCOMPARE(units->currentData().toUInt() > kLastDeviceUnitCode, hostUnitReached);
        QCOMPARE(units->currentIndex() == lastDeviceUnit, !hostUnitReached);
    }

    // The refresh over the serial-number draft, the calibration and the
    // acquisition.
    void formStateOnRefresh_data() {
        // Saving needs something unsaved, a serial number that fits, and no acquisition running.
        // Only an acquisition locks the editors; a calibration does not lock a bridge's form. The
        // tooltip explains just the serial number that is too large, the maximum being 4294967295,
        // or 2 to the 32nd less one.
        QTest::addColumn<bool>("acquiring");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("serial"); // "" none; "x" one that does not parse
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("editors");
        QTest::newRow("nothing unsaved") << false << false << "" << false << "" << "已保存" << true;
        QTest::newRow("serial draft") << false << false << "1234" << true << "" << "待保存" << true;
        QTest::newRow("serial beyond 32 bits") << false << false << "x" << false << "传感器 SN 最大为 4294967295。"
                                               << "待保存" << true;
        QTest::newRow("bridge while calibrating") << false << true << "1234" << true << "" << "待保存" << true;
        QTest::newRow("acquiring") << true << false << "1234" << false << "" << "待保存" << false;
    }
    void formStateOnRefresh() {
        QFETCH(bool, acquiring);
        QFETCH(bool, busy);
        QFETCH(QString, serial);
        QFETCH(bool, save);
        QFETCH(QString, toolTip);
        QFETCH(QString, status);
        QFETCH(bool, editors);
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true})}));
        PageRig page(*rig.controller);
        page.calibration->busy = busy;
        page.calibration->serialDraft = !serial.isEmpty();
        // For "x" there is a draft but no value is set, which is how the calibration presents a
        // number it could not read.
        if (serial != QLatin1String("x") && !serial.isEmpty()) {
            page.calibration->serialValue = serial.toUInt();
        }
        if (acquiring) {
            QVERIFY(rig.startPreview());
            // The controller has to take note of the running preview before the page is refreshed,
            // or the form would still be drawn for an idle device.
            rig.controller->refreshAcquisition();
        }
        page.refresh();
        const NameplateSettings& form = page.form();
        QCOMPARE(form.saveNameplateSettings()->isEnabled(), save);
        QCOMPARE(form.saveNameplateSettings()->toolTip(), toolTip);
        QCOMPARE(form.nameplateStatus()->text(), status);
        QCOMPARE(form.sensorSensitivityInput()->isEnabled(), editors);
        QCOMPARE(form.sensorUnitSelect()->isEnabled(), editors);
        QCOMPARE(form.sensorSensitivityUnit()->isEnabled(), editors);
        QVERIFY(!page.calibration->draftPending); // the serial draft is not a nameplate draft
        if (acquiring) {
            // Ends the preview while the page and the controller still exist.
            rig.stopPreview();
        }
    }

    // A refresh that finds everything as it was changes no enabled state
    // and no text.
    void steadyRefreshChangesNothing() {
        PrivateHome home;
        ControllerRig rig(scripted({bridgeWith(kA, BridgeSettings{kUnitNewton, 2.0, 100.0, true}),
                                    iepeWith(kI, std::nullopt)}));
        PageRig page(*rig.controller);
        page.calibration->busy = true;
        // This first refresh applies the busy flag and may well change enabled states. The hint is
        // read and the counter set up only afterwards, so that the three refreshes below start
        // from a settled page.
        page.refresh();
        const QString hint = page.page->configurationHint()->text();
        // Declared after the page, so the counter is destroyed before the widgets it watches.
        EnabledChanges changes(&page.window);
        for (int tick = 0; tick < 3; ++tick) {
            page.refresh();
        }
        // Must be exactly zero: disabling a widget and enabling it again within one refresh ends
        // in the same state, but would count as two changes here.
        QCOMPARE(changes.count, 0);
        QCOMPARE(page.page->configurationHint()->text(), hint);
        QCOMPARE(page.page->settingsAppliedLabel()->text(), QStringLiteral("已生效"));
    }
};

QTEST_MAIN(ConfigurationPageNameplateTest)
#include "test_configuration_page_nameplate.moc"
