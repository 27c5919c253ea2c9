// A math panel on the real controller: the simulator (one bridge device or
// the multi-type one) or scripted devices with a channel list of the test's,
// a hand-driven clock, private settings and data folders in a temporary home.
#pragma once

#include "core/language.h"
#include "desktop/panels/math_panel.h"
#include "tests/desktop/controller/controller_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace tovrin::desktop {

// The members the window never calls, for the tests and the benchmark.
struct MathPanelProbe {
    // Forwards to the panel's own option list, so a test reads the same channels the panel would
    // offer, with one table row left out of the question.
    static std::vector<MathChannelOption> options(const MathPanel& panel, int excludedRow) {
        return panel.channelOptions(excludedRow);
    }
    static std::vector<MathChannelDefinition> definitions(const MathPanel& panel) {
        return panel.definitionsFromTable();
    }
    // Adds a row from a ready definition without pressing the add button, so a test can start from
    // exact names, formulas and inputs.
    static void appendRow(MathPanel& panel, const MathChannelDefinition& definition) { panel.appendRow(definition); }
    // The snapshot comes from the caller, so the status column can be checked against chosen
    // acquisition states.
    static void refreshStatusColumn(MathPanel& panel, const AcquisitionSnapshot& snapshot) {
        panel.refreshStatusColumn(snapshot);
    }
};

} // namespace tovrin::desktop

namespace testsupport {

// Which devices the controller runs on.
enum class MathDevices { bridgeSimulator, multiTypeSimulator, scripted };

// A bridge channel of a scripted device: device name, clock and rate as given.
inline tovrin::ChannelDescriptor scriptedChannel(const std::string& id, const std::string& name,
                                                 const std::string& device, const std::string& clock,
                                                 tovrin::SampleRate rate = {4800, 1}) {
    // The builder takes no device name, so it is set afterwards. Clearing simulated marks the
    // channel as one of an instrument rather than of the simulator.
    tovrin::ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, name, 1.0, rate, clock);
    channel.deviceName = device;
    channel.simulated = false;
    return channel;
}

// An "AI1" on each of two instruments (the device names carry their ports),
// and an "AI2" without a valid scale.
inline const std::string kFirstAi1 = "usb/1001/ai1";
inline const std::string kSecondAi1 = "usb/1002/ai1";
inline const std::string kAi2 = "usb/1002/ai2";
// Two channels share the display name "AI1" and differ in id, device name, clock and rate, so code
// that tells channels apart by name alone would mix them up. The order is fixed: first AI1, second
// AI1, AI2. The two channels of usb/1002 run on one clock at different rates, {5, 2} and {25600,
// 3}.
inline std::vector<tovrin::ChannelDescriptor> twoInstrumentChannels() {
    tovrin::ChannelDescriptor ai2 =
        scriptedChannel(kAi2, "AI2", "VMT620 · /dev/ttyACM1 · SN 1002", "usb/1002", {25600, 3});
    ai2.scale.valid = false;
    return {scriptedChannel(kFirstAi1, "AI1", "VMT620 · /dev/ttyACM0 · SN 1001", "usb/1001", {4800, 1}),
            scriptedChannel(kSecondAi1, "AI1", "VMT620 · /dev/ttyACM1 · SN 1002", "usb/1002", {5, 2}), ai2};
}

// Both simulator kinds give the same options here; the constructor of the rig tells them apart
// later. For scripted, simulator and clockAdvancesOnSleep are both false, so sleeping does not
// move the test's clock.
inline RigOptions mathRigOptions(MathDevices devices, std::vector<tovrin::ChannelDescriptor> channels) {
    RigOptions options;
    options.simulator = devices != MathDevices::scripted;
    options.clockAdvancesOnSleep = options.simulator;
    options.channels = std::move(channels);
    return options;
}

