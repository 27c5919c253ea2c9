// Display texts of a channel: input mode, bridge type, input range, input
// kind, signal chain and the device label without its serial port.
#include "core/butterworth_low_pass.h"
#include "core/channel_references.h"
#include "core/channel_table.h"
#include "core/channel_texts.h"
#include "core/language.h"

#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Id and channel name are fixed, so a second device built here must be given another id before
// both go into one table.
ChannelDescriptor device(std::string deviceName, bool simulated) {
    ChannelDescriptor channel;
    channel.id = "vmt620/SN42/ai1";
    channel.name = "AI1";
    channel.deviceName = std::move(deviceName);
    channel.simulated = simulated;
    return channel;
}

// Everything but the kind stays at its default, so each signal chain row sets just the fields it
// is about.
ChannelDescriptor input(InputKind kind) {
    ChannelDescriptor channel;
    channel.input = kind;
    return channel;
}

} // namespace

// Lets a whole descriptor be a test data column, as signalChains uses it. It has to stand at
// global scope, ahead of the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(tovrin::ChannelDescriptor)

class ChannelTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also after a failed one, so a row in English or
    // Traditional Chinese cannot leave its language to the next test.
    void cleanup() { installLanguage(qApp, QStringLiteral("zh_CN")); }

    // The type travels as an int so that a row can hold a number outside the named values.
    void inputModes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("voltage") << "zh_CN" << 0 << "电压";
        QTest::newRow("iepe") << "zh_CN" << 1 << "IEPE";
        QTest::newRow("potentiometer") << "zh_CN" << 5 << "电位计";
        QTest::newRow("ttl") << "zh_CN" << 8 << "TTL";
        // A value without a label gives an empty text, not a fallback such as the number.
        QTest::newRow("unknown value") << "zh_CN" << 9 << "";
        QTest::newRow("charge en") << "en" << 2 << "Charge";
        QTest::newRow("bridge en") << "en" << 3 << "Bridge";
        QTest::newRow("temperature zh_TW") << "zh_TW" << 7 << "溫度";
        QTest::newRow("iepe en") << "en" << 1 << "IEPE";
    }
    void inputModes() {
        QFETCH(QString, language);
        QFETCH(int, type);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(inputModeLabel(static_cast<MeasurementType>(type)), expected);
    }

    void bridgeTypes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<uint>("bridgeType");
        QTest::addColumn<QString>("expected");
        // A full bridge is the plain case and gets no suffix; only the other types are spelled out
        // after the dot.
        QTest::newRow("full") << "zh_CN" << 0u << "桥路";
        QTest::newRow("half") << "zh_CN" << 1u << "桥路 · 1/2桥";
        QTest::newRow("quarter") << "zh_CN" << 2u << "桥路 · 1/4桥";
        // An unknown type keeps the prefix and the separator, with nothing behind them. The
        // trailing space is part of the expected text.
        QTest::newRow("unknown") << "zh_CN" << 7u << "桥路 · ";
        QTest::newRow("quarter en") << "en" << 2u << "Bridge · Quarter bridge";
    }
    void bridgeTypes() {
        QFETCH(QString, language);
        QFETCH(uint, bridgeType);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(bridgeTypeLabel(bridgeType), expected);
    }

    // Digits are counted from the first nonzero one, so 0.0001234567 is rounded to 0.000123457.
    // Trailing zeros are not padded, and a number too large for six digits, such as 1234567,
    // switches to exponent form.
    void rangesUseSixSignificantDigits() {
        QCOMPARE(bridgeRangeLabel(2.0), QStringLiteral("±2 mV/V"));
        QCOMPARE(bridgeRangeLabel(0.0001234567), QStringLiteral("±0.000123457 mV/V"));
        QCOMPARE(voltageRangeLabel(10.0), QStringLiteral("±10 V"));
        QCOMPARE(voltageRangeLabel(0.3125), QStringLiteral("±0.3125 V"));
        QCOMPARE(voltageRangeLabel(1234567.0), QStringLiteral("±1.23457e+06 V"));
    }

    void inputKinds_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // These numbers are InputKind values and differ from those in inputModes: here 0 is the
        // bridge and 2 the voltage input, there 0 is voltage and 3 the bridge.
        QTest::newRow("bridge") << "zh_CN" << 0 << "桥路";
        QTest::newRow("iepe") << "zh_CN" << 1 << "IEPE";
        QTest::newRow("voltage") << "zh_CN" << 2 << "电压";
        // The engineering kind has no name of its own. In signalChains the measurement type
        // supplies the text where one is present.
        QTest::newRow("engineering") << "zh_CN" << 3 << "";
        QTest::newRow("voltage en") << "en" << 2 << "Voltage";
        QTest::newRow("bridge zh_TW") << "zh_TW" << 0 << "橋路";
    }
    void inputKinds() {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(channelKindLabel(static_cast<InputKind>(kind)), expected);
    }

    void signalChains_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("expected");

        // Sets both calculated flags and a voltage limit. The device's own flag must win over the
        // general one, and the limit must not be appended.
        ChannelDescriptor deviceCalculated = input(InputKind::voltage);
        deviceCalculated.deviceCalculated = true;
        deviceCalculated.calculated = true;
        deviceCalculated.voltageLimit = 10.0;
        QTest::newRow("device calculated") << "zh_CN" << deviceCalculated << "固件电气换算";

        // A low-pass channel is recognised by the revision in its scale, not by a flag of its own.
        // The bridge kind and the limit it carries stay out of the text.
        ChannelDescriptor lowPass = input(InputKind::bridge);
        lowPass.calculated = true;
        lowPass.scale.revision = kButterworthLowPassRevision;
        lowPass.bridgeLimitMvPerV = 2.0;
        QTest::newRow("low-pass") << "zh_CN" << lowPass << "低通滤波";
        QTest::newRow("low-pass en") << "en" << lowPass << "Low-pass filter";

        // Calculated, but with a revision other than the low-pass one, so the general text for
        // computed channels applies.
        ChannelDescriptor formula = input(InputKind::voltage);
        formula.calculated = true;
        formula.scale.revision = "formula-v1";
        QTest::newRow("formula") << "zh_CN" << formula << "数字运算";

        // Carries both limits to show that a bridge reports only the one in mV/V; the 10 V must
        // not appear.
        ChannelDescriptor halfBridge = input(InputKind::bridge);
        halfBridge.bridgeType = BridgeType::half;
        halfBridge.bridgeLimitMvPerV = 2.0;
        halfBridge.voltageLimit = 10.0;
        QTest::newRow("half bridge with limit") << "zh_CN" << halfBridge << "桥路 · 1/2桥 · ±2 mV/V";
        QTest::newRow("half bridge with limit en") << "en" << halfBridge << "Bridge · Half bridge · ±2 mV/V";

        // The shortest bridge text: a full bridge adds no type, and an unset limit adds no range,
        // so no separator may be left over.
        ChannelDescriptor fullBridge = input(InputKind::bridge);
        QTest::newRow("full bridge without limit") << "zh_CN" << fullBridge << "桥路";

        // For this kind the range follows after a plain space, without the dot that bridge texts
        // use.
        ChannelDescriptor iepe = input(InputKind::iepe);
        iepe.voltageLimit = 5.0;
        QTest::newRow("iepe at 5 V") << "zh_CN" << iepe << "IEPE ±5 V";

        ChannelDescriptor voltage = input(InputKind::voltage);
        QTest::newRow("voltage without limit") << "zh_CN" << voltage << "电压";

        // The empty kind label is still followed by the separating space, which is why the
        // expected text begins with a blank.
        ChannelDescriptor engineering = input(InputKind::engineering);
        engineering.voltageLimit = 10.0;
        QTest::newRow("engineering without types") << "zh_CN" << engineering << " ±10 V";

        // Copied from the row above, so the 10 V limit is still set, yet the text is the
        // measurement type alone. The label comes from the first member, potentiometer, and not
        // from the first entry of the list, voltage.
        ChannelDescriptor typed = engineering;
        typed.measurementType = ChannelMeasurementTypes{MeasurementType::potentiometer,
                                                        {MeasurementType::voltage, MeasurementType::potentiometer}};
        QTest::newRow("engineering with types") << "zh_CN" << typed << "电位计";
    }
    void signalChains() {
        QFETCH(QString, language);
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(signalChainText(channel), expected);
    }

    // The label drops the port parts by the rule formula references use, so
    // "[label · channel]" built from it names the same channel.
    void deviceLabels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QString>("label");
        QTest::newRow("COM port last") << "zh_CN" << "VMT620 · A1 · COM3" << false << "VMT620 · A1";
        QTest::newRow("lower-case com") << "zh_CN" << "VMT620 · com7" << false << "VMT620";
        // A part is dropped only if the whole of it is a port name; COM followed by digits and a
        // letter is ordinary text.
        QTest::newRow("COM3x kept") << "zh_CN" << "VMT620 · COM3x" << false << "VMT620 · COM3x";
        // Removing a middle part must also remove one separator, so that the neighbours are joined
        // by a single dot.
        QTest::newRow("macOS port in the middle") << "zh_CN" << "VMT620 · /dev/cu.usbmodem1101 · SN 42" << false
                                                  << "VMT620 · SN 42";
        QTest::newRow("Linux ACM port") << "zh_CN" << "VMT620 · /dev/ttyACM0 · SN 42" << false << "VMT620 · SN 42";
        QTest::newRow("Linux USB serial port") << "zh_CN" << "VMT620 · /dev/ttyUSB1" << false << "VMT620";
        QTest::newRow("by-id path") << "zh_CN" << "VMT620 · /dev/serial/by-id/usb-Tovrin_VMT620_42-if00 · SN 42"
                                    << false << "VMT620 · SN 42";
        // For a simulated device a part that looks like a port is kept.
        QTest::newRow("simulated untouched") << "zh_CN" << "VMT620（模拟） · COM3" << true << "VMT620（模拟） · COM3";
        QTest::newRow("simulated label translated") << "en" << "VMT620（模拟）" << true << "VMT620 (simulated)";
    }
    void deviceLabels() {
        QFETCH(QString, language);
        QFETCH(QString, deviceName);
        QFETCH(bool, simulated);
        QFETCH(QString, label);
        installLanguage(qApp, language);
        const ChannelDescriptor channel = device(deviceName.toStdString(), simulated);
        QCOMPARE(deviceLabelWithoutPort(channel), label);

        // A second device with the same channel name, so that AI1 alone is ambiguous and the
        // device label has to decide. Its id is replaced because the helper gives both the same
        // one.
        ChannelDescriptor neighbour = device("VMT620 · B2 · /dev/ttyACM1", false);
        neighbour.id = "vmt620/SN7/ai1";
        // The neighbour comes first, so a search that stopped at the first AI1 would return the
        // wrong id.
        const ChannelTable channels(std::vector<ChannelDescriptor>{neighbour, channel});
        MathChannelDefinition definition;
        definition.name = "sum";
        const std::string reference = (label + QStringLiteral(" · AI1")).toStdString();
        const ReferenceResolution resolution = resolveChannelReference(reference, true, definition, channels);
        // The English row is left out because its translated label differs from the stored device
        // name that references are matched with.
        if (language == QStringLiteral("zh_CN")) {
            QVERIFY(resolution.found);
            QCOMPARE(resolution.channelId, channel.id);
        }
    }
};

// The variant without a GUI still creates an application object, which installLanguage needs
// through qApp.
QTEST_GUILESS_MAIN(ChannelTextsTest)
#include "test_channel_texts.moc"
