// The calibration panel's editors on the real controller: the start of a
// point capture and the Enter key that starts it, the sensor-type selectors,
// the serial-number drafts, the range editors and the width reflow.
#include "calibration_panel_rig.h"
#include "core/physical_quantities.h"
#include "core/translation.h"
#include "desktop/panels/combo_options_model.h"
#include "stored_calibration_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::CalibrationPanel;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

namespace {

// The kinds of input that calibrate differently. The helpers below turn a road into channels,
// panel options, a unit and a range, so a test row only has to name it.
enum class Road { simulatedBridge, instrumentBridge, iepe, directVoltage };

// The bridge read from the instrument comes with a companion channel, and the other roads have a
// single one. The return after the switch is reached only by a value outside the enumeration.
std::vector<ChannelDescriptor> channelsOf(Road road) {
    switch (road) {
    case Road::simulatedBridge: return {benchBridge()};
    case Road::instrumentBridge: return {benchBridge(false), benchCompanion()};
    case Road::iepe: return {benchVoltageInput(InputKind::iepe)};
    case Road::directVoltage: return {benchVoltageInput(InputKind::voltage, true)};
    }
    return {};
}

bool isBridge(Road road) {
    return road == Road::simulatedBridge || road == Road::instrumentBridge;
}

// Of the four roads only the instrument bridge asks for the real option. The other three run with
// it off.
PanelOptions optionsOf(Road road) {
    PanelOptions options;
    options.real = road == Road::instrumentBridge;
    return options;
}

// A generated table of three rows on the given road.
void generateTable(PanelRig& rig, Road road) {
    // Units 4 and 41 are N and V, as the suffixes in rangeEditors_data() show, and IEPE uses 8.
    // Bridges get a range of 1000 and the other inputs 10. A failed check returns from this helper
    // alone, so the test that called it goes on.
    rig.setParameters(isBridge(road) ? 4 : road == Road::iepe ? 8 : 41, isBridge(road) ? 1000.0 : 10.0, 3, 2.0,
                      1.0);
    rig.click("generateCalibration");
    QCOMPARE(rig.table()->rowCount(), 3);
}

void startPreview(PanelRig& rig) {
    // The preview starts on the bench, and the controller is then refreshed so that its snapshot
    // shows the run before a test presses a capture button.
    QVERIFY(rig.bench.rig->startPreview());
    rig.controller().refreshAcquisition();
    QVERIFY(rig.controller().snapshot().running);
}

// Counts the key and mouse presses that reach a widget past the
// application's filters.
class PressCounter : public QObject {
public:
    // Qt calls filters on the application before those on a widget, so a key that the panel's
    // application filter consumes is not counted here. The filter goes away with the counter, so
    // keep the counter alive until the event was sent.
    explicit PressCounter(QObject* target) { target->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Releases count as well, because one row of enterKey() sends nothing but a release and
        // expects it to get through.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
            event->type() == QEvent::MouseButtonPress) {
            ++presses;
        }
        // Counting must not change the outcome, so the event goes on to the widget.
        return false;
    }
};

// Takes the keys stored with the options instead of their labels, so the comparison holds in
// whatever language the labels are shown.
QStringList optionKeys(const QComboBox* selector) {
    QStringList keys;
    for (int i = 0; i < selector->count(); ++i) {
        keys.append(selector->itemData(i).toString());
    }
    return keys;
}

// The selectors are compared with this list in order, so they must offer the categories in the
// order of the catalogue. The length is passed along because the key is a view and need not end in
// a zero byte.
QStringList catalogueKeys() {
    QStringList keys;
    for (const auto& category : tovrin::desktop::quantityCategories()) {
        keys.append(QString::fromUtf8(category.key.data(), static_cast<qsizetype>(category.key.size())));
    }
    return keys;
}

// A file that cannot be opened and an empty one both give an empty array. A test that wants to
// prove a file unchanged must first verify that it had contents.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Target picks the widget that receives the key, and Condition picks one circumstance that should
// keep the key from starting a capture. A row normally varies one of them, so a failure points to
// one rule.
enum class Target { table, serialEditor, rangeEditor, unitSelector, openList, textEdit, otherWindow };
enum class Condition { none, hidden, nameplateTab, captureDisabled, focusInLineEdit };

} // namespace

// Needed so that QTest can carry these types in its data columns. The macro has to stand outside a
// namespace, which is why it follows the anonymous one.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Condition)
Q_DECLARE_METATYPE(ChannelDescriptor)

class CalibrationPanelEditorsTest : public QObject {
    Q_OBJECT

private slots:
    // Settings outlast a panel, so they are cleared before each test to keep a stored choice from
    // steering the next one.
    void init() { PrivateStorage::clearSettings(); }

