// Taking and saving multipoint curves: the capture's checks and the channel
// it runs on, and the three roads a curve is saved along.
#include "calibration_bench.h"
#include "core/calibration.h"
#include "core/units.h"
#include "desktop/controller/settings_keys.h"

#include <QtTest>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::Controller;
using tovrin::desktop::MultipointSettings;

namespace {

// Picks the input a data row runs on; channelOf() turns it into a bench channel inside the test
// body, so the tables hold a plain value instead of a whole descriptor.
enum class Kind { bridge, iepe, iepeUncalibrated, directVoltage, engineering };

// Only the bridge looks at real, which it passes on negated; the voltage-type inputs come out the
// same for both values. Rows that use those inputs can therefore leave real at false.
ChannelDescriptor channelOf(Kind kind, bool real) {
    switch (kind) {
    case Kind::bridge: return benchBridge(!real);
    case Kind::iepe: return benchVoltageInput(InputKind::iepe);
    case Kind::iepeUncalibrated: {
        ChannelDescriptor channel = benchVoltageInput(InputKind::iepe);
        // The empty revision is the only difference from Kind::iepe, so a refusal seen with this
        // kind and not with the other comes from the missing input calibration.
        channel.inputCalibrationRevision.clear();
        return channel;
    }
    case Kind::directVoltage: return benchVoltageInput(InputKind::voltage, true);
    case Kind::engineering: return benchVoltageInput(InputKind::engineering);
    }
    // Reached only by a value outside the enumerators, since each case above returns; it gives
    // every path a return value.
    return {};
}

// A formula channel fed by the bench input. Its id must stay equal to the string that
// captureRefusals() passes to selectChannel(), or the formula row would not select it.
tovrin::MathChannelDefinition doubled() {
    tovrin::MathChannelDefinition definition;
    definition.id = definition.name = "math/double";
    definition.inputX = kBench;
    definition.expression = "x * 2";
    definition.enabled = true;
    return definition;
}

// Gives the text of the newest message, taken from the signal's first argument. With no message it
// returns an empty string, so a comparison fails with a readable difference instead of last()
// being called on an empty list.
QString lastMessage(const QSignalSpy& messages) {
    return messages.isEmpty() ? QString() : messages.last().first().toString();
}

} // namespace

// QTest::addColumn and QFETCH need these types known to the meta-type system. The macro has to
// stand at global scope, outside the unnamed namespace, and ahead of the class that uses the types
// as columns.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(CalibrationPoints)

class MultipointCalibrationTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row, so no setting
    // stored by one row reaches the next. captureChannel() relies on it when it checks that the
    // preheat key is absent.
    void init() { PrivateStorage::clearSettings(); }

    // The rows also fix the order of the checks, because several break more than one condition.
    // The first is a formula channel during a recording and must report the formula; the second is
    // an uncalibrated IEPE input during a recording and must report the recording. No row starts a
    // preview, yet only the last one reports that, so the preview check comes after the others.
    void captureRefusals_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("companionGain"); // 0: no companion
        QTest::addColumn<QString>("refusal");
        QTest::newRow("formula channel while recording")
            << Kind::bridge << true << true << false << 0 << "请选择物理输入通道执行此操作";
        QTest::newRow("recording") << Kind::iepeUncalibrated << false << true << false << 0 << "请先停止记录再进行标定";
        QTest::newRow("IEPE without a calibrated input")
            << Kind::iepeUncalibrated << false << false << false << 0 << "IEPE 多点标定需要已校准的电压输入。";
        QTest::newRow("engineering input") << Kind::engineering << false << false << false << 0 << "此通道提供模拟测量值";
        QTest::newRow("instrument bridge without companion")
            << Kind::bridge << false << false << true << 0 << "电压载荷标定需要支持按斩波组选表的 VMT620 固件（0.17.12）";
        QTest::newRow("companion at another gain")
            << Kind::bridge << false << false << true << 8 << "请先为设备写入与当前增益匹配的斩波开、关两组电气标定表";
        QTest::newRow("no preview") << Kind::bridge << false << false << false << 0 << "请先开始预览，等待当前采集完成";
    }
    void captureRefusals() {
        QFETCH(Kind, kind);
        QFETCH(bool, formula);
        QFETCH(bool, recording);
        QFETCH(bool, real);
        QFETCH(int, companionGain);
        QFETCH(QString, refusal);
        // Declared before the bench and so destroyed after it, which keeps it in place while the
        // bench is torn down. The other tests keep the same order.
        PrivateHome home;
        std::vector<ChannelDescriptor> channels{channelOf(kind, real)};
        // Zero leaves the companion out altogether, which is a different refusal from a companion
        // present at a gain that does not match the bridge, such as 8.
        if (companionGain != 0) {
            channels.push_back(benchCompanion(static_cast<std::uint16_t>(companionGain)));
        }
        CalibrationBench bench(channels, real);
        // startCalibrationCapture() takes no channel argument, so the formula channel has to be
        // applied and then selected for the capture to meet it.
        if (formula) {
            QVERIFY(bench.controller().applyMathChannels({doubled()}));
            bench.controller().selectChannel("math/double");
        }
        // Sets the recorder's state directly, so the check can be exercised without running a real
        // recording.
        if (recording) {
            tovrin::desktop::ControllerProbe::setRecordingState(bench.controller(),
                                                                tovrin::RecordingWriter::State::Recording);
        }
        // Created after the setup, so messages sent while channels are applied or selected cannot
        // be taken for the refusal.
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(!bench.controller().startCalibrationCapture(1.0));

        QCOMPARE(lastMessage(messages), refusal);
        // The list must hold exactly this one entry: a refusal is reported once, and the setup
        // before it must not have raised an error of its own.
        QCOMPARE(bench.errors(), QStringList{refusal});
    }

    // A bridge point on an instrument is the companion's input voltage; the
    // bridge input's own codes do not count towards it.
    void captureChannel_data() {
        QTest::addColumn<bool>("real");
        QTest::newRow("simulated bridge") << false;
        QTest::newRow("instrument bridge") << true;
    }
    void captureChannel() {
        QFETCH(bool, real);
        PrivateHome home;
        CalibrationBench bench({benchBridge(!real), benchCompanion()}, real);
        // Has to come before the capture, which is refused without a running preview, as the last
        // row of captureRefusals() shows.
        QVERIFY(bench.rig->startPreview());

        QVERIFY(bench.controller().startCalibrationCapture(1.0));
        // All 480 samples belong to the bridge input and arrive after the capture has started. The
        // simulated bridge counts them all, while on the instrument the count stays 0 although the
        // capture is active.
        bench.rig->feed({tovrin::testing::indexBlock(kBench, 0, 480)});
        bench.controller().refreshAcquisition();

        const tovrin::CalibrationCaptureResult capture = bench.controller().snapshot().capture;
        QVERIFY(capture.active);
        QCOMPARE(capture.count, real ? std::uint64_t{0} : std::uint64_t{480});
        // Preheat is on during the capture, but its key must not appear in the application
        // settings: the state is not stored as a lasting preference.
        QVERIFY(bench.state->preheatOn);
        QVERIFY(!tovrin::desktop::applicationSettings().contains(tovrin::desktop::kExcitationPreheatKey.toString()));
        bench.rig->stopPreview();
    }

    // Each row breaks one condition and keeps the others: parameters missing, a mode other than 0,
    // or a natural zero supplied. All three end in the same message.
    void iepeNeedsItsOwnParameters_data() {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withNaturalZero");
        QTest::newRow("no settings") << false << 0 << false;
        QTest::newRow("mode 1") << true << 1 << false;
        QTest::newRow("natural zero") << true << 0 << true;
    }
    void iepeNeedsItsOwnParameters() {
        QFETCH(bool, withSettings);
        QFETCH(int, mode);
        QFETCH(bool, withNaturalZero);
        PrivateHome home;
        CalibrationBench bench({benchVoltageInput(InputKind::iepe)});
        QSignalSpy messages(&bench.controller(), &Controller::message);
        const std::optional<MultipointSettings> settings =
            withSettings ? std::optional<MultipointSettings>(MultipointSettings{8, 10.0, 100.0}) : std::nullopt;

        // No points at all: the refusal comes before any point is looked at.
        QVERIFY(!bench.controller().saveMultipointCalibration(
            {}, mode, withNaturalZero ? std::optional<double>(0.0) : std::nullopt, settings));

        QCOMPARE(lastMessage(messages), QString("IEPE 标定需要独立的参考频率、单位和量程。"));
    }

    // The range limit is inclusive and applies to negative values too: with a range of 100, a
    // point at -100.0 is kept and one at -100.001 is refused. A voltage input must not carry a
    // reference frequency, while IEPE is accepted at 1 Hz. Unit code 51 passes on a simulated
    // bridge but not on an instrument. The IEPE row's lowestValue goes unused, because that kind
    // has its own points.
    void parametersAndPointValues_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("lowestValue");
        QTest::addColumn<QString>("shown");
        const QString refused = "请核对传感器单位、量程及标定点的目标值。";
        const QString kept = "标定点表已保存，可单独启用多点标定。";
        QTest::newRow("value at minus the range") << Kind::directVoltage << false << 17 << 100.0 << 0.0 << -100.0 << kept;
        QTest::newRow("value beyond the range") << Kind::directVoltage << false << 17 << 100.0 << 0.0 << -100.001 << refused;
        QTest::newRow("voltage input with a frequency") << Kind::directVoltage << false << 17 << 100.0 << 0.5 << -50.0 << refused;
        QTest::newRow("IEPE at 1 Hz") << Kind::iepe << false << 8 << 100.0 << 1.0 << -50.0 << kept;
        QTest::newRow("instrument bridge, display unit") << Kind::bridge << true << 51 << 100.0 << 0.0 << -50.0 << refused;
        QTest::newRow("simulated bridge, display unit")
            << Kind::bridge << false << 51 << 100.0 << 0.0 << -50.0 << "模拟多点标定已保存";
    }
    void parametersAndPointValues() {
        QFETCH(Kind, kind);
        QFETCH(bool, real);
        QFETCH(int, unitCode);
        QFETCH(double, range);
        QFETCH(double, frequency);
        QFETCH(double, lowestValue);
        QFETCH(QString, shown);
        PrivateHome home;
        CalibrationBench bench({channelOf(kind, real), benchCompanion()}, real);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        // Bridge curves use far larger x values than voltage inputs. Keeping x at 1.0 for the
        // latter avoids the separate input-range refusal tested in
        // voltagePointsStayInTheCalibratedRange().
        const double x = kind == Kind::bridge ? 1000.0 : 1.0;
        // IEPE points are positive RMS volts against amplitudes.
        const CalibrationPoints points = kind == Kind::iepe
                                             ? CalibrationPoints{{0.5, 10.0}, {1.0, 20.0}}
                                             : CalibrationPoints{{-x, lowestValue}, {0.0, 0.0}, {x, 50.0}};
        const MultipointSettings settings{static_cast<std::uint8_t>(unitCode), range, frequency};

        const bool saved = bench.controller().saveMultipointCalibration(points, kind == Kind::bridge ? 1 : 0,
                                                                         std::nullopt, settings);

        QCOMPARE(lastMessage(messages), shown);
        // Ties the return value to the error list for every row: a save that returns true must
        // leave no error, and one that returns false must leave at least one.
        QCOMPARE(saved, bench.errors().isEmpty());
    }

    // The first row has a valid count of three points, so only the missing portable support can
    // cause its refusal. One and twelve lie just outside the accepted 2 to 11.
    void instrumentRefusals_data() {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no portable calibration") << false << 3
                                                 << "跨电脑标定需要升级采集器固件至 0.17.13；当前设备的旧点表保持不变";
        QTest::newRow("one point") << true << 1 << "电压载荷标定需要2～11个点";
        QTest::newRow("twelve points") << true << 12 << "电压载荷标定需要2～11个点";
    }
    void instrumentRefusals() {
        QFETCH(bool, portable);
        QFETCH(int, pointCount);
        QFETCH(QString, refusal);
        PrivateHome home;
        CalibrationBench bench({benchBridge(false), benchCompanion()}, true);
        bench.state->portableSupported = portable;
        CalibrationPoints points;
        // Twelve points reach only 1100 in x and 110 in value, well inside the nameplate range of
        // 1000 that applies without settings, so the count is what gets refused.
        for (int i = 0; i < pointCount; ++i) {
            points.emplace_back(100.0 * i, 10.0 * i);
        }
        QVERIFY(!bench.controller().saveMultipointCalibration(points, 1, std::nullopt, std::nullopt));
        QCOMPARE(bench.errors(), QStringList{refusal});
        // The refusal has to come before anything is sent to the instrument, so a curve already
        // stored there is not replaced.
        QCOMPARE(bench.state->portableSaves, 0);
    }

    // The instrument keeps the curve; the archive keeps what it reads back.
    void instrumentRoad_data() {
        // Without settings the curve takes the bridge's own range 1000 and sensitivity 2.0, is
        // bound to its conditions and goes into use at once. With settings the range is 600 and
        // the sensitivity 1.0, and the curve is stored but not enabled.
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("nameplate parameters: enabled") << false;
        QTest::newRow("multipoint parameters, no table: kept") << true;
    }
    void instrumentRoad() {
        QFETCH(bool, withSettings);
        PrivateHome home;
        ChannelDescriptor bridge = benchBridge(false);
        // Set before the bench copies the descriptor, so that the value can be found again in the
        // saved record's sensorDirection.
        bridge.sensor.direction = 1;
        CalibrationBench bench({bridge, benchCompanion()}, true);
        QSignalSpy messages(&bench.controller(), &Controller::message);
        // Given out of order on purpose: the record must come back sorted by x. The value 250.0004
        // must survive unchanged, which shows that this road does not round to thousandths as the
        // simulated one does.
        const CalibrationPoints points{{2000.0, 500.0}, {0.0, 0.0}, {1000.0, 250.0004}};
        const std::optional<MultipointSettings> settings =
            withSettings ? std::optional<MultipointSettings>(MultipointSettings{4, 600.0, 0.0}) : std::nullopt;

        QVERIFY(bench.controller().saveMultipointCalibration(points, 2, std::nullopt, settings));

        // Must precede the dereference below: a failed QVERIFY returns from the test, so an empty
        // optional is never read.
        QVERIFY(bench.state->portable.has_value());
        const tovrin::vmt620::PortableCalibration& record = *bench.state->portable;
        QCOMPARE(record.points, (CalibrationPoints{{0.0, 0.0}, {1000.0, 250.0004}, {2000.0, 500.0}}));
        QCOMPARE(record.bridgeSettings.range, withSettings ? 600.0 : 1000.0);
        QCOMPARE(record.bridgeSettings.sensitivityMvPerV, withSettings ? 1.0 : 2.0);
        QCOMPARE(record.sensorIdentity, std::string("77"));
        // The prefix tells which parameters a curve was taken with: "multipoint/" for separate
        // settings, "voltage-loading/" for the nameplate.
        QVERIFY(QString::fromStdString(record.revision).startsWith(withSettings ? "multipoint/" : "voltage-loading/"));
        QCOMPARE(record.tableSequence, 9u);
        QCOMPARE(record.gain, std::uint16_t{32});
        QCOMPARE(record.calibrationMode, std::uint8_t{2});
        QCOMPARE(record.sensorDirection, std::uint8_t{1});
        QVERIFY(record.sixWire);
        QCOMPARE(record.conditionsBound != 0, !withSettings);

        // The local copy carries format 2, unlike the format 1 file of the simulated road, and its
        // enabled flag must agree with the scale and the message checked below.
        const QJsonObject copy = readJsonFile(tovrin::desktop::deviceVoltageCopyFilePath(bridge));
        QCOMPARE(copy.value("format").toInt(), 2);
        QCOMPARE(copy.value("enabled").toBool(), !withSettings);
        QCOMPARE(copy.value("points").toArray().size(), 3);

        const tovrin::ChannelScale& scale = bench.channel().scale;
        QCOMPARE(scale.voltageInput, !withSettings);
        QCOMPARE(lastMessage(messages), withSettings ? QString("标定点表已保存，可单独启用多点标定。")
                                                     : QString("标定已写入采集器并读回确认，换电脑连接后自动使用，无需本机档案"));
    }

    // x is rounded to a whole number and the value to thousandths, with halves going away from
    // zero: 12.5 becomes 13 and 1.0005 becomes 1.001, while -12.5 becomes -13 and -1.0005 becomes
    // -1.001. The negative row is needed to tell this from rounding halves upward.
    void simulatedRoadRounds_data() {
        QTest::addColumn<CalibrationPoints>("points");
        QTest::addColumn<CalibrationPoints>("stored");
        QTest::newRow("halves up") << CalibrationPoints{{0.0, 0.0}, {12.5, 1.0005}}
                                   << CalibrationPoints{{0.0, 0.0}, {13.0, 1.001}};
        QTest::newRow("halves down") << CalibrationPoints{{-12.5, -1.0005}, {0.0, 0.0}}
                                     << CalibrationPoints{{-13.0, -1.001}, {0.0, 0.0}};
    }
    void simulatedRoadRounds() {
        QFETCH(CalibrationPoints, points);
        QFETCH(CalibrationPoints, stored);
        PrivateHome home;
        const ChannelDescriptor bridge = benchBridge();
        CalibrationBench bench({bridge});
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(bench.controller().saveMultipointCalibration(points, 1, 3.0, std::nullopt));

        // The rounded points must be the same in three places: the simulated device here, the
        // file, and the channel's live scale further down. A difference would mean that the
        // archive describes another curve than the one in use.
        QCOMPARE(bench.state->storedPoints, stored);
        QCOMPARE(bench.state->storedMode, 1u);
        const QString path = tovrin::desktop::calibrationFilePath(bridge);
        const QJsonObject document = readJsonFile(path);
        QCOMPARE(document.value("format").toInt(), 1);
        QVERIFY(document.value("enabled").toBool());
        QCOMPARE(document.value("naturalZero").toDouble(), 3.0);
        QCOMPARE(document.value("valueEncoding").toString(), QString("milli-unit"));
        QVERIFY(document.value("revision").toString().startsWith("loading/"));
        const QJsonArray first = {QJsonObject{{"raw", stored[0].first}, {"value", stored[0].second}},
                                  QJsonObject{{"raw", stored[1].first}, {"value", stored[1].second}}};
        QCOMPARE(document.value("points").toArray(), first);
        // No settings were passed, so the binding records the bridge's own unit, range and
        // sensitivity.
        const QJsonObject binding = document.value("binding").toObject();
        QCOMPARE(binding.value("unitCode").toInt(), 4);
        QCOMPARE(binding.value("range").toDouble(), 1000.0);
        QCOMPARE(binding.value("sensitivityMvPerV").toDouble(), 2.0);
        // The pending file must be gone after a successful save;
        // aFailedDeviceWriteKeepsTheOldFile() covers the case where it stays.
        QVERIFY(!QFile::exists(tovrin::desktop::pendingCalibrationFilePath(bridge)));
        QCOMPARE(bench.channel().scale.points, stored);
        QCOMPARE(lastMessage(messages), QString("模拟多点标定已保存"));
    }

    void aFailedDeviceWriteKeepsTheOldFile() {
        PrivateHome home;
        const ChannelDescriptor bridge = benchBridge();
        const QString path = tovrin::desktop::calibrationFilePath(bridge);
        // The "old" marker exists only in this document, so finding it after the failed save
        // proves that the file was not overwritten.
        writeJsonFile(path, QJsonObject{{"format", 1}, {"old", true}});
        CalibrationBench bench({bridge});
        bench.state->refuseCalibrationWrite = true;

        QVERIFY(!bench.controller().saveMultipointCalibration({{0.0, 0.0}, {100.0, 1.0}}, 1, std::nullopt,
                                                              MultipointSettings{4, 10.0, 0.0}));

        QCOMPARE(bench.errors(), QStringList{"设备拒绝写入标定"});
        QVERIFY(readJsonFile(path).value("old").toBool());
        // The refused curve is still found in the pending file, marked as not enabled, so it stays
        // apart from the calibration file in force.
        const QJsonObject pending = readJsonFile(tovrin::desktop::pendingCalibrationFilePath(bridge));
        QVERIFY(pending.value("revision").toString().startsWith("multipoint/"));
        QCOMPARE(pending.value("enabled").toBool(), false);
    }

    void aBridgeCurveNeedsANameplateWithoutParameters() {
        PrivateHome home;
        ChannelDescriptor bridge = benchBridge();
        // With the nameplate removed and no settings passed, the curve has no range or sensitivity
        // from either source and must be refused.
        bridge.sensor.bridgeSettings.reset();
        CalibrationBench bench({bridge});
        QVERIFY(!bench.controller().saveMultipointCalibration({{0.0, 0.0}, {100.0, 1.0}}, 1, std::nullopt,
                                                              std::nullopt));
        QCOMPARE(bench.errors(), QStringList{"请先设置传感器参数"});
    }

    // A curve goes into use at once unless it brings its own parameters to a channel that has no
    // table yet; that one is saved switched off. With a table already present, the new curve
    // replaces it and is enabled.
    void voltageInputRoad_data() {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no parameters") << false << false << true;
        QTest::newRow("parameters, no table") << true << false << false;
        QTest::newRow("parameters over a table") << true << true << true;
    }
    void voltageInputRoad() {
        QFETCH(bool, withSettings);
        QFETCH(bool, hasTable);
        QFETCH(bool, enabled);
        PrivateHome home;
        ChannelDescriptor channel = benchVoltageInput(InputKind::voltage, false);
        if (hasTable) {
            // Must happen before the bench is built, because the bench gets a copy. The local
            // descriptor keeps the old points and serves as the reference for the size check
            // below.
            channel.scale.points = {{-1.0, -1.0}, {1.0, 1.0}};
        }
        CalibrationBench bench({channel});
        QSignalSpy messages(&bench.controller(), &Controller::message);
        const std::optional<MultipointSettings> settings =
            withSettings ? std::optional<MultipointSettings>(MultipointSettings{18, 40.0, 0.0}) : std::nullopt;

        QVERIFY(bench.controller().saveMultipointCalibration({{-2.0, -10.0}, {2.0, 10.0}}, 0, std::nullopt, settings));

        const QJsonObject document = readJsonFile(tovrin::desktop::calibrationFilePath(channel));
        QCOMPARE(document.value("enabled").toBool(), enabled);
        QCOMPARE(document.value("method").toString(), QString("lvdt-voltage"));
        // Unit code 18 comes from the settings; without them the channel's own code 17 is used.
        // The range is likewise written only when settings supply one.
        QCOMPARE(document.value("unit").toString(), QString::fromStdString(tovrin::unitSymbol(withSettings ? 18 : 17)));
        QCOMPARE(document.contains("range"), withSettings);
        const tovrin::ChannelScale& scale = bench.channel().scale;
        // An enabled curve puts its two points into the live scale; one that is only kept must
        // leave the scale with as many points as before.
        QCOMPARE(scale.points.size(), enabled ? std::size_t{2} : channel.scale.points.size());
        if (enabled && withSettings) {
            QCOMPARE(scale.outputRange, std::optional<double>(40.0));
        }
        QCOMPARE(lastMessage(messages), enabled ? QString("多点标定已保存到本机并启用")
                                                : QString("标定点表已保存，可单独启用多点标定。"));
    }

    // Here the x value is checked, not the target value: 10.0001 falls just outside the calibrated
    // input, and one such point is enough to refuse the whole curve.
    void voltagePointsStayInTheCalibratedRange() {
        PrivateHome home;
        CalibrationBench bench({benchVoltageInput(InputKind::voltage, true)});
        QVERIFY(!bench.controller().saveMultipointCalibration({{0.0, 0.0}, {10.0001, 10.0}}, 0, std::nullopt,
                                                              std::nullopt));
        QCOMPARE(bench.errors(), QStringList{"标定点必须在已校准的电压输入量程内"});
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MultipointCalibrationTest)
#include "test_multipoint_calibration.moc"
