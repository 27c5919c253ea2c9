// Whether a stored bridge curve still belongs to the channel as configured
// now: voltage-loading records of the instrument, loading files of the
// archive and the instrument's old raw-code point table, each case with the
// text the calibration panel shows.
#include "desktop/controller/stored_calibration_evaluation.h"
#include "stored_calibration_fixtures.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::desktop::evaluateStoredCalibration;
using tovrin::desktop::SavedCalibrationView;
using tovrin::desktop::StoredCalibrationContext;
using tovrin::vmt620::DeviceCalibrationTable;

namespace {

// The channel list (the first channel selected), the devices and the stored
// document of one case.
struct Scenario {
    // Must not be empty, since evaluate() takes the selected id from the front. Voltage cases add
    // the companion behind the bridge, never before it.
    std::vector<ChannelDescriptor> channels;
    bool realDevices = false;
    QString rawCodeBasis;
    // An empty object stands for no stored file.
    QJsonObject document;
    std::optional<DeviceCalibrationTable> table; // what the instrument's point table holds
};

// The view, or the refusal's text; the number of point-table reads.
struct Outcome {
    // Set only when the evaluation returns; after a runtime_error it stays empty and error holds
    // the text, so a test checks error before it reads the view.
    std::optional<SavedCalibrationView> view;
    QString error;
    int tableReads = 0;
};

// Runs one case against a fake point-table reader. The callback captures the local outcome and the
// scenario by reference, which is sound because the context does not outlive this call.
Outcome evaluate(const Scenario& scenario) {
    Outcome outcome;
    StoredCalibrationContext context;
    context.selectedChannelId = scenario.channels.front().id;
    context.channels = scenario.channels;
    context.realDevices = scenario.realDevices;
    context.rawCodeBasis = scenario.rawCodeBasis;
    context.readDevicePointTable = [&](const std::string& id) {
        ++outcome.tableReads;
        if (id != scenario.channels.front().id) {
            // A logic_error is not a runtime_error, so the handler below does not turn it into a
            // refusal text. Asking for the wrong channel's table fails the test loudly instead of
            // looking like an expected error.
            throw std::logic_error("table of another channel read");
        }
        // A case without a table answers with a default-constructed one and still counts the read.
        return scenario.table.value_or(DeviceCalibrationTable{});
    };
    try {
        outcome.view = evaluateStoredCalibration(scenario.document, context);
    } catch (const std::runtime_error& error) {
        // The refusal texts are Chinese and travel in what() as UTF-8, so they are decoded
        // explicitly before the comparison.
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

// The document is bound to the unmodified bridge, and the companion matches it unless a row passes
// its own. A row can thus disturb either the record or the companion while everything else still
// fits.
Scenario voltageLoading(const tovrin::vmt620::PortableCalibration& record,
                        std::optional<ChannelDescriptor> companion = std::nullopt) {
    const ChannelDescriptor bridge = forceBridge();
    Scenario scenario;
    scenario.channels = {bridge, companion.value_or(voltageCompanion(bridge))};
    scenario.realDevices = true;
    scenario.document = tovrin::desktop::voltageLoadingDocument(bridge, record);
    return scenario;
}

// The file is always taken at 10 Hz, while now is the rate of the channel today. The local load is
// in the file's unit and the stored one in thousandths, so 1.2344 is compared with 1234. The basis
// is the same on both sides.
Scenario realLoading(const QString& basis, tovrin::SampleRate now, double local, double stored) {
    Scenario scenario;
    scenario.channels = {forceBridge(now)};
    scenario.realDevices = true;
    scenario.rawCodeBasis = basis;
    scenario.document = loadingFile(forceBridge({10, 1}), basis, {{0.0, 0.0}, {100000.0, local}});
    scenario.table = pointTable(stored);
    return scenario;
}

// Texts shared by several rows. They are compared whole, so a change of wording in the evaluation
// has to be repeated here.
const QString kChangedRate =
    QStringLiteral("点表已读取；采样率已变化，但采样模式相同，可启用原曲线。建议核对零点与已知载荷。");
const QString kSameRate = QStringLiteral("已读取保存的点表；点击启用多点标定用于测量换算。");
const QString kOldTable = QStringLiteral(
    "采集器中的旧原始码点表已读出，但本机缺少匹配的单位及传感器档案，暂不能启用。需迁入原标定电脑的匹配档案，或按当前条件重新标定；设备点表未改动。");
const QString kVoltageMismatch = QStringLiteral("电压加载曲线与当前传感器、单位、增益或接线条件不匹配。");

} // namespace

// Scenario travels through QVariant as a test column, which needs it default-constructible and
// copyable; a member without these properties would break the build.
Q_DECLARE_METATYPE(Scenario)

class StoredCalibrationEvaluationTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a scenario and what the panel gets. When the error column is filled, the last
    // three columns are placeholders that are not compared. Most blocks start from a matching case
    // and change one thing, so the result can be traced to that change.
    void evaluatesEachCase_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("canEnable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("unit");

        {
            Scenario s;
            // Going from 10 Hz to 20 Hz stays within one sampling mode, so the curve remains
            // usable and only the text advises a check. The real-device rows below go to 60 Hz,
            // which crosses the mode and blocks the curve.
            s.channels = {forceBridge({20, 1})};
            s.document = loadingFile(forceBridge({10, 1}), QString());
            QTest::newRow("simulated, taken at 10 Hz, now 20 Hz") << s << "" << true << kChangedRate << "N";
        }
        {
            Scenario s;
            s.channels = {forceBridge({10, 1})};
            // The range in the binding decides this pair: 0 cannot be enabled, while 250 in the
            // next block can. The text is the same for both, so canEnable has to be read
            // separately.
            s.document = multipointFile(forceBridge({10, 1}), 0.0);
            QTest::newRow("multipoint binding with range 0") << s << "" << false << kSameRate << "N";
        }
        {
            Scenario s;
            s.channels = {forceBridge({10, 1})};
            s.document = multipointFile(forceBridge({10, 1}), 250.0);
            QTest::newRow("multipoint binding with a range") << s << "" << true << kSameRate << "N";
        }
        {
            Scenario s;
            s.channels = {forceBridge({10, 1})};
            ChannelDescriptor other = forceBridge({10, 1});
            other.sensor.serial = "SN-8";
            s.document = loadingFile(other, QString());
            QTest::newRow("another sensor serial")
                << s << "" << false << "点表已读取；传感器、单位、增益或接线条件不匹配，暂不能启用。" << "N";
        }
        {
            Scenario s;
            s.channels = {forceBridge({10, 1})};
            ChannelDescriptor other = forceBridge({10, 1});
            // The values have more digits than the text shows. At eight significant digits
            // 123.456789 becomes 123.45679 and 2.00000012 becomes 2.0000001, so even a tiny
            // nameplate difference stays visible to the user.
            other.sensor.bridgeSettings = tovrin::BridgeSettings{4, 2.00000012, 123.456789, true};
            s.document = loadingFile(other, QString());
            QTest::newRow("another nameplate, 8 significant digits")
                << s << "" << false
                << "加载表绑定：123.45679 N、2.0000001 mV/V；当前铭牌：100 N、2 mV/V。条件不匹配，请为当前传感器重新进行多点标定。"
                << "N";
        }
        {
            Scenario s;
            // Without a file and without real devices there is nothing to show, so this is an
            // error and not a view that cannot be enabled.
            s.channels = {forceBridge({20, 1})};
            QTest::newRow("simulated, no file") << s << "本机没有可读取的多点标定档案" << false << "" << "";
        }
        QTest::newRow("real, one-part basis, 10 Hz to 60 Hz")
            << realLoading("adc24", {60, 1}, 1.2344, 1234.0) << "" << false
            << "点表已保留；采样率跨越斩波模式，请核对零点并在当前模式重新标定后启用。" << "N";
        // The rate change is the same as in the row above; only the form of the basis differs. A
        // two-part basis leads to the text about filter and raw-code basis, a one-part basis to
        // the one about the chopping mode.
        QTest::newRow("real, two-part basis, 10 Hz to 60 Hz")
            << realLoading("adc24/sinc4", {60, 1}, 1.2344, 1234.0) << "" << false
            << "点表已读取；滤波配置或ADC原始码基准已变化，需重新进行多点标定后才能启用。" << "N";
        // 1.2344 is 1234.4 thousandths, less than half a step from the stored 1234, so the file
        // confirms the table. In the next row 1.2346 is 1234.6, nearer to 1235, and the file no
        // longer counts as a match.
        QTest::newRow("real, 1.2344 against a stored 1234")
            << realLoading("adc24", {10, 1}, 1.2344, 1234.0) << "" << true << kSameRate << "N";
        QTest::newRow("real, 1.2346 against a stored 1234")
            << realLoading("adc24", {10, 1}, 1.2346, 1234.0) << "" << false << kOldTable
            << "存储值（单位未确认）";
        {
            Scenario s = realLoading("adc24", {10, 1}, 1.2344, 1234.0);
            // The points still agree, but the table's gain does not. The file then confirms
            // nothing, and the view falls back to the old table with its unit marked as
            // unconfirmed.
            s.table->gain = 64;
            QTest::newRow("real, table at another gain") << s << "" << false << kOldTable << "存储值（单位未确认）";
        }
        {
            Scenario s = realLoading("adc24", {10, 1}, 1.2344, 1234.0);
            // Having no file ends in the same view as a file that does not match. For a real
            // instrument the table is still shown, where the simulated case above is an error.
            s.document = QJsonObject();
            QTest::newRow("real, no file, the old table") << s << "" << false << kOldTable << "存储值（单位未确认）";
        }
        {
            Scenario s = realLoading("adc24", {10, 1}, 1.2344, 1234.0);
            // A table without points and one marked not valid are both treated as nothing stored
            // and give the same error, even though a local file exists.
            s.table->points.clear();
            QTest::newRow("real, table without points") << s << "设备没有已保存的标定点" << false << "" << "";
        }
        {
            Scenario s = realLoading("adc24", {10, 1}, 1.2344, 1234.0);
            s.table->valid = false;
            QTest::newRow("real, table not valid") << s << "设备没有已保存的标定点" << false << "" << "";
        }
        QTest::newRow("format 2, matching") << voltageLoading(voltageLoadingRecord()) << "" << true
                                            << "电压加载曲线已读取，可用于各采样档。" << "N";
        {
            tovrin::vmt620::PortableCalibration record = voltageLoadingRecord();
            // Only the sequence number of the electrical table moves on by one. This has its own
            // text, because the remedy is a new calibration and not a correction of the sensor
            // settings.
            record.tableSequence = kTableSequence + 1;
            QTest::newRow("format 2, another electrical table")
                << voltageLoading(record) << "" << false << "设备电气标定表已更换，请重新进行多点标定。" << "N";
        }
        {
            tovrin::vmt620::PortableCalibration record = voltageLoadingRecord();
            record.gain = 64;
            QTest::newRow("format 2, only another gain") << voltageLoading(record) << "" << false << kVoltageMismatch
                                                         << "N";
        }
        {
            tovrin::vmt620::PortableCalibration record = voltageLoadingRecord();
            // The curve is shown in the record's own unit even when it cannot be used. Code 7 has
            // a name to show, whereas code 55 in the next block yields the unconfirmed text, still
            // as a view and not as an error.
            record.bridgeSettings.unitCode = 7;
            QTest::newRow("format 2, unit code 7 is m/s2")
                << voltageLoading(record) << "" << false << kVoltageMismatch << "m/s2";
        }
        {
            tovrin::vmt620::PortableCalibration record = voltageLoadingRecord();
            record.bridgeSettings.unitCode = 55;
            QTest::newRow("format 2, display-only unit 55")
                << voltageLoading(record) << "" << false << kVoltageMismatch << "单位未确认";
        }
        // The point count is checked before anything is shown, so one point and twelve points are
        // errors and produce no view. These rows pin the refused counts only, not the exact
        // limits.
        QTest::newRow("format 2, one point")
            << voltageLoading(voltageLoadingRecord(1)) << "电压载荷标定档案无效" << false << "" << "";
        QTest::newRow("format 2, twelve points")
            << voltageLoading(voltageLoadingRecord(12)) << "电压载荷标定档案无效" << false << "" << "";
        {
            Scenario s = voltageLoading(voltageLoadingRecord());
            // The curve's input has to be declared in the expected unit. Another unit makes the
            // document invalid; the values are not converted.
            s.document.insert(QStringLiteral("inputUnit"), QStringLiteral("mV"));
            QTest::newRow("format 2 in millivolts") << s << "电压载荷标定档案无效" << false << "" << "";
        }
        {
            Scenario s = voltageLoading(voltageLoadingRecord());
            // Removes the companion, which is last in the list, and leaves the bridge selected at
            // the front.
            s.channels.pop_back();
            QTest::newRow("format 2 without a companion")
                << s << "电压载荷标定需要支持按斩波组选表的 VMT620 固件（0.17.12）" << false << "" << "";
        }
        {
            ChannelDescriptor companion = voltageCompanion(forceBridge());
            companion.gain = 64;
            // The gain is changed in the channel and in its electrical data, so the companion is
            // consistent in itself but does not fit the bridge. This is an error asking for
            // electrical tables, while a record at another gain gives a view that cannot be
            // enabled.
            companion.deviceElectrical->gain = 64;
            QTest::newRow("format 2, companion at another gain")
                << voltageLoading(voltageLoadingRecord(), companion)
                << "请先为设备写入与当前增益匹配的斩波开、关两组电气标定表" << false << "" << "";
        }
    }

    void evaluatesEachCase() {
        QFETCH(Scenario, scenario);
        QFETCH(QString, error);
        QFETCH(bool, canEnable);
        QFETCH(QString, message);
        QFETCH(QString, unit);

        const Outcome outcome = evaluate(scenario);
        // The error is compared first, also when empty: an unexpected refusal then fails here with
        // its text, before the missing view is touched.
        QCOMPARE(outcome.error, error);
        if (!error.isEmpty()) {
            return;
        }
        QVERIFY(outcome.view);
        QCOMPARE(outcome.view->message, message);
        QCOMPARE(outcome.view->canEnable, canEnable);
        QCOMPARE(outcome.view->unit, unit);
        // A simulated case has no instrument, so a single table read would be wrong. Rows that end
        // in an error return earlier and are not covered by this count.
        if (!scenario.realDevices) {
            QCOMPARE(outcome.tableReads, 0);
        }
    }

    // An unconfirmed file is shown with the instrument's table as stored,
    // loads in thousandths, and the file's revision.
    void unconfirmedFileShowsTheTable() {
        const Outcome outcome = evaluate(realLoading("adc24", {10, 1}, 1.2346, 1234.0));
        QVERIFY(outcome.view);
        // The load shown is the table's 1234.0, not the file's 1.2346 and not divided by 1000,
        // because the unit of the stored value is unconfirmed.
        QCOMPARE(outcome.view->points, (CalibrationPoints{{0.0, 0.0}, {100000.0, 1234.0}}));
        QCOMPARE(outcome.view->revision, kLoadingRevision);
        QCOMPARE(outcome.tableReads, 1);
    }

    // A voltage-loading curve is held in microvolts against loads, sorted,
    // and a multipoint one carries its range unchecked.
    void voltageLoadingCurveIsOnInputVoltage() {
        tovrin::vmt620::PortableCalibration record = voltageLoadingRecord();
        record.revision = kMultipointRevision.toStdString();
        // The points are deliberately out of order, and the view has to return them by rising
        // input: 500 microvolts gives 25 and 1000 gives 50. Their largest load is 50, so the range
        // of 100 expected below cannot have been taken from the points.
        record.points = {{1000.0, 50.0}, {0.0, 0.0}, {500.0, 25.0}};
        const Outcome outcome = evaluate(voltageLoading(record));
        QVERIFY(outcome.view);
        QVERIFY(outcome.view->voltageInput);
        QCOMPARE(outcome.view->points, (CalibrationPoints{{0.0, 0.0}, {500.0, 25.0}, {1000.0, 50.0}}));
        QCOMPARE(outcome.view->range, std::optional<double>(100.0));
        QVERIFY(outcome.view->canEnable);
    }

    void selectedChannelMustBeListed() {
        StoredCalibrationContext context;
        // The id is absent from the list while the document itself would fit the bridge. The
        // refusal can therefore only come from the channel lookup, which must fail with a readable
        // text instead of using another channel.
        context.selectedChannelId = "dev1/missing";
        const std::vector<ChannelDescriptor> channels{forceBridge()};
        context.channels = channels;
        QCOMPARE(messageOf<std::runtime_error>(
                     [&] { evaluateStoredCalibration(loadingFile(forceBridge(), {}), context); }),
                 QStringLiteral("请选择通道"));
    }
};

// Evaluation needs no window or controller, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(StoredCalibrationEvaluationTest)
#include "test_stored_calibration_evaluation.moc"
