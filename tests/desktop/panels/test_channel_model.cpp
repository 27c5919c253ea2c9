// The channel table model: the texts and tooltips that describe a channel,
// the value and status columns with live and replay readings, the export
// check boxes of replay rows, and the signals a view relies on.
#include "core/butterworth_low_pass.h"
#include "core/language.h"
#include "core/units.h"
#include "desktop/panels/channel_model.h"

#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

// Drives ChannelModel the way a view would and compares every answer with a fixed expectation.
// Small builders make channel descriptors and live statuses; a test loads them with resetChannels,
// optionally adds an exportable set and a snapshot through updateValues, then reads cells back by
// row, column and role. Cases that differ just in data sit in _data slots, whose tables carry the
// descriptors and statuses as metatypes. Signal spies are attached after the setup steps, so that
// they count what the tested call emits. Models are local to each test, but the installed language
// is shared by the whole process, so expected Chinese texts depend on it being put back after each
// case.
Q_DECLARE_METATYPE(tovrin::ChannelDescriptor)
Q_DECLARE_METATYPE(tovrin::ChannelLiveStatus)

namespace {

// Base descriptor for the other builders: a real full bridge with no limit, excitation or rate set
// here. A change to these defaults reaches nearly every expectation in the file.
ChannelDescriptor bridge(std::uint32_t bridgeType = BridgeType::full) {
    ChannelDescriptor channel;
    channel.id = "dev1/ai1";
    channel.name = "AI1";
    channel.deviceId = "dev1";
    // The port sits between model and serial number on purpose; the "device without port" row
    // expects column 1 to drop just that middle part.
    channel.deviceName = "VMT620 · /dev/ttyACM0 · SN 42";
    channel.simulated = false;
    channel.input = InputKind::bridge;
    channel.bridgeType = bridgeType;
    return channel;
}

// Changes the input kind and nothing else, so bridgeType stays full even for voltage or IEPE
// channels.
ChannelDescriptor ofKind(InputKind kind) {
    ChannelDescriptor channel = bridge();
    channel.input = kind;
    return channel;
}

// Differs from bridge() in device id, gain and the six-wire flag. The rows built on it expect the
// raw range text in column 3 whether or not gain and six-wire wiring are usable, where a plain
// bridge without a limit gives a dash.
ChannelDescriptor legacyBridge(bool sixWire) {
    ChannelDescriptor channel = bridge();
    channel.deviceId = "vmt620/SN42";
    channel.gain = 128;
    channel.sixWire = sixWire;
    return channel;
}

// The revision string picks the type text: the low-pass revision reads as a filter, while
// "formula" reads as a general calculation.
ChannelDescriptor calculated(const char* revision) {
    ChannelDescriptor channel = bridge();
    channel.id = "math/1";
    channel.calculated = true;
    channel.scale.revision = revision;
    return channel;
}

// A channel that measures force with the default unit N while its sensor
// still reports another unit.
ChannelDescriptor forceChannel(bool scaleValid, std::string unit) {
    // With scaleValid false the model is expected to report the current unit as count and to
    // ignore the sensor unit; with true the sensor unit is the current one.
    ChannelDescriptor channel = bridge();
    channel.scale.valid = scaleValid;
    channel.sensor.unit = std::move(unit);
    channel.physicalQuantity = PhysicalQuantity{"force", "", true};
    return channel;
}

// Sets the id but leaves the name at "AI1", so rows made here can be told apart by id and not by
// their text in column 0.
ChannelDescriptor named(std::string id, bool simulated, bool deviceCalculated = false) {
    ChannelDescriptor channel = bridge();
    channel.id = std::move(id);
    channel.simulated = simulated;
    channel.deviceCalculated = deviceCalculated;
    return channel;
}

// The id must equal the channel's id for the reading to be matched to a row. A sample count of 0
// means there is no reading yet, whatever value is passed.
ChannelLiveStatus status(std::string id, std::uint64_t samples, double value, std::uint32_t flags = 0,
                         std::string notice = {}) {
    ChannelLiveStatus result;
    result.id = std::move(id);
    result.samples = samples;
    result.lastValue = value;
    result.flags = flags;
    result.notice = std::move(notice);
    return result;
}

// Reads through index() and data(), the path a view takes, so column numbers in the tests are the
// model's own.
QVariant cell(const ChannelModel& model, int row, int column, int role) {
    return model.data(model.index(row, column), role);
}

// Short names for the flags that the status rows combine; the device-invalid flag is the one shown
// as a measurement condition alarm.
constexpr std::uint32_t kAlarm = SampleFlags::deviceInvalid;
constexpr std::uint32_t kOverRange = SampleFlags::overRange;

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of its
// _data slot. A new test has to be a private slot, and a new table must carry the test's name plus
// _data.
class ChannelModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Sends standard paths to test locations, so that code resolving one during the run does
        // not touch the user's own settings or data. It comes first, before the language is
        // installed.
        QStandardPaths::setTestModeEnabled(true);
        installLanguage(qApp, QStringLiteral("zh_CN"));
    }
    // Runs after each test function and each data row, also when one fails. Without it, a test
    // that switches to English would break the Chinese expectations of those that follow.
    void cleanup() { installLanguage(qApp, QStringLiteral("zh_CN")); }

    // Each row streams its values in the order of the columns below, and the types must match. The
    // tooltip is expected to repeat the display text unless the model has a note to add.
    void describesTheChannel_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<bool>("configurationTable");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("tooltip");

        ChannelDescriptor full = bridge();
        full.bridgeLimitMvPerV = 2.0;
        QTest::newRow("full bridge type") << full << false << 2 << "桥路" << "桥路";
        QTest::newRow("full bridge limit") << full << false << 3 << "±2 mV/V" << "±2 mV/V";
        // A full bridge is shown without a suffix, while a half bridge names its type. With no
        // limit set, column 3 falls back to a dash.
        QTest::newRow("half bridge type") << bridge(BridgeType::half) << false << 2 << "桥路 · 1/2桥"
                                          << "桥路 · 1/2桥";
        QTest::newRow("half bridge without limit") << bridge(BridgeType::half) << false << 3 << "—" << "—";
        ChannelDescriptor quarter = bridge(BridgeType::quarter);
        quarter.bridgeLimitMvPerV = 0.5;
        // Both limits are set, so the row proves an order: 0.5 mV/V is shown and the 10 V limit is
        // ignored for a bridge.
        quarter.voltageLimit = 10.0;
        QTest::newRow("quarter bridge limit wins") << quarter << false << 3 << "±0.5 mV/V" << "±0.5 mV/V";

        ChannelDescriptor iepe = ofKind(InputKind::iepe);
        iepe.voltageLimit = 5.0;
        QTest::newRow("iepe type") << iepe << false << 2 << "IEPE" << "IEPE";
        QTest::newRow("iepe range") << iepe << false << 3 << "±5 V" << "±5 V";
        ChannelDescriptor engineering = ofKind(InputKind::engineering);
        engineering.voltageLimit = 10.0;
        // An engineering input without a list of measurement types has no type text at all, an
        // empty string and not a dash. Its range still comes from the voltage limit.
        QTest::newRow("engineering without types") << engineering << false << 2 << "" << "";
        QTest::newRow("engineering range") << engineering << false << 3 << "±10 V" << "±10 V";
        QTest::newRow("voltage without limit") << ofKind(InputKind::voltage) << false << 3 << "—" << "—";

        ChannelDescriptor listed = bridge(BridgeType::half);
        // Lists bridge as the current type and three types as supported. The tooltip keeps the
        // order of this list, so reordering it changes the expected text.
        listed.measurementType = ChannelMeasurementTypes{
            MeasurementType::bridge, {MeasurementType::voltage, MeasurementType::iepe, MeasurementType::bridge}};
        QTest::newRow("firmware types, bridge") << listed << false << 2 << "桥路 · 1/2桥"
                                                << "固件支持的测量类型：电压, IEPE, 桥路";
        ChannelDescriptor listedSimulated = listed;
        listedSimulated.simulated = true;
        // The current type now differs from the input kind, which is still bridge. The display
        // follows the current type and reads IEPE, without the half bridge suffix; a simulated
        // channel also lists the types without the firmware prefix.
        listedSimulated.measurementType->current = MeasurementType::iepe;
        QTest::newRow("firmware types, simulated") << listedSimulated << false << 2 << "IEPE" << "电压, IEPE, 桥路";
        ChannelDescriptor listedLegacy = legacyBridge(false);
        // Two tooltips compete here, the type list and the note about old firmware. The list is
        // expected to win.
        listedLegacy.measurementType = listed.measurementType;
        QTest::newRow("firmware types before the legacy note") << listedLegacy << false << 2 << "桥路"
                                                               << "固件支持的测量类型：电压, IEPE, 桥路";

        QTest::newRow("legacy firmware type") << legacyBridge(false) << false << 2 << "桥路"
                                              << "旧版固件：按 VMT620 桥路能力显示";
        ChannelDescriptor legacySimulated = legacyBridge(false);
        legacySimulated.simulated = true;
        QTest::newRow("legacy simulated has no note") << legacySimulated << false << 2 << "桥路" << "桥路";
        // The theoretical full scale in mV/V is 1000 divided by the gain: 1000 / 128 = 7.8125. It
        // goes in the tooltip only, and the four-wire row below expects no such figure.
        QTest::newRow("legacy six-wire range") << legacyBridge(true) << false << 3 << "原始量程"
                                               << "ADC 理论满量程 ±7.8125 mV/V（PGA 128）";
        QTest::newRow("legacy four-wire range") << legacyBridge(false) << false << 3 << "原始量程" << "原始量程";
        ChannelDescriptor gainless = legacyBridge(true);
        // A gain of 0 would divide by zero in the full scale figure, so the tooltip has to fall
        // back to the plain range text.
        gainless.gain = 0;
        QTest::newRow("legacy without gain") << gainless << false << 3 << "原始量程" << "原始量程";
        ChannelDescriptor simulatedBridge = bridge();
        simulatedBridge.deviceId = "sim-bridge";
        simulatedBridge.simulated = true;
        // Same arithmetic with another gain: 1000 / 64 = 15.625 mV/V. The simulated device gets
        // the figure without this case setting the six-wire flag.
        simulatedBridge.gain = 64;
        QTest::newRow("simulated bridge range") << simulatedBridge << false << 3 << "原始量程"
                                                << "ADC 理论满量程 ±15.625 mV/V（PGA 64）";

        QTest::newRow("low-pass type") << calculated(kButterworthLowPassRevision) << false << 2 << "低通滤波"
                                       << "低通滤波";
        QTest::newRow("low-pass range") << calculated(kButterworthLowPassRevision) << false << 3 << "—" << "—";
        QTest::newRow("formula type") << calculated("formula") << false << 2 << "数字运算" << "数字运算";
        ChannelDescriptor deviceCalculated = calculated("");
        // Both calculated flags are now set; the device one decides the text, so the model must
        // not stop at the general calculation case.
        deviceCalculated.deviceCalculated = true;
        QTest::newRow("device-calculated type") << deviceCalculated << false << 2 << "固件电气换算"
                                                << "固件电气换算";

        ChannelDescriptor excited = bridge();
        // Shown with small digits rounded away and trailing zeros dropped: 2.50004 becomes 2.5,
        // not 2.5000.
        excited.bridgeExcitationVolts = 2.50004;
        QTest::newRow("excitation") << excited << false << 4 << "2.5 V" << "2.5 V";
        QTest::newRow("no excitation") << bridge() << false << 4 << "—" << "—";

        // The configuration table shows the unit the quantity will have, N, and the tooltip tells
        // what is output now. The scale is not valid here, so that is count and not the sensor's
        // mV/V.
        QTest::newRow("default unit before calibration") << forceChannel(false, "mV/V") << true << 6 << "N"
                                                         << "铭牌标定应用前，当前输出单位为 count";
        QTest::newRow("default unit over another unit") << forceChannel(true, "V") << true << 6 << "N"
                                                        << "铭牌标定应用前，当前输出单位为 V";
        // Same channel as the row above, but outside the configuration table: the unit has to
        // match the values shown beside it, so V appears and no note is added.
        QTest::newRow("status table shows the current unit") << forceChannel(true, "V") << false << 6 << "V" << "V";
        ChannelDescriptor acceleration = ofKind(InputKind::iepe);
        acceleration.scale.valid = true;
        // The sensor already reports the default unit of acceleration, so there is nothing to
        // announce and the tooltip is the bare unit. Taking the symbol from the units code keeps
        // the row right if its spelling changes.
        acceleration.sensor.unit = unitSymbol(kUnitGravityAcceleration);
        acceleration.physicalQuantity = PhysicalQuantity{"acceleration", "", true};
        const QString g = QString::fromStdString(acceleration.sensor.unit);
        QTest::newRow("default unit equal to the current") << acceleration << true << 6 << g << g;
        ChannelDescriptor calculatedForce = forceChannel(true, "kN");
        // A calculated channel takes its unit from its own result, so the default unit N of its
        // quantity must not replace kN, even in the configuration table.
        calculatedForce.calculated = true;
        QTest::newRow("calculated keeps its unit") << calculatedForce << true << 6 << "kN" << "kN";

        ChannelDescriptor fractional = bridge();
        // The rate is a fraction: 12800 / 3 = 4266.666..., shown rounded to four decimals as
        // 4266.6667.
        fractional.rate = SampleRate{12800, 3};
        QTest::newRow("rate") << fractional << false << 7 << "4266.6667 SPS" << "4266.6667 SPS";
        ChannelDescriptor broken = bridge();
        // A zero denominator has no rate to show; the model must answer with a dash and not
        // divide.
        broken.rate = SampleRate{4800, 0};
        QTest::newRow("rate with a zero part") << broken << false << 7 << "—" << "—";

        QTest::newRow("name") << named("x", true) << false << 0 << "AI1" << "AI1";
        QTest::newRow("device without port") << bridge() << false << 1 << "VMT620 · SN 42" << "VMT620 · SN 42";
    }
    void describesTheChannel() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(bool, configurationTable);
        QFETCH(int, column);
        QFETCH(QString, display);
        QFETCH(QString, tooltip);
        ChannelModel model;
        // The descriptor is loaded as a live row. The third argument selects the configuration
        // table, which in these rows changes the unit column.
        model.resetChannels({channel}, false, configurationTable);
        QCOMPARE(cell(model, 0, column, Qt::DisplayRole).toString(), display);
        QCOMPARE(cell(model, 0, column, Qt::ToolTipRole).toString(), tooltip);
    }

    void editorColumnsAndUnknownRolesCarryNothing() {
        ChannelModel model;
        model.resetChannels({bridge()}, true, true);
        model.setExportableChannels({"dev1/ai1"});
        // Columns 8 and 11 give no text or tooltip, yet still answer with the channel id, so
        // whatever is placed in those cells can find its channel.
        for (const int column : {8, 11}) {
            QVERIFY(!cell(model, 0, column, Qt::DisplayRole).isValid());
            QVERIFY(!cell(model, 0, column, Qt::ToolTipRole).isValid());
            QCOMPARE(cell(model, 0, column, ChannelModel::ChannelIdRole).toString(), QStringLiteral("dev1/ai1"));
        }
        // Roles are answered per column: an invalid QVariant leaves the view to its default.
        // Alignment is set for column 7 but not 1, the check state is absent outside column 0 even
        // on an exportable replay row, and the acquiring mark is missing from column 9.
        QVERIFY(!cell(model, 0, 1, Qt::DecorationRole).isValid());
        QVERIFY(!cell(model, 0, 1, Qt::TextAlignmentRole).isValid());
        QCOMPARE(cell(model, 0, 7, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignCenter));
        QVERIFY(!cell(model, 0, 1, Qt::CheckStateRole).isValid());
        QVERIFY(!cell(model, 0, 9, ChannelModel::AcquiringNormallyRole).isValid());
        QVERIFY(!model.data(QModelIndex(), ChannelModel::ChannelIdRole).isValid());
        // A flat table must report no children under a valid cell; otherwise views and proxies
        // could treat rows as a tree.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(), 12);
    }

    void headerTitlesAndAlignment() {
        ChannelModel model;
        const QStringList titles = {"通道", "设备",   "测量类型", "输入量程", "激励电压", "物理量",
                                    "单位", "采样率", "低通滤波", "当前值",   "状态",     "设置"};
        for (int section = 0; section < 12; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), titles[section]);
            // Unit, rate and current value are centred; the other titles are left aligned.
            const int alignment = section == 6 || section == 7 || section == 9
                                      ? static_cast<int>(Qt::AlignCenter)
                                      : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
            QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), alignment);
        }
        // 12 is one past the last section and -1 lies before the first; both must be refused
        // before any lookup by index.
        QVERIFY(!model.headerData(12, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
        // Row headers count from one, so section 4 reads 5.
        QCOMPARE(model.headerData(4, Qt::Vertical).toInt(), 5);
        QVERIFY(!model.headerData(4, Qt::Vertical, Qt::TextAlignmentRole).isValid());
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // The same model gives the English title with no reset, so titles are looked up when asked
        // for and must not be cached at construction.
        installLanguage(qApp, QStringLiteral("en"));
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("Current value"));
    }

    // One row per case: the channel's readings, what the value and status
    // columns show, whether the row is marked as acquiring normally and
    // whether it is drawn in the over-range style.
    void valueAndStatus_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<ChannelLiveStatus>>("statuses");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<bool>("overRange");

        // The statuses below match by the id "ch"; the simulated flag only changes the wording of
        // the ready and running states.
        const ChannelDescriptor simulated = named("ch", true);
        const ChannelDescriptor real = named("ch", false);
        using Statuses = QList<ChannelLiveStatus>;
        QTest::newRow("no entry, simulated") << simulated << false << true << "" << Statuses{} << "—" << "模拟就绪"
                                             << false << false;
        QTest::newRow("no entry, real") << real << false << true << "" << Statuses{} << "—" << "真实设备已连接" << false
                                        << false;
        // With 0 samples the entry counts as absent: 5.0 must not appear, and the status is the
        // connected text even though acquisition is running.
        QTest::newRow("entry without samples") << real << false << true << "" << Statuses{status("ch", 0, 5.0)} << "—"
                                               << "真实设备已连接" << false << false;
        // A notice replaces both the value and the status. It also switches off the over-range
        // style, although that flag is set on the same reading.
        QTest::newRow("notice over range") << real << false << true << ""
                                           << Statuses{status("ch", 10, 1.0, kOverRange, "输入通道不可用")}
                                           << "无效运算" << "输入通道不可用" << false << false;
        QTest::newRow("notice, device calculated")
            << named("ch", false, true) << false << true << "" << Statuses{status("ch", 10, 1.0, kOverRange, "x")}
            << "电气电压无效" << "x" << false << false;
        // Fixes the top of the order: notice, then failure, then alarm, then over range, and last
        // the plain running or stopped text.
        QTest::newRow("notice beats failure") << real << false << false << "端口断开"
                                              << Statuses{status("ch", 10, 1.0, 0, "y")} << "无效运算" << "y"
                                              << false << false;
        // A failure changes the status but keeps the last value, 1.25 shown with three decimals.
        // The next row shows that it is also reported when there is no reading at all.
        QTest::newRow("failure") << real << false << true << "端口断开" << Statuses{status("ch", 10, 1.25)} << "1.250"
                                 << "采集异常" << false << false;
        QTest::newRow("failure without samples") << simulated << false << false << "端口断开" << Statuses{} << "—"
                                                 << "采集异常" << false << false;
        // Text and style are decided apart. The alarm wins the text, while the over-range flag
        // alone turns on the style; the next row has the alarm without that flag and stays plain.
        QTest::newRow("alarm while running") << real << false << true << ""
                                             << Statuses{status("ch", 10, 2.0, kAlarm | kOverRange)} << "2.000"
                                             << "采集中 · 测量条件报警" << false << true;
        QTest::newRow("alarm stopped") << real << false << false << "" << Statuses{status("ch", 10, 2.0, kAlarm)}
                                       << "2.000" << "已停止 · 测量条件报警" << false << false;
        QTest::newRow("over range") << real << false << true << "" << Statuses{status("ch", 10, -3.5, kOverRange)}
                                    << "-3.500" << "⚠ 超量程" << false << true;
        // 12.34567 is rounded to 12.346. The simulated flag on the reading is no fault, so the row
        // still counts as acquiring normally.
        QTest::newRow("running simulated") << simulated << false << true << ""
                                           << Statuses{status("ch", 10, 12.34567, SampleFlags::simulated)} << "12.346"
                                           << "模拟采集中" << true << false;
        QTest::newRow("running real") << real << false << true << "" << Statuses{status("ch", 10, 0.0)} << "0.000"
                                      << "真实设备采集中" << true << false;
        QTest::newRow("stopped") << real << false << false << "" << Statuses{status("ch", 10, 0.5)} << "0.500"
                                 << "已停止 · 最后值" << false << false;
        QTest::newRow("replay over range") << real << true << false << ""
                                           << Statuses{status("ch", 1, 9.0, kOverRange)} << "9.000"
                                           << "回放 · ⚠ 超量程" << false << true;
        // Replay ignores the running state: running is true here, yet the text speaks of the
        // cursor reading and the row is not marked as acquiring normally.
        QTest::newRow("replay reading") << real << true << true << "" << Statuses{status("ch", 1, 9.0)} << "9.000"
                                        << "回放 · 光标读数" << false << false;
        QTest::newRow("replay without reading") << real << true << true << "" << Statuses{} << "—"
                                                << "回放 · 无光标读数" << false << false;
        // Two entries share an id. The first one decides, so the value is 1.000 with the
        // over-range style, and the clean 2.0 behind it is ignored.
        QTest::newRow("first of two entries counts")
            << real << false << true << "" << Statuses{status("ch", 10, 1.0, kOverRange), status("ch", 10, 2.0)}
            << "1.000" << "⚠ 超量程" << false << true;
        QTest::newRow("other channel's entry") << real << false << true << "" << Statuses{status("other", 10, 1.0)}
                                               << "—" << "真实设备已连接" << false << false;
    }
    void valueAndStatus() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(bool, replay);
        QFETCH(bool, running);
        QFETCH(QString, failure);
        QFETCH(QList<ChannelLiveStatus>, statuses);
        QFETCH(QString, value);
        QFETCH(QString, status);
        QFETCH(bool, normal);
        QFETCH(bool, overRange);
        AcquisitionSnapshot snapshot;
        snapshot.running = running;
        snapshot.failureText = failure.toStdString();
        snapshot.channels.assign(statuses.begin(), statuses.end());
        ChannelModel model;
        model.resetChannels({channel}, replay, false);
        // Rows exist before the values arrive, and the same replay flag goes to both calls so that
        // row type and readings agree.
        model.updateValues(snapshot, replay);

        QCOMPARE(cell(model, 0, 9, Qt::DisplayRole).toString(), value);
        QCOMPARE(cell(model, 0, 10, Qt::DisplayRole).toString(), status);
        QCOMPARE(cell(model, 0, 10, Qt::ToolTipRole).toString(), status);
        QCOMPARE(cell(model, 0, 10, ChannelModel::AcquiringNormallyRole).toBool(), normal);
        // Font and colour must be absent, not merely normal, when a row is in range; an invalid
        // QVariant lets the view use its own style.
        for (const int column : {9, 10}) {
            const QVariant font = cell(model, 0, column, Qt::FontRole);
            const QVariant foreground = cell(model, 0, column, Qt::ForegroundRole);
            QCOMPARE(font.isValid(), overRange);
            QCOMPARE(foreground.isValid(), overRange);
            if (overRange) {
                QCOMPARE(font.value<QFont>().weight(), QFont::Bold);
                QCOMPARE(foreground.value<QBrush>().color(), QColor(QStringLiteral("#bf2026")));
                QCOMPARE(foreground.value<QBrush>().style(), Qt::SolidPattern);
            }
        }
        // The style belongs to the value and status cells only. The name and filter columns stay
        // plain even when the row is over range.
        for (const int column : {0, 8}) {
            QVERIFY(!cell(model, 0, column, Qt::ForegroundRole).isValid());
            QVERIFY(!cell(model, 0, column, Qt::FontRole).isValid());
        }
        // The readings handed to a second model read the same there.
        ChannelModel other;
        // This model is a configuration table, unlike the first, so the check also proves that
        // values and status do not depend on that flag. The readings must carry the running state,
        // failure text and flags, since the status is derived from them.
        other.resetChannels({channel}, replay, true);
        other.updateValues(model.readings(), replay);
        QCOMPARE(cell(other, 0, 10, Qt::DisplayRole).toString(), status);
        QCOMPARE(cell(other, 0, 9, Qt::DisplayRole).toString(), value);
    }

    void noticeIsTranslated() {
        installLanguage(qApp, QStringLiteral("en"));
        AcquisitionSnapshot snapshot;
        // The notice arrives as Chinese source text and has to be translated on display; the
        // status column must not pass it through raw.
        snapshot.channels = {status("ch", 1, 0.0, 0, "采集异常")};
        ChannelModel model;
        model.resetChannels({named("ch", false)}, false, false);
        model.updateValues(snapshot, false);
        QCOMPARE(cell(model, 0, 10, Qt::DisplayRole).toString(), QStringLiteral("Acquisition fault"));
    }

    void updateSignalsTheValueBlockOnce() {
        ChannelModel model;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Without rows there is no valid index to report, so an update must stay silent.
        model.updateValues(AcquisitionSnapshot{}, false);
        QCOMPARE(changed.count(), 0);

        model.resetChannels({named("a", true), named("b", true), named("c", true)}, false, false);
        // The count is still 1 after a reset and an update, so the reset sends no dataChanged. The
        // update sends a single range over all three rows, (0, 9) to (2, 10), even for an empty
        // snapshot, and not one signal per cell.
        model.updateValues(AcquisitionSnapshot{}, false);
        QCOMPARE(changed.count(), 1);
        const QList<QVariant> arguments = changed.takeFirst();
        QCOMPARE(arguments[0].toModelIndex(), model.index(0, 9));
        QCOMPARE(arguments[1].toModelIndex(), model.index(2, 10));
        QCOMPARE(arguments[2].value<QList<int>>(), (QList<int>{Qt::DisplayRole, Qt::ForegroundRole, Qt::FontRole}));
    }

    void resetKeepsValuesAndExportSets() {
        ChannelModel model;
        model.resetChannels({named("a", false), named("b", false)}, true, false);
        model.setExportableChannels({"a", "b"});
        // Ticks row 1, which is "b". After the reset below, "b" moves to row 0, so a tick stored
        // by row would end up on the wrong channel.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        AcquisitionSnapshot snapshot;
        snapshot.channels = {status("b", 5, 7.0)};
        model.updateValues(snapshot, true);

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Values and export sets are kept by id across the reset: "b" brings its 7.0 and its tick
        // along, while the new "c" is not exportable and gets no check box.
        model.resetChannels({named("b", false), named("c", false)}, true, false);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(cell(model, 0, 9, Qt::DisplayRole).toString(), QStringLiteral("7.000"));
        QCOMPARE(cell(model, 0, 10, Qt::DisplayRole).toString(), QStringLiteral("回放 · 光标读数"));
        QCOMPARE(cell(model, 0, 0, Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
        QVERIFY(!cell(model, 1, 0, Qt::CheckStateRole).isValid());
        QCOMPARE(model.exportSelection(), (std::set<std::string>{"b"}));
        // "b" is the only exportable row left and it is ticked, yet the state is partial. It is
        // measured against the exportable ids, "a" and "b", so 1 of 2 is selected although "a" no
        // longer has a row.
        QCOMPARE(model.exportCheckState(), Qt::PartiallyChecked);
        QCOMPARE(model.rowOfChannel("c"), 1);
        // Lookups outside the table answer with -1 or a null pointer, so callers have to test the
        // result before using it.
        QCOMPARE(model.rowOfChannel("a"), -1);
        QVERIFY(model.channelAt(2) == nullptr);
        QVERIFY(model.channelAt(-1) == nullptr);
        QCOMPARE(model.channelAt(1)->id, std::string("c"));
    }

    void checkBoxesOnlyOnExportableReplayRows_data() {
        QTest::addColumn<bool>("replayRows");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("exportable replay row") << true << 0 << true;
        QTest::newRow("replay row without data") << true << 1 << false;
        QTest::newRow("live row") << false << 0 << false;
    }
    void checkBoxesOnlyOnExportableReplayRows() {
        QFETCH(bool, replayRows);
        QFETCH(int, row);
        QFETCH(bool, checkable);
        ChannelModel model;
        model.resetChannels({named("a", false), named("b", false)}, replayRows, false);
        model.setExportableChannels({"a"});
        // The flag, the check state and setData have to agree for a row. If setData accepted a row
        // without a box, the export would include a channel the user cannot see as ticked.
        QCOMPARE(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsUserCheckable), checkable);
        QVERIFY(!model.flags(model.index(row, 1)).testFlag(Qt::ItemIsUserCheckable));
        QCOMPARE(cell(model, row, 0, Qt::CheckStateRole).isValid(), checkable);
        QCOMPARE(model.setData(model.index(row, 0), Qt::Checked, Qt::CheckStateRole), checkable);
        QCOMPARE(model.exportSelection().size(), checkable ? 1u : 0u);
    }

    // Each step ticks or clears row 0 of a replay table whose two rows are
    // both exportable.
    void setDataChangesOnlyWhatItSays_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<int>("checkState");
        // Check states appear as numbers: 2 is checked, 1 partial, 0 unchecked. Ticking row 0 of
        // two exportable rows leaves the overall state at 1, since the second is still clear.
        QTest::newRow("tick") << false << QVariant(2) << int(Qt::CheckStateRole) << true << true << 1;
        // Setting the state a row already has is accepted but sends no signal, which keeps a view
        // that writes back on change from looping.
        QTest::newRow("tick again") << true << QVariant(2) << int(Qt::CheckStateRole) << true << false << 1;
        QTest::newRow("clear") << true << QVariant(0) << int(Qt::CheckStateRole) << true << true << 0;
        QTest::newRow("clear again") << false << QVariant(0) << int(Qt::CheckStateRole) << true << false << 0;
        QTest::newRow("partial") << false << QVariant(1) << int(Qt::CheckStateRole) << false << false << 0;
        // Text that is no number converts to 0, the same as unchecked. The model has to check that
        // the conversion worked, or this would be accepted as a clear.
        QTest::newRow("not a number") << false << QVariant(QStringLiteral("ja")) << int(Qt::CheckStateRole) << false
                                      << false << 0;
        QTest::newRow("edit role") << false << QVariant(2) << int(Qt::EditRole) << false << false << 0;
    }
    void setDataChangesOnlyWhatItSays() {
        QFETCH(bool, ticked);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(bool, accepted);
        QFETCH(bool, signalled);
        QFETCH(int, checkState);
        ChannelModel model;
        model.resetChannels({named("a", false), named("b", false)}, true, false);
        model.setExportableChannels({"a", "b"});
        // The starting tick is made before the spies exist, so its signals are not counted.
        if (ticked) {
            model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        }
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy selection(&model, &ChannelModel::exportSelectionChanged);
        QCOMPARE(model.setData(model.index(0, 0), value, role), accepted);
        QCOMPARE(changed.count(), signalled ? 1 : 0);
        QCOMPARE(selection.count(), signalled ? 1 : 0);
        if (signalled) {
            QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
            QCOMPARE(changed[0][1].toModelIndex(), model.index(0, 0));
            QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
        }
        QCOMPARE(static_cast<int>(model.exportCheckState()), checkState);
    }

    // setAllExportSelected on a model with the given rows and exportable
    // set, after ticking `ticked` of them; what it signals and leaves.
    void selectAll_data() {
        QTest::addColumn<bool>("replayRows");
        QTest::addColumn<int>("exportable");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<int>("checkState");
        // The fourth row is not exportable, so three ticks already count as fully checked, state
        // 2.
        QTest::newRow("all from none") << true << 3 << 0 << true << true << 2;
        QTest::newRow("all from some") << true << 3 << 1 << true << true << 2;
        QTest::newRow("none from some") << true << 3 << 2 << false << true << 0;
        QTest::newRow("all when all") << true << 3 << 3 << true << false << 2;
        QTest::newRow("none when none") << true << 3 << 0 << false << false << 0;
        // With no exportable channel the state is unchecked; "all of none" must not read as
        // checked.
        QTest::newRow("nothing exportable") << true << 0 << 0 << true << false << 0;
        QTest::newRow("live rows") << false << 3 << 0 << true << false << 0;
    }
    void selectAll() {
        QFETCH(bool, replayRows);
        QFETCH(int, exportable);
        QFETCH(int, ticked);
        QFETCH(bool, all);
        QFETCH(bool, signalled);
        QFETCH(int, checkState);
        ChannelModel model;
        // Starts as a replay table whatever the case says, because ticks are refused on live rows.
        // The second reset below then switches to the row type under test.
        model.resetChannels({named("a", false), named("b", false), named("c", false), named("d", false)}, true,
                            false);
        std::set<std::string> ids;
        for (const char* id : {"a", "b", "c"}) {
            // Takes the first ids up to the wanted number: 3 gives a, b and c, 0 gives none. "d"
            // is left out in every case. Rows follow the same order, so a case must not tick more
            // rows than it makes exportable.
            if (static_cast<int>(ids.size()) < exportable) {
                ids.insert(id);
            }
        }
        model.setExportableChannels(ids);
        for (int row = 0; row < ticked; ++row) {
            QVERIFY(model.setData(model.index(row, 0), Qt::Checked, Qt::CheckStateRole));
        }
        model.resetChannels({named("a", false), named("b", false), named("c", false), named("d", false)},
                            replayRows, false);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy selection(&model, &ChannelModel::exportSelectionChanged);
        model.setAllExportSelected(all);
        QCOMPARE(selection.count(), signalled ? 1 : 0);
        QCOMPARE(changed.count(), signalled ? 1 : 0);
        // One signal covers the whole check column, rows 0 to 3, including "d", which has no box.
        if (signalled) {
            QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
            QCOMPARE(changed[0][1].toModelIndex(), model.index(3, 0));
            QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
        }
        QCOMPARE(static_cast<int>(model.exportCheckState()), checkState);
        if (checkState == Qt::Checked) {
            QCOMPARE(model.exportSelection(), ids);
        }
    }

    void newExportableSetClearsTheSelection() {
        ChannelModel empty;
        QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
        QSignalSpy emptySelection(&empty, &ChannelModel::exportSelectionChanged);
        // A model without rows has no cells to refresh but still announces the selection, because
        // listeners outside the table depend on it.
        empty.setExportableChannels({"a"});
        QCOMPARE(emptyChanged.count(), 0);
        QCOMPARE(emptySelection.count(), 1);

        ChannelModel model;
        model.resetChannels({named("a", false), named("b", false)}, true, false);
        model.setExportableChannels({"a", "b"});
        model.setAllExportSelected(true);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy selection(&model, &ChannelModel::exportSelectionChanged);
        // "b" was ticked and remains exportable, yet its tick is cleared too: a new set starts
        // from an empty selection and does not keep the overlap. The single dataChanged reaches
        // down to the last row, so the box of "a" disappears and that of "b" is redrawn.
        model.setExportableChannels({"b"});
        QCOMPARE(selection.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 0));
        QVERIFY(model.exportSelection().empty());
        QCOMPARE(model.exportCheckState(), Qt::Unchecked);
        QCOMPARE(cell(model, 1, 0, Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
        QVERIFY(!cell(model, 0, 0, Qt::CheckStateRole).isValid());

        ChannelModel live;
        live.resetChannels({named("a", false)}, false, false);
        QSignalSpy liveChanged(&live, &QAbstractItemModel::dataChanged);
        // Live rows have no check boxes, so a new exportable set changes nothing they show.
        live.setExportableChannels({"a"});
        QCOMPARE(liveChanged.count(), 0);
    }
};

// Supplies main() and the application object behind qApp, which initTestCase already needs. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(ChannelModelTest)
#include "test_channel_model.moc"
