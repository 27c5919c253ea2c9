// The data-source base: device lookup and the refusals of optional features.
#include "core/data_source.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <functional>

using namespace tovrin;

namespace {

// A source that replaces only what every source must.
class MinimalSource final : public DataSource {
public:
    // One measured and one calculated channel, the smallest list that lets lookup tell a physical
    // input from a known channel that is none.
    std::vector<ChannelDescriptor> channels() const override {
        ChannelDescriptor measured;
        measured.id = "dev/ch1";
        ChannelDescriptor derived;
        derived.id = "dev/ch1/voltage";
        derived.calculated = true;
        return {measured, derived};
    }
    void configureInput(const std::string&, const InputConfiguration&) override {}
    void start() override {}
    // No blocks at all; the tests here never look at samples.
    std::vector<SampleBlockPtr> read() override { return {}; }
    void stop() override {}
};

using testsupport::messageOf;

} // namespace

class DataSourceTest : public QObject {
    Q_OBJECT

private slots:
    void lookup_data() {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<bool>("found");
        QTest::newRow("empty id is this source") << "" << true;
        QTest::newRow("measured channel") << "dev/ch1" << true;
        // Being in the channel list is not enough: a calculated channel is refused with the same
        // message as an unknown id, since it has no hardware input to calibrate.
        QTest::newRow("calculated channel it knows") << "dev/ch1/voltage" << false;
        QTest::newRow("unknown channel") << "dev/ch9" << false;
    }
    void lookup() {
        QFETCH(QString, channelId);
        QFETCH(bool, found);
        MinimalSource source;
        const std::string id = channelId.toStdString();
        if (found) {
            // Both lookups must give this very object, so addresses are compared. The cast gives
            // QCOMPARE the same pointer type on both sides.
            QCOMPARE(&source.lookupDeviceFor(id), static_cast<DataSource*>(&source));
            QCOMPARE(&source.deviceFor(id), static_cast<DataSource*>(&source));
        } else {
            QCOMPARE(messageOf<std::invalid_argument>([&] { source.deviceFor(id); }),
                     QString("请选择物理输入通道执行标定操作"));
        }
    }

    void refusals_data() {
        // An index into the calls array in refusals. Rows and lambdas must keep the same order, or
        // a call is checked against another one's message.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("setInputMode") << 0 << "This channel does not support switching input modes";
        QTest::newRow("setExcitationVoltage") << 1 << "此通道不支持切换桥路激励电压";
        QTest::newRow("setBridgeSensor") << 2 << "该设备不支持桥式传感器参数设置";
        QTest::newRow("writeCalibration") << 3 << "该设备未提供标定写入接口";
        QTest::newRow("readCalibrationTable") << 4 << "此数据源不支持读取设备标定表";
        QTest::newRow("readTeds") << 5 << "此数据源不支持读取 TEDS 电子铭牌";
        QTest::newRow("savePortableCalibration")
            << 6 << "跨电脑标定需要升级采集器固件至 0.17.13；当前设备的旧点表保持不变";
    }
    void refusals() {
        QFETCH(int, operation);
        QFETCH(QString, message);
        MinimalSource source;
        // Each lambda has its own type, so std::function is what lets them share an array.
        // Building the array runs none of them; only the selected one is called, inside messageOf,
        // where its exception is expected.
        const std::function<void()> calls[] = {
            [&] { source.setInputMode("dev/ch1", MeasurementType::voltage, 10.0); },
            [&] { source.setExcitationVoltage("dev/ch1", 5.0); },
            [&] { source.setBridgeSensor("dev/ch1", BridgeSettings{}, std::nullopt); },
            [&] { source.writeCalibration({{0, 0}, {1, 1}}, 1); },
            [&] { source.readCalibrationTable(); },
            [&] { source.readTeds(); },
            [&] { source.savePortableCalibration(vmt620::PortableCalibration{}); },
        };
        QCOMPARE(messageOf<std::logic_error>(calls[operation]), message);
    }

    // Questions about missing features answer no or empty instead of throwing, so callers can ask
    // before they act. Reading calibration points gives an empty list, whereas
    // readCalibrationTable above refuses.
    void neutralAnswers() {
        MinimalSource source;
        QVERIFY(!source.supportsTeds());
        QVERIFY(!source.tedsPresent());
        QVERIFY(!source.supportsPortableCalibration());
        QVERIFY(!source.portableCalibration());
        QVERIFY(!source.supportsExcitationPreheat());
        QVERIFY(source.readCalibrationPoints().empty());
        // Switching preheat on is accepted without an exception but has no effect, as the next
        // check shows.
        source.setExcitationPreheat(true);
        QVERIFY(!source.excitationPreheat());
    }
};

QTEST_APPLESS_MAIN(DataSourceTest)
#include "test_data_source.moc"
