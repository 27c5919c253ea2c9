// The calibration panel's refresh on the real controller: a finished capture
// judged and taken over once, never a previous capture's result; enable
// states, tool tips and texts per state and road; the active method; the
// IEPE step hint; the live reading; and a steady tick that changes nothing.
#include "calibration_panel_rig.h"
#include "core/sample_flags.h"
#include "stored_calibration_probe.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::SampleBlockPtr;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::ControllerProbe;

namespace {

// The four input roads that the data rows run through. The order matters a little: the "capturing,
// road %d" rows print the enumerator's value, so simulatedBridge shows up as road 0 and
// directVoltage as road 3.
enum class Road { simulatedBridge, instrumentBridge, iepe, directVoltage };

// Channels the rig is built with for a road. The instrument bridge alone gets a second channel,
// the companion, because its microvolt reading and its natural zero are taken from there and not
// from the bench channel.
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

// Sets the real option for the instrument bridge alone; it has to agree with channelsOf, which
// gives that road the companion channel.
PanelOptions optionsOf(Road road) {
    PanelOptions options;
    options.real = road == Road::instrumentBridge;
    return options;
}

// One block of 4800 raw samples starting at index 0, which is exactly what a full capture needs
// ("4800 / 4800"). The default code is the ramp 0, 1, ... 4799: its mean is 4799 / 2 = 2399.5 and
// its standard deviation sqrt((4800 * 4800 - 1) / 12) = 1385.641, the numbers the bridge rows
// expect. The flags are passed on to rawBlock with the samples.
SampleBlockPtr codes(const std::string& id, std::uint32_t flags = 0,
                     std::function<std::int32_t(std::uint64_t)> code = [](std::uint64_t k) {
                         return static_cast<std::int32_t>(k);
                     }) {
    return tovrin::testing::rawBlock(id, 0, 4800, code, flags);
}

// One second of a double-valued channel, such as a companion's microvolts.
SampleBlockPtr values(const std::string& id, double value) {
    // This block carries real values instead of raw codes. With 4800 equal values the mean is the
    // value itself, so -12.25 comes back as -12.250 in the natural zero's status.
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = id;
    block->rate = tovrin::SampleRate{4800, 1};
    block->values = tovrin::RealSamples(4800, value);
    return block;
}

// Fills in parameters that suit the road and generates the table through the panel's own button.
// Call it before startPreview: generateCalibration is disabled while a preview runs. The capacity
// is 1000 for the bridges and 10 for the other two roads.
void generateTable(PanelRig& rig, Road road, int points = 3) {
    rig.setParameters(isBridge(road) ? 4 : road == Road::iepe ? 8 : 41, isBridge(road) ? 1000.0 : 10.0, points, 2.0,
                      1.0);
    rig.click("generateCalibration");
    // The row count shows that the click had an effect; a refused generation would otherwise
    // surface much later, as a wrong cell or a missing point.
    QCOMPARE(rig.table()->rowCount(), points);
}

// Starts the preview on the rig, not through the panel's button, and then refreshes the controller
// by hand so that the panel learns of it and enables the capture buttons. A test that calls this
// also stops the preview before it ends.
void startPreview(PanelRig& rig) {
    QVERIFY(rig.bench.rig->startPreview());
    rig.controller().refreshAcquisition();
}

// Returns an invalid QColor when the item has no foreground brush of its own. An accepted cell is
// compared with QColor(), so it must carry no colour at all; a cell painted explicitly in the
// default text colour would fail.
QColor textColour(const QTableWidgetItem* item) {
    const QVariant brush = item->data(Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

// What the fed samples make of a capture. Alarm, lostFrames and noAc still deliver 4800 samples
// and show numbers in the table, but the point is refused; timeout delivers none.
enum class Outcome { accepted, alarm, lostFrames, noAc, timeout };

// Widgets whose enable state the rules decide.
const QStringList kRuled{"generateCalibration",      "calibrationPreview",         "captureCalibrationPoint",
                         "captureNaturalZero",       "saveCalibrationParameters",  "saveLoadingCalibration",
                         "recallLoadingCalibration", "cancelCalibration",          "enableLoadingCalibration",
                         "loadingSensorUnit",        "loadingSensorRange",         "calibrationPointCount",
                         "negativeCalibrationCapacity", "calibrationReferenceFrequency", "loadingSensorSerial",
                         "saveLoadingSensorSerial",  "loadingSensorType",          "simulatedCalibrationVoltage",
                         "simulatedCalibrationIepeRms"};

// States that enableRules brings the panel into. They build on each other: dirty means a generated
// table, previewing adds a running preview and capturing a requested point. The recording state
// has no table, and taskActive has a table and a waiting task but no preview.
enum class State { idle, dirty, previewing, capturing, recording, taskActive };

} // namespace

// QTest stores the columns of a data row as QVariant, so the types used with addColumn and QFETCH
// must be known to the meta-type system. The macro has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(ChannelDescriptor)

class CalibrationPanelRefreshTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each data row as well as before each plain test, so settings stored
    // by one row cannot change the start state of the next.
    void init() { PrivateStorage::clearSettings(); }

    // The cells are two statistics and then the sample count with its verdict. For a bridge or a
    // voltage these are mean and spread; for IEPE the AC part comes first and the mean second,
    // which is why the same samples give 1.414214 / 2.000000 on one road and 2.000000 / 1.414214
    // on the other.
    void captureResult_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells"); // columns 2 to 4
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("status");
        const QString flagged = "采集窗口有测量条件报警或丢帧，该点未接受；请排除异常后重新采集。";
        // Row 0 has open points after it, so the status asks for the next load. The "last row"
        // cases use row 2 of a three-point table and expect the text for a complete table.
        QTest::newRow("bridge, accepted") << Road::simulatedBridge << Outcome::accepted << 0
                                          << QStringList{"2399.500", "1385.641", "4800 / 已采集"} << true
                                          << "该点已采集，请施加下一加载点的载荷。";
        QTest::newRow("bridge, last row") << Road::simulatedBridge << Outcome::accepted << 2
                                          << QStringList{"2399.500", "1385.641", "4800 / 已采集"} << true
                                          << "加载点已齐；检查表格后保存参数，再保存标定。";
        QTest::newRow("bridge, alarm") << Road::simulatedBridge << Outcome::alarm << 0
                                       << QStringList{"2399.500", "1385.641", "4800 / 报警，未接受"} << false
                                       << flagged;
        QTest::newRow("bridge, lost frames") << Road::simulatedBridge << Outcome::lostFrames << 0
                                             << QStringList{"2399.500", "1385.641", "4800 / 丢帧，未接受"} << false
                                             << flagged;
        // No samples arrive in this case, so both statistics stay a dash, the count is 0, and the
        // reason for the failure appears in the cell as well as in the status.
        QTest::newRow("bridge, timed out") << Road::simulatedBridge << Outcome::timeout << 1
                                           << QStringList{"—", "—", "0 / 标定点采集超时"} << false
                                           << "标定点采集超时";
        QTest::newRow("IEPE, accepted") << Road::iepe << Outcome::accepted << 0
                                        << QStringList{"1.414214", "2.000000", "4800 / 已采集"} << true
                                        << "该点已采集，请调整到下一个参考值。";
        QTest::newRow("IEPE, last row") << Road::iepe << Outcome::accepted << 2
                                        << QStringList{"1.414214", "2.000000", "4800 / 已采集"} << true
                                        << "标定点已齐。停止预览后可保存标定。";
        // A constant code of 1 has an AC part of 0 and a mean of 1. All 4800 samples are there,
        // yet the point is refused, because an IEPE point is judged by its AC part.
        QTest::newRow("IEPE, no AC signal") << Road::iepe << Outcome::noAc << 0
                                            << QStringList{"0.000000", "1.000000", "4800 / 无交流信号，未接受"}
                                            << false << "未测到交流信号。请施加参考信号后重新采集该点。";
        QTest::newRow("voltage, accepted") << Road::directVoltage << Outcome::accepted << 1
                                           << QStringList{"2.000000", "1.414214", "4800 / 已采集"} << true
                                           << "该点已采集，请调整到下一个参考值。";
    }
    // Runs one capture from the click to the result: build the table, preview, select the row,
    // request the point, feed an outcome, refresh. The refresh is the step where the panel takes
    // the result over, so nothing is checked between the feed and it.
    void captureResult() {
        QFETCH(Road, road);
        QFETCH(Outcome, outcome);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(bool, accepted);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road), optionsOf(road));
        generateTable(rig, road);
        if (row == 2) { // the others taken already: the last one completes the table
            // The probe enters these two points directly, without samples. It must happen after
            // the table is generated, since the points belong to its rows, and it leaves row 2 as
            // the one still open.
            CalibrationPanelProbe::capture(rig.p(), 0, 1.0, 0.5);
            CalibrationPanelProbe::capture(rig.p(), 1, 1.0, 0.5);
        }
        startPreview(rig);
        // The capture button works on the selected row, so the selection has to be set before the
        // click; captureRow then confirms which row is waiting.
        rig.table()->setCurrentCell(row, 0);
        rig.click("captureCalibrationPoint");
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), row);

        // Codes 0 to 4 in turn have a mean of 2 and a variance of (4 + 1 + 0 + 1 + 4) / 5 = 2, so
        // the AC part is sqrt(2) = 1.414214. The 4800 samples hold 960 whole cycles, so no partial
        // cycle shifts the result.
        const auto cycle = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 5); };
        switch (outcome) {
        // Bridges get the default ramp, the voltage roads the five-step cycle, to match the
        // expected cells of each.
        case Outcome::accepted: rig.bench.rig->feed({isBridge(road) ? codes(kBench) : codes(kBench, 0, cycle)}); break;
        case Outcome::alarm: rig.bench.rig->feed({codes(kBench, tovrin::SampleFlags::deviceInvalid)}); break;
        case Outcome::lostFrames: rig.bench.rig->feed({codes(kBench, tovrin::SampleFlags::gap)}); break;
        case Outcome::noAc: rig.bench.rig->feed({codes(kBench, 0, [](std::uint64_t) { return 1; })}); break;
        case Outcome::timeout:
            // The rig's clock is moved by hand, so the timeout needs no real waiting. The feed
            // that follows is empty: the capture must end by time alone, with 0 samples counted.
            rig.bench.rig->clock->advance(std::chrono::seconds(16));
            rig.bench.rig->feed({});
            break;
        }
        rig.controller().refreshAcquisition();

        // captureRow is -1 when no capture is pending, -2 while a natural zero is pending, and
        // otherwise the row being captured. A refused or timed-out capture must also return to -1,
        // or the panel would stay busy.
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -1);
        QCOMPARE((QStringList{rig.cell(row, 2), rig.cell(row, 3), rig.cell(row, 4)}), cells);
        // The two statistics and the verdict share one colour: red if the point was refused, the
        // table's default if it was taken.
        for (int column = 2; column < 5; ++column) {
            QCOMPARE(textColour(rig.table()->item(row, column)), accepted ? QColor() : QColor("#c62828"));
        }
        QCOMPARE(rig.status(), status);
        // The cells show measured numbers even for a refused point, so the stored point is checked
        // separately; it must stay empty, or a bad window would end up in the calibration.
        QCOMPARE(CalibrationPanelProbe::points(rig.p())[static_cast<std::size_t>(row)].has_value(), accepted);
        // After an accepted point the selection moves down by one, ready for the next click. Row 2
        // is the last of three and has no row to move to. A refused row is not checked here.
        if (accepted && row < 2) {
            QCOMPARE(rig.table()->currentRow(), row + 1);
        }
        // Taken once: a second refresh changes nothing.
        const QString before = rig.status();
        // The controller's snapshot still holds the finished capture at the second refresh. The
        // marker text would be overwritten with the verdict if the panel took that result again,
        // and the status would change with it.
        CalibrationPanelProbe::setSessionDirty(rig.p(), true);
        rig.table()->item(row, 4)->setText(QStringLiteral("seen"));
        rig.controller().refreshAcquisition();
        QCOMPARE(rig.cell(row, 4), QStringLiteral("seen"));
        QCOMPARE(rig.status(), before);
        rig.bench.rig->stopPreview();
    }

    // The simulated bridge reports its zero in counts, from the ramp's mean of 2399.5; the
    // instrument bridge reports microvolts from the companion.
    void naturalZeroResult_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("status");
        QTest::newRow("simulated") << Road::simulatedBridge << "自然零点已采集：2399.500 count";
        QTest::newRow("instrument") << Road::instrumentBridge << "自然零点已采集：-12.250 µV";
    }
    void naturalZeroResult() {
        QFETCH(Road, road);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // The option must be ticked before the preview starts, because the check box is locked
        // while the channel acquires.
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        startPreview(rig);
        rig.click("captureNaturalZero");
        // -2 marks a natural zero, which belongs to no table row. No table has been generated in
        // this test either.
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -2);

        // On the instrument road the companion's block is the only one fed. The result of -12.250
        // µV therefore cannot have come from the bench channel's codes.
        rig.bench.rig->feed({road == Road::instrumentBridge ? values(kBenchCompanion, -12.25) : codes(kBench)});
        rig.controller().refreshAcquisition();

        QCOMPARE(rig.status(), status);
        QVERIFY(CalibrationPanelProbe::naturalZero(rig.p()).has_value());
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -1);
        rig.bench.rig->stopPreview();
    }

    // A natural zero may be taken before there is a point table; generating
    // the table keeps it, and says so.
    void aNaturalZeroTakenBeforeTheTableIsKept() {
        PanelRig rig(channelsOf(Road::simulatedBridge));
        // The parameters are filled in but not yet generated, so the capture below runs with an
        // empty table.
        rig.setParameters(4, 1000.0, 3, 2.0, 1.0);
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        startPreview(rig);
        rig.click("captureNaturalZero");
        rig.bench.rig->feed({codes(kBench)});
        rig.controller().refreshAcquisition();
        QCOMPARE(rig.status(), QStringLiteral("自然零点已采集：2399.500 count"));
        // The preview has to end, and the panel has to be refreshed to notice it, before
        // generateCalibration is enabled again. The zero must survive this step too.
        rig.bench.rig->stopPreview();
        rig.controller().refreshAcquisition();
        QCOMPARE(CalibrationPanelProbe::naturalZero(rig.p()), std::optional<double>(2399.5));

        // Generating the table starts new points, but the zero of 2399.5 must not be dropped with
        // the old ones. The check on the status covers its ending alone, since the sentence about
        // the kept zero follows the table's own message.
        rig.click("generateCalibration");
        QCOMPARE(rig.table()->rowCount(), 3);
        QCOMPARE(CalibrationPanelProbe::naturalZero(rig.p()), std::optional<double>(2399.5));
        QVERIFY2(rig.status().endsWith(QStringLiteral("已保留此前采集的自然零点。")), qPrintable(rig.status()));
    }

    // A display setting changed between two points: until the engine has
    // built the new series the controller keeps its last snapshot, which
    // still shows the first point's finished capture. The second point waits
    // for its own samples.
    void previousResultIsNotTaken() {
        PanelRig rig(channelsOf(Road::simulatedBridge));
        generateTable(rig, Road::simulatedBridge);
        startPreview(rig);
        // Constant codes make the two captures easy to tell apart: the first has a mean of exactly
        // 1000, the second of exactly 2000.
        const auto steady = [](std::int32_t code) { return [code](std::uint64_t) { return code; }; };
        rig.click("captureCalibrationPoint");
        rig.bench.rig->feed({tovrin::testing::rawBlock(kBench, 0, 4800, steady(1000))});
        rig.controller().refreshAcquisition();
        QCOMPARE(rig.cell(0, 2), QStringLiteral("1000.000"));
        // The first point was accepted and the selection moved on, so the next click captures row
        // 1 without selecting it here.
        QCOMPARE(rig.table()->currentRow(), 1);

        // The display mode must change before the second click: it is what leaves the old
        // snapshot, with its finished capture, in place. No samples are fed before the refresh, so
        // whatever the panel took now would be the first point's result.
        rig.controller().setDisplayMode(1);
        rig.click("captureCalibrationPoint");
        rig.controller().refreshAcquisition();
        // What the controller shows is still the first point's result.
        QVERIFY(rig.controller().snapshot().capture.complete);
        // These two checks prove that the trap is set: a complete capture with a mean of 1000 is
        // there to be taken. Without them the test could pass merely because the snapshot was
        // already empty.
        QCOMPARE(rig.controller().snapshot().capture.mean, 1000.0);
        // Row 1 is still pending, has no point and shows the waiting text; had the old result been
        // taken, it would read 1000.000.
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), 1);
        QVERIFY(!CalibrationPanelProbe::points(rig.p())[1].has_value());
        QCOMPARE((QStringList{rig.cell(1, 2), rig.cell(1, 4)}), (QStringList{"—", "准备采集…"}));

        // The block starts at index 4800, right after the first one's 0 to 4799, so the stream has
        // no gap that would get the point refused as lost frames.
        rig.bench.rig->feed({tovrin::testing::rawBlock(kBench, 4800, 4800, steady(2000))});
        rig.controller().refreshAcquisition();
        QCOMPARE(CalibrationPanelProbe::captureRow(rig.p()), -1);
        QCOMPARE((QStringList{rig.cell(1, 2), rig.cell(1, 4)}), (QStringList{"2000.000", "4800 / 已采集"}));
        QCOMPARE(CalibrationPanelProbe::points(rig.p())[1]->mean, 2000.0);
        rig.bench.rig->stopPreview();
    }

    // Each row lists the enabled widgets in the order of kRuled, because the test collects them in
    // that order and compares the lists as they are. A widget left out is expected to be disabled.
    // saveLoadingCalibration and saveLoadingSensorSerial appear in no row, so a rule that enables
    // them in one of these states fails the test.
    void enableRules_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("previewText");
        const QString start = "开始标定预览";
        const QString stop = "停止标定预览";
        const QStringList idleBridge{"generateCalibration", "calibrationPreview", "saveCalibrationParameters",
                                     "recallLoadingCalibration", "cancelCalibration", "enableLoadingCalibration",
                                     "loadingSensorUnit", "loadingSensorRange", "calibrationPointCount",
                                     "loadingSensorSerial", "loadingSensorType"};
        QTest::newRow("simulated bridge, idle") << Road::simulatedBridge << State::idle << idleBridge << start;
        QTest::newRow("instrument bridge, idle") << Road::instrumentBridge << State::idle << idleBridge << start;
        // IEPE differs from the other roads when idle: with no table yet, neither the preview nor
        // cancel is offered. Both come with the table.
        QTest::newRow("IEPE, idle") << Road::iepe << State::idle
                                    << QStringList{"generateCalibration", "saveCalibrationParameters",
                                                   "recallLoadingCalibration", "enableLoadingCalibration",
                                                   "loadingSensorUnit", "loadingSensorRange", "calibrationPointCount",
                                                   "calibrationReferenceFrequency", "loadingSensorType",
                                                   "simulatedCalibrationIepeRms"}
                                    << start;
        QTest::newRow("voltage, idle") << Road::directVoltage << State::idle
                                       << QStringList{"generateCalibration", "calibrationPreview",
                                                      "saveCalibrationParameters", "recallLoadingCalibration",
                                                      "cancelCalibration", "enableLoadingCalibration",
                                                      "loadingSensorUnit", "loadingSensorRange",
                                                      "calibrationPointCount", "negativeCalibrationCapacity",
                                                      "loadingSensorType", "simulatedCalibrationVoltage"}
                                       << start;
        // Once a bridge has a table, its unit, range, serial and type are locked, as the points
        // depend on them; the point count stays open so that a new table can be generated. The
        // IEPE rows below keep the parameters editable with a table.
        const QStringList dirtyBridge{"generateCalibration", "calibrationPreview", "recallLoadingCalibration",
                                      "cancelCalibration", "calibrationPointCount"};
        QTest::newRow("simulated bridge, table") << Road::simulatedBridge << State::dirty << dirtyBridge << start;
        QTest::newRow("instrument bridge, table") << Road::instrumentBridge << State::dirty << dirtyBridge << start;
        QTest::newRow("IEPE, table") << Road::iepe << State::dirty
                                     << QStringList{"generateCalibration", "calibrationPreview",
                                                    "saveCalibrationParameters", "recallLoadingCalibration",
                                                    "cancelCalibration", "enableLoadingCalibration",
                                                    "loadingSensorUnit", "loadingSensorRange", "calibrationPointCount",
                                                    "calibrationReferenceFrequency", "loadingSensorType",
                                                    "simulatedCalibrationIepeRms"}
                                     << start;
        QTest::newRow("voltage, table") << Road::directVoltage << State::dirty
                                        << QStringList{"generateCalibration", "calibrationPreview",
                                                       "recallLoadingCalibration", "cancelCalibration",
                                                       "calibrationPointCount", "negativeCalibrationCapacity",
                                                       "simulatedCalibrationVoltage"}
                                        << start;
        // The natural zero can be captured on the bridges alone; the test ticks useNaturalZero on
        // each road, so the IEPE and voltage rows also show that the tick is not enough there.
        const QStringList previewBridge{"calibrationPreview", "captureCalibrationPoint", "captureNaturalZero",
                                        "cancelCalibration"};
        QTest::newRow("simulated bridge, preview") << Road::simulatedBridge << State::previewing << previewBridge << stop;
        QTest::newRow("instrument bridge, preview") << Road::instrumentBridge << State::previewing << previewBridge
                                                    << stop;
        QTest::newRow("IEPE, preview") << Road::iepe << State::previewing
                                       << QStringList{"calibrationPreview", "captureCalibrationPoint",
                                                      "cancelCalibration", "simulatedCalibrationIepeRms"}
                                       << stop;
        QTest::newRow("voltage, preview") << Road::directVoltage << State::previewing
                                          << QStringList{"calibrationPreview", "captureCalibrationPoint",
                                                         "cancelCalibration", "simulatedCalibrationVoltage"}
                                          << stop;
        // While a point is being captured the four roads agree: the one thing left to do is to
        // stop the preview, which aborts the capture.
        for (const Road road : {Road::simulatedBridge, Road::instrumentBridge, Road::iepe, Road::directVoltage}) {
            QTest::addRow("capturing, road %d", static_cast<int>(road))
                << road << State::capturing << QStringList{"calibrationPreview"} << stop;
        }
        // A recording started elsewhere is not the panel's preview, so the button keeps its start
        // text although it is disabled.
        QTest::newRow("simulated bridge, recording")
            << Road::simulatedBridge << State::recording << QStringList{"cancelCalibration"} << start;
        QTest::newRow("IEPE, recording") << Road::iepe << State::recording << QStringList{} << start;
        QTest::newRow("simulated bridge, task waiting")
            << Road::simulatedBridge << State::taskActive << QStringList{"cancelCalibration"} << start;
    }
    void enableRules() {
        QFETCH(Road, road);
        QFETCH(State, state);
        QFETCH(QStringList, enabled);
        QFETCH(QString, previewText);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // Ticked first, while the box can still be changed, so that captureNaturalZero depends on
        // the road and the state and not on a missing option.
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        // Dirty, previewing, capturing and taskActive need a table. Idle and recording are checked
        // without one.
        if (state != State::idle && state != State::recording) {
            generateTable(rig, road);
        }
        if (state == State::previewing || state == State::capturing) {
            startPreview(rig);
        }
        if (state == State::capturing) {
            rig.click("captureCalibrationPoint");
            QVERIFY(rig.p().isBusy());
        }
        if (state == State::recording) {
            // The probe sets the controller's state with no file being written. The panel is then
            // refreshed directly, since no acquisition refresh runs here to pass the change on.
            ControllerProbe::setRecordingState(rig.controller(), tovrin::RecordingWriter::State::Recording);
            rig.p().refresh();
        }
        // Declared outside the branch so that the output folder exists until the task has been
        // stopped at the end of the test.
        QTemporaryDir recordings;
        if (state == State::taskActive) {
            // A countdown task waiting an hour before it records.
            tovrin::desktop::AcquisitionTaskDefinition task;
            task.taskId = "task_1";
            task.taskName = QStringLiteral("Countdown");
            task.mode = tovrin::desktop::AcquisitionTaskMode::countdown;
            task.multipleTasks = true;
            task.channels = {kBench};
            task.outputDirectory = recordings.path();
            task.delaySeconds = 3600.0;
            task.durationSeconds = 1.0;
            QVERIFY(rig.controller().startAcquisitionTask(task));
            rig.controller().refreshAcquisition();
            QVERIFY(rig.controller().taskSummary().running);
        }

        // Reads the state from the real widgets. A renamed widget is reported by name through
        // QVERIFY2 instead of being taken for a disabled one.
        QStringList actual;
        for (const QString& name : kRuled) {
            auto* widget = rig.p().findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            if (widget->isEnabled()) {
                actual.append(name);
            }
        }
        QCOMPARE(actual, enabled);
        QCOMPARE(rig.find<QPushButton>("calibrationPreview")->text(), previewText);
        if (state == State::previewing || state == State::capturing) {
            rig.bench.rig->stopPreview();
        }
        if (state == State::taskActive) {
            rig.bench.rig->script().release();
            rig.controller().stopAcquisitionTask("task_1");
        }
    }

    void toolTips_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("serialTip");
        QTest::addColumn<QString>("typeTip");
        QTest::addColumn<QString>("lockTip");
        const QString locked = QStringLiteral("采集或记录进行中，标定参数已锁定：请先停止预览或记录。");
        // An empty lockTip means that the fields are not locked by an acquisition; the point count
        // then shows its ordinary tip and the other fields none.
        QTest::newRow("idle") << "idle" << "将传感器 SN 保存到所选设备。" << "" << "";
        QTest::newRow("draft too large") << "largeDraft" << "传感器 SN 最大为 4294967295。" << "" << "";
        QTest::newRow("nameplate draft") << "nameplateDraft" << "请先在灵敏度换算中保存单位、灵敏度和量程，可一并保存 SN。"
                                         << "" << "";
        QTest::newRow("session") << "dirty" << "将传感器 SN 保存到所选设备。"
                                 << "请先保存或取消当前标定，再切换传感器类型。" << "";
        QTest::newRow("previewing") << "preview" << "将传感器 SN 保存到所选设备。"
                                    << "请先停止采集和记录再切换传感器类型。" << locked;
    }
    // Every field the rules lock while the channel acquires says why.
    void toolTips() {
        // Builds one state per row and then compares the tips of the serial button, the two type
        // boxes and the fields locked during acquisition.
        QFETCH(QString, setup);
        QFETCH(QString, serialTip);
        QFETCH(QString, typeTip);
        QFETCH(QString, lockTip);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        if (setup == QLatin1String("largeDraft")) {
            // 4294967296 is one above the largest unsigned 32-bit number, 4294967295, so it is the
            // smallest draft that must bring up the limit's tip.
            CalibrationPanelProbe::setSerialDraft(rig.p(), kBench, QStringLiteral("4294967296"));
        } else if (setup == QLatin1String("nameplateDraft")) {
            rig.p().setNameplateDraftPending(true);
        } else if (setup == QLatin1String("dirty")) {
            generateTable(rig, Road::simulatedBridge);
        } else if (setup == QLatin1String("preview")) {
            startPreview(rig);
        }
        QCOMPARE(rig.find<QPushButton>("saveLoadingSensorSerial")->toolTip(), serialTip);
        // The nameplate page and the multipoint page each have a sensor type box; both must give
        // the same reason.
        for (const char* name : {"nameplateSensorType", "loadingSensorType"}) {
            QCOMPARE(rig.find<QComboBox>(name)->toolTip(), typeTip);
        }
        QCOMPARE(rig.find<QWidget>("calibrationPointCount")->toolTip(),
                 lockTip.isEmpty() ? QStringLiteral("每方向加载点数（含零点）") : lockTip);
        for (const char* name : {"loadingSensorUnit", "loadingSensorRange", "calibrationDecimals", "positiveCalibrationCapacity", "negativeCalibrationCapacity",
                                 "useNaturalZero"}) {
            auto* editor = rig.find<QWidget>(name);
            QCOMPARE(editor->toolTip(), lockTip);
            // The enable state is checked in one direction only. An empty tip does not mean
            // enabled: with a generated table the unit and range are locked although they show no
            // lock tip.
            if (!lockTip.isEmpty()) {
                QVERIFY2(!editor->isEnabled(), name);
            }
        }
        if (setup == QLatin1String("preview")) {
            rig.bench.rig->stopPreview();
        }
    }

    void activeMethod_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("quantity"); // shown in its default unit; empty: none
        QTest::addColumn<bool>("draftPending");
        QTest::addColumn<QString>("applyText");
        QTest::addColumn<bool>("applyEnabled");
        QTest::addColumn<QString>("enableText");
        QTest::addColumn<bool>("enableEnabled");
        QTest::addColumn<int>("badgedTab");
        // The descriptors differ in what the channel's scale currently rests on: its nameplate, a
        // curve of points, or nothing valid. The two buttons and the tab icons are expected to
        // follow from that.
        ChannelDescriptor onCurve = benchBridge();
        onCurve.scale.points = {{0.0, 0.0}, {1000.0, 10.0}};
        ChannelDescriptor raw = benchBridge();
        raw.scale.valid = false;
        ChannelDescriptor unusable = raw;
        // A sensitivity of 0 cannot give a scale, so the nameplate method must not be offered.
        // Multipoint calibration does not need it and stays available.
        unusable.sensor.bridgeSettings->sensitivityMvPerV = 0.0;
        ChannelDescriptor voltageNameplate = benchVoltageInput(InputKind::voltage, true);
        voltageNameplate.sensor.voltageNameplate = tovrin::VoltageNameplate{1000.0, 0.0, 41, 0.0};
        // The descriptor is the same as voltageNameplate; the difference comes from the quantity
        // column, which makes the test show the channel as pressure. The nameplate then no longer
        // counts as the active method.
        ChannelDescriptor otherUnit = voltageNameplate;
        QTest::newRow("bridge on its nameplate") << benchBridge() << "" << false << "灵敏度换算已启用" << false
                                                 << "启用多点标定" << true << 0;
        QTest::newRow("bridge on a curve") << onCurve << "" << false << "启用灵敏度换算" << true << "多点标定已启用" << false
                                           << 1;
        // With no valid scale neither method is active: both buttons offer to enable theirs, and a
        // badgedTab of -1 means no icon on either tab.
        QTest::newRow("raw bridge") << raw << "" << false << "启用灵敏度换算" << true << "启用多点标定" << true << -1;
        // Unsaved nameplate edits block applying the nameplate, since it would use values other
        // than those on screen; the multipoint button is unaffected.
        QTest::newRow("raw bridge, nameplate being edited")
            << raw << "" << true << "启用灵敏度换算" << false << "启用多点标定" << true << -1;
        QTest::newRow("bridge settings unusable")
            << unusable << "" << false << "启用灵敏度换算" << false << "启用多点标定" << true << -1;
        QTest::newRow("voltage nameplate") << voltageNameplate << "" << false << "灵敏度换算已启用" << false << "启用多点标定"
                                           << true << 0;
        QTest::newRow("voltage nameplate in another unit")
            << otherUnit << "pressure" << false << "启用灵敏度换算" << false << "启用多点标定" << true << -1;
    }
    void activeMethod() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, quantity);
        QFETCH(bool, draftPending);
        QFETCH(QString, applyText);
        QFETCH(bool, applyEnabled);
        QFETCH(QString, enableText);
        QFETCH(bool, enableEnabled);
        QFETCH(int, badgedTab);
        PanelRig rig({channel});
        if (!quantity.isEmpty()) {
            // The quantity has to be set before the panel's state is read, as it decides whether
            // the nameplate still matches the channel's unit.
            QVERIFY(rig.controller().setChannelQuantity(kBench, quantity, {}, true));
        }
        rig.p().setNameplateDraftPending(draftPending);
        const auto* apply = rig.find<QPushButton>("applyNameplateScale");
        const auto* enable = rig.find<QPushButton>("enableLoadingCalibration");
        QCOMPARE(apply->text(), applyText);
        QCOMPARE(apply->isEnabled(), applyEnabled);
        QCOMPARE(enable->text(), enableText);
        QCOMPARE(enable->isEnabled(), enableEnabled);
        const auto* tabs = rig.find<QTabWidget>("calibrationModes");
        // Tab 0 is the nameplate method and tab 1 the multipoint one. Comparing both tabs catches
        // a missing icon as well as a stale one left on the other tab.
        for (int tab = 0; tab < 2; ++tab) {
            QCOMPARE(!tabs->tabIcon(tab).isNull(), tab == badgedTab);
        }
    }

    // Several conditions can hold at once, and the hint shows the most pressing. The "capturing"
    // row, for example, also has a table and a running preview, but its text must be the one about
    // the capture.
    void iepeStep_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("step");
        QTest::newRow("recording") << "recording" << "请先停止记录，等待文件保存完成。";
        QTest::newRow("capturing") << "capturing" << "正在采集选中点。可用「停止标定预览」中止采集。";
        QTest::newRow("uncalibrated input") << "uncalibrated" << "IEPE 多点标定需要已校准的电压输入。";
        QTest::newRow("no range") << "noRange" << "请先填写传感器单位、量程和参考频率。";
        QTest::newRow("recalled") << "recalled" << "标定已保存。可点击「启用多点标定」。";
        QTest::newRow("recalled, enabled") << "recalledEnabled" << "多点标定已启用";
        QTest::newRow("no table") << "idle" << "点击「生成标定点表」，当前参数会一并保存。";
        QTest::newRow("no table, previewing") << "preview" << "请先停止预览，再生成标定点表。";
        QTest::newRow("table complete") << "complete" << "标定点已齐。请保存标定，再启用多点标定。";
        QTest::newRow("table complete, previewing") << "completePreview" << "标定点已齐。请停止预览，再保存标定。";
        QTest::newRow("table") << "table" << "点击「开始标定预览」，再逐点采集。";
        QTest::newRow("table, previewing") << "tablePreview" << "施加参考信号后，点击「采集选中点」。";
    }
    void iepeStep() {
        QFETCH(QString, setup);
        QFETCH(QString, step);
        ChannelDescriptor channel = benchVoltageInput(InputKind::iepe);
        if (setup == QLatin1String("uncalibrated")) {
            // Cleared before the rig is built from the descriptor, so the panel sees an
            // uncalibrated input from the start.
            channel.inputCalibrationRevision.clear();
        }
        PanelRig rig({channel});
        // The ending without its first letter matches "preview" as well as "tablePreview" and
        // "completePreview", where the P is a capital.
        const bool preview = setup.endsWith(QLatin1String("review")) || setup == QLatin1String("capturing");
        if (setup.startsWith(QLatin1String("table")) || setup.startsWith(QLatin1String("complete")) ||
            setup == QLatin1String("capturing")) {
            // Two points are enough here and match the two values handed to captureAll below,
            // which completes the table.
            generateTable(rig, Road::iepe, 2);
        }
        if (setup.startsWith(QLatin1String("complete"))) {
            rig.captureAll({0.0, 0.0});
        }
        if (setup.startsWith(QLatin1String("recalled"))) {
            // The calibration is saved, and for one row enabled, through the controller before the
            // click, so that recall finds a stored one. Its two points are (0.1, 1.0) and (0.2,
            // 2.0).
            QVERIFY(rig.controller().saveMultipointCalibration({{0.1, 1.0}, {0.2, 2.0}}, 0, std::nullopt,
                                                                tovrin::desktop::MultipointSettings{8, 10.0, 100.0}));
            if (setup == QLatin1String("recalledEnabled")) {
                QVERIFY(rig.controller().enableMultipointCalibration());
            }
            rig.click("recallLoadingCalibration");
        }
        if (setup == QLatin1String("noRange")) {
            // A range of 0 counts as not filled in, so the hint asks for the parameters before it
            // speaks of a table.
            rig.find<QDoubleSpinBox>("loadingSensorRange")->setValue(0.0);
        }
        if (preview) {
            startPreview(rig);
        }
        // The click needs both the table and the running preview made above, hence its place after
        // them.
        if (setup == QLatin1String("capturing")) {
            rig.click("captureCalibrationPoint");
        }
        if (setup == QLatin1String("recording")) {
            // Stopping is used on purpose, beside the Recording state in enableRules: the file is
            // still being saved, so the hint must go on asking to wait.
            ControllerProbe::setRecordingState(rig.controller(), tovrin::RecordingWriter::State::Stopping);
            rig.p().refresh();
        }
        QCOMPARE(rig.find<QLabel>("loadingCalibrationStep")->text(), step);
        if (preview) {
            rig.bench.rig->stopPreview();
        }
    }

    // The flags column is std::uint32_t, and QTest requires the streamed type to match the column
    // exactly, hence 0u and not 0.
    void liveReading_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("fed");
        QTest::addColumn<std::uint32_t>("flags");
        QTest::addColumn<QString>("companionNotice");
        QTest::addColumn<QString>("reading");
        QTest::newRow("IEPE, nothing yet") << Road::iepe << false << 0u << "" << "尚无实时数据";
        QTest::newRow("IEPE") << Road::iepe << true << 0u << "" << "瞬时电压 4.000000 V　换算值 4.000 g(acc)";
        QTest::newRow("voltage") << Road::directVoltage << true << 0u << "" << "当前电压 4.000000 V　换算值 4.000 V";
        QTest::newRow("simulated bridge, nothing yet") << Road::simulatedBridge << false << 0u << "" << "尚无实时数据";
        // The text ends with a full-width space, after which the alarm row adds its warning. The
        // space is part of the expected string; an editor that trims it breaks this row.
        QTest::newRow("simulated bridge") << Road::simulatedBridge << true << 0u << ""
                                          << "当前原始码 4.0 count　换算值 4.000 N　";
        QTest::newRow("simulated bridge, alarm")
            << Road::simulatedBridge << true << tovrin::SampleFlags::deviceInvalid << ""
            << "当前原始码 4.0 count　换算值 4.000 N　测量条件报警，不能用于采点";
        QTest::newRow("instrument bridge") << Road::instrumentBridge << true << 0u << ""
                                           << "固件校准电压 812.500 µV　换算值 4.000 N";
        // A notice on the companion replaces the voltage with a dash, though a value of 812.5 has
        // been fed. The converted value comes from the bench channel and stays.
        QTest::newRow("instrument bridge, companion notice")
            << Road::instrumentBridge << true << 0u << "电气标定无效" << "固件校准电压 —　换算值 4.000 N";
        QTest::newRow("instrument bridge, nothing yet") << Road::instrumentBridge << false << 0u << ""
                                                        << "固件校准电压 —　换算值 —";
    }
    void liveReading() {
        QFETCH(Road, road);
        QFETCH(bool, fed);
        QFETCH(std::uint32_t, flags);
        QFETCH(QString, companionNotice);
        QFETCH(QString, reading);
        PanelRig rig(channelsOf(road), optionsOf(road));
        startPreview(rig);
        if (fed) {
            // Five equal samples of code 4, so the reading is 4 whether it is the last sample or a
            // mean over some of them. The instrument road's batch also carries the companion's
            // 812.5 µV.
            std::vector<SampleBlockPtr> batch{tovrin::testing::rawBlock(
                kBench, 0, 5, [](std::uint64_t) { return 4; }, flags)};
            if (road == Road::instrumentBridge) {
                batch.push_back(values(kBenchCompanion, 812.5));
            }
            rig.bench.rig->feed(std::move(batch));
        }
        rig.controller().refreshAcquisition();
        if (!companionNotice.isEmpty()) {
            // The notice is set after the controller's refresh and shown by refreshing the panel
            // alone, so the fed samples and the notice are both in place when the text is built.
            ControllerProbe::setLiveNotice(rig.controller(), kBenchCompanion, companionNotice.toStdString());
            rig.p().refresh();
        }
        QCOMPARE(rig.find<QLabel>("calibrationLiveReading")->text(), reading);
        rig.bench.rig->stopPreview();
    }

    // With nothing new from the controller, a tick changes no text, tool tip,
    // enable state, visibility or style, and repaints nothing.
    void steadyTickChangesNothing() {
        // Puts the panel into its busiest steady state, a capture under way, lets the layout
        // settle, and then counts the events of ten ticks without new samples.
        PanelRig rig(channelsOf(Road::simulatedBridge));
        QScrollArea page;
        page.setWidgetResizable(true);
        // QScrollArea takes ownership of its widget, so the rig gives the panel up first;
        // otherwise both would delete it. The page is declared after the rig and is destroyed
        // before it.
        page.setWidget(rig.release());
        page.resize(1100, 900);
        page.show();
        // A window that is not exposed gets no paint events, and the check for repaints would then
        // prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        generateTable(rig, Road::simulatedBridge);
        startPreview(rig);
        rig.click("captureCalibrationPoint");
        // 480 of the 4800 samples leave the capture unfinished, so the progress text is shown and
        // each later tick has reason to look at it again.
        rig.bench.rig->feed({tovrin::testing::indexBlock(kBench, 0, 480)});
        rig.controller().refreshAcquisition();
        // A layout request climbs one level per pass of the event loop.
        for (int pass = 0; pass < 20; ++pass) {
            QApplication::processEvents();
        }
        // Installed after the layout has settled; earlier, the events from showing the page and
        // starting the capture would be counted as changes.
        ChangeCounter changes(rig.panel);

        // Repaints and layout requests are posted, not carried out at once, so the event loop must
        // run in each tick for the counter to see them.
        for (int tick = 0; tick < 10; ++tick) {
            rig.controller().refreshAcquisition();
            QApplication::processEvents();
        }

        QVERIFY2(changes.seen.isEmpty(), qPrintable(changes.seen.join(QLatin1Char('\n'))));
        // The unchanged progress text shows that the capture was still active during the ticks; a
        // panel that had stopped updating altogether would otherwise pass as steady.
        QCOMPARE(rig.cell(0, 4), QStringLiteral("采集中 480 / 4800"));
        rig.bench.rig->stopPreview();
    }