    void captureStart_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<double>("referenceHz");
        QTest::addColumn<int>("targetSamples"); // 4800 per second
        QTest::addColumn<QString>("status");
        // 9600 samples at 5 Hz are two seconds and hold ten periods of the reference. At 20 Hz one
        // second already holds twenty, so 4800 are enough. The rows that are not IEPE take 4800 as
        // well.
        QTest::newRow("IEPE at 5 Hz") << Road::iepe << 5.0 << 9600 << "正在采集交流 RMS，请保持参考幅值稳定……";
        QTest::newRow("IEPE at 20 Hz") << Road::iepe << 20.0 << 4800 << "正在采集交流 RMS，请保持参考幅值稳定……";
        QTest::newRow("IEPE at 100 Hz") << Road::iepe << 100.0 << 4800 << "正在采集交流 RMS，请保持参考幅值稳定……";
        QTest::newRow("simulated bridge") << Road::simulatedBridge << 100.0 << 4800 << "正在采集原始码，请保持载荷稳定……";
        QTest::newRow("instrument bridge")
            << Road::instrumentBridge << 100.0 << 4800 << "正在采集固件校准电压，请保持载荷稳定……";
        QTest::newRow("voltage") << Road::directVoltage << 100.0 << 4800 << "正在采集电压，请保持参考值稳定……";
    }
    void captureStart() {
        QFETCH(Road, road);
        QFETCH(double, referenceHz);
        QFETCH(int, targetSamples);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // Set before the table is generated and the capture started, as the number of samples of
        // an IEPE capture depends on it.
        rig.find<QDoubleSpinBox>("calibrationReferenceFrequency")->setValue(referenceHz);
        generateTable(rig, road);
        startPreview(rig);
        // The current row decides which point is captured. Row 1 is used so that a capture which
        // fell back to the first row would fail.
        rig.table()->setCurrentCell(1, 0);

        rig.click("captureCalibrationPoint");

        const tovrin::CalibrationCaptureResult& capture = rig.controller().snapshot().capture;
        QVERIFY(capture.active);
        QCOMPARE(capture.target, static_cast<std::uint64_t>(targetSamples));
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), 1);
        // Starting a capture marks the session as changed except for IEPE. The panel is busy in
        // both cases, because a pending capture counts even where the session is not marked.
        QCOMPARE(CalibrationPanelProbe::sessionDirty(rig.p()), road != Road::iepe);
        QVERIFY(rig.p().isBusy());
        QCOMPARE(rig.status(), status);
        // Old readings must not stand beside a running count, so mean and deviation turn to dashes
        // at the start, before a sample has arrived.
        QCOMPARE(rig.cell(1, 2), QStringLiteral("—"));
        QCOMPARE(rig.cell(1, 3), QStringLiteral("—"));
        QCOMPARE(rig.cell(1, 4), QStringLiteral("采集中 0 / %1").arg(targetSamples));
        rig.bench.rig->stopPreview();
    }

    void captureRequestsThatDoNothing_data() {
        QTest::addColumn<bool>("naturalZero");
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<bool>("alreadyCapturing");
        QTest::addColumn<int>("captureRow");
        // The expected row is coded as in the panel: a number from 0 up is a table row, -2 is the
        // natural zero and -1 means that no capture is pending. The natural zero starts even
        // though no row is selected, as it belongs to none.
        QTest::newRow("no row selected") << false << false << false << -1;
        QTest::newRow("natural zero ignores the row") << true << false << false << -2;
        QTest::newRow("a second request while one runs") << false << true << true << 0;
    }
    void captureRequestsThatDoNothing() {
        QFETCH(bool, naturalZero);
        QFETCH(bool, rowSelected);
        QFETCH(bool, alreadyCapturing);
        QFETCH(int, captureRow);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        generateTable(rig, Road::simulatedBridge);
        startPreview(rig);
        if (alreadyCapturing) {
            // The first request takes row 0. Row 2 is then selected, so a second request that got
            // through would move the capture from 0 to 2.
            rig.click("captureCalibrationPoint");
            rig.table()->setCurrentCell(2, 0);
        } else if (!rowSelected) {
            // Cell (-1, -1) leaves the table without a current cell. Generating the table may have
            // selected one, so this has to follow it.
            rig.table()->setCurrentCell(-1, -1);
        }
        // Created after the setup, so that a message from starting the preview is not blamed on
        // the request.
        QSignalSpy messages(&rig.controller(), &Controller::message);

        // Called directly and not through a button, so the rules in the method itself are tested
        // even where the button would be disabled.
        rig.p().startPointCapture(naturalZero);

        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), captureRow);
        QCOMPARE(rig.controller().snapshot().capture.active, captureRow != -1);
        QVERIFY(messages.isEmpty());
        rig.bench.rig->stopPreview();
    }

    // A start the controller refuses changes nothing but the status: no
    // capture pending, the session as it was.
    void refusedStartLeavesNoBusyPanel() {
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        startPreview(rig);
        QVERIFY(rig.find<QPushButton>("captureNaturalZero")->isEnabled());
        // The run fails after the button was found enabled, and nothing in the test refreshes the
        // controller before the click. The refusal therefore comes from the start and not from a
        // disabled button.
        rig.bench.rig->failRun("USB 断开");

        rig.click("captureNaturalZero");

        QCOMPARE(rig.status(), QStringLiteral("未能开始采集，请检查下方设备提示并重新开始预览。"));
        QVERIFY(!rig.p().isBusy());
        // Had the panel set its row before asking the controller and kept it, isBusy() would stay
        // true with no capture to end it.
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -1);
    }

    // A new capture clears the row's readings when it starts, as captureStart() shows. When the
    // start is refused the earlier point and its cells must stay, since nothing will come to
    // replace them.
    void refusedRecaptureKeepsThePoint() {
        PanelRig rig(channelsOf(Road::directVoltage));
        generateTable(rig, Road::directVoltage);
        rig.captureAll({1.0, 1.5, 2.0});
        const QStringList shown{"2.000000", "0.000100", "4800 / 已采集"};
        // The cells get known texts so that the comparison at the end does not depend on how
        // readings are formatted. Columns 2 to 4 take the entries 0 to 2.
        for (int column = 2; column < 5; ++column) {
            rig.table()->item(2, column)->setText(shown[column - 2]);
        }
        // Saved first so that the panel is no longer busy. If it is busy after the refused start,
        // the start has caused it.
        rig.click("saveLoadingCalibration");
        QVERIFY(!rig.p().isBusy());
        startPreview(rig);
        rig.bench.rig->failRun("USB 断开");
        rig.table()->setCurrentCell(2, 0);

        rig.click("captureCalibrationPoint");

        QCOMPARE(rig.status(), QStringLiteral("未能开始采集，请检查下方设备提示并重新开始预览。"));
        QVERIFY(CalibrationPanelProbe::points(rig.p())[2].has_value());
        // 2.0 is the third value given to captureAll(), so the point of row 2 is the old one and
        // not an empty replacement.
        QCOMPARE(CalibrationPanelProbe::points(rig.p())[2]->mean, 2.0);
        QCOMPARE((QStringList{rig.cell(2, 2), rig.cell(2, 3), rig.cell(2, 4)}), shown);
        QVERIFY(!rig.p().isBusy());
    }

    void enterKey_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("release");
        QTest::addColumn<Condition>("condition");
        QTest::addColumn<bool>("captures");
        const int enter = Qt::Key_Enter;
        const int ret = Qt::Key_Return;
        // Return and Enter start a capture alone, with Shift or from the keypad. Keypad Enter
        // carries KeypadModifier, so a test for "no modifiers at all" would wrongly refuse it,
        // while Ctrl, Alt and Meta leave the key to other uses.
        QTest::newRow("Return") << Target::table << ret << 0 << false << false << Condition::none << true;
        QTest::newRow("keypad Enter") << Target::table << enter << int(Qt::KeypadModifier) << false << false
                                      << Condition::none << true;
        QTest::newRow("Shift+Return") << Target::table << ret << int(Qt::ShiftModifier) << false << false
                                      << Condition::none << true;
        QTest::newRow("Ctrl+Return") << Target::table << ret << int(Qt::ControlModifier) << false << false
                                     << Condition::none << false;
        QTest::newRow("Alt+Return") << Target::table << ret << int(Qt::AltModifier) << false << false
                                    << Condition::none << false;
        QTest::newRow("Meta+Enter") << Target::table << enter << int(Qt::MetaModifier) << false << false
                                    << Condition::none << false;
        QTest::newRow("another key") << Target::table << int(Qt::Key_Space) << 0 << false << false << Condition::none
                                     << false;
        // A key held down repeats, and a press is followed by its release. Neither may start a
        // capture, or one press could start several.
        QTest::newRow("auto-repeat") << Target::table << ret << 0 << true << false << Condition::none << false;
        QTest::newRow("key release") << Target::table << ret << 0 << false << true << Condition::none << false;
        QTest::newRow("panel hidden") << Target::table << ret << 0 << false << false << Condition::hidden << false;
        QTest::newRow("nameplate tab") << Target::table << ret << 0 << false << false << Condition::nameplateTab
                                       << false;
        QTest::newRow("capture disabled") << Target::table << ret << 0 << false << false
                                          << Condition::captureDisabled << false;
        QTest::newRow("another window") << Target::otherWindow << ret << 0 << false << false << Condition::none
                                        << false;
        // In an editor Enter belongs to the editing, so it must reach the widget and start
        // nothing. The next rows ask the same of a spin box, a combo box, its open list and a text
        // edit.
        QTest::newRow("in a line edit") << Target::serialEditor << ret << 0 << false << false << Condition::none
                                        << false;
        QTest::newRow("in a spin box") << Target::rangeEditor << ret << 0 << false << false << Condition::none
                                       << false;
        QTest::newRow("in a combo box") << Target::unitSelector << ret << 0 << false << false << Condition::none
                                        << false;
        QTest::newRow("in a combo box's open list") << Target::openList << ret << 0 << false << false
                                                    << Condition::none << false;
        QTest::newRow("in a text edit") << Target::textEdit << ret << 0 << false << false << Condition::none << false;
        // The key is sent to the table while a line edit has the focus. The focus has to be
        // considered as well as the widget that receives the event.
        QTest::newRow("focus in a line edit") << Target::table << ret << 0 << false << false
                                              << Condition::focusInLineEdit << false;
    }
    void enterKey() {
        QFETCH(Target, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, release);
        QFETCH(Condition, condition);
        QFETCH(bool, captures);
        // The rig is declared before the window and so is destroyed after it. The window owns the
        // panel once it is in the layout, and the panel is gone before the controller behind it.
        PanelRig rig(channelsOf(Road::simulatedBridge));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(rig.release());
        // Editors elsewhere in the window, enabled while a point is captured.
        auto* notes = new QTextEdit(&window);
        auto* name = new QLineEdit(&window);
        auto* amount = new QDoubleSpinBox(&window);
        auto* choice = new QComboBox(&window);
        choice->addItems({QStringLiteral("a"), QStringLiteral("b")});
        for (QWidget* editor : std::initializer_list<QWidget*>{notes, name, amount, choice}) {
            layout->addWidget(editor);
        }
        // A second top-level window, to show that a key pressed outside the panel's window is left
        // alone.
        QPushButton elsewhere(QStringLiteral("elsewhere"));
        window.resize(1100, 1000);
        elsewhere.show();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        generateTable(rig, Road::simulatedBridge);
        startPreview(rig);
        // Tab 0 is the nameplate and tab 1 the table where points are captured. The table and the
        // preview exist in both cases, so the tab is all that differs.
        rig.find<QTabWidget>("calibrationModes")->setCurrentIndex(condition == Condition::nameplateTab ? 0 : 1);
        // Applied after the table and the preview are ready. In these rows a capture would
        // otherwise be possible, so the condition alone must prevent it.
        if (condition == Condition::hidden) {
            rig.panel->hide();
        } else if (condition == Condition::captureDisabled) {
            rig.find<QPushButton>("captureCalibrationPoint")->setEnabled(false);
        } else if (condition == Condition::focusInLineEdit) {
            name->setFocus();
        }
        auto* units = choice;
        QWidget* receiver = rig.table();
        switch (target) {
        case Target::table: break;
        case Target::serialEditor: receiver = name; break;
        case Target::rangeEditor: receiver = amount; break;
        case Target::unitSelector: receiver = units; break;
        case Target::textEdit: receiver = notes; break;
        case Target::otherWindow: receiver = &elsewhere; break;
        case Target::openList:
            units->showPopup();
            // The open list lives in a popup window of its own and not in the combo box. The
            // popup's class is private to Qt, so it is recognised by its name, and
            // isTextInputWidget() must count it as an editor.
            receiver = QApplication::activePopupWidget();
            QVERIFY(receiver != nullptr);
            QVERIFY(receiver->inherits("QComboBoxPrivateContainer"));
            QVERIFY(tovrin::desktop::isTextInputWidget(receiver));
            break;
        }
        // Other windows and the popup take the key without being given the focus here. In the row
        // about the focus, moving it to the table would undo the very state under test.
        if (condition != Condition::focusInLineEdit && receiver->window() == &window) {
            receiver->setFocus();
        }
        // Installed last, so that nothing from the setup is counted.
        PressCounter counter(receiver);
        // Built by hand because a row may ask for an automatic repeat or for a release without a
        // press.
        QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                        QString(), autoRepeat);

        QApplication::sendEvent(receiver, &event);

        // A key that starts a capture is used up and takes row 0. One that does not must reach its
        // widget exactly once, so the filter may not swallow keys that it has no use for.
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), captures ? 0 : -1);
        QCOMPARE(counter.presses, captures ? 0 : 1);
        // An open popup grabs the input, so it is closed before the window goes away.
        if (target == Target::openList) {
            units->hidePopup();
        }
        rig.bench.rig->stopPreview();
    }

    // The filter that looks for Enter also sees mouse events. A press on the table must come
    // through and start nothing. It is sent to the viewport, since that is the part of a table
    // which receives the mouse.
    void mousePressPassesThrough() {
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.panel));
        generateTable(rig, Road::simulatedBridge);
        startPreview(rig);
        PressCounter counter(rig.table()->viewport());
        QTest::mousePress(rig.table()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(counter.presses, 1);
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -1);
        rig.bench.rig->stopPreview();
    }

    void sensorTypeOptions_data() {
        QTest::addColumn<QString>("category"); // empty: none
        QTest::addColumn<QString>("customLabel");
        QTest::addColumn<QString>("current");
        QTest::newRow("no quantity") << "" << "" << "";
        QTest::newRow("force") << "force" << "" << "force";
        QTest::newRow("custom") << "custom" << "扭矩X" << "custom";
    }
    void sensorTypeOptions() {
        QFETCH(QString, category);
        QFETCH(QString, customLabel);
        QFETCH(QString, current);
        PanelRig rig({benchBridge()});
        // Without a category the channel keeps the state the bench gave it, and the selector is
        // expected to show no choice.
        if (!category.isEmpty()) {
            QVERIFY(rig.controller().setChannelQuantity(kBench, category, customLabel, false));
        }
        rig.p().refreshSensorTypeSelectors();
        QStringList expected = catalogueKeys();
        // A custom quantity is not in the catalogue, so its own entry goes in front. The first
        // catalogue entry then stands at index 1 instead of 0, which the label check below allows
        // for.
        if (!customLabel.isEmpty()) {
            expected.prepend(QStringLiteral("custom"));
        }
        for (const char* name : {"nameplateSensorType", "loadingSensorType"}) {
            const auto* selector = rig.find<QComboBox>(name);
            QCOMPARE(optionKeys(selector), expected);
            QCOMPARE(selector->itemText(customLabel.isEmpty() ? 0 : 1),
                     tovrin::desktop::tr(tovrin::desktop::quantityCategories().front().label));
            if (!customLabel.isEmpty()) {
                QCOMPARE(selector->itemText(0), customLabel);
            }
            // With nothing selected currentData() is invalid and turns into an empty text, which
            // matches the row without a quantity.
            QCOMPARE(selector->currentData().toString(), current);
            QCOMPARE(selector->placeholderText(), QStringLiteral("请选择传感器类型"));
        }
    }

    void sensorTypeWithoutChoices_data() {
        QTest::addColumn<QString>("selection");
        QTest::newRow("no channel") << "none";
        QTest::newRow("calculated channel") << "companion";
        QTest::newRow("TTL input") << "ttl";
    }
    void sensorTypeWithoutChoices() {
        QFETCH(QString, selection);
        ChannelDescriptor channel = benchBridge();
        // The input offers voltage as well as TTL, and TTL is the type in use. It is the current
        // type that leaves the selector without choices.
        if (selection == QLatin1String("ttl")) {
            channel.input = InputKind::engineering;
            channel.measurementType =
                tovrin::ChannelMeasurementTypes{tovrin::MeasurementType::ttl,
                                                {tovrin::MeasurementType::voltage, tovrin::MeasurementType::ttl}};
        }
        PanelRig rig({channel, benchCompanion()});
        if (selection == QLatin1String("none")) {
            // Selects no channel at all, through the probe. The companion in the next branch is a
            // real selection, but a calculated channel has no sensor of its own.
            tovrin::desktop::StoredCalibrationProbe::setSelected(rig.controller(), {});
        } else if (selection == QLatin1String("companion")) {
            rig.controller().selectChannel(kBenchCompanion);
        }
        rig.p().refreshSensorTypeSelectors();
        for (const char* name : {"nameplateSensorType", "loadingSensorType"}) {
            const auto* selector = rig.find<QComboBox>(name);
            QCOMPARE(selector->count(), 0);
            QCOMPARE(selector->currentIndex(), -1);
            // An empty selector tells the user to pick a physical channel first. A channel that
            // does have choices shows another hint, so the two texts tell the cases apart.
            QCOMPARE(selector->placeholderText(), QStringLiteral("请先在左侧选择物理通道"));
        }
    }

    // Refreshes keep the models, so a list the user holds open stays open.
    void openListSurvivesRefreshes() {
        PanelRig rig({benchBridge()});
        rig.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.panel));
        // Fills the selectors before the spies are attached. The first filling may reset the
        // models, and that is not what is tested.
        rig.p().refreshSensorTypeSelectors();
        auto* selector = rig.find<QComboBox>("loadingSensorType");
        QSignalSpy resets(selector->model(), &QAbstractItemModel::modelReset);
        QSignalSpy otherResets(rig.find<QComboBox>("nameplateSensorType")->model(), &QAbstractItemModel::modelReset);
        selector->showPopup();
        // Both calls run again and again while the user looks at the list. Refilling an unchanged
        // model would reset it under the open list, so no reset is allowed in either selector.
        for (int i = 0; i < 10; ++i) {
            rig.controller().refreshAcquisition();
            rig.p().refreshSensorTypeSelectors();
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(otherResets.count(), 0);
        QVERIFY(selector->view()->isVisible());
        selector->hidePopup();
    }

    void sensorTypeChoice_data() {
        QTest::addColumn<QString>("state"); // idle, dirty, capturing, refused
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored"); // the channel's category afterwards
        QTest::addColumn<QString>("shown");  // the selector afterwards
        QTest::newRow("idle") << "idle" << "pressure" << "pressure" << "pressure";
        QTest::newRow("session dirty") << "dirty" << "pressure" << "voltage" << "voltage";
        QTest::newRow("capture pending") << "capturing" << "pressure" << "voltage" << "voltage";
        QTest::newRow("refused by the device") << "refused" << "displacement" << "voltage" << "voltage";
    }
    void sensorTypeChoice() {
        QFETCH(QString, state);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        PanelRig rig(channelsOf(Road::directVoltage));
        QVERIFY(rig.controller().setSensorType(QStringLiteral("voltage")));
        rig.p().refreshSensorTypeSelectors();
        // The three states refuse a choice for different reasons: unsaved points, a pending
        // capture, here the natural zero with row -2, and a device that no longer has the channel.
        if (state == QLatin1String("dirty")) {
            CalibrationPanelProbe::setSessionDirty(rig.p(), true);
        } else if (state == QLatin1String("capturing")) {
            CalibrationPanelProbe::setCaptureRow(rig.p(), -2);
        } else if (state == QLatin1String("refused")) {
            rig.bench.state->channels.clear(); // the device no longer lists the input
        }
        auto* selector = rig.find<QComboBox>("loadingSensorType");

        // The signal fires as it would for a choice by the user. The key is looked up by its data,
        // so the row does not depend on labels or on the order of the list.
        selector->setCurrentIndex(selector->findData(chosen));

        // The channel is checked before the selector. After a refusal the selector must return to
        // the stored type, or it would show a type that the channel does not have.
        QCOMPARE(QString::fromStdString(rig.bench.channel().physicalQuantity->category), stored);
        QCOMPARE(selector->currentData().toString(), shown);
    }

    void customChoiceChangesNothing() {
        PanelRig rig({benchBridge()});
        QVERIFY(rig.controller().setChannelQuantity(kBench, QStringLiteral("custom"), QStringLiteral("扭矩X"), false));
        rig.p().refreshSensorTypeSelectors();
        auto* selector = rig.find<QComboBox>("nameplateSensorType");
        {
            // Moves the selector away from the custom entry without telling the panel. Otherwise
            // index 0 would already be current, setCurrentIndex(0) would emit nothing and the test
            // would pass without testing anything.
            const QSignalBlocker block(selector);
            selector->setCurrentIndex(selector->findData(QStringLiteral("force")));
        }
        QSignalSpy changes(&rig.controller(), &Controller::channelsChanged);

        selector->setCurrentIndex(0);

        // Choosing the custom entry keeps the quantity the channel already has, so neither the
        // signal nor the stored category may change.
        QVERIFY(changes.isEmpty());
        QCOMPARE(rig.bench.channel().physicalQuantity->category, std::string("custom"));
        QCOMPARE(selector->currentData().toString(), QStringLiteral("custom"));
    }

    void serialDraftValue_data() {
        QTest::addColumn<QString>("typed"); // "-": nothing typed
        QTest::addColumn<bool>("engaged");
        QTest::addColumn<qulonglong>("value");
        // A draft and its value are separate: an emptied field counts as 0, and 4294967295 is the
        // largest number that 32 bits hold. One more is still a draft, but it has no value.
        QTest::newRow("no draft") << "-" << false << 0ULL;
        QTest::newRow("emptied") << "" << true << 0ULL;
        QTest::newRow("largest") << "4294967295" << true << 4294967295ULL;
        QTest::newRow("beyond 32 bits") << "4294967296" << false << 0ULL;
    }
    void serialDraftValue() {
        QFETCH(QString, typed);
        QFETCH(bool, engaged);
        QFETCH(qulonglong, value);
        PanelRig rig({benchBridge()});
        auto* editor = rig.find<QLineEdit>("nameplateSensorSerial");
        if (typed != QLatin1String("-")) {
            // clear() is not typing, and a line edit reports only keystrokes as edited text. The
            // emptied case therefore types a digit and deletes it again.
            editor->clear();
            QTest::keyClicks(editor, typed.isEmpty() ? QStringLiteral("1") : typed);
            if (typed.isEmpty()) {
                QTest::keyClick(editor, Qt::Key_Backspace);
            }
        }
        QCOMPARE(rig.p().hasSerialDraft(), typed != QLatin1String("-"));
        QCOMPARE(rig.p().serialDraftValue().has_value(), engaged);
        if (engaged) {
            QCOMPARE(static_cast<qulonglong>(*rig.p().serialDraftValue()), value);
        }
    }

    void serialDrafts_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("shown"); // in both editors afterwards
        QTest::addColumn<int>("emissions");
        ChannelDescriptor unknown = benchBridge();
        unknown.sensor.serial = "unknown";
        // The signal is expected once per keystroke. "123" gives three. With 77 stored, the first
        // 7 is a draft and the second matches the stored number and ends it, which makes two. A
        // digit and a backspace make two as well.
        QTest::newRow("a new number") << benchBridge() << "123" << true << "123" << 3;
        QTest::newRow("the stored number") << benchBridge() << "77" << false << "77" << 2;
        QTest::newRow("emptied, stored unknown") << unknown << "" << false << "" << 2;
        // An IEPE input takes no serial number here, so the keys leave neither a draft nor a
        // signal.
        QTest::newRow("IEPE input") << benchVoltageInput(InputKind::iepe) << "123" << false << "" << 0;
    }
    void serialDrafts() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        QFETCH(QString, shown);
        QFETCH(int, emissions);
        PanelRig rig({channel});
        // Puts the stored number into the editors before the spy is created, so that the signals
        // counted below come from typing.
        rig.p().syncSerialEditors();
        QSignalSpy drafts(&rig.p(), &CalibrationPanel::sensorSerialDraftChanged);
        auto* typedInto = rig.find<QLineEdit>("nameplateSensorSerial");
        typedInto->clear();
        QTest::keyClicks(typedInto, typed.isEmpty() ? QStringLiteral("1") : typed);
        if (typed.isEmpty()) {
            QTest::keyClick(typedInto, Qt::Key_Backspace);
        }

        QCOMPARE(rig.p().hasSerialDraft(), kept);
        QCOMPARE(drafts.count(), emissions);
        if (channel.input == InputKind::bridge) {
            QCOMPARE(typedInto->text(), shown);
            // Both tabs show the same serial number. What is typed into one editor must appear in
            // the other, and so must the stored number when a draft ends.
            QCOMPARE(rig.find<QLineEdit>("loadingSensorSerial")->text(), shown);
        }
    }

    void discardingADraft() {
        PanelRig rig({benchBridge()});
        rig.p().syncSerialEditors();
        // Typed behind the stored 77 and in the other tab this time, so 775 must show up in the
        // nameplate's editor too.
        QTest::keyClicks(rig.find<QLineEdit>("loadingSensorSerial"), QStringLiteral("5"));
        QCOMPARE(rig.find<QLineEdit>("nameplateSensorSerial")->text(), QStringLiteral("775"));
        QSignalSpy drafts(&rig.p(), &CalibrationPanel::sensorSerialDraftChanged);

        rig.p().discardSerialDraft();

        QVERIFY(!rig.p().hasSerialDraft());
        // Two editors are reset, but the draft ends once and is reported once.
        QCOMPARE(drafts.count(), 1);
        QCOMPARE(rig.find<QLineEdit>("nameplateSensorSerial")->text(), QStringLiteral("77"));
        QCOMPARE(rig.find<QLineEdit>("loadingSensorSerial")->text(), QStringLiteral("77"));
    }

    void rangeEditors_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<QString>("targetHeader");
        // For a bridge both capacities are positive and equal the range, with 0.001 as the
        // smallest. For a voltage input the limits run from minus the range to the range, and the
        // lower capacity starts at the negative end: 5 gives -5 to 5.
        QTest::newRow("bridge") << Road::simulatedBridge << 4 << 1000.0 << " N" << 0.001 << 1000.0 << 1000.0
                                << 1000.0 << "目标载荷（N）";
        // A range of 0 counts as 0.001, so the capacities keep a usable value and do not collapse
        // to zero. For a voltage input the same floor gives -0.001 to 0.001.
        QTest::newRow("bridge without a range")
            << Road::simulatedBridge << 4 << 0.0 << " N" << 0.001 << 0.001 << 0.001 << 0.001 << "目标载荷（N）";
        QTest::newRow("bridge without a unit")
            << Road::simulatedBridge << 255 << 50.0 << "" << 0.001 << 50.0 << 50.0 << 50.0 << "目标载荷";
        QTest::newRow("voltage") << Road::directVoltage << 41 << 5.0 << " V" << -5.0 << 5.0 << 5.0 << -5.0
                                 << "参考电压（V）";
        QTest::newRow("voltage without a range")
            << Road::directVoltage << 41 << 0.0 << " V" << -0.001 << 0.001 << 0.001 << -0.001 << "参考电压（V）";
        QTest::newRow("voltage without a unit")
            << Road::directVoltage << 255 << 5.0 << "" << -5.0 << 5.0 << 5.0 << -5.0 << "参考电压（）";
    }
    void rangeEditors() {
        QFETCH(Road, road);
        QFETCH(int, unit);
        QFETCH(double, range);
        QFETCH(QString, suffix);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(QString, targetHeader);
        PanelRig rig(channelsOf(road));
        rig.chooseUnit(4);
        auto* rangeEditor = rig.find<QDoubleSpinBox>("loadingSensorRange");
        // Moves the range off the target first, so that setting it below is a change even if the
        // editor already held that value. A spin box emits nothing when it is set to its current
        // value.
        rangeEditor->setValue(range + 1.0);
        // 255 stands for no unit, which the selector shows as no current entry. chooseUnit(4)
        // above makes sure that a unit was chosen before it is taken away.
        if (unit == 255) {
            rig.find<QComboBox>("loadingSensorUnit")->setCurrentIndex(-1);
        } else {
            rig.chooseUnit(unit);
        }

        // Set after the unit, so the capacities are derived from the final unit and range
        // together.
        rangeEditor->setValue(range);

        QCOMPARE(rig.p().calibrationParameters().unitCode, static_cast<std::uint8_t>(unit));
        QCOMPARE(rangeEditor->suffix(), suffix);
        for (const char* name : {"positiveCalibrationCapacity", "negativeCalibrationCapacity"}) {
            const auto* capacity = rig.find<QDoubleSpinBox>(name);
            QCOMPARE(capacity->minimum(), minimum);
            QCOMPARE(capacity->maximum(), maximum);
            QCOMPARE(capacity->suffix(), suffix);
        }
        QCOMPARE(rig.find<QDoubleSpinBox>("positiveCalibrationCapacity")->value(), upper);
        QCOMPARE(rig.find<QDoubleSpinBox>("negativeCalibrationCapacity")->value(), lower);
        QCOMPARE(rig.headers().at(1), targetHeader);
    }

    // A saved table holds its targets in the unit and range it was made
    // for. Changing either ends it: nothing can be saved again under the new
    // unit with the old numbers, and the headers follow the unit.
    void savedTableEndsWithItsUnitOrRange_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<int>("unit"); // -1: the range changes instead
        QTest::addColumn<QString>("targetHeader");
        QTest::newRow("bridge, unit") << Road::simulatedBridge << 47 << "目标载荷（kN）";
        QTest::newRow("bridge, range") << Road::simulatedBridge << -1 << "目标载荷（N）";
        QTest::newRow("voltage, unit") << Road::directVoltage << 17 << "参考电压（mm）";
        QTest::newRow("voltage, range") << Road::directVoltage << -1 << "参考电压（V）";
    }
    void savedTableEndsWithItsUnitOrRange() {
        QFETCH(Road, road);
        QFETCH(int, unit);
        QFETCH(QString, targetHeader);
        PanelRig rig(channelsOf(road));
        generateTable(rig, road);
        // A voltage input gets small values within its range of 10, while a bridge gets values in
        // the thousands. The three values fill the three rows.
        rig.captureAll(isBridge(road) ? std::vector<double>{0.0, 1000.0, 2000.0} : std::vector<double>{1.0, 1.5, 2.0});
        // Unsaved points lock the unit and the range.
        QVERIFY(!rig.find<QComboBox>("loadingSensorUnit")->isEnabled());
        QVERIFY(!rig.find<QDoubleSpinBox>("loadingSensorRange")->isEnabled());
        // A bridge takes an extra step in which its parameters are saved before the table. The
        // other inputs here do without it.
        if (isBridge(road)) {
            rig.click("saveCalibrationParameters");
        }
        rig.click("saveLoadingCalibration");
        QVERIFY(!CalibrationPanelProbe::sessionDirty(rig.p()));
        // The archive is read now and compared byte for byte at the end. It must not be empty,
        // since a missing file would give the same empty array both times.
        const QString archive = tovrin::desktop::calibrationFilePath(rig.bench.channel());
        const QByteArray saved = contentsOf(archive);
        QVERIFY(!saved.isEmpty());
        // Saving a bridge table writes to the device once, and a voltage table goes to the archive
        // alone. The same count is expected after the change.
        QCOMPARE(rig.bench.state->calibrationWrites, isBridge(road) ? 1 : 0);

        if (unit >= 0) {
            // Saving has released the unit and the range, which unsaved points had locked. The
            // user can change them from here on, so the old table has to end.
            QVERIFY(rig.find<QComboBox>("loadingSensorUnit")->isEnabled());
            rig.chooseUnit(unit);
        } else {
            auto* range = rig.find<QDoubleSpinBox>("loadingSensorRange");
            QVERIFY(range->isEnabled());
            // Half of the present range is certain to be a different value, whichever road was
            // generated.
            range->setValue(range->value() / 2.0);
        }

        QCOMPARE(rig.table()->rowCount(), 0);
        QVERIFY(CalibrationPanelProbe::points(rig.p()).empty());
        QCOMPARE(rig.headers().at(1), targetHeader);
        // The button is off, and a click is sent as well, to show that no second write and no new
        // archive come out of the ended table.
        QVERIFY(!rig.find<QPushButton>("saveLoadingCalibration")->isEnabled());
        rig.click("saveLoadingCalibration");
        QCOMPARE(rig.bench.state->calibrationWrites, isBridge(road) ? 1 : 0);
        QCOMPARE(contentsOf(archive), saved);
        // The next table is made in the new unit and range.
        rig.click("generateCalibration");
        // The panel is not left in a dead state: a new table with the same number of rows can be
        // generated at once.
        QCOMPARE(rig.table()->rowCount(), 3);
        QCOMPARE(rig.headers().at(1), targetHeader);
    }

    void widthReflow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cardsSideBySide");
        QTest::addColumn<bool>("actionsSideBySide");
        // The actions go side by side from 790 and the cards from 850. The widths stand directly
        // on both sides of the two limits, so a limit that is off by one fails.
        QTest::newRow("789") << 789 << false << false;
        QTest::newRow("790") << 790 << false << true;
        QTest::newRow("849") << 849 << false << true;
        QTest::newRow("850") << 850 << true << true;
    }
    void widthReflow() {
        QFETCH(int, width);
        QFETCH(bool, cardsSideBySide);
        QFETCH(bool, actionsSideBySide);
        PanelRig rig({benchBridge()});
        // The panel starts on the other side of a limit, so the resize has to change a layout. 850
        // comes from 700, where both are stacked. The others come from 1000, where both are side
        // by side: 849 and 790 turn the cards, and 789 turns the actions too.
        rig.panel->resize(width == 850 ? 700 : 1000, 900);
        rig.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.panel));

        rig.panel->resize(width, 900);
        // Lets the resize and the layout it causes take effect before the directions are read.
        QApplication::processEvents();

        const auto direction = [](bool sideBySide) {
            return sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        };
        for (QBoxLayout* row : {CalibrationPanelProbe::nameplateRow(rig.p()), CalibrationPanelProbe::loadingRow(rig.p())}) {
            QCOMPARE(row->direction(), direction(cardsSideBySide));
            // Turning a row must leave the gap between its cards at 14 in both directions.
            QCOMPARE(row->spacing(), 14);
        }
        QCOMPARE(CalibrationPanelProbe::actionRow(rig.p())->direction(), direction(actionsSideBySide));
    }
};

QTEST_MAIN(CalibrationPanelEditorsTest)
#include "test_calibration_panel_editors.moc"
