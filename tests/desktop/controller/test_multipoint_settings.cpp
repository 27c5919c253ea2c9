// The parameters a multipoint curve is made for: their validity, what the
// controller proposes from its files and the channel, and storing them.
#include "calibration_bench.h"
#include "core/physical_quantities.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/multipoint_settings.h"

#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::Controller;
using tovrin::desktop::MultipointSettings;

namespace {

// A row of test data names one of these inputs, and channelOf builds the matching descriptor
// inside the test, so the tables stay short and a row cannot share a channel with another.
enum class Kind { iepe, directVoltage, simulatedBridge, instrumentBridge, engineering };

ChannelDescriptor channelOf(Kind kind) {
    switch (kind) {
    case Kind::iepe: {
        ChannelDescriptor channel = benchVoltageInput(InputKind::iepe);
        // At 1000 Hz half the rate is a round 500 Hz. The boundary rows at 500.0 and 499.9 depend
        // on this value, so changing the rate here moves the limit under them.
        channel.rate = {1000, 1};
        return channel;
    }
    case Kind::directVoltage: return benchVoltageInput(InputKind::voltage, true);
    case Kind::simulatedBridge: return benchBridge(true);
    case Kind::instrumentBridge: return benchBridge(false);
    case Kind::engineering: return benchVoltageInput(InputKind::engineering);
    }
    // Reached only for a value outside the enumerators. Without it the compiler would see a path
    // that returns nothing.
    return {};
}

QJsonObject settingsObject(const QJsonValue& unitCode, double range, double frequency) {
    QJsonObject object{{"range", range}, {"referenceFrequencyHz", frequency}};
    // An undefined value stands for a missing key, which is how the "no unit code" row gets an
    // object with only range and frequency.
    if (!unitCode.isUndefined()) {
        object.insert("unitCode", unitCode);
    }
    return object;
}

// Range and frequency are compared exactly, without a tolerance. A value such as 499.9 therefore
// has to come back from the JSON file as the very same double.
bool sameSettings(const MultipointSettings& a, const MultipointSettings& b) {
    return a.unitCode == b.unitCode && a.range == b.range && a.referenceFrequencyHz == b.referenceFrequencyHz;
}

} // namespace

