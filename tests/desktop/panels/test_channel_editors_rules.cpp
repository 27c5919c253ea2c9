// When the channel configuration editors may be used and what the nameplate
// form's buttons say, over the facts they depend on.
#include "desktop/panels/channel_editor_rules.h"

#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// With valid false the bridge settings stay as default-constructed, which stands for a bridge
// channel whose sensor has not been set up.
ChannelDescriptor bridge(bool valid) {
    ChannelDescriptor channel;
    channel.input = InputKind::bridge;
    if (valid) {
        channel.sensor.bridgeSettings = BridgeSettings{4, 2.0, 100.0, true};
    }
    return channel;
}

} // namespace

class ChannelEditorRulesTest : public QObject {
    Q_OBJECT

private slots:
    void rowEditors_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("selectedRow");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        // These five columns share one rule: editable while idle, except on the row being
        // calibrated. The loop gives 20 rows, and the three below it cover the columns that
        // differ.
        for (const int column : {2, 3, 4, 5, 7}) {
            const QByteArray name = "column " + QByteArray::number(column);
            QTest::newRow(name + ", idle") << column << true << false << false << true;
            QTest::newRow(name + ", idle, calibrating row") << column << true << true << true << false;
            // A running calibration locks its own row and leaves the others editable.
            QTest::newRow(name + ", idle, another row while calibrating") << column << true << false << true << true;
            QTest::newRow(name + ", acquiring") << column << false << false << false << false;
        }
        // Column 8 stays enabled even on the calibrating row, but acquisition locks it like the
        // rest.
        QTest::newRow("column 8, idle, calibrating row") << 8 << true << true << true << true;
        QTest::newRow("column 8, acquiring") << 8 << false << false << false << false;
        // Column 11 must stay enabled although acquisition and a calibration on the same row would
        // each lock an ordinary column.
        QTest::newRow("calibration button while acquiring") << 11 << false << true << true << true;
    }
    void rowEditors() {
        QFETCH(int, column);
        QFETCH(bool, idle);
        QFETCH(bool, selectedRow);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QCOMPARE(rowEditorEnabled(column, idle, selectedRow, busy), enabled);
    }

    // The form over idle, busy, the kind of nameplate, the draft and the
    // serial-number draft.
    void nameplateForm_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("calculated");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("serial"); // "" none, else the draft's text
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("editors");
        QTest::addColumn<bool>("serialOk");

        QTest::newRow("bridge, nothing unsaved") << false << false << true << false << false << "" << false << false
                                                 << false << true << true;
        QTest::newRow("bridge draft") << false << false << true << false << true << "" << true << true << true << true
                                      << true;
        // Acquisition blocks saving, discarding and editing, yet the draft still counts as unsaved
        // and is not lost.
        QTest::newRow("bridge draft while acquiring") << false << false << false << false << true << "" << true << false
                                                      << false << false << true;
        // A serial number alone makes the form unsaved and can be saved, although the draft flag
        // is false.
        QTest::newRow("bridge serial draft alone") << false << false << true << false << false << "1234" << true << true
                                                   << true << true << true;
        // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold.
        // Saving is blocked, but discarding and editing stay possible, so the user can correct the
        // entry.
        QTest::newRow("bridge serial beyond 32 bits") << false << false << true << false << true << "4294967296" << true
                                                      << false << true << true << false;
        // A calibration in progress does not lock a bridge nameplate. The local draft below
        // differs: there it blocks saving and editing and leaves just discarding.
        QTest::newRow("bridge draft while calibrating") << false << false << true << true << true << "" << true << true
                                                        << true << true << true;
        QTest::newRow("calculated channel") << false << true << true << false << false << "" << false << false << false
                                            << false << true;
        QTest::newRow("local, nothing unsaved") << true << false << true << false << false << "" << false << false
                                                << false << true << true;
        QTest::newRow("local draft") << true << false << true << false << true << "" << true << true << true << true
                                     << true;
        QTest::newRow("local draft while calibrating") << true << false << true << true << true << "" << true << false
                                                       << true << false << true;
        // The number would not parse, but a local nameplate disregards it: nothing is unsaved and
        // the serial counts as fine.
        QTest::newRow("local ignores a serial draft") << true << false << true << false << false << "4294967296"
                                                      << false << false << false << true << true;
    }
    void nameplateForm() {
        QFETCH(bool, local);
        QFETCH(bool, calculated);
        QFETCH(bool, idle);
        QFETCH(bool, busy);
        QFETCH(bool, draft);
        QFETCH(QString, serial);
        QFETCH(bool, unsaved);
        QFETCH(bool, save);
        QFETCH(bool, discard);
        QFETCH(bool, editors);
        QFETCH(bool, serialOk);
        NameplateFacts facts;
        facts.channelSelected = true;
        facts.calculated = calculated;
        facts.localNameplate = local;
        facts.idle = idle;
        facts.calibrationBusy = busy;
        facts.draft = draft;
        // The text stands for two facts: whether there is a serial draft at all, and whether it
        // parses.
        facts.serialDraft = !serial.isEmpty();
        bool parses = false;
        // Only the success flag matters. toUInt clears it for text that is no number and for one
        // beyond the range, so "1234" passes and "4294967296" does not.
        serial.toUInt(&parses);
        // No draft counts as parsing, otherwise every row without a serial number would report a
        // bad one.
        facts.serialParses = serial.isEmpty() || parses;
        // Unit, sensitivity and range are complete here, so that a local nameplate is not refused
        // for a missing value. localNameplateNeedsValues varies those.
        facts.unitChosen = true;
        facts.sensitivity = 2.0;
        facts.range = 100.0;
        facts.sensitivityUnitChoices = 3;
        const NameplateControls controls = nameplateControls(facts);
        QCOMPARE(controls.unsaved, unsaved);
        // Follows the nameplate draft alone. In the row "bridge serial draft alone" the form is
        // unsaved while this stays false.
        QCOMPARE(controls.draftPending, draft);
        QCOMPARE(controls.saveEnabled, save);
        QCOMPARE(controls.discardEnabled, discard);
        QCOMPARE(controls.editorsEnabled, editors);
        // With three units to choose from, the unit box follows the other editors. The case of a
        // single choice is tested below.
        QCOMPARE(controls.sensitivityUnitEnabled, editors);
        QCOMPARE(controls.serialOk, serialOk);
    }

    // A local nameplate is saved only complete: a unit, a sensitivity and a
    // range; the sensitivity unit needs a choice to make.
    void localNameplateNeedsValues_data() {
        QTest::addColumn<bool>("unit");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("range");
        QTest::addColumn<bool>("save");
        QTest::newRow("complete") << true << 0.5 << 10.0 << true;
        QTest::newRow("no unit") << false << 0.5 << 10.0 << false;
        QTest::newRow("sensitivity 0") << true << 0.0 << 10.0 << false;
        QTest::newRow("range 0 (未设置)") << true << 0.5 << 0.0 << false;
        // Zero is what marks a sensitivity as missing. A negative one is a real value, so it can
        // be saved.
        QTest::newRow("negative sensitivity") << true << -0.5 << 10.0 << true;
    }
    void localNameplateNeedsValues() {
        QFETCH(bool, unit);
        QFETCH(double, sensitivity);
        QFETCH(double, range);
        QFETCH(bool, save);
        // Facts not set here keep their defaults. The form is idle and has a draft, so the three
        // values decide alone whether it can be saved.
        NameplateFacts facts;
        facts.channelSelected = true;
        facts.localNameplate = true;
        facts.idle = true;
        facts.draft = true;
        facts.unitChosen = unit;
        facts.sensitivity = sensitivity;
        facts.range = range;
        facts.sensitivityUnitChoices = 1;
        const NameplateControls controls = nameplateControls(facts);
        QCOMPARE(controls.saveEnabled, save);
        // A missing value blocks saving but not editing, or the user could not fill it in.
        QVERIFY(controls.editorsEnabled);
        QVERIFY(!controls.sensitivityUnitEnabled); // one choice only
    }

    void nothingSelected() {
        NameplateFacts facts;
        // Idle and draft would allow saving and discarding if a channel were selected. Its absence
        // must override both.
        facts.idle = true;
        facts.draft = true; // a stale fact without a channel counts for nothing
        const NameplateControls controls = nameplateControls(facts);
        QVERIFY(!controls.unsaved && !controls.saveEnabled && !controls.discardEnabled && !controls.editorsEnabled);
    }

    void hintAndSettingsState() {
        // The first argument tells idle, the second an unfinished calibration. While acquiring,
        // the advice to stop comes first, even with a calibration open.
        QCOMPARE(configurationHintText(false, true), QStringLiteral("停止采集并等待记录保存后，可修改通道设置。"));
        QCOMPARE(configurationHintText(true, true),
                 QStringLiteral("当前通道有未完成的标定。点击该通道的「设置」，保存或取消后即可修改输入。"));
        QCOMPARE(configurationHintText(true, false),
                 QStringLiteral("双击通道或点击“设置”打开标定。停止采集后可调整采样率，同组通道一起生效。"));

        const ChannelDescriptor unset = bridge(false);
        const ChannelDescriptor set = bridge(true);
        ChannelDescriptor iepe;
        iepe.input = InputKind::iepe;
        // The calls go down the order of precedence, each dropping the fact that decided the one
        // before: own pending changes, those of another group, acquisition, and last the channel
        // itself. The unset bridge is passed throughout, to show that its message gives way to the
        // others.
        QCOMPARE(settingsStateText(true, true, true, &unset), QStringLiteral("待应用，尚未改变设备配置"));
        QCOMPARE(settingsStateText(false, true, true, &unset), QStringLiteral("其他采样组有待应用参数"));
        QCOMPARE(settingsStateText(false, false, true, &unset), QStringLiteral("采集中 · 输入参数已锁定"));
        // No channel is a permitted input and reads as in effect.
        QCOMPARE(settingsStateText(false, false, false, nullptr), QStringLiteral("已生效"));
        // Missing bridge settings matter to a bridge input alone. The IEPE channel has none either
        // and still counts as in effect.
        QCOMPARE(settingsStateText(false, false, false, &iepe), QStringLiteral("已生效"));
        QCOMPARE(settingsStateText(false, false, false, &set), QStringLiteral("已生效"));
        QCOMPARE(settingsStateText(false, false, false, &unset), QStringLiteral("传感器参数尚未设置"));
    }
};

QTEST_MAIN(ChannelEditorRulesTest)
#include "test_channel_editors_rules.moc"