private:
    // Records the changes that reach widgets of a panel.
    class ChangeCounter : public QObject {
    public:
        // The filter sits on the application and so sees the events of the panel's children too,
        // including those created later. Qt removes it when the counter is destroyed.
        explicit ChangeCounter(QWidget* panel) : panel_(panel) { qApp->installEventFilter(this); }
        QStringList seen;

    protected:
        // Text changes have no entry of their own in the list; on a visible widget they show up as
        // a paint or a layout request. Events from outside the panel, such as the scroll area's,
        // are left out.
        bool eventFilter(QObject* watched, QEvent* event) override {
            static const QList<QEvent::Type> watchedTypes{QEvent::ToolTipChange, QEvent::EnabledChange,
                                                          QEvent::StyleChange,   QEvent::Show,
                                                          QEvent::Hide,          QEvent::Paint,
                                                          QEvent::LayoutRequest, QEvent::FontChange};
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == panel_ || panel_->isAncestorOf(widget)) && watchedTypes.contains(event->type())) {
                // Names the widget, its class and the numeric event type, so that a failure tells
                // which widget changed and how.
                seen.append(QStringLiteral("%1 (%2): event %3")
                                .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                                .arg(static_cast<int>(event->type())));
            }
            // False passes the event on, so counting does not alter what the panel does.
            return false;
        }

    private:
        // Not owned, but used for each widget event, so the panel must outlive the counter. In the
        // test the counter is declared last and therefore goes first.
        QWidget* panel_;
    };
};

// Provides main with a QApplication, which the widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(CalibrationPanelRefreshTest)
#include "test_calibration_panel_refresh.moc"