// The addColumn and QFETCH macros carry values through Qt's meta-type system, which has to know
// Kind. The macro must stand at global scope, so it follows the closed unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class MultipointSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and again before every data row, so settings
    // kept by one row do not reach the next.
    void init() { PrivateStorage::clearSettings(); }

    void validity_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QJsonValue>("unitCode");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("valid");
        QTest::newRow("smallest range") << Kind::directVoltage << QJsonValue(17) << 0.001 << 0.0 << true;
        // Both ends of the range are inclusive: 0.001 and 16777.215 are accepted, while 0.0009
        // just below the lower end is refused.
        QTest::newRow("largest range") << Kind::directVoltage << QJsonValue(17) << 16777.215 << 0.0 << true;
        QTest::newRow("range too small") << Kind::directVoltage << QJsonValue(17) << 0.0009 << 0.0 << false;
        // 300 does not fit the eight bits of the settings' unit code. Only the JSON parser can
        // meet such a value, so this row exercises the parser alone.
        QTest::newRow("unit code 300") << Kind::directVoltage << QJsonValue(300) << 10.0 << 0.0 << false;
        QTest::newRow("no unit code") << Kind::directVoltage << QJsonValue(QJsonValue::Undefined) << 10.0 << 0.0 << false;
        QTest::newRow("voltage input at 50 Hz") << Kind::directVoltage << QJsonValue(17) << 10.0 << 50.0 << false;
        // The upper frequency limit is exclusive. With the channel at 1000 Hz, 500.0 is half the
        // rate and refused, while 499.9 passes; 0.5 falls below the lower limit of 1 Hz.
        QTest::newRow("IEPE at half the rate") << Kind::iepe << QJsonValue(8) << 10.0 << 500.0 << false;
        QTest::newRow("IEPE below half the rate") << Kind::iepe << QJsonValue(8) << 10.0 << 499.9 << true;
        QTest::newRow("IEPE below 1 Hz") << Kind::iepe << QJsonValue(8) << 10.0 << 0.5 << false;
        QTest::newRow("display unit, simulated bridge") << Kind::simulatedBridge << QJsonValue(51) << 10.0 << 0.0 << true;
        // The same code 51 passes on the simulated bridge and fails here, so the verdict depends
        // on where the bridge's data come from and not only on the numbers.
        QTest::newRow("display unit, instrument bridge") << Kind::instrumentBridge << QJsonValue(51) << 10.0 << 0.0 << false;
        QTest::newRow("engineering input") << Kind::engineering << QJsonValue(17) << 10.0 << 0.0 << false;
    }
    void validity() {
        QFETCH(Kind, kind);
        QFETCH(QJsonValue, unitCode);
        QFETCH(double, range);
        QFETCH(double, frequency);
        QFETCH(bool, valid);
        const ChannelDescriptor channel = channelOf(kind);
        const tovrin::desktop::ParsedMultipointSettings parsed =
            tovrin::desktop::parseMultipointSettings(settingsObject(unitCode, range, frequency), channel);
        QCOMPARE(parsed.valid, valid);
        // The struct holds the code in a std::uint8_t, where 300 would wrap to 44 and be judged as
        // a different unit. An undefined code is no double. Both cases skip the second check,
        // since the struct cannot express them.
        if (unitCode.isDouble() && unitCode.toInt() <= 255) {
            const MultipointSettings given{static_cast<std::uint8_t>(unitCode.toInt()), range, frequency};
            // Parsing and direct validation are two ways in to the same rules, so they have to
            // agree on every row the struct can hold.
            QCOMPARE(tovrin::desktop::validMultipointSettings(channel, given), valid);
        }
    }

    // Without usable files the proposal follows the channel.
    void proposalsFromTheChannel_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("frequency");
        ChannelDescriptor iepe = benchVoltageInput(InputKind::iepe);
        // The proposed frequency falls with the rate: 100 Hz at 4800 Hz, 50 Hz at 200 Hz, where
        // 100 would already be half the rate, and 0 at 2 Hz, where nothing lies both at or above 1
        // Hz and below half the rate.
        QTest::newRow("IEPE at 4800 Hz") << iepe << int(tovrin::desktop::channelUnitCodeOrDefault(iepe)) << 10.0 << 100.0;
        iepe.rate = {200, 1};
        QTest::newRow("IEPE at 200 Hz") << iepe << int(tovrin::desktop::channelUnitCodeOrDefault(iepe)) << 10.0 << 50.0;
        iepe.rate = {2, 1};
        QTest::newRow("IEPE at 2 Hz") << iepe << int(tovrin::desktop::channelUnitCodeOrDefault(iepe)) << 10.0 << 0.0;
        ChannelDescriptor direct = benchVoltageInput(InputKind::voltage, true);
        direct.voltageLimit = 5.0;
        QTest::newRow("direct voltage on 5 V") << direct << 41 << 5.0 << 0.0;
        direct.sensor.voltageNameplate = tovrin::VoltageNameplate{100.0, 0.0, 41, 2.5};
        // The nameplate's range of 2.5 wins over the voltage limit, which is still 5.0 from the
        // row before.
        QTest::newRow("direct voltage with a nameplate range") << direct << 41 << 2.5 << 0.0;
        ChannelDescriptor bridge = benchBridge();
        bridge.sensor.bridgeSettings->range = 100.0004;
        // The range is rounded to three decimals, so 100.0004 becomes 100.0.
        QTest::newRow("bridge range to thousandths") << bridge << 4 << 100.0 << 0.0;
        bridge.sensor.bridgeSettings->range = 0.0004;
        // Rounded to thousandths, 0.0004 would become 0 and the range would be lost, so the
        // proposal keeps the original number.
        QTest::newRow("bridge range kept unrounded") << bridge << 4 << 0.0004 << 0.0;
        bridge.sensor.bridgeSettings.reset();
        // With the bridge settings gone there is no range to take, and the proposal carries 0
        // while the unit still comes from the channel.
        QTest::newRow("bridge without a nameplate") << bridge << int(tovrin::desktop::channelUnitCode(bridge)) << 0.0 << 0.0;
        QTest::newRow("engineering input") << benchVoltageInput(InputKind::engineering) << 255 << 0.0 << 0.0;
    }
    void proposalsFromTheChannel() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(int, unitCode);
        QFETCH(double, range);
        QFETCH(double, frequency);
        PrivateHome home;
        // A parameters file the channel cannot use is passed over.
        writeJsonFile(tovrin::desktop::multipointSettingsFilePath(channel), settingsObject(300, 5.0, 0.0));
        // The unusable file is written before the bench exists, so it is in place however early
        // the controller looks. If it were used, the range would be 5.0 and the unit would not
        // match.
        CalibrationBench bench({channel});

        const MultipointSettings proposal = bench.controller().multipointSettings();

        QCOMPARE(int(proposal.unitCode), unitCode);
        // QCOMPARE on doubles tolerates only a relative difference of about one part in 10^12, so
        // an unrounded 100.0004 would not pass for 100.0.
        QCOMPARE(proposal.range, range);
        QCOMPARE(proposal.referenceFrequencyHz, frequency);
    }

    // Stored parameters come first, then the voltage curve's or the stored
    // multipoint bridge curve's.
    void proposalsFromFiles_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("file"); // "settings", "curve"
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<bool>("used");
        const QJsonObject voltage = settingsObject(18, 7.0, 0.0);
        QTest::newRow("voltage parameters file") << Kind::directVoltage << "settings" << voltage << true;
        // A direct voltage input takes no reference frequency, so the whole file is passed over.
        // The row would fail if the controller kept unit 18 and range 7.0 and merely set the
        // frequency to 0.
        QTest::newRow("voltage parameters file at 50 Hz")
            << Kind::directVoltage << "settings" << settingsObject(18, 7.0, 50.0) << false;
        // A voltage curve carries the parameters at the top level of its file, whereas the bridge
        // curve below keeps them under "binding".
        QTest::newRow("voltage curve with parameters") << Kind::directVoltage << "curve" << voltage << true;
        QJsonObject multipoint{{"format", 1}, {"revision", "multipoint/2026-01-01T00:00:00.000Z"},
                               {"binding", settingsObject(18, 7.0, 0.0)}};
        QTest::newRow("multipoint bridge curve") << Kind::simulatedBridge << "curve" << multipoint << true;
        // Only the revision changes between the two bridge rows, so its "multipoint/" prefix alone
        // decides whether the binding is used.
        multipoint.insert("revision", "loading/2026-01-01T00:00:00.000Z");
        QTest::newRow("loading bridge curve") << Kind::simulatedBridge << "curve" << multipoint << false;
    }
    void proposalsFromFiles() {
        QFETCH(Kind, kind);
        QFETCH(QString, file);
        QFETCH(QJsonObject, content);
        QFETCH(bool, used);
        PrivateHome home;
        const ChannelDescriptor channel = channelOf(kind);
        writeJsonFile(file == "settings" ? tovrin::desktop::multipointSettingsFilePath(channel)
                                         : tovrin::desktop::calibrationFilePath(channel),
                      content);
        CalibrationBench bench({channel});

        const MultipointSettings proposal = bench.controller().multipointSettings();

        // With used set to false this proves only that the proposal differs from the file's
        // parameters. What is proposed instead is checked in proposalsFromTheChannel.
        QCOMPARE(sameSettings(proposal, MultipointSettings{18, 7.0, 0.0}), used);
    }

    // An empty refusal means the parameters must be stored. Otherwise the text is the one error
    // the controller has to report, compared word for word.
    void storingParameters_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("smallest range") << Kind::directVoltage << 0.001 << 0.0 << "";
        QTest::newRow("largest range") << Kind::directVoltage << 16777.215 << 0.0 << "";
        QTest::newRow("range too small") << Kind::directVoltage << 0.0009 << 0.0 << "请填写有效的传感器单位和量程。";
        QTest::newRow("IEPE at half the rate") << Kind::iepe << 10.0 << 500.0 << "请填写有效的传感器单位、量程和参考频率。";
        QTest::newRow("IEPE below half the rate") << Kind::iepe << 10.0 << 499.9 << "";
        QTest::newRow("engineering input") << Kind::engineering << 10.0 << 0.0 << "请先停止采集和记录";
    }
    void storingParameters() {
        QFETCH(Kind, kind);
        QFETCH(double, range);
        QFETCH(double, frequency);
        QFETCH(QString, refusal);
        PrivateHome home;
        const ChannelDescriptor channel = channelOf(kind);
        CalibrationBench bench({channel});
        // Both codes are accepted for their inputs in the validity table, so a refusal in these
        // rows cannot come from the unit.
        const std::uint8_t unit = kind == Kind::iepe ? 8 : 17;

        const bool saved = bench.controller().saveMultipointSettings({unit, range, frequency});

        QCOMPARE(saved, refusal.isEmpty());
        const QString path = tovrin::desktop::multipointSettingsFilePath(channel);
        if (!saved) {
            QCOMPARE(bench.errors(), QStringList{refusal});
            // A refused save must leave no file behind, or a later proposal could find one that
            // was never accepted.
            QVERIFY(!QFile::exists(path));
            return;
        }
        QJsonObject expected{{"unitCode", unit}, {"range", range}};
        // The frequency is written for IEPE alone. The comparison below covers the whole object,
        // so an extra key of 0 in a voltage file would fail the test.
        if (kind == Kind::iepe) {
            expected.insert("referenceFrequencyHz", frequency);
        }
        QCOMPARE(readJsonFile(path), expected);
        // Reading back through the same controller shows that the stored parameters are proposed
        // at once, ahead of those derived from the channel.
        QVERIFY(sameSettings(bench.controller().multipointSettings(), {unit, range, frequency}));
    }

    void storingIsRefusedWhileAcquiring() {
        PrivateHome home;
        CalibrationBench bench({benchVoltageInput(InputKind::voltage, true)});
        QVERIFY(bench.rig->startPreview());
        bench.controller().refreshAcquisition();
        // Unit 17 with range 10 would be accepted for this input when idle, so the running preview
        // is the only reason left for the refusal.
        QVERIFY(!bench.controller().saveMultipointSettings({17, 10.0, 0.0}));
        QCOMPARE(bench.errors(), QStringList{"请先停止采集和记录"});
        bench.rig->stopPreview();
    }
};

QTEST_GUILESS_MAIN(MultipointSettingsTest)
#include "test_multipoint_settings.moc"
