// The properties dock's texts as pure functions: the inspector's seven
// values over the kinds of channel, the properties text's calibration and
// range parts, the record snapshot's range part, the device summary, and
// that every name and unit reaches the rich texts escaped.
#include "desktop/window/channel_properties_texts.h"

#include "core/channel_texts.h"
#include "status_fixtures.h"

#include <QTextDocument>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::realChannel;
using testsupport::simulatedChannel;

// The inspector table stores both types as column values, and Qt Test passes those through the
// meta-type system. The macro has to stand at global scope, so it comes before the anonymous
// namespace.
Q_DECLARE_METATYPE(tovrin::ChannelDescriptor)
Q_DECLARE_METATYPE(std::optional<tovrin::LowPassSettings>)

namespace {

// The common starting point of the bridge tests: its settings read back as 2 mV/V and 500 kg, and
// its scale is valid but gets no calibration points here. Tests change single fields on a copy, so
// altering a value here shifts the expected texts of several tables.
ChannelDescriptor nameplateBridge() {
    ChannelDescriptor channel = realChannel("dev/1", "dev");
    channel.sensor.name = "S-1";
    channel.sensor.serial = "123";
    channel.sensor.unit = "kg";
    channel.sensor.bridgeSettings = BridgeSettings{0, 2.0, 500.0, true};
    channel.bridgeExcitationVolts = 5.0;
    channel.scale.valid = true;
    return channel;
}

// Rendering through a document leaves what a reader would see. A tag that was not escaped is taken
// as markup and disappears from the plain text, while an escaped one comes back literally.
QString plain(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

class PropertiesTextsTest : public QObject {
    Q_OBJECT

private slots:
    // The four expected texts of a row are compared with the inspector's values 0, 3, 4 and 5.
    // Values 1 and 2, the signal chain and the rate, are checked in the test itself and have no
    // column.
    void inspector_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<std::optional<LowPassSettings>>("lowPass");
        QTest::addColumn<QStringList>("values"); // sensor, range, low-pass, scaling
        QTest::addColumn<bool>("editable");

        const ChannelDescriptor bridge = nameplateBridge();
        QTest::newRow("real bridge, nameplate")
            << bridge << false << std::optional<LowPassSettings>{}
            << QStringList{"S-1\nSN 123", "500 kg", "关闭", "已换算 · 真实设备"} << true;

        // This name and the serial "unknown" count as not set: the sensor text must be 未设置, not
        // either of them. The scale is left as the helper made it, which reads as uncalibrated.
        ChannelDescriptor raw = realChannel("dev/2", "dev");
        raw.sensor.name = "未设置传感器参数";
        raw.sensor.serial = "unknown";
        QTest::newRow("nothing set") << raw << false << std::optional<LowPassSettings>(LowPassSettings{1, 100.0})
                                     << QStringList{"未设置", "未设置", "100 Hz", "未标定 · ADC 原始码"} << true;

        // Here only the placeholder name is dropped, so the serial stands alone as "SN S9". The
        // range comes from the scale's output range, and a cutoff of 0 shows the automatic 300 Hz
        // instead of "0 Hz". A valid scale does not change the scaling text of a simulated
        // channel.
        ChannelDescriptor simulated = simulatedChannel("sim/1", "sim");
        simulated.sensor.name = "手动配置传感器";
        simulated.sensor.serial = "S9";
        simulated.scale.valid = true;
        simulated.scale.outputRange = 2000.0;
        simulated.sensor.unit = "N";
        QTest::newRow("simulated, automatic low-pass")
            << simulated << false << std::optional<LowPassSettings>(LowPassSettings{4, 0.0})
            << QStringList{"SN S9", "2000 N", "300 Hz", "模拟数据专用"} << true;

        // The nameplate's 250 appears as the range although the scale is not valid, so range and
        // scaling state are independent of each other.
        ChannelDescriptor voltage = realChannel("dev/3", "dev");
        voltage.input = InputKind::voltage;
        voltage.sensor.voltageNameplate = VoltageNameplate{10.0, 0.0, 4, 250.0};
        QTest::newRow("voltage nameplate range") << voltage << false << std::optional<LowPassSettings>{}
                                                 << QStringList{"未设置", "250 N", "关闭", "未标定 · ADC 原始码"} << true;

        // A calculated channel's serial is shown bare, "F-1", without the "SN " prefix that the
        // measured channels get.
        ChannelDescriptor calculated = simulatedChannel("calc", "calc");
        calculated.calculated = true;
        calculated.sensor.name = "力差";
        calculated.sensor.serial = "F-1";
        QTest::newRow("calculated") << calculated << false << std::optional<LowPassSettings>{}
                                    << QStringList{"力差\nF-1", "未设置", "关闭", "模拟数据专用"} << true;

        // The same bridge as in the first row, now with a 100 Hz filter passed in. Replay must
        // ignore that setting and point to the recorded configuration instead, and the channel may
        // not be edited; the other texts stay the same.
        QTest::newRow("replay") << bridge << true << std::optional<LowPassSettings>(LowPassSettings{1, 100.0})
                                << QStringList{"S-1\nSN 123", "500 kg", "使用记录配置快照", "已换算 · 真实设备"}
                                << false;
    }
    void inspector() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(bool, replay);
        QFETCH(std::optional<LowPassSettings>, lowPass);
        QFETCH(QStringList, values);
        QFETCH(bool, editable);

        const InspectorTexts texts = inspectorTexts(&channel, replay, lowPass);
        QCOMPARE(texts.values[0], values[0]);
        QCOMPARE(texts.values[2], QStringLiteral("4800 SPS"));
        QCOMPARE(texts.values[3], values[1]);
        QCOMPARE(texts.values[4], values[2]);
        QCOMPARE(texts.values[5], values[3]);
        QCOMPARE(texts.editable, editable);
        // The chain itself is taken from signalChainText, so this checks only the joining: 5 V of
        // excitation adds " · 激励 5 V", and a channel without excitation gets the bare chain.
        const QString chain = signalChainText(channel);
        QCOMPARE(texts.values[1], channel.bridgeExcitationVolts ? chain + QStringLiteral(" · 激励 5 V") : chain);
    }