// Owns a whole setup for one test. The members are built in the order of their declaration: the
// private home first, then the controller that lives in it, then the reference to that controller,
// and last the panel that points to it.
class MathPanelRig {
public:
    explicit MathPanelRig(MathDevices devices = MathDevices::bridgeSimulator,
                          std::vector<tovrin::ChannelDescriptor> channels = twoInstrumentChannels())
        : rig(mathRigOptions(devices, std::move(channels))), c(*rig.controller) {
        // Switches to the multi-type devices before the panel exists, so the panel is built on the
        // final channel list and does not have to follow a change.
        if (devices == MathDevices::multiTypeSimulator) {
            c.useSimulatedDevices(true);
        }
        panel = std::make_unique<tovrin::desktop::MathPanel>(&c);
        panel->resize(1000, 650);
    }
    // The panel goes while the controller it points to is still alive. Deletions it left in the
    // event queue are then carried out at once, because a test has no running event loop here that
    // would do it before the next rig is built.
    ~MathPanelRig() {
        panel.reset();
        // Palette widgets are deleted by the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches the whole widget tree below the panel and gives null when no T has that name. The
    // shortcuts below use the result directly, so their names must match the panel's object names.
    template <typename T = QWidget> T* find(const char* objectName) const {
        return panel->findChild<T*>(QLatin1String(objectName));
    }
    QTableWidget* table() const { return find<QTableWidget>("mathChannelsTable"); }
    QLineEdit* editor() const { return find<QLineEdit>("mathFormulaEditor"); }
    QComboBox* templates() const { return find<QComboBox>("mathTemplates"); }
    QString notice() const { return find<QLabel>("mathNotice")->text(); }
    void click(const char* objectName) const { find<QPushButton>(objectName)->click(); }

    int rows() const { return table()->rowCount(); }
    // An absent item and an item without text both read as an empty string. The shortcuts below
    // fix the columns: 1 name, 2 formula, 3 unit, 4 status; column 0 holds the check box.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QString name(int row) const { return cell(row, 1); }
    QString formula(int row) const { return cell(row, 2); }
    QString unit(int row) const { return cell(row, 3); }
    QString status(int row) const { return cell(row, 4); }
    // The channel id is not shown in the table; it is kept as data on the name item, as is the
    // symbol map read below under another role. The row must exist.
    QString id(int row) const { return table()->item(row, 1)->data(Qt::UserRole).toString(); }
    QVariantMap symbols(int row) const { return table()->item(row, 1)->data(Qt::UserRole + 3).toMap(); }
    QStringList names() const {
        QStringList list;
        for (int row = 0; row < rows(); ++row) {
            list.append(name(row));
        }
        return list;
    }
    // An edit in the table, as the user makes it in place.
    void edit(int row, int column, const QString& text) const { table()->item(row, column)->setText(text); }
    // Ticks the check box in column 0. Like a typed edit, this changes the table item, so the
    // table reports it through its change signal.
    void setEnabled(int row, bool enabled) const {
        table()->item(row, 0)->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    }
    void select(int row) const { table()->setCurrentCell(row, 1); }
    // Adds n rows with the add button.
    void add(int n = 1) const {
        // Goes through the real button, so a disabled button adds nothing and the row count shows
        // it.
        for (int k = 0; k < n; ++k) {
            click("addMathChannel");
        }
    }

    // The chips of the palette, in layout order.
    QList<QPushButton*> chips() const {
        QList<QPushButton*> found;
        // The palette may hold other buttons too; a button without the mathChannelChip property
        // reads as false and is skipped.
        for (QPushButton* button : find<QWidget>("mathChannelPalette")->findChildren<QPushButton*>()) {
            if (button->property("mathChannelChip").toBool()) {
                found.append(button);
            }
        }
        return found;
    }
    // Looks the chip up by channel id, not by its text, since two channels may both be called
    // "AI1". Null when no chip has the id.
    QPushButton* chip(const std::string& channelId) const {
        for (QPushButton* button : chips()) {
            if (button->property("channelId").toString() == QString::fromStdString(channelId)) {
                return button;
            }
        }
        return nullptr;
    }
    QStringList chipTokens() const {
        QStringList tokens;
        for (QPushButton* button : chips()) {
            tokens.append(button->property("channelToken").toString());
        }
        return tokens;
    }
    // Both the property and the text must match, so another button of the formula card with the
    // same label is not taken for an operator.
    QPushButton* operatorButton(const QString& label) const {
        for (QPushButton* button : find<QWidget>("mathFormulaCard")->findChildren<QPushButton*>()) {
            if (button->property("mathOpButton").toBool() && button->text() == label) {
                return button;
            }
        }
        return nullptr;
    }
    // Setting the index from code does not make a combo box emit activated, which Qt keeps for a
    // choice by the user. It is therefore emitted by hand, and also when the index was already
    // current, just as picking the same entry again does.
    void chooseTemplate(int index) const {
        templates()->setCurrentIndex(index);
        emit templates()->activated(index);
    }

    std::vector<tovrin::desktop::MathChannelOption> options(int excludedRow = -1) const {
        return tovrin::desktop::MathPanelProbe::options(*panel, excludedRow);
    }
    std::vector<tovrin::MathChannelDefinition> definitions() const {
        return tovrin::desktop::MathPanelProbe::definitions(*panel);
    }

    PrivateHome home;
    ControllerRig rig;
    // Bound to the controller inside rig, so it must stay declared after rig.
    tovrin::desktop::Controller& c;
    std::unique_ptr<tovrin::desktop::MathPanel> panel;
};

// The interface language for one test; simplified Chinese again afterwards.
class LanguageScope {
public:
    // Install the language before building a panel whose texts are to be created in it. The
    // destructor does not bring back the language found here but sets zh_CN, so scopes should not
    // be nested.
    explicit LanguageScope(const QString& language) {
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
    }
    ~LanguageScope() { tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }
    // A copy would set the language back at its own end, while the first scope is still in use.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

// "symbol=channel id" of each input, in order.
inline QStringList inputTexts(const tovrin::MathChannelDefinition& definition) {
    // An input with symbol "A" on the first AI1 becomes "A=usb/1001/ai1", which lets a test
    // compare symbols, ids and order in one step.
    QStringList texts;
    for (const tovrin::MathChannelInput& input : definition.inputs) {
        texts.append(QString::fromStdString(input.symbol + "=" + input.channelId));
    }
    return texts;
}

} // namespace testsupport

// Lets the enum travel in a QVariant, as a column of test data needs. The macro has to stand
// outside the namespaces, with the full name of the type.
Q_DECLARE_METATYPE(testsupport::MathDevices)