    // A null channel is valid input: the device and every value become a dash and nothing is
    // editable, even though filter settings are passed.
    void noChannel() {
        const InspectorTexts texts = inspectorTexts(nullptr, false, LowPassSettings{});
        QCOMPARE(texts.device, QStringLiteral("—"));
        for (const QString& value : texts.values) {
            QCOMPARE(value, QStringLiteral("—"));
        }
        QVERIFY(!texts.editable);
    }

    void calibrationState_data() {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("voltageInput");
        QTest::addColumn<QString>("state");

        QTest::newRow("nameplate") << true << 0 << false << "按铭牌灵敏度与量程换算；尚未做多点标定";
        QTest::newRow("incomplete") << false << 0 << false << "参数不完整，显示 ADC 原始码";
        QTest::newRow("multi-point") << true << 3 << false << "已应用多点标定";
        QTest::newRow("firmware voltage") << true << 3 << true << "已应用多点标定（固件校准电压 → 载荷）";
    }
    void calibrationState() {
        QFETCH(bool, valid);
        QFETCH(int, points);
        QFETCH(bool, voltageInput);
        QFETCH(QString, state);

        ChannelDescriptor channel = nameplateBridge();
        channel.scale.valid = valid;
        channel.scale.voltageInput = voltageInput;
        // Three points give (0, 0), (1, 10) and (2, 20); zero points leave the nameplate bridge
        // without a multi-point calibration.
        for (int i = 0; i < points; ++i) {
            channel.scale.points.push_back({double(i), 10.0 * i});
        }
        const QString text = channelPropertiesText(channel, QStringLiteral("VMT620 · SN A1"));
        // The paragraph tags make this a whole-paragraph match. Without them the plain multi-point
        // text would also be found inside the longer firmware voltage text, which begins with the
        // same words.
        QVERIFY2(text.contains(QStringLiteral("<p>") + state + QStringLiteral("</p>")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("<p>VMT620 · SN A1</p>")));
        QVERIFY(text.contains(QStringLiteral("<br>灵敏度：2 mV/V<br>量程：500 kg")));
        // Sensitivity and range are expected in every row, as they come from the nameplate. The
        // data unit depends on the scale: kg while it is valid, count when it is not.
        QVERIFY(text.contains(valid ? QStringLiteral("<br>数据单位：kg") : QStringLiteral("<br>数据单位：count")));
    }

    void simulatedClosing() {
        const QString text = channelPropertiesText(simulatedChannel("sim/1", "sim"), QString());
        // Matching the end of the text fixes the order of the closing paragraphs as well as their
        // wording.
        QVERIFY(text.endsWith(QStringLiteral("</p><hr><p>标定：模拟数据专用</p><p>时钟：设备本地时钟</p><p>数据来源：模拟器</p>")));
        QVERIFY(text.contains(QStringLiteral("<br>SN ")) == false);
    }

    // The one range part of the properties text and the record snapshot.
    void rangePart_data() {
        // The rows fix an order of choice. With points and an output range, the output range wins;
        // otherwise a valid bridge gives sensitivity and range; otherwise an output range alone is
        // used; with none of these the part is empty.
        QTest::addColumn<bool>("points");
        QTest::addColumn<bool>("outputRange");
        QTest::addColumn<bool>("validBridge");
        QTest::addColumn<QString>("part");

        QTest::newRow("calibrated range first") << true << true << true << "<br>量程：1500 kg";
        QTest::newRow("nameplate") << false << true << true << "<br>灵敏度：2 mV/V<br>量程：500 kg";
        QTest::newRow("range only") << false << true << false << "<br>量程：1500 kg";
        QTest::newRow("points without range") << true << false << false << "";
        QTest::newRow("nothing") << false << false << false << "";
    }
    void rangePart() {
        QFETCH(bool, points);
        QFETCH(bool, outputRange);
        QFETCH(bool, validBridge);
        QFETCH(QString, part);

        ChannelDescriptor channel = nameplateBridge();
        if (points) {
            channel.scale.points = {{0.0, 0.0}, {1.0, 1.0}};
        }
        if (outputRange) {
            channel.scale.outputRange = 1500.0;
        }
        // Only the flag changes, while 2 mV/V and 500 kg stay in the settings. An invalid bridge
        // must therefore be passed over because of its flag, not because its numbers are absent.
        channel.sensor.bridgeSettings->valid = validBridge;
        QCOMPARE(rangePartText(channel, QStringLiteral("kg")), part);
        // The snapshot must hold the same part between its sensor unit and data unit. An empty
        // part has to leave the two lines directly adjacent, with no blank line.
        const QString snapshot = recordSnapshotText(channel);
        QVERIFY2(snapshot.contains(QStringLiteral("<p>传感器单位：kg") + part + QStringLiteral("<br>数据单位：")),
                 qPrintable(snapshot));
    }

    void editedCalculated() {
        ChannelDescriptor calculated = simulatedChannel("calc", "calc");
        calculated.calculated = true;
        calculated.sensor.name = "力差";
        calculated.sensor.unit = "N";
        // The function returns an optional, dereferenced here because a calculated channel must
        // have a text. The ordinary bridge at the end of this test must give no value.
        QCOMPARE(*editedChannelPropertiesText(calculated),
                 QStringLiteral("<h3>calc</h3><p>数字运算</p><p>力差</p><p>输出单位：N<br>4800 SPS</p><hr>"
                                "<p>按输入的全速工程值计算；配置页可编辑公式、输入和单位。</p>"));
        ChannelDescriptor voltage = realChannel("dev/1/voltage", "dev");
        voltage.deviceCalculated = true;
        voltage.deviceElectricalByChop = true;
        QVERIFY(editedChannelPropertiesText(voltage)->contains(QStringLiteral("按斩波开、关选表")));
        // Only this flag differs between the two checks, so it alone selects which sentence about
        // the table is shown.
        voltage.deviceElectricalByChop = false;
        QVERIFY(editedChannelPropertiesText(voltage)->contains(QStringLiteral("此固件要求采样率与建表采样率一致。")));
        QVERIFY(!editedChannelPropertiesText(nameplateBridge()).has_value());
    }

    // Names, units, labels and revisions are the user's or the file's: they
    // read literally in every rich text.
    void escaping() {
        const QString hostile = QStringLiteral("<b>x</b> & \"y\"");
        ChannelDescriptor channel = nameplateBridge();
        channel.name = hostile.toStdString();
        channel.deviceName = "Dev<1>";
        channel.sensor.unit = "<i>u</i>";
        channel.scale.revision = "<rev>";
        // The loop checks what both texts share. The revision and the device line passed as an
        // argument each belong to one text only and are checked after it.
        for (const QString& text : {channelPropertiesText(channel, QStringLiteral("A<B")), recordSnapshotText(channel)}) {
            const QString shown = plain(text);
            QVERIFY2(shown.contains(hostile), qPrintable(shown));
            QVERIFY(shown.contains(QStringLiteral("Dev<1>")));
            QVERIFY(shown.contains(QStringLiteral("<i>u</i>")));
        }
        QVERIFY(plain(recordSnapshotText(channel)).contains(QStringLiteral("标定：<rev>")));
        QVERIFY(plain(channelPropertiesText(channel, QStringLiteral("A<B"))).contains(QStringLiteral("A<B")));
        const QString summary = plain(deviceSummaryText(QStringLiteral("VMT620 <2>"), true, QStringLiteral("a<b")));
        QVERIFY(summary.contains(QStringLiteral("VMT620 <2>")));
        QVERIFY(summary.contains(QStringLiteral("a<b")));
        QVERIFY(plain(deviceSummaryText(QStringLiteral("x"), false, QStringLiteral("a<b"))).contains(QStringLiteral("模拟设备")));
    }
};

// QTextDocument needs the GUI application that this macro creates. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(PropertiesTextsTest)
#include "test_properties_texts.moc"
